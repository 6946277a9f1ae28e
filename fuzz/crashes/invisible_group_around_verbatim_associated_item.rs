impl T for S { $($(async fref(&self) {})) $(type A = u8;) }
trait T { $(fn f();) }
