// The parser's error paths: building the messages and recording them. Only
// a failing parse runs them, so they are compiled apart from the stream's
// lookups, without the optimisation the hot sources get.
#include "syntax/parse_stream.h"
#include "syntax/string.h"

namespace syntax {

namespace {

// "`text`". Built by appending: g++ 12 warns (-Wrestrict, falsely) about
// `"`" + String(text)` at -O2.
auto backticked(StringView text) -> String {
  String quoted;
  quoted.reserve(text.size() + 2);
  quoted += '`';
  quoted += text;
  quoted += '`';
  return quoted;
}

}  // namespace

void ParseState::fail(Error error) {
  if (!error_) error_ = syntax::move(error);
}

void ParseStream::fail_expected(StringView what) const {
  fail_here("expected " + backticked(what));
}

void ParseStream::fail_expected_group(Delimiter delimiter) const {
  fail_here("expected " + String(open_delimiter_description(delimiter)));
}

void ParseStream::fail_here(StringView message) const {
  if (is_empty()) {
    state_->fail(
        Error::at(end_span_, "unexpected end of input, " + String(message)));
    return;
  }
  state_->fail(Error::at(pos_->span(), String(message)));
}

void ParseStream::fail_at(Span start, Span end, String message) const {
  state_->fail(Error::between(start, end, syntax::move(message)));
}

auto Lookahead::message() const -> String {
  if (count_ == 0) return "unexpected token";
  // "expected X", "expected X or Y", "expected one of: X, Y, Z".
  String text = count_ > 2 ? "expected one of: " : "expected ";
  for (size_t i = 0; i < count_; ++i) {
    if (i > 0) text += count_ == 2 ? " or " : ", ";
    const Expected& e = expected_[i];
    if (e.backticked) text += '`';
    text += e.text;
    if (e.backticked) text += '`';
  }
  return text;
}

void Lookahead::fail() const { stream_.fail_here(message()); }

void DepthGuard::fail_too_deep(const ParseStream& stream) {
  stream.fail_here("nesting is too deep: the parser supports at most " +
                   to_string(ParseState::kMaxDepth) + " levels");
}

}  // namespace syntax
