// Flat chains, plain and through invisible groups (`$( ... )`).
#[velkan]
impl Chains for S {
    async fn pick(&self, n: u64) -> u64 {
        if n == 0 { 0 } else if n == 1 { 1 } else if let Some(x) = self.f(n) { x } else { 2 }
    }
    async fn sum(&self) -> u64 {
        self.a + self.b * 2 - $(self.c + 1) * $(3) + self.d.e.f().g()?.h[0].await as u64
    }
    async fn calls(&self) -> u64 {
        $(self.x.f()).g().h::<u8>()(1)[2].0 .1 + if a { 1 } else if b { 2 } else { $(3) }
    }
}
