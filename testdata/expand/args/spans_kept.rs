// OPTIONS: --spans
// Unchanged tokens keep the spans of the source.
#[velkan(?Send)]
pub trait Plain {
    fn get(&self) -> u8;
}
// ---- expanded ----
pub/*4:1*/ trait/*4:5*/ Plain/*4:11*/ {/*4:17*/
    fn/*5:5*/ get/*5:8*/(/*5:11*/&/*5:12*/self/*5:13*/) ->/*5:19*/ u8/*5:22*/;/*5:24*/
}
