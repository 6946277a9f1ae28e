//! The proc-macro side of the token bridge (bridge/abi.h): flattens the
//! compiler's token streams into the engine's flat input, calls the engine,
//! and rebuilds the compiler's token stream from the engine's output.
//!
//! Both directions walk token trees with explicit stacks, never by
//! recursion, so deeply nested input cannot overflow the stack.

use std::ffi::c_void;
use std::fmt;
use std::os::raw::{c_char, c_int};
use std::panic::{self, AssertUnwindSafe};
use std::sync::atomic::{AtomicU8, AtomicUsize, Ordering};
use std::time::Instant;

use proc_macro::{
    token_stream, Delimiter, Group, Ident, Literal, Punct, Spacing, Span, TokenStream, TokenTree,
};

/// The C declarations of bridge/abi.h.
pub(crate) mod abi {
    use super::{c_char, c_int, c_void};

    pub const VERSION: u32 = 5;

    pub const KIND_IDENT: u8 = 1;
    pub const KIND_PUNCT: u8 = 2;
    pub const KIND_LITERAL: u8 = 3;
    pub const KIND_OPEN: u8 = 4;
    pub const KIND_CLOSE: u8 = 5;
    pub const KIND_REUSE: u8 = 6;
    pub const KIND_REPEAT: u8 = 7;
    pub const KIND_RUN: u8 = 8;
    pub const KIND_RUN_END: u8 = 9;

    pub const DELIMITER_PARENTHESIS: u8 = 0;
    pub const DELIMITER_BRACE: u8 = 1;
    pub const DELIMITER_BRACKET: u8 = 2;
    pub const DELIMITER_NONE: u8 = 3;

    pub const FLAG_RAW: u8 = 1;
    pub const FLAG_JOINT: u8 = 2;
    pub const FLAG_OPAQUE: u8 = 4;
    pub const FLAG_KEEP: u8 = 8;

    pub const SPAN_CALL_SITE: u32 = 0;
    pub const SPAN_MIXED_SITE: u32 = 1;
    pub const SPAN_FIRST_INPUT: u32 = 2;
    pub const SPAN_MIXED_SITE_HYGIENE: u32 = 0x8000_0000;

    pub const STATUS_OK: c_int = 0;

    pub const SCAN_DELIMITER_MASK: u32 = 3;
    pub const SCAN_OPAQUE: u32 = 4;
    pub const SCAN_INSIDE_SHIFT: u32 = 3;
    pub const SCAN_FAILED: usize = usize::MAX;

    #[repr(C)]
    #[derive(Clone, Copy)]
    pub struct Token {
        pub text: *const c_char,
        pub text_len: u32,
        pub span: u32,
        pub open_span: u32,
        pub inner_len: u32,
        pub input_index: u32,
        pub kind: u8,
        pub value: u8,
        pub flags: u8,
        pub reserved: u8,
    }

    impl Token {
        pub const EMPTY: Token = Token {
            text: std::ptr::null(),
            text_len: 0,
            span: 0,
            open_span: 0,
            inner_len: 0,
            input_index: 0,
            kind: 0,
            value: 0,
            flags: 0,
            reserved: 0,
        };
    }

    #[repr(C)]
    pub struct Call {
        pub abi_version: u32,
        pub entries: *const Token,
        pub args_len: usize,
        pub item_len: usize,
    }

    #[repr(C)]
    pub struct Output {
        pub entries: *const Token,
        pub len: usize,
        pub message: *const c_char,
        pub message_len: usize,
        pub owner: *mut c_void,
    }

    extern "C" {
        pub fn velkan_abi_version() -> u32;
        pub fn velkan_expand(call: *const Call, out: *mut Output) -> c_int;
        pub fn velkan_output_free(out: *mut Output);
        pub fn velkan_scan_groups(
            text: *const c_char,
            len: usize,
            groups: *mut u32,
            capacity: usize,
            entries: *mut usize,
        ) -> usize;
    }
}

/// A signature-compatible engine entry such as `abi::velkan_expand`.
pub(crate) type EngineEntry<'f> = &'f dyn Fn(*const abi::Call, *mut abi::Output) -> c_int;

/// The macro: runs the engine on the attribute's arguments and the item.
/// A failure of the bridge or the engine (never a user error: those are
/// compile-error tokens in the engine's output) becomes a compile error
/// at the call site; no panic leaves this function.
pub(crate) fn expand(args: TokenStream, item: TokenStream) -> TokenStream {
    // SAFETY: velkan_expand reads only `call` and the input it points to, and
    // fills `out`.
    let engine: EngineEntry<'_> = &|call, out| unsafe { abi::velkan_expand(call, out) };
    run(args, item, engine).unwrap_or_else(|message| internal_error(&message))
}

/// Flatten, call, rebuild, with any panic turned into an error message.
/// The three phases stay out of line (`#[inline(never)]`), so that a profile
/// of the compiler (callgrind) gives each one's cost, opt-level 3 included.
pub(crate) fn run(
    args: TokenStream,
    item: TokenStream,
    engine: EngineEntry<'_>,
) -> Result<TokenStream, String> {
    panic::catch_unwind(AssertUnwindSafe(|| {
        let mut timer = PhaseTimer::start();
        let input = Input::flatten(args, item)?;
        timer.lap(Phase::Flatten);
        let output = input.call(engine)?;
        timer.lap(Phase::Engine);
        let rebuilt = output.rebuild()?;
        timer.lap(Phase::Rebuild);
        timer.report(&input, &output);
        Ok(rebuilt)
    }))
    .unwrap_or_else(|payload| {
        let message = payload
            .downcast_ref::<&str>()
            .map(|s| s.to_string())
            .or_else(|| payload.downcast_ref::<String>().cloned())
            .unwrap_or_else(|| "panic".to_string());
        Err(message)
    })
}

/// The bridge's phases, timed when `VELKAN_TIMERS` is set in the compiler's
/// environment: each invocation then writes one line to stderr,
/// `velkan-timers flatten=NS engine=NS rebuild=NS input=N output=N reused=N`
/// (entries, and the output's reuse records), for a benchmark to sum. Off,
/// a timer is one relaxed load per invocation.
#[derive(Clone, Copy)]
enum Phase {
    Flatten,
    Engine,
    Rebuild,
}

struct PhaseTimer {
    last: Option<Instant>,
    nanos: [u128; 3],
}

impl PhaseTimer {
    fn start() -> PhaseTimer {
        // 0: not read yet, 1: off, 2: on.
        static ENABLED: AtomicU8 = AtomicU8::new(0);
        let mut enabled = ENABLED.load(Ordering::Relaxed);
        if enabled == 0 {
            enabled = if std::env::var_os("VELKAN_TIMERS").is_some() { 2 } else { 1 };
            ENABLED.store(enabled, Ordering::Relaxed);
        }
        PhaseTimer { last: (enabled == 2).then(Instant::now), nanos: [0; 3] }
    }

    fn lap(&mut self, phase: Phase) {
        if let Some(last) = self.last {
            let now = Instant::now();
            self.nanos[phase as usize] = (now - last).as_nanos();
            self.last = Some(now);
        }
    }

    fn report(&self, input: &Input, output: &Output<'_>) {
        if self.last.is_none() {
            return;
        }
        let entries = output.entries();
        let reused = entries.iter().filter(|entry| entry.kind == abi::KIND_REUSE).count();
        let [flatten, engine, rebuild] = self.nanos;
        eprintln!(
            "velkan-timers flatten={flatten} engine={engine} rebuild={rebuild} input={} \
             output={} reused={reused}",
            input.entries.len(),
            entries.len()
        );
    }
}

/// `::core::compile_error! { "velkan: internal error: <message>" }` at the
/// call site.
pub(crate) fn internal_error(message: &str) -> TokenStream {
    let text = format!("velkan: internal error: {message}");
    let punct = |ch, spacing| TokenTree::Punct(Punct::new(ch, spacing));
    let ident = |name| TokenTree::Ident(Ident::new(name, Span::call_site()));
    let message = TokenTree::Literal(Literal::string(&text));
    [
        punct(':', Spacing::Joint),
        punct(':', Spacing::Alone),
        ident("core"),
        punct(':', Spacing::Joint),
        punct(':', Spacing::Alone),
        ident("compile_error"),
        punct('!', Spacing::Alone),
        TokenTree::Group(Group::new(Delimiter::Brace, TokenStream::from(message))),
    ]
    .into_iter()
    .collect()
}

/// The flat input of one call, with what the rebuild needs of it: the
/// compiler's tree behind every entry, which also holds the spans.
///
/// Input span handles are not a table of their own: handle
/// `SPAN_FIRST_INPUT + 3 * i + part` is a span of the tree that entry i
/// starts, part 0 being the tree's span (a group's whole span), 1 a group's
/// open delimiter and 2 its close delimiter. Flattening then reads no span
/// at all; only tokens the engine builds anew look theirs up.
pub(crate) struct Input {
    entries: Vec<abi::Token>,
    args_len: usize,
    /// The text of every identifier and literal, in entry order (UTF-8).
    text: Vec<u8>,
    /// Per entry, the tree it starts (none for a Close entry).
    trees: Vec<Option<TokenTree>>,
}

impl Drop for Input {
    /// The compiler frees every handle of an invocation when the macro
    /// returns: dropping the trees one by one would only make a call back
    /// to it per group.
    fn drop(&mut self) {
        // SAFETY: the trees are forgotten, not dropped twice; they hold
        // handles and no memory of this process.
        unsafe { self.trees.set_len(0) }
    }
}

const SPAN_PARTS: u32 = 3;
const PART_TREE: u32 = 0;
const PART_OPEN: u32 = 1;
const PART_CLOSE: u32 = 2;

#[inline(always)]
fn input_span(entry: usize, part: u32) -> u32 {
    abi::SPAN_FIRST_INPUT + SPAN_PARTS * entry as u32 + part
}

extern "C" {
    fn memcpy(dest: *mut c_void, src: *const c_void, len: usize) -> *mut c_void;
}

/// Appends formatted text to the input's text. `String`'s own `fmt::Write`
/// reaches the copy through several layers of generic code, each a call in
/// the macro as cargo builds it by default (unoptimised); this is one.
struct TextSink<'a>(&'a mut Vec<u8>);

impl fmt::Write for TextSink<'_> {
    fn write_str(&mut self, s: &str) -> fmt::Result {
        let text = &mut *self.0;
        let len = text.len();
        if text.capacity() - len < s.len() {
            text.reserve(s.len());
        }
        // SAFETY: the capacity was reserved above, and the bytes copied are
        // initialised before the length covers them. memcpy itself, because
        // `ptr::copy_nonoverlapping` checks its preconditions at run time in
        // a debug build, at a greater cost than copying a name.
        unsafe {
            memcpy(
                text.as_mut_ptr().wrapping_add(len) as *mut c_void,
                s.as_ptr() as *const c_void,
                s.len(),
            );
            text.set_len(len + s.len());
        }
        Ok(())
    }
}

/// A group being flattened: the rest of its enclosing stream (empty at the
/// top, whose trees come from elsewhere) and its Open entry.
struct OpenGroup {
    parent: token_stream::IntoIter,
    open: usize,
}

/// The groups of a brace group's text, as `abi::velkan_scan_groups` reads
/// them, how many entries a walk of its trees should push, and how far the
/// walk has come through them.
struct GroupScan {
    words: Vec<u32>,
    entries: usize,
    at: usize,
    failed: bool,
}

impl GroupScan {
    /// Scans `text`, whose first group is the one walked; false if the text
    /// does not read as tokens, or does not start with a brace group.
    fn read(&mut self, text: &str) -> bool {
        self.words.clear();
        self.at = 1;
        self.failed = false;
        loop {
            let capacity = self.words.capacity();
            // SAFETY: the scan reads `text`, writes at most `capacity`
            // words into the vector's spare capacity, and one count.
            let count = unsafe {
                abi::velkan_scan_groups(
                    text.as_ptr() as *const c_char,
                    text.len(),
                    self.words.as_mut_ptr(),
                    capacity,
                    &mut self.entries,
                )
            };
            if count == abi::SCAN_FAILED || count == 0 {
                return false;
            }
            if count <= capacity {
                // SAFETY: the first `count` words were written.
                unsafe { self.words.set_len(count) };
                return self.words[0] & abi::SCAN_DELIMITER_MASK == abi::DELIMITER_BRACE as u32;
            }
            self.words.reserve(count);
        }
    }

    /// The next group of the walk, which has `delimiter`: whether it is
    /// opaque (its groups are then passed over), or None where the trees
    /// and the text part.
    fn next(&mut self, delimiter: Delimiter) -> Option<bool> {
        let word = *self.words.get(self.at)?;
        if delimiter == Delimiter::None
            || word & abi::SCAN_DELIMITER_MASK != encode_delimiter(delimiter) as u32
        {
            return None;
        }
        self.at += 1;
        if word & abi::SCAN_OPAQUE == 0 {
            return Some(false);
        }
        self.at += (word >> abi::SCAN_INSIDE_SHIFT) as usize;
        Some(true)
    }
}

/// What the members of the item's body read so far tell of the member being
/// read: enough to know a method's body from a brace group of its
/// signature (`Tr<{ N }>`, `= S { .. }`), and whether the method is
/// `async`. The body of one that is not crosses opaque, whole: the engine
/// changes nothing in it. A brace group is a body when it follows the
/// method's parameters outside angle brackets and not after `=`; an
/// invisible group in the member counts as `async`, so that its body is
/// scanned.
#[derive(Default)]
struct Member {
    fn_kw: bool,
    async_kw: bool,
    params: bool,
    angles: i32,
    after_eq: bool,
    after_joint_minus: bool,
}

impl Member {
    fn read_ident(&mut self, text: &[u8], raw: bool) {
        if !raw && text == b"fn" {
            self.fn_kw = true;
        } else if !raw && text == b"async" {
            self.async_kw = true;
        }
        self.after_eq = false;
        self.after_joint_minus = false;
    }

    /// A tree that is neither an identifier nor a brace group.
    fn read(&mut self, tree: &TokenTree) {
        let (mut after_eq, mut after_joint_minus) = (false, false);
        match tree {
            TokenTree::Punct(punct) => match punct.as_char() {
                ';' => {
                    *self = Member::default();
                    return;
                }
                '<' => self.angles += 1,
                // The `>` of `->` closes no angle bracket.
                '>' if !self.after_joint_minus => self.angles -= 1,
                '=' => after_eq = true,
                '-' => after_joint_minus = punct.spacing() == Spacing::Joint,
                _ => {}
            },
            TokenTree::Group(group) => match group.delimiter() {
                Delimiter::Parenthesis if self.fn_kw => self.params = true,
                Delimiter::None => self.async_kw = true,
                _ => {}
            },
            _ => {}
        }
        self.after_eq = after_eq;
        self.after_joint_minus = after_joint_minus;
    }

    /// A brace group: whether it is the body of a method that is not
    /// `async`. A body ends the member.
    fn body(&mut self) -> bool {
        let is_body = self.fn_kw && self.params && self.angles == 0 && !self.after_eq;
        let opaque = is_body && !self.async_kw;
        if is_body {
            *self = Member::default();
        } else {
            self.after_eq = false;
            self.after_joint_minus = false;
        }
        opaque
    }
}

impl Input {
    /// `args` then `item`, numbered as one sequence.
    ///
    /// The item's body (its last tree, when that is a brace group) is handed
    /// over opaque, without its contents, when nothing at its top level can
    /// be an `async fn`: no `async` keyword and no invisible group (which
    /// may hold a method substituted by `macro_rules!`). The engine then
    /// rewrites nothing inside it, and the output reuses the compiler's
    /// group whole; the body's inside is never walked.
    #[inline(never)]
    pub(crate) fn flatten(args: TokenStream, item: TokenStream) -> Result<Input, String> {
        Input::flatten_with(args, item, true)
    }

    /// Every tree of `args` and `item`, the body's inside included: what
    /// the bridge tests (tests/bridge-check) send through their engines.
    #[allow(dead_code)]
    pub(crate) fn flatten_whole(args: TokenStream, item: TokenStream) -> Result<Input, String> {
        Input::flatten_with(args, item, false)
    }

    fn flatten_with(
        args: TokenStream,
        item: TokenStream,
        may_skip_body: bool,
    ) -> Result<Input, String> {
        // The invocations of one crate tend to be alike in size: starting
        // from the largest one's sizes spares most of the growing (a copy of
        // everything so far each time).
        static LARGEST_ENTRIES: AtomicUsize = AtomicUsize::new(0);
        static LARGEST_TEXT: AtomicUsize = AtomicUsize::new(0);
        let entries = LARGEST_ENTRIES.load(Ordering::Relaxed);
        let mut input = Input {
            entries: Vec::with_capacity(entries),
            args_len: 0,
            text: Vec::with_capacity(LARGEST_TEXT.load(Ordering::Relaxed)),
            trees: Vec::with_capacity(entries),
        };
        let text_capacity = input.text.capacity();
        input.push_trees(args.into_iter(), false, None);
        input.args_len = input.entries.len();
        if let Some(body) = input.push_trees(item.into_iter(), may_skip_body, None) {
            input.push_body(body);
        }
        // Handles must stay below the mixed-site bit.
        if input.entries.len()
            >= ((abi::SPAN_MIXED_SITE_HYGIENE - abi::SPAN_FIRST_INPUT) / SPAN_PARTS) as usize
        {
            return Err("input too large".to_string());
        }
        LARGEST_ENTRIES.fetch_max(input.entries.len(), Ordering::Relaxed);
        LARGEST_TEXT.fetch_max(input.text.len(), Ordering::Relaxed);
        // Each text was pointed at where it was written; the buffer moves
        // only when it grows.
        if input.text.capacity() != text_capacity {
            input.point_at_text();
        }
        Ok(input)
    }

    /// The item's body: opaque, or flattened from the trees of its top level
    /// that were read to decide.
    fn push_body(&mut self, body: Group) {
        let members: Vec<TokenTree> = body.stream().into_iter().collect();
        let mut may_hold_async_fn = false;
        for tree in &members {
            let found = match tree {
                TokenTree::Ident(ident) => ident.to_string() == "async",
                TokenTree::Group(group) => group.delimiter() == Delimiter::None,
                _ => false,
            };
            if found {
                may_hold_async_fn = true;
                break;
            }
        }
        if !may_hold_async_fn {
            self.push_opaque(body, abi::DELIMITER_BRACE);
            return;
        }
        let open = self.entries.len();
        self.entries.push(open_entry(open, abi::DELIMITER_BRACE));
        self.trees.push(Some(TokenTree::Group(body)));
        let mut scan =
            GroupScan { words: Vec::with_capacity(64), entries: 0, at: 0, failed: false };
        let mut member = Member::default();
        for tree in members {
            match tree {
                TokenTree::Group(group) if group.delimiter() == Delimiter::Brace => {
                    if member.body() {
                        self.push_opaque(group, abi::DELIMITER_BRACE);
                    } else {
                        self.push_scanned(group, &mut scan);
                    }
                }
                TokenTree::Ident(_) => {
                    let _ = self.push_trees(std::iter::once(tree), false, None);
                    let entry = &self.entries[self.entries.len() - 1];
                    let text = &self.text[self.text.len() - entry.text_len as usize..];
                    member.read_ident(text, entry.flags & abi::FLAG_RAW != 0);
                }
                tree => {
                    member.read(&tree);
                    let _ = self.push_trees(std::iter::once(tree), false, None);
                }
            }
        }
        self.push_close(open);
    }

    /// A group handed over without its contents (abi::FLAG_OPAQUE).
    fn push_opaque(&mut self, group: Group, delimiter: u8) {
        let open = self.entries.len();
        let mut entry = open_entry(open, delimiter);
        entry.flags = abi::FLAG_OPAQUE;
        self.entries.push(entry);
        self.trees.push(Some(TokenTree::Group(group)));
        self.push_close(open);
    }

    /// A brace group of the item's body (a method body, mostly): walked
    /// into only where its text, as the compiler prints it, shows that the
    /// engine needs to read inside (`velkan_scan_groups`); the other groups
    /// in it go over opaque, and the output reuses them whole. The text
    /// shows no invisible group: where the trees hold one, or where they
    /// differ from the text in any other way (another group, or another
    /// number of entries), the body is flattened whole.
    fn push_scanned(&mut self, body: Group, scan: &mut GroupScan) {
        if !scan.read(&body.to_string()) {
            let _ = self.push_trees(std::iter::once(TokenTree::Group(body)), false, None);
            return;
        }
        let (open, text_len) = (self.entries.len(), self.text.len());
        self.entries.push(open_entry(open, abi::DELIMITER_BRACE));
        let inner = body.stream().into_iter();
        self.trees.push(Some(TokenTree::Group(body)));
        let _ = self.push_trees(inner, false, Some(scan));
        if !scan.failed
            && scan.at == scan.words.len()
            && self.entries.len() + 1 - open == scan.entries
        {
            self.push_close(open);
            return;
        }
        self.entries.truncate(open);
        self.text.truncate(text_len);
        self.trees.truncate(open + 1);
        if let Some(Some(body)) = self.trees.pop() {
            let _ = self.push_trees(std::iter::once(body), false, None);
        }
    }

    /// The Close entry of the group opened at entry `open`, which also
    /// learns its length.
    fn push_close(&mut self, open: usize) {
        let index = self.entries.len();
        let entries = self.entries.as_mut_slice();
        let delimiter = entries[open].value;
        entries[open].inner_len = (index - open - 1) as u32;
        let span = input_span(open, PART_CLOSE);
        self.entries.push(abi::Token {
            kind: abi::KIND_CLOSE,
            value: delimiter,
            span,
            ..abi::Token::EMPTY
        });
        self.trees.push(None);
    }

    /// The trees of `top`, each group with everything inside it, or, with
    /// `scan`, the groups it finds opaque without their contents (a group
    /// that differs from the scan stops the walk, and fails the scan). With
    /// `hold_body`, a brace group that is the last tree of `top` is not
    /// pushed but returned: the item's body, which `push_body` decides on.
    ///
    /// This loop runs once per input token, in the macro as cargo builds it
    /// by default (unoptimised): it makes as few calls as it can.
    fn push_trees<I: Iterator<Item = TokenTree>>(
        &mut self,
        mut top: I,
        hold_body: bool,
        mut scan: Option<&mut GroupScan>,
    ) -> Option<Group> {
        // The groups being flattened, innermost last; `current` is the rest
        // of the innermost one's stream (of none at the top).
        let mut groups: Vec<OpenGroup> = Vec::new();
        let mut current = TokenStream::new().into_iter();
        // With `hold_body`, the top level is read one tree ahead, to know
        // which tree is the last.
        let mut ahead = if hold_body { top.next() } else { None };
        loop {
            let next = if !groups.is_empty() {
                current.next()
            } else if hold_body {
                let next = ahead.take();
                if next.is_some() {
                    ahead = top.next();
                }
                next
            } else {
                top.next()
            };
            let tree = match next {
                Some(tree) => tree,
                None => match groups.pop() {
                    Some(group) => {
                        self.push_close(group.open);
                        current = group.parent;
                        continue;
                    }
                    None => break,
                },
            };
            if hold_body && groups.is_empty() && ahead.is_none() {
                if let TokenTree::Group(group) = tree {
                    if group.delimiter() == Delimiter::Brace {
                        return Some(group);
                    }
                    self.push_group(group, &mut groups, &mut current);
                    continue;
                }
            }
            let index = self.entries.len();
            let span = input_span(index, PART_TREE);
            let entry = match tree {
                TokenTree::Group(group) => {
                    if let Some(scan) = &mut scan {
                        let delimiter = group.delimiter();
                        match scan.next(delimiter) {
                            Some(true) => {
                                self.push_opaque(group, encode_delimiter(delimiter));
                                continue;
                            }
                            Some(false) => {}
                            None => {
                                scan.failed = true;
                                break;
                            }
                        }
                    }
                    self.push_group(group, &mut groups, &mut current);
                    continue;
                }
                TokenTree::Ident(ref ident) => {
                    // Written straight into the text buffer: no String per token.
                    let start = self.text.len();
                    let _ = fmt::write(&mut TextSink(&mut self.text), format_args!("{ident}"));
                    let bytes = self.text.as_slice();
                    let mut flags = 0;
                    if bytes.len() > start + 2 && bytes[start] == b'r' && bytes[start + 1] == b'#' {
                        self.text.drain(start..start + 2);
                        flags = abi::FLAG_RAW;
                    }
                    abi::Token {
                        kind: abi::KIND_IDENT,
                        text: self.text_at(start),
                        text_len: (self.text.len() - start) as u32,
                        flags,
                        span,
                        ..abi::Token::EMPTY
                    }
                }
                TokenTree::Punct(ref punct) => {
                    let flags = if punct.spacing() == Spacing::Joint { abi::FLAG_JOINT } else { 0 };
                    // Punctuation characters are ASCII.
                    let value = punct.as_char() as u8;
                    abi::Token { kind: abi::KIND_PUNCT, value, flags, span, ..abi::Token::EMPTY }
                }
                TokenTree::Literal(ref literal) => {
                    let start = self.text.len();
                    let _ = fmt::write(&mut TextSink(&mut self.text), format_args!("{literal}"));
                    abi::Token {
                        kind: abi::KIND_LITERAL,
                        text: self.text_at(start),
                        text_len: (self.text.len() - start) as u32,
                        span,
                        ..abi::Token::EMPTY
                    }
                }
            };
            self.entries.push(entry);
            self.trees.push(Some(tree));
        }
        None
    }

    /// Pushes the Open entry of `group` and makes its stream the current one.
    fn push_group(
        &mut self,
        group: Group,
        groups: &mut Vec<OpenGroup>,
        current: &mut token_stream::IntoIter,
    ) {
        let index = self.entries.len();
        self.entries.push(open_entry(index, encode_delimiter(group.delimiter())));
        let inner = group.stream().into_iter();
        self.trees.push(Some(TokenTree::Group(group)));
        groups.push(OpenGroup { parent: std::mem::replace(current, inner), open: index });
    }

    /// Where the text written from `offset` on starts, while `text` does not
    /// grow.
    #[inline(always)]
    fn text_at(&self, offset: usize) -> *const c_char {
        self.text.as_ptr().wrapping_add(offset) as *const c_char
    }

    /// Texts were appended in entry order, so one running offset points
    /// every identifier and literal at its text once `text` no longer grows.
    fn point_at_text(&mut self) {
        let base = self.text.as_ptr() as *const c_char;
        let mut offset = 0;
        for entry in &mut self.entries {
            if entry.text_len != 0 {
                entry.text = base.wrapping_add(offset);
                offset += entry.text_len as usize;
            }
        }
    }

    /// Calls `engine` on this input. The output borrows the input: its texts
    /// may point into it, and its reuse records name its trees.
    #[inline(never)]
    pub(crate) fn call(&self, engine: EngineEntry<'_>) -> Result<Output<'_>, String> {
        // SAFETY: a plain query of the engine's constant.
        let engine_version = unsafe { abi::velkan_abi_version() };
        if engine_version != abi::VERSION {
            return Err(format!(
                "token bridge version {} does not match the engine's {engine_version}",
                abi::VERSION
            ));
        }
        let call = abi::Call {
            abi_version: abi::VERSION,
            entries: self.entries.as_ptr(),
            args_len: self.args_len,
            item_len: self.entries.len() - self.args_len,
        };
        let mut output = Output {
            raw: abi::Output {
                entries: std::ptr::null(),
                len: 0,
                message: std::ptr::null(),
                message_len: 0,
                owner: std::ptr::null_mut(),
            },
            input: self,
        };
        let status = engine(&call, &mut output.raw);
        if status != abi::STATUS_OK {
            // SAFETY: on failure the engine leaves a message in `raw`, alive
            // until `output` is dropped.
            let message = unsafe { raw_text(output.raw.message, output.raw.message_len) };
            return Err(format!("engine status {status}: {}", String::from_utf8_lossy(message)));
        }
        Ok(output)
    }

    /// The span behind `handle`.
    fn span_of(&self, handle: u32) -> Option<Span> {
        let location = match handle & !abi::SPAN_MIXED_SITE_HYGIENE {
            abi::SPAN_CALL_SITE => Span::call_site(),
            abi::SPAN_MIXED_SITE => Span::mixed_site(),
            h => {
                let offset = h - abi::SPAN_FIRST_INPUT;
                let tree = match self.trees.get((offset / SPAN_PARTS) as usize) {
                    Some(Some(tree)) => tree,
                    _ => return None,
                };
                match (tree, offset % SPAN_PARTS) {
                    (tree, PART_TREE) => tree.span(),
                    (TokenTree::Group(group), PART_OPEN) => group.span_open(),
                    (TokenTree::Group(group), PART_CLOSE) => group.span_close(),
                    _ => return None,
                }
            }
        };
        if handle & abi::SPAN_MIXED_SITE_HYGIENE != 0 {
            return Some(Span::mixed_site().located_at(location));
        }
        Some(location)
    }
}

/// A group or run being rebuilt: what of the enclosing stream is built so
/// far, the group's delimiter (none for a run) and span, and its Open or
/// Run entry.
struct OpenOutput {
    parent: Pieces,
    delimiter: Option<Delimiter>,
    span: Span,
    open: usize,
    keep: bool,
}

/// A stream being rebuilt: streams built before (runs, and the trees
/// before them) and the trees after them.
#[derive(Default)]
struct Pieces {
    streams: Vec<TokenStream>,
    trees: Vec<TokenTree>,
}

impl Pieces {
    fn push_stream(&mut self, stream: TokenStream) {
        if !self.trees.is_empty() {
            let trees = std::mem::take(&mut self.trees);
            self.streams.push(trees.into_iter().collect());
        }
        self.streams.push(stream);
    }

    fn finish(mut self) -> TokenStream {
        if self.streams.is_empty() {
            return self.trees.into_iter().collect();
        }
        if !self.trees.is_empty() {
            let trees = std::mem::take(&mut self.trees);
            self.streams.push(trees.into_iter().collect());
        }
        if self.streams.len() == 1 {
            return self.streams.pop().unwrap_or_default();
        }
        self.streams.into_iter().collect()
    }
}

/// What a repeat record names: a group, or the stream of a run.
enum Kept {
    Group(Group),
    Run(TokenStream),
}

/// Which ASCII characters a `Punct` may be.
const IS_PUNCT: [bool; 128] = {
    let mut table = [false; 128];
    let chars = b"=<>!~+-*/%^&|@.,;:#$?'";
    let mut i = 0;
    while i < chars.len() {
        table[chars[i] as usize] = true;
        i += 1;
    }
    table
};

/// The engine's result for one call; its memory is freed on drop.
pub(crate) struct Output<'a> {
    raw: abi::Output,
    input: &'a Input,
}

impl Drop for Output<'_> {
    fn drop(&mut self) {
        // SAFETY: `raw` was filled by the engine and is released once.
        unsafe { abi::velkan_output_free(&mut self.raw) }
    }
}

impl Output<'_> {
    pub(crate) fn entries(&self) -> &[abi::Token] {
        if self.raw.len == 0 {
            return &[];
        }
        // SAFETY: the engine hands back `len` entries, alive until drop.
        unsafe { std::slice::from_raw_parts(self.raw.entries, self.raw.len) }
    }

    /// The compiler's token stream for the output: reused input trees where
    /// the engine names them, new tokens elsewhere.
    ///
    /// This loop runs once per output entry, in the macro as cargo builds it
    /// by default (unoptimised): it makes as few calls as it can, and spells
    /// out an error only once there is one.
    #[inline(never)]
    pub(crate) fn rebuild(&self) -> Result<TokenStream, String> {
        let entries = self.entries();
        let input_trees = self.input.trees.as_slice();
        let call_site = Span::call_site();
        // Groups and runs being rebuilt, innermost last. Trees are
        // collected into vectors and turned into streams at once, which is
        // cheaper than extending a stream one tree at a time.
        let mut groups: Vec<OpenOutput> = Vec::new();
        let mut pieces = Pieces { streams: Vec::new(), trees: Vec::with_capacity(entries.len()) };
        // The groups and runs that repeat records name, and by entry where
        // each is: one more than its place in `kept` at its Open or Run
        // entry, 0 elsewhere.
        let mut kept: Vec<Kept> = Vec::new();
        let mut kept_at: Vec<u32> = vec![0; entries.len()];
        let mut i = 0;
        while i < entries.len() {
            let entry = &entries[i];
            let tree = match entry.kind {
                abi::KIND_REUSE => match input_trees.get(entry.input_index as usize) {
                    Some(Some(tree)) => tree.clone(),
                    _ => return Err(self.entry_error(i, "reuses no input tree")),
                },
                abi::KIND_PUNCT => {
                    let ch = entry.value;
                    if ch >= 128 || !IS_PUNCT[ch as usize] {
                        return Err(self.entry_error(i, "not punctuation"));
                    }
                    let spacing = if entry.flags & abi::FLAG_JOINT != 0 {
                        Spacing::Joint
                    } else {
                        Spacing::Alone
                    };
                    let mut punct = Punct::new(ch as char, spacing);
                    if entry.span != abi::SPAN_CALL_SITE {
                        punct.set_span(self.span_at(i, entry.span)?);
                    }
                    TokenTree::Punct(punct)
                }
                abi::KIND_IDENT => {
                    let text = self.text_at(i, entry)?;
                    let span = if entry.span == abi::SPAN_CALL_SITE {
                        call_site
                    } else {
                        self.span_at(i, entry.span)?
                    };
                    TokenTree::Ident(if entry.flags & abi::FLAG_RAW != 0 {
                        Ident::new_raw(text, span)
                    } else {
                        Ident::new(text, span)
                    })
                }
                abi::KIND_LITERAL => {
                    let text = self.text_at(i, entry)?;
                    let mut literal: Literal = match text.parse() {
                        Ok(literal) => literal,
                        Err(_) => {
                            return Err(self.entry_error(i, &format!("`{text}` is not a literal")))
                        }
                    };
                    literal.set_span(self.span_at(i, entry.span)?);
                    TokenTree::Literal(literal)
                }
                abi::KIND_OPEN | abi::KIND_RUN => {
                    let (delimiter, span) = if entry.kind == abi::KIND_RUN {
                        (None, call_site)
                    } else {
                        match decode_delimiter(entry.value) {
                            Some(delimiter) => (Some(delimiter), self.span_at(i, entry.span)?),
                            None => return Err(self.entry_error(i, "unknown delimiter")),
                        }
                    };
                    // A group holds no more trees than entries.
                    let inner = Pieces {
                        streams: Vec::new(),
                        trees: Vec::with_capacity(entry.inner_len as usize),
                    };
                    groups.push(OpenOutput {
                        parent: std::mem::replace(&mut pieces, inner),
                        delimiter,
                        span,
                        open: i,
                        keep: entry.kind == abi::KIND_RUN || entry.flags & abi::FLAG_KEEP != 0,
                    });
                    i += 1;
                    continue;
                }
                abi::KIND_CLOSE | abi::KIND_RUN_END => {
                    let open = match groups.pop() {
                        Some(open)
                            if open.delimiter.is_none() == (entry.kind == abi::KIND_RUN_END) =>
                        {
                            open
                        }
                        _ => return Err(self.entry_error(i, "an end without its start")),
                    };
                    let inner = std::mem::replace(&mut pieces, open.parent).finish();
                    let delimiter = match open.delimiter {
                        Some(delimiter) => delimiter,
                        None => {
                            keep(&mut kept, &mut kept_at, open.open, Kept::Run(inner.clone()));
                            pieces.push_stream(inner);
                            i += 1;
                            continue;
                        }
                    };
                    let mut group = Group::new(delimiter, inner);
                    // Stable proc_macro sets a group's span as a whole: the
                    // open and close delimiters take it too.
                    group.set_span(open.span);
                    if open.keep {
                        keep(&mut kept, &mut kept_at, open.open, Kept::Group(group.clone()));
                    }
                    TokenTree::Group(group)
                }
                abi::KIND_REPEAT => {
                    let open = entry.input_index as usize;
                    match kept_at.get(open) {
                        Some(&at) if at != 0 => match &kept[at as usize - 1] {
                            Kept::Group(group) => TokenTree::Group(group.clone()),
                            Kept::Run(stream) => {
                                pieces.push_stream(stream.clone());
                                i += 1;
                                continue;
                            }
                        },
                        _ => return Err(self.entry_error(i, "repeats nothing built before")),
                    }
                }
                _ => return Err(self.entry_error(i, "unknown kind")),
            };
            pieces.trees.push(tree);
            i += 1;
        }
        if !groups.is_empty() {
            return Err("output ends inside a group".to_string());
        }
        Ok(pieces.finish())
    }

    fn entry_error(&self, index: usize, what: &str) -> String {
        format!("output entry {index}: {what}")
    }

    fn span_at(&self, index: usize, handle: u32) -> Result<Span, String> {
        match self.input.span_of(handle) {
            Some(span) => Ok(span),
            None => Err(self.entry_error(index, &format!("unknown span handle {handle}"))),
        }
    }

    fn text_at(&self, index: usize, entry: &abi::Token) -> Result<&str, String> {
        // SAFETY: output texts live in engine memory (alive until drop) or
        // in the input's text (borrowed for as long as `self`).
        let bytes = unsafe { raw_text(entry.text, entry.text_len as usize) };
        match std::str::from_utf8(bytes) {
            Ok(text) => Ok(text),
            Err(_) => Err(self.entry_error(index, "text is not UTF-8")),
        }
    }
}

/// Keeps what a repeat record may name, found from the entry `open` that
/// starts it.
fn keep(kept: &mut Vec<Kept>, kept_at: &mut [u32], open: usize, what: Kept) {
    kept.push(what);
    kept_at[open] = kept.len() as u32;
}

/// # Safety
/// `text` must point at `len` readable bytes, or `len` must be 0.
#[inline(always)]
unsafe fn raw_text<'a>(text: *const c_char, len: usize) -> &'a [u8] {
    if len == 0 || text.is_null() {
        return &[];
    }
    std::slice::from_raw_parts(text as *const u8, len)
}

/// The Open entry of the input group at entry `index`; its Close entry
/// (`Input::push_close`) gives it its length.
#[inline(always)]
fn open_entry(index: usize, delimiter: u8) -> abi::Token {
    abi::Token {
        kind: abi::KIND_OPEN,
        value: delimiter,
        span: input_span(index, PART_TREE),
        open_span: input_span(index, PART_OPEN),
        ..abi::Token::EMPTY
    }
}

#[inline(always)]
fn encode_delimiter(delimiter: Delimiter) -> u8 {
    match delimiter {
        Delimiter::Parenthesis => abi::DELIMITER_PARENTHESIS,
        Delimiter::Brace => abi::DELIMITER_BRACE,
        Delimiter::Bracket => abi::DELIMITER_BRACKET,
        Delimiter::None => abi::DELIMITER_NONE,
    }
}

#[inline(always)]
fn decode_delimiter(value: u8) -> Option<Delimiter> {
    match value {
        abi::DELIMITER_PARENTHESIS => Some(Delimiter::Parenthesis),
        abi::DELIMITER_BRACE => Some(Delimiter::Brace),
        abi::DELIMITER_BRACKET => Some(Delimiter::Bracket),
        abi::DELIMITER_NONE => Some(Delimiter::None),
        _ => None,
    }
}

#[cfg(test)]
mod tests {
    use super::abi;
    use std::mem::{align_of, offset_of, size_of};

    /// The entry layout must match bridge/abi.h (whose static_asserts pin
    /// the same offsets on the C++ side).
    #[test]
    fn token_entry_layout_matches_the_c_header() {
        let word = size_of::<usize>();
        assert_eq!(size_of::<abi::Token>(), word + 24);
        assert_eq!(align_of::<abi::Token>(), align_of::<usize>());
        let offsets = [
            (offset_of!(abi::Token, text), 0),
            (offset_of!(abi::Token, text_len), word),
            (offset_of!(abi::Token, span), word + 4),
            (offset_of!(abi::Token, open_span), word + 8),
            (offset_of!(abi::Token, inner_len), word + 12),
            (offset_of!(abi::Token, input_index), word + 16),
            (offset_of!(abi::Token, kind), word + 20),
            (offset_of!(abi::Token, value), word + 21),
            (offset_of!(abi::Token, flags), word + 22),
            (offset_of!(abi::Token, reserved), word + 23),
        ];
        for (i, (actual, expected)) in offsets.into_iter().enumerate() {
            assert_eq!(actual, expected, "field {i}");
        }
        assert_eq!(size_of::<abi::Call>(), 4 * word);
        assert_eq!(offset_of!(abi::Call, entries), word);
        assert_eq!(size_of::<abi::Output>(), 5 * word);
        assert_eq!(offset_of!(abi::Output, owner), 4 * word);
    }
}
