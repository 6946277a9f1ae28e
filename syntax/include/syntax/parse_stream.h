// The parser's view of a token stream: a cursor over flat token trees with
// lookahead, consumption of tokens and groups, and error construction.
//
// Parse functions take a ParseStream&, advance it past what they read and
// return the node, or nullptr after recording an error in the shared
// ParseState. Only the first error of a parse is kept: input from the
// compiler is already balanced and a macro reports one error, so the parser
// stops at the first one rather than recovering. A null without a recorded
// error is a slip of the parser, which `error()` reports as an internal
// error (check.h) instead of reading nothing.
//
// A parse that may have to be abandoned runs on a Speculation, which
// commits it or rolls it back, error included.
#pragma once

#include "syntax/arena.h"
#include "syntax/check.h"
#include "syntax/edition.h"
#include "syntax/error.h"
#include "syntax/integers.h"
#include "syntax/keyword.h"
#include "syntax/optional.h"
#include "syntax/string.h"
#include "syntax/string_view.h"
#include "syntax/token_stream.h"
#include "syntax/tree.h"

namespace syntax {

struct ParseOptions {
  // Decides which words are keywords (`async`, `dyn`, `try` from 2018,
  // `gen` from 2024). A macro does not learn its caller's edition, so the
  // macro parses as 2021; tools pass a file's own edition.
  Edition edition = Edition::E2021;
};

// State shared by all streams of one parse.
class ParseState {
 public:
  // Nesting deeper than this many levels is reported as an error instead of
  // exhausting the stack (parsing, printing and walking all recurse). A flat
  // chain (`a + b + c`, `x.f().g()`, `else if`) costs no level per link: it
  // is parsed, printed and walked in loops (chain.h). The costliest shapes
  // (nested blocks, generic arguments) take about 1.3 KB of stack per level
  // through parse, walks and print in an optimised build, so this stays
  // under 1.5 MB of the compiler thread's stack; the deepest expression in the
  // real-world corpus is 112 levels.
  static constexpr int kMaxDepth = 1024;

  explicit ParseState(Arena& arena, ParseOptions options = {})
      : arena_(arena), options_(options) {}

  [[nodiscard]] auto arena() -> Arena& { return arena_; }
  [[nodiscard]] auto options() const -> const ParseOptions& { return options_; }
  [[nodiscard]] auto edition() const -> Edition { return options_.edition; }

  [[nodiscard]] auto failed() const -> bool { return error_.has_value(); }
  // The recorded error; there must be one.
  [[nodiscard]] auto error() const -> const Error& {
    check(error_.has_value(), "a parse step failed without recording an error");
    return *error_;
  }
  // Records `error` unless an earlier one is already recorded.
  void fail(Error error);

  // Nesting depth, maintained by DepthGuard.
  int depth = 0;

  template <class T, class... Args>
  [[nodiscard]] auto make(Args&&... args) -> T* {
    return arena_.make<T>(syntax::forward<Args>(args)...);
  }

 private:
  friend class Speculation;

  Arena& arena_;
  ParseOptions options_;
  Optional<Error> error_;
};

// A position inside one scope: the whole input, or the inner stream of a
// group. Cheap to copy; a copy is a fork that can be advanced on its own.
class ParseStream {
 public:
  // `end_span` is where errors at the end of this scope stand: the call
  // site for a whole input, the close delimiter for a group's inner stream.
  ParseStream(TokenSlice trees, ParseState& state, Span end_span);

  [[nodiscard]] auto state() const -> ParseState& { return *state_; }
  [[nodiscard]] auto arena() const -> Arena& { return state_->arena(); }
  template <class T>
  [[nodiscard]] auto make() const -> T* {
    return state_->arena().make<T>();
  }

  // ----------------------------------------------------------- looking
  [[nodiscard]] auto is_empty() const -> bool { return pos_ == end_; }
  // The first entry of the n-th token tree ahead (an Open entry for a
  // group); an Absent token past the end.
  [[nodiscard]] auto peek(size_t n = 0) const -> const Token&;
  // The keyword `word` (a non-raw identifier with that text) n trees ahead.
  [[nodiscard]] auto peek_keyword(KeywordName word, size_t n = 0) const -> bool;
  // The punctuation `op` starting n trees ahead: one character per tree,
  // each but the last Joint with the next.
  [[nodiscard]] auto peek_punct(StringView op, size_t n = 0) const -> bool;
  // An identifier that can name things: any raw identifier, or a word that
  // is not a keyword of the edition.
  [[nodiscard]] auto peek_ident(size_t n = 0) const -> bool;
  // Any identifier token at all, keywords included.
  [[nodiscard]] auto peek_any_ident(size_t n = 0) const -> bool;
  // `'` Joint followed by an identifier, or the invisible group of a
  // `$lt:lifetime` fragment holding exactly that.
  [[nodiscard]] auto peek_lifetime(size_t n = 0) const -> bool {
    return lifetime_trees(n) != 0;
  }
  // The number of trees the lifetime n trees ahead occupies: 2, 1 for a
  // fragment's group, 0 when no lifetime starts there.
  [[nodiscard]] auto lifetime_trees(size_t n = 0) const -> size_t;
  [[nodiscard]] auto peek_literal(size_t n = 0) const -> bool;
  [[nodiscard]] auto peek_group(Delimiter delimiter, size_t n = 0) const
      -> bool;

  // True if `word` is a keyword (strict or reserved) in this parse's
  // edition; such words only name things when written raw.
  [[nodiscard]] auto is_keyword(StringView word) const -> bool;

  // ----------------------------------------------------------- taking
  // Takes the current identifier, punctuation or literal.
  auto take() -> Token;
  // Takes the keyword `word` if it is next; otherwise an Absent token.
  auto eat_keyword(KeywordName word) -> Token;
  // Takes the punctuation `op` (1 to 3 characters) if it is next; otherwise
  // Absent tokens. Characters beyond op's length are Absent.
  auto eat_punct(StringView op) -> Op3;
  // Single-character form of eat_punct.
  auto eat_punct1(char ch) -> Token;
  // The two-character form, for `::`, `->`, `=>`, `..`.
  auto eat_punct2(StringView op) -> Op2;

  // Like the eat_ forms, but record "expected `...`" when absent.
  auto expect_keyword(KeywordName word, Token& out) -> bool;
  auto expect_punct1(char ch, Token& out) -> bool {
    out = eat_punct1(ch);
    if (out) return true;
    fail_expected(StringView(&ch, 1));
    return false;
  }
  auto expect_punct2(StringView op, Op2& out) -> bool;

  // Takes an identifier that can name things (see peek_ident), or records
  // "expected identifier".
  auto expect_ident(Ident& out) -> bool;
  // Takes any identifier token, keywords included.
  auto take_any_ident() -> Ident;
  // Takes `'name`, or records "expected lifetime". The invisible group of a
  // fragment is not kept: the lifetime reads the same without it.
  auto expect_lifetime(Lifetime& out) -> bool;

  // Takes the group next in the stream. `inner` is a stream over its
  // contents whose end errors stand at the close delimiter.
  auto take_group(Token& open, Token& close) -> ParseStream;
  // Takes a group with this delimiter, or records "expected `(`" (etc.).
  auto expect_group(Delimiter delimiter, Token& open, Token& close,
                    Optional<ParseStream>& inner) -> bool;
  // The same, with `inner` any stream (a copy of this one will do) that
  // becomes the group's inner stream: no Optional at the call site.
  auto expect_group(Delimiter delimiter, Token& open, Token& close,
                    ParseStream& inner) -> bool;

  // Takes the current identifier, punctuation or literal, appending it to
  // `out`.
  void take_into(TokenList& out);
  // Takes the next whole token tree, appending its entries to `out`.
  void take_tree(TokenList& out);
  // Takes everything left in this scope.
  void take_rest(TokenList& out);

  // Position bookkeeping, for syntax kept verbatim: the entries between two
  // positions of the same scope.
  [[nodiscard]] auto position() const -> const Token* { return pos_; }
  [[nodiscard]] auto between(const Token* from) const -> TokenSlice {
    return {from, pos_};
  }
  // Moves this stream to where `fork` (a copy of it) has got to.
  void advance_to(const ParseStream& fork) { pos_ = fork.pos_; }

  // ----------------------------------------------------------- errors
  // Records an error at the next token: "message" at its span, or at the
  // end of the scope "unexpected end of input, message".
  void fail_here(StringView message) const;
  // Records an error covering a span range.
  void fail_at(Span start, Span end, String message) const;
  // Records "unexpected token" at the next token, unless the scope is
  // empty. Returns whether it was.
  auto expect_end() const -> bool;
  // The span an error about the next token stands at.
  [[nodiscard]] auto span_here() const -> Span;
  [[nodiscard]] auto end_span() const -> Span { return end_span_; }
  [[nodiscard]] auto failed() const -> bool { return state_->failed(); }

 private:
  [[nodiscard]] auto tree_at(size_t n) const -> const Token*;
  // Records "expected `what`" at the next token.
  void fail_expected(StringView what) const;
  // Records "expected `(`" (etc.) at the next token.
  void fail_expected_group(Delimiter delimiter) const;

  const Token* pos_;
  const Token* end_;
  ParseState* state_;
  Span end_span_;
};

// The lookups the parser makes for nearly every token, inline.
inline auto ParseStream::tree_at(size_t n) const -> const Token* {
  const Token* p = pos_;
  for (; n > 0 && p != end_; --n) {
    p += p->kind() == TokenKind::Open ? p->inner_size() + 2 : 1;
  }
  return p == end_ ? nullptr : p;
}

inline auto ParseStream::peek(size_t n) const -> const Token& {
  static constexpr Token kAbsent{};
  if (n == 0) return pos_ != end_ ? *pos_ : kAbsent;
  const Token* t = tree_at(n);
  return t != nullptr ? *t : kAbsent;
}

inline auto ParseStream::peek_keyword(KeywordName word, size_t n) const
    -> bool {
  return peek(n).keyword() == word.number();
}

inline auto ParseStream::peek_ident(size_t n) const -> bool {
  const Token& t = peek(n);
  return t.is_ident() && !t.is_reserved(state_->edition());
}

inline auto ParseStream::peek_punct(StringView op, size_t n) const -> bool {
  const Token* t = tree_at(n);
  for (size_t i = 0; i < op.size(); ++i, ++t) {
    if (t == nullptr || t == end_ || !t->is_punct(op[i])) return false;
    if (i + 1 < op.size() && t->spacing() != Spacing::Joint) return false;
  }
  return true;
}

inline auto ParseStream::peek_group(Delimiter delimiter, size_t n) const
    -> bool {
  return peek(n).is_open(delimiter);
}

inline auto ParseStream::take() -> Token {
  check(pos_ != end_, "a token taken past the end of its scope");
  return *pos_++;
}

inline auto ParseStream::eat_punct2(StringView op) -> Op2 {
  Op2 result{};
  if (!peek_punct(op)) return result;
  result[0] = take();
  result[1] = take();
  return result;
}

inline auto ParseStream::eat_keyword(KeywordName word) -> Token {
  return peek_keyword(word) ? take() : Token();
}

inline auto ParseStream::eat_punct1(char ch) -> Token {
  if (pos_ == end_ || !pos_->is_punct(ch)) return Token();
  // A `:` joint with another `:` is the start of a `::`, as the compiler
  // reads `:::` (`::` then `:`).
  if (ch == ':' && pos_->spacing() == Spacing::Joint && pos_ + 1 != end_ &&
      pos_[1].is_punct(':')) {
    return Token();
  }
  return *pos_++;
}

// ------------------------------------------------------------- lists
//
// Comma-separated lists, `elem, elem, ..., elem,?`, are parsed by one
// out-of-line loop; a call site only names the element's parser:
//
//   parse_comma_list<parse_type>(inner, args->inputs)           // to the end
//   parse_comma_list<parse_generic_arg>(in, args->args, '>')    // up to `>`
//   parse_comma_list<[](ParseStream& in) { return parse_x(in, true); }>(..)
//
// The element parser returns the node (null after recording an error);
// each list type and parser pair compiles one small function that calls it
// and appends the node.

// One element of a comma-separated list: parses it, appends it to `list`
// (whatever the caller passed to parse_separated) with no separator yet,
// and returns the slot its separator goes to; null after recording an
// error.
using ListElement = auto(*)(ParseStream& in, void* list) -> Token*;

// Elements separated by `,`, a trailing `,` allowed, up to the end of the
// scope (`close` 0) or up to the punctuation `close`, which is left in the
// stream. Anything else after an element is "expected `,`" (at the end of a
// scope) or "expected `,` or `>`" (for `close` '>').
auto parse_separated(ParseStream& in, void* list, ListElement element,
                     char close = 0) -> bool;
// A group with this delimiter (or "expected `(`" etc.) whose inner stream
// is such a list to its end.
auto parse_delimited_list(ParseStream& in, Delimiter delimiter, Token& open,
                          Token& close, void* list, ListElement element)
    -> bool;

namespace detail {
template <auto Parse, class List>
auto push_parsed(ParseStream& in, void* list) -> Token* {
  auto* value = Parse(in);
  if (value == nullptr) return nullptr;
  auto& pairs = static_cast<List*>(list)->pairs;
  pairs.push_back(in.arena(), {value, Token{}});
  return &pairs.back().sep;
}
}  // namespace detail

// A Punctuated list of nodes by parse_separated: `Parse(in)` returns an
// element (a function or a lambda that captures nothing).
template <auto Parse, class List>
auto parse_comma_list(ParseStream& in, List& out, char close = 0) -> bool {
  return parse_separated(in, &out, &detail::push_parsed<Parse, List>, close);
}
// The same inside the group next in the stream, which must have this
// delimiter (otherwise "expected `(`" etc.).
template <auto Parse, class List>
auto parse_comma_group(ParseStream& in, Delimiter delimiter, Token& open,
                       Token& close, List& out) -> bool {
  return parse_delimited_list(in, delimiter, open, close, &out,
                              &detail::push_parsed<Parse, List>);
}

// ------------------------------------------------ lookups, out of line
//
// The stream's lookups past the next token walk the trees inline. A parser
// of less frequent syntax (types, generics, patterns) asks them in many
// places, and each inline copy is code for the optimiser to compile again:
// these forms are compiled once (parse_stream.cpp).
namespace detail {
// ParseStream::peek(n).
[[nodiscard]] auto token_at(const ParseStream& in, size_t n) -> const Token&;
// ParseStream::peek_punct(op, n).
[[nodiscard]] auto peek_punct_at(const ParseStream& in, StringView op,
                                 size_t n = 0) -> bool;
// ParseStream::peek_keyword(word, n).
[[nodiscard]] inline auto peek_keyword_at(const ParseStream& in,
                                          KeywordName word, size_t n) -> bool {
  return token_at(in, n).keyword() == word.number();
}
}  // namespace detail

// Records what a parse tested at one position and turns the record into the
// error for "none of them": "expected X", "expected X or Y", "expected one
// of: X, Y, Z", prefixed with "unexpected end of input, " at the end of the
// scope.
class Lookahead {
 public:
  explicit Lookahead(const ParseStream& stream) : stream_(stream) {}

  auto peek_keyword(KeywordName word) -> bool;
  auto peek_punct(StringView op) -> bool;
  auto peek_ident() -> bool;
  auto peek_lifetime() -> bool;
  auto peek_literal() -> bool;
  auto peek_group(Delimiter delimiter) -> bool;
  // Records `description` (already in backticks where it names a token),
  // text that outlives the Lookahead, such as a literal.
  void expected(StringView description) { record(description, false); }

  // The message for what was tested, without the end-of-input prefix.
  [[nodiscard]] auto message() const -> String;
  // Records the error at the stream's next token (or its end).
  void fail() const;

 private:
  // Kept as views, and backticked only when the message is built: a parse
  // that succeeds builds no text.
  struct Expected {
    StringView text;
    bool backticked;
  };
  void record(StringView text, bool backticked);

  const ParseStream& stream_;
  Expected expected_[8];
  size_t count_ = 0;
};

// Counts one level of nesting for as long as it lives; converts to false
// (and records an error) when the nesting is too deep.
class DepthGuard {
 public:
  explicit DepthGuard(const ParseStream& stream)
      : state_(stream.state()), ok_(++state_.depth <= ParseState::kMaxDepth) {
    if (!ok_) [[unlikely]] {
      fail_too_deep(stream);
    }
  }
  ~DepthGuard() { --state_.depth; }
  DepthGuard(const DepthGuard&) = delete;
  auto operator=(const DepthGuard&) -> DepthGuard& = delete;
  explicit operator bool() const { return ok_; }

 private:
  [[gnu::cold]] static void fail_too_deep(const ParseStream& stream);

  ParseState& state_;
  bool ok_;
};

// A parse that may be abandoned: it runs on `stream()`, a fork of the stream
// it started from, and ends in one of two ways. `commit(in)` moves `in` (the
// stream it started from) to where the fork got; `roll_back()` leaves `in`
// where it was and forgets an error the fork recorded, so the caller can try
// something else. Rolled back when destroyed uncommitted; roll back
// explicitly before parsing on from `in`, or the fork's error would still
// stand.
class Speculation {
 public:
  explicit Speculation(const ParseStream& from)
      : fork_(from), start_(from.position()), had_error_(from.failed()) {}
  ~Speculation() {
    if (!ended_) roll_back();
  }
  Speculation(const Speculation&) = delete;
  auto operator=(const Speculation&) -> Speculation& = delete;

  [[nodiscard]] auto stream() -> ParseStream& { return fork_; }
  // Takes the fork's progress; the parse on it must have succeeded.
  void commit(ParseStream& in);
  void roll_back();

 private:
  ParseStream fork_;
  const Token* start_;
  bool had_error_;
  bool ended_ = false;
};

// Backticked spelling of a delimiter's open character: "`(`".
[[nodiscard]] auto open_delimiter_description(Delimiter delimiter)
    -> StringView;

}  // namespace syntax
