#include "syntax/parse_stream.h"

#include <algorithm>
#include <array>

namespace syntax {

namespace {

// Whether `word` is a strict or reserved keyword of `edition`. Called for
// nearly every identifier the parser meets, so it dispatches on the length
// and compares with the few keywords of that length only.
auto reserved_word(std::string_view w, Edition edition) -> bool {
  auto any = [&](std::initializer_list<std::string_view> words) {
    for (std::string_view word : words) {
      if (w == word) return true;
    }
    return false;
  };
  bool since_2018 = edition >= Edition::E2018;
  switch (w.size()) {
    case 1: return w == "_";
    case 2: return any({"as", "do", "fn", "if", "in"});
    case 3:
      if (w == "dyn" || w == "try") return since_2018;
      if (w == "gen") return edition >= Edition::E2024;
      return any({"box", "for", "let", "mod", "mut", "pub", "ref", "use"});
    case 4:
      return any({"else", "enum", "impl", "loop", "move", "priv", "self", "Self", "true",
                  "type"});
    case 5:
      return any({"break", "const", "crate", "false", "final", "macro", "match", "super",
                  "trait", "where", "while", "yield"}) ||
             (since_2018 && any({"async", "await"}));
    case 6:
      return any({"become", "extern", "return", "static", "struct", "typeof", "unsafe"});
    case 7: return any({"unsized", "virtual"});
    case 8: return any({"abstract", "continue", "override"});
    default: return false;
  }
}

// "`text`". Built by appending: g++ 12 warns (-Wrestrict, falsely) about
// `"`" + std::string(text)` at -O2.
auto backticked(std::string_view text) -> std::string {
  std::string quoted;
  quoted.reserve(text.size() + 2);
  quoted += '`';
  quoted += text;
  quoted += '`';
  return quoted;
}


}  // namespace

ParseStream::ParseStream(TokenSlice trees, ParseState& state, Span end_span)
    : pos_(trees.data()),
      end_(trees.data() + trees.size()),
      state_(&state),
      end_span_(end_span) {}

auto ParseStream::tree_at(size_t n) const -> const Token* {
  const Token* p = pos_;
  for (; n > 0 && p != end_; --n) {
    p += p->kind() == TokenKind::Open ? p->inner_size() + 2 : 1;
  }
  return p == end_ ? nullptr : p;
}

auto ParseStream::peek(size_t n) const -> const Token& {
  static constexpr Token kAbsent;
  const Token* t = tree_at(n);
  return t != nullptr ? *t : kAbsent;
}

auto ParseStream::peek_keyword(std::string_view word, size_t n) const -> bool {
  return peek(n).is_keyword(word);
}

auto ParseStream::peek_punct(std::string_view op, size_t n) const -> bool {
  const Token* t = tree_at(n);
  for (size_t i = 0; i < op.size(); ++i, ++t) {
    if (t == nullptr || t == end_ || !t->is_punct(op[i])) return false;
    if (i + 1 < op.size() && t->spacing() != Spacing::Joint) return false;
  }
  return true;
}

auto ParseStream::is_keyword(std::string_view word) const -> bool {
  return reserved_word(word, state_->edition());
}

auto ParseStream::peek_ident(size_t n) const -> bool {
  const Token& t = peek(n);
  return t.is_ident() && (t.is_raw() || !is_keyword(t.text()));
}

auto ParseStream::peek_any_ident(size_t n) const -> bool {
  return peek(n).is_ident();
}

auto ParseStream::peek_lifetime(size_t n) const -> bool {
  const Token& quote = peek(n);
  return quote.is_punct('\'') && quote.spacing() == Spacing::Joint &&
         peek(n + 1).is_ident();
}

auto ParseStream::peek_literal(size_t n) const -> bool {
  return peek(n).kind() == TokenKind::Literal;
}

auto ParseStream::peek_group(Delimiter delimiter, size_t n) const -> bool {
  return peek(n).is_open(delimiter);
}

auto ParseStream::take() -> Token {
  Token t = *pos_;
  ++pos_;
  return t;
}

auto ParseStream::eat_keyword(std::string_view word) -> Token {
  return peek_keyword(word) ? take() : Token();
}

auto ParseStream::eat_punct(std::string_view op) -> Op3 {
  Op3 result{};
  if (!peek_punct(op)) return result;
  for (size_t i = 0; i < op.size(); ++i) result[i] = take();
  return result;
}

auto ParseStream::eat_punct1(char ch) -> Token {
  return peek(0).is_punct(ch) ? take() : Token();
}

auto ParseStream::eat_punct2(std::string_view op) -> Op2 {
  Op2 result{};
  if (!peek_punct(op)) return result;
  result[0] = take();
  result[1] = take();
  return result;
}

auto ParseStream::expect_keyword(std::string_view word, Token& out) -> bool {
  out = eat_keyword(word);
  if (out) return true;
  fail_here("expected " + backticked(word));
  return false;
}

auto ParseStream::expect_punct1(char ch, Token& out) -> bool {
  out = eat_punct1(ch);
  if (out) return true;
  fail_here("expected " + backticked(std::string_view(&ch, 1)));
  return false;
}

auto ParseStream::expect_punct2(std::string_view op, Op2& out) -> bool {
  out = eat_punct2(op);
  if (out[0]) return true;
  fail_here("expected " + backticked(op));
  return false;
}

auto ParseStream::expect_ident(Ident& out) -> bool {
  if (peek_ident()) {
    out.token = take();
    return true;
  }
  fail_here("expected identifier");
  return false;
}

auto ParseStream::take_any_ident() -> Ident {
  return peek_any_ident() ? Ident{take()} : Ident{};
}

auto ParseStream::expect_lifetime(Lifetime& out) -> bool {
  if (!peek_lifetime()) {
    fail_here("expected lifetime");
    return false;
  }
  out.apostrophe = take();
  out.ident.token = take();
  return true;
}

auto ParseStream::take_group(Token& open, Token& close) -> ParseStream {
  const Token* group = pos_;
  open = *group;
  const Token* inner_end = group + 1 + group->inner_size();
  close = *inner_end;
  pos_ = inner_end + 1;
  return ParseStream(TokenSlice(group + 1, group->inner_size()), *state_,
                     close.span());
}

auto ParseStream::expect_group(Delimiter delimiter, Token& open, Token& close,
                               std::optional<ParseStream>& inner) -> bool {
  if (!peek_group(delimiter)) {
    fail_here("expected " + std::string(open_delimiter_description(delimiter)));
    return false;
  }
  inner.emplace(take_group(open, close));
  return true;
}

void ParseStream::take_tree(TokenList& out) {
  size_t size = tree_size(TokenSlice(pos_, end_));
  out.append(arena(), TokenSlice(pos_, size));
  pos_ += size;
}

void ParseStream::take_rest(TokenList& out) {
  out.append(arena(), TokenSlice(pos_, end_));
  pos_ = end_;
}

auto ParseStream::span_here() const -> Span {
  return is_empty() ? end_span_ : pos_->span();
}

void ParseStream::fail_here(std::string_view message) const {
  if (is_empty()) {
    state_->fail(Error::at(end_span_, "unexpected end of input, " +
                                          std::string(message)));
    return;
  }
  state_->fail(Error::at(pos_->span(), std::string(message)));
}

void ParseStream::fail_at(Span start, Span end, std::string message) const {
  state_->fail(Error::between(start, end, std::move(message)));
}

auto ParseStream::expect_end() const -> bool {
  if (is_empty()) return true;
  state_->fail(Error::at(pos_->span(), "unexpected token"));
  return false;
}

auto Lookahead::peek_keyword(std::string_view word) -> bool {
  if (stream_.peek_keyword(word)) return true;
  expected(backticked(word));
  return false;
}

auto Lookahead::peek_punct(std::string_view op) -> bool {
  if (stream_.peek_punct(op)) return true;
  expected(backticked(op));
  return false;
}

auto Lookahead::peek_ident() -> bool {
  if (stream_.peek_ident()) return true;
  expected("identifier");
  return false;
}

auto Lookahead::peek_lifetime() -> bool {
  if (stream_.peek_lifetime()) return true;
  expected("lifetime");
  return false;
}

auto Lookahead::peek_literal() -> bool {
  if (stream_.peek_literal()) return true;
  expected("literal");
  return false;
}

auto Lookahead::peek_group(Delimiter delimiter) -> bool {
  if (stream_.peek_group(delimiter)) return true;
  expected(open_delimiter_description(delimiter));
  return false;
}

void Lookahead::expected(std::string_view description) {
  for (size_t i = 0; i < count_; ++i) {
    if (expected_[i] == description) return;
  }
  if (count_ < std::size(expected_)) expected_[count_++] = description;
}

auto Lookahead::message() const -> std::string {
  if (count_ == 0) return "unexpected token";
  if (count_ == 1) return "expected " + expected_[0];
  if (count_ == 2) return "expected " + expected_[0] + " or " + expected_[1];
  std::string text = "expected one of: ";
  for (size_t i = 0; i < count_; ++i) {
    if (i > 0) text += ", ";
    text += expected_[i];
  }
  return text;
}

void Lookahead::fail() const { stream_.fail_here(message()); }

DepthGuard::DepthGuard(const ParseStream& stream)
    : state_(stream.state()), ok_(++state_.depth <= ParseState::kMaxDepth) {
  if (!ok_) {
    stream.fail_here("nesting is too deep: the parser supports at most " +
                     std::to_string(ParseState::kMaxDepth) + " levels");
  }
}

auto open_delimiter_description(Delimiter delimiter) -> std::string_view {
  switch (delimiter) {
    case Delimiter::Parenthesis: return "`(`";
    case Delimiter::Brace: return "`{`";
    case Delimiter::Bracket: return "`[`";
    case Delimiter::None: return "invisible group";
  }
  return "group";
}

}  // namespace syntax
