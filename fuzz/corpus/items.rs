//! Crate docs
#![allow(dead_code)]
/// A doc comment
#[derive(Debug, Clone)]
pub(crate) struct Pair<'a, T: ?Sized + 'a, const N: usize = 3>(pub &'a T, [u8; N]);
enum E { A = 1, B(u8), C { x: i32 } }
union U { a: u32, b: f32 }
mod m { pub use super::{E::*, Pair as P}; extern crate core; }
extern "C" { fn puts(s: *const u8) -> i32; static X: u8; }
type Alias<T> where T: Copy = Box<dyn Fn(T) -> T + Send + 'static>;
const C: &str = r#"raw"#; static mut S: [char; 2] = ['a', '\n'];
macro_rules! m { ($e:expr) => { $e * 2 }; }
impl<T> Drop for Pair<'_, T> { fn drop(&mut self) {} }
trait Tr<T>: Clone where Self: Sized { type A: Default; const K: u8 = 0; fn f(self) -> impl Iterator<Item = T>; }
