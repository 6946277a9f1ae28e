impl T for S { $($(async fn f(&self) {})) $(type A = u8;) }
trait T { $(fn f();) }
