/// Outer doc with "quotes", \backslash, 'single', tab:	 and é, ₿, zero-width:​ end
//! Inner doc
/** Block doc
    over lines */
/*! Inner block */
//// not a doc
/*** not a doc */ /**/ /* outer /* nested */ still */
///
fn r#fn<'a, 'r#b, T: 'a + ?Sized>(x: &'a mut T) -> Option<Vec<u8>> where T: Fn(u8)->u8 {
    'outer: loop { break 'outer; }
    let c = ('a', '\'', '\n', '\u{1F600}', 'é', b'x', b'\xff');
    let s = ("plain", "esc\"aped\\", "multi
line", r"raw", r#"raw "hash""#, r##"two"#"##, b"bytes", br"raw bytes", br#"rb"#, c"cstr", cr"raw c", cr#"rc"#, "suffix"sfx);
    let n = (0, 1u8, 1_000i64, 0x1F, 0xffu8, 0o17, 0b1010_1010, 1.0, 1.5e10, 2e-3, 3E+4f64, 1.0f32, 6f64, 7.e3, 0.1e5_f32, 1_f32);
    let r = (1..2, 1..=2, 1., 1.foo(), x.0.1, x.0 .1, 0..);
    a::b::<c>(); d->e; f=>g; h..=i; j...k; l<<=m; n>>=o; p!=q; r&&s; t||u; v+=w; x-=y; z*=a; b/=c; d%=e; f^=g; h&=i; j|=k; l<<m>>n;
    #[attr] #![inner] $x @ ~ ? ; , . : # ! =
    a+/*c*/+b; a+ +b; a++b; &&x; &'a x; -1; !x; #!x;
    r#match + r#async + _ + __x + ñandú + 変数 + r#ñ;
    m!{ nested [ ( {} ) ] } m![] m!();
}
