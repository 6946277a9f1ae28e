trait T {
    async fn f(&self, x: &dyn Fn() -> impl AsRef<str>);
}
