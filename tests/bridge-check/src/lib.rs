//! Test-only macros over velkan's token bridge (src/bridge.rs, compiled in
//! here as it is) and an echoing engine entry (echo.cpp).

#[allow(dead_code)]
#[path = "../../../src/bridge.rs"]
mod bridge;

use std::os::raw::c_int;

use bridge::abi;
use proc_macro::{Delimiter, Group, Literal, Punct, Spacing, Span, TokenStream, TokenTree};

extern "C" {
    fn velkan_bridge_echo(mode: u32, call: *const abi::Call, out: *mut abi::Output) -> c_int;
}

/// `#[round_trip(any tokens…)] fn name() { … }` sends the arguments and
/// the item through the bridge and an engine entry that echoes them, in each
/// mode, rebuilds the result, and compares it with what went in, tree by
/// tree: kind, text, spacing, delimiter and span location (start and end
/// line and column).
///
/// The modes: `fresh` (every token built anew), `reuse` (every tree
/// reused), `mixed` (every other leaf built anew), `located` (every token
/// built anew with mixed-site hygiene at its own location), `open` and
/// `close` (every token built anew, each group at the span of its open or
/// close delimiter), then `opaque reuse` and `opaque fresh`, as `reuse` and
/// `fresh` but flattened as the macro flattens, so that the item's body may
/// cross opaque.
///
/// The item becomes `fn name() -> (usize, [Mode; 8])`: the number of
/// None-delimited groups in the input, and per mode (name, first difference
/// or "", reuse records, entries built anew).
#[proc_macro_attribute]
pub fn round_trip(args: TokenStream, item: TokenStream) -> TokenStream {
    let name = match item_name(&item) {
        Some(name) => name,
        None => return error("expected a fn"),
    };
    let both: TokenStream = args.clone().into_iter().chain(item.clone()).collect();
    let whole: Flatten = bridge::Input::flatten_whole;
    let macro_flatten: Flatten = bridge::Input::flatten;
    let modes = [
        ("fresh", 0, whole, GroupSpans::Whole),
        ("reuse", 1, whole, GroupSpans::WholeAndDelimiters),
        ("mixed", 2, whole, GroupSpans::Whole),
        ("located", 3, whole, GroupSpans::Whole),
        ("open", 4, whole, GroupSpans::Open),
        ("close", 5, whole, GroupSpans::Close),
        ("opaque reuse", 1, macro_flatten, GroupSpans::WholeAndDelimiters),
        ("opaque fresh", 0, macro_flatten, GroupSpans::Whole),
    ];
    let mut reports = Vec::new();
    for (mode, echo_mode, flatten, group_spans) in modes {
        // SAFETY: the entry reads only `call` and its input, and fills `out`.
        let engine = |call: *const abi::Call, out: *mut abi::Output| unsafe {
            velkan_bridge_echo(echo_mode, call, out)
        };
        let report = compare_through_bridge(
            args.clone(),
            item.clone(),
            both.clone(),
            flatten,
            &engine,
            group_spans,
        );
        reports.push(format!("({mode:?}, {report})"));
    }
    let source = format!(
        "fn {name}() -> (usize, [(&'static str, &'static str, usize, usize); 8]) {{ ({}, [{}]) }}",
        invisible_groups(both),
        reports.join(", ")
    );
    source.parse().unwrap()
}

/// `#[engine_round_trip] trait Name { … }` runs velkan's own engine entry on
/// an item that it must hand back unchanged and compares, as `round_trip`
/// does. The item becomes `fn Name() -> (&'static str, usize, usize)`: the
/// first difference or "", reuse records, entries built anew.
#[proc_macro_attribute]
pub fn engine_round_trip(args: TokenStream, item: TokenStream) -> TokenStream {
    let name = match item_name(&item) {
        Some(name) => name,
        None => return error("expected a trait"),
    };
    // SAFETY: as for `round_trip`.
    let engine =
        |call: *const abi::Call, out: *mut abi::Output| unsafe { abi::velkan_expand(call, out) };
    let report = compare_through_bridge(
        args,
        item.clone(),
        item,
        bridge::Input::flatten,
        &engine,
        GroupSpans::Whole,
    );
    format!("#[allow(non_snake_case)] fn {name}() -> (&'static str, usize, usize) {{ ({report}) }}")
        .parse()
        .unwrap()
}

/// `(first difference or "", reuse records, entries built anew)` as tokens.
fn compare_through_bridge(
    args: TokenStream,
    item: TokenStream,
    expected: TokenStream,
    flatten: Flatten,
    engine: bridge::EngineEntry<'_>,
    group_spans: GroupSpans,
) -> String {
    match through_bridge(args, item, flatten, engine) {
        Ok((actual, reused, built)) => {
            let difference = compare(expected, actual, group_spans).err().unwrap_or_default();
            format!("{}, {reused}, {built}", Literal::string(&difference))
        }
        Err(message) => format!("{}, 0, 0", Literal::string(&format!("bridge failed: {message}"))),
    }
}

fn invisible_groups(stream: TokenStream) -> usize {
    let mut count = 0;
    let mut pending = vec![stream.into_iter()];
    while let Some(trees) = pending.last_mut() {
        match trees.next() {
            Some(TokenTree::Group(group)) => {
                count += usize::from(group.delimiter() == Delimiter::None);
                pending.push(group.stream().into_iter());
            }
            Some(_) => {}
            None => {
                pending.pop();
            }
        }
    }
    count
}

/// `nested!(DEPTH, MODE)` builds DEPTH nested parenthesised groups around one
/// identifier, sends them through the bridge with the echo MODE (0 to 3, as
/// for `round_trip`) and expands to the depth of the rebuilt stream.
#[proc_macro]
pub fn nested(input: TokenStream) -> TokenStream {
    let numbers: Vec<u32> =
        input.into_iter().filter_map(|tree| tree.to_string().parse().ok()).collect();
    let (depth, mode) = match numbers[..] {
        [depth, mode] => (depth, mode),
        _ => return error("expected DEPTH, MODE"),
    };
    let mut stream: TokenStream = "x".parse().unwrap();
    for _ in 0..depth {
        stream = TokenTree::Group(Group::new(Delimiter::Parenthesis, stream)).into();
    }
    // SAFETY: as for `round_trip`.
    let engine = |call: *const abi::Call, out: *mut abi::Output| unsafe {
        velkan_bridge_echo(mode, call, out)
    };
    let rebuilt =
        match through_bridge(TokenStream::new(), stream, bridge::Input::flatten_whole, &engine) {
            Ok((rebuilt, _, _)) => rebuilt,
            Err(message) => return error(&message),
        };
    let mut depth = 0u32;
    let mut current = rebuilt;
    loop {
        let mut trees = current.into_iter();
        match (trees.next(), trees.next()) {
            (Some(TokenTree::Group(group)), None) => {
                depth += 1;
                current = group.stream();
            }
            (Some(TokenTree::Ident(ident)), None) if ident.to_string() == "x" => break,
            _ => return error("the rebuilt nesting differs"),
        }
    }
    TokenTree::Literal(Literal::u32_unsuffixed(depth)).into()
}

/// How the bridge flattens: as the macro does (`Input::flatten`, an item's
/// body may go opaque) or every tree (`Input::flatten_whole`).
type Flatten = fn(TokenStream, TokenStream) -> Result<bridge::Input, String>;

/// The rebuilt stream, the number of reuse records, and the number of
/// entries built anew.
fn through_bridge(
    args: TokenStream,
    item: TokenStream,
    flatten: Flatten,
    engine: bridge::EngineEntry<'_>,
) -> Result<(TokenStream, usize, usize), String> {
    let input = flatten(args, item)?;
    let output = input.call(engine)?;
    let reused = output.entries().iter().filter(|entry| entry.kind == abi::KIND_REUSE).count();
    let built = output.entries().len() - reused;
    Ok((output.rebuild()?, reused, built))
}

/// The name after the first `fn` or `trait`.
fn item_name(item: &TokenStream) -> Option<TokenTree> {
    let mut trees = item.clone().into_iter();
    while let Some(tree) = trees.next() {
        if matches!(&tree, TokenTree::Ident(ident) if ident.to_string() == "fn" || ident.to_string() == "trait")
        {
            return trees.next();
        }
    }
    None
}

/// Where a span's text starts and ends.
fn location(span: Span) -> (usize, usize, usize, usize) {
    (span.start().line(), span.start().column(), span.end().line(), span.end().column())
}

/// Which spans of a rebuilt group must match which of the original's.
#[derive(Clone, Copy, PartialEq)]
enum GroupSpans {
    /// The whole span only: a group built anew takes one span for both
    /// delimiters (stable proc_macro cannot set them apart).
    Whole,
    /// Whole, open and close: the compiler's own group was handed back.
    WholeAndDelimiters,
    /// The rebuilt group's span is the original's open delimiter.
    Open,
    /// The rebuilt group's span is the original's close delimiter.
    Close,
}

/// The first difference between two streams, walking both with one stack.
fn compare(
    expected: TokenStream,
    actual: TokenStream,
    group_spans: GroupSpans,
) -> Result<(), String> {
    let mut pending = vec![(expected.into_iter(), actual.into_iter())];
    let mut position = 0usize;
    while let Some((expected, actual)) = pending.last_mut() {
        let (e, a) = match (expected.next(), actual.next()) {
            (None, None) => {
                pending.pop();
                continue;
            }
            (Some(e), Some(a)) => (e, a),
            (e, a) => return Err(format!("tree {position}: expected {e:?}, got {a:?}")),
        };
        let at = |what: &str| format!("tree {position} `{e}`: {what} differs (got `{a}`)");
        let expected_span = match (&e, group_spans) {
            (TokenTree::Group(group), GroupSpans::Open) => group.span_open(),
            (TokenTree::Group(group), GroupSpans::Close) => group.span_close(),
            _ => e.span(),
        };
        if location(expected_span) != location(a.span()) {
            return Err(at("span"));
        }
        match (&e, &a) {
            (TokenTree::Group(e), TokenTree::Group(a)) => {
                if e.delimiter() != a.delimiter() {
                    return Err(at("delimiter"));
                }
                if group_spans == GroupSpans::WholeAndDelimiters
                    && (location(e.span_open()) != location(a.span_open())
                        || location(e.span_close()) != location(a.span_close()))
                {
                    return Err(at("delimiter span"));
                }
                pending.push((e.stream().into_iter(), a.stream().into_iter()));
            }
            (TokenTree::Ident(e), TokenTree::Ident(a)) if e.to_string() == a.to_string() => {}
            (TokenTree::Punct(e), TokenTree::Punct(a)) => {
                if e.as_char() != a.as_char() || e.spacing() != a.spacing() {
                    return Err(at("punctuation or spacing"));
                }
            }
            (TokenTree::Literal(e), TokenTree::Literal(a)) if e.to_string() == a.to_string() => {}
            _ => return Err(at("kind or text")),
        }
        position += 1;
    }
    Ok(())
}

fn error(message: &str) -> TokenStream {
    let mut stream: TokenStream = "::core::compile_error!".parse().unwrap();
    stream.extend([TokenTree::Group(Group::new(
        Delimiter::Parenthesis,
        TokenTree::Literal(Literal::string(message)).into(),
    ))]);
    stream.extend([TokenTree::Punct(Punct::new(';', Spacing::Alone))]);
    stream
}
