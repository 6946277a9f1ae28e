//! A procedural macro that writes the tokens it receives, one per line, to
//! the file named by `ORACLE_OUT`: what the compiler hands a macro, for
//! comparing the C++ lexer against (see regenerate.sh). Lines are counted
//! from the first line of the macro's input.
extern crate proc_macro;

use proc_macro::{Delimiter, Spacing, Span, TokenStream, TokenTree};
use std::fmt::Write;

fn position(span: Span) -> String {
    format!("{}:{}", span.line() - 1, span.column())
}

fn dump(stream: TokenStream, out: &mut String, depth: usize) {
    let indent = "  ".repeat(depth);
    for tree in stream {
        match tree {
            TokenTree::Group(group) => {
                let open = match group.delimiter() {
                    Delimiter::Parenthesis => "(",
                    Delimiter::Brace => "{",
                    Delimiter::Bracket => "[",
                    Delimiter::None => "NONE",
                };
                let (o, c) = (position(group.span_open()), position(group.span_close()));
                writeln!(out, "{indent}open {open} {o} {c}").unwrap();
                dump(group.stream(), out, depth + 1);
                writeln!(out, "{indent}close").unwrap();
            }
            TokenTree::Ident(ident) => {
                writeln!(out, "{indent}ident {ident} {}", position(ident.span())).unwrap();
            }
            TokenTree::Punct(punct) => {
                let spacing = match punct.spacing() {
                    Spacing::Joint => "joint",
                    Spacing::Alone => "alone",
                };
                let ch = punct.as_char();
                writeln!(out, "{indent}punct {ch} {spacing} {}", position(punct.span())).unwrap();
            }
            TokenTree::Literal(literal) => {
                writeln!(out, "{indent}literal {literal} {}", position(literal.span())).unwrap();
            }
        }
    }
}

#[proc_macro]
pub fn dump_tokens(input: TokenStream) -> TokenStream {
    let mut out = String::new();
    dump(input, &mut out, 0);
    std::fs::write(std::env::var("ORACLE_OUT").unwrap(), out).unwrap();
    TokenStream::new()
}
