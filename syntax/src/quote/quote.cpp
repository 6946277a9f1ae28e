/*
 * Appends tokens to a TokenStream from stored tokens, slices or text. Each push writes straight to
 * `out_` and returns the builder, so chained calls emit in call order. Numbered names go to an
 * arena instead.
 */
#include "syntax/quote.h"

#include <cstring>

#include "syntax/string_view.h"

namespace syntax {

void ToTokens::append_token(const ToTokens& self, TokenStream& out) {
  // The cast is unchecked: `object_` must point to a Token here.
  out.push(*static_cast<const Token*>(self.object_));
}

void ToTokens::append_slice(const ToTokens& self, TokenStream& out) {
  out.append(self.slice_);
}

auto TokenBuilder::push_ident(StringView text, Span span) -> TokenBuilder& {
  out_.push(Token::ident(text, span));
  return *this;
}

auto TokenBuilder::push_raw_ident(StringView text, Span span) -> TokenBuilder& {
  out_.push(Token::ident(text, span, /*raw=*/true));
  return *this;
}

auto TokenBuilder::push_punct(StringView op, Span span) -> TokenBuilder& {
  for (size_t i = 0; i < op.size(); ++i) {
    // `..=` becomes `.` Joint, `.` Joint, `=` Alone; an empty `op` pushes nothing.
    out_.push(Token::punct(
        op[i], i + 1 < op.size() ? Spacing::Joint : Spacing::Alone, span));
  }
  return *this;
}

auto TokenBuilder::push_lifetime(StringView name, Span span) -> TokenBuilder& {
  // `'a` and `a` give the same two tokens.
  if (name.starts_with('\'')) name.remove_prefix(1);
  out_.push(Token::punct('\'', Spacing::Joint, span));
  out_.push(Token::ident(name, span));
  return *this;
}

auto TokenBuilder::push_literal(StringView text, Span span) -> TokenBuilder& {
  out_.push(Token::literal(text, span));
  return *this;
}

auto TokenBuilder::push(const Token& token) -> TokenBuilder& {
  out_.push(token);
  return *this;
}

auto numbered_name(Arena& arena, StringView prefix, size_t number)
    -> StringView {
  // Holds the 20 digits of the largest 64-bit size_t.
  char digits[20];
  size_t count = 0;
  // Digits come lowest first: 120 is stored as 0, 2, 1 and reversed below. Testing after the body
  // gives 0 its one digit.
  do {
    digits[count++] = static_cast<char>('0' + number % 10);
    number /= 10;
  } while (number != 0);
  auto* text = static_cast<char*>(arena.allocate(prefix.size() + count, 1));
  std::memcpy(text, prefix.data(), prefix.size());
  for (size_t i = 0; i < count; ++i) {
    text[prefix.size() + i] = digits[count - 1 - i];
  }
  return {text, prefix.size() + count};
}

}  // namespace syntax
