#include "syntax/quote.h"

#include <cassert>
#include <cstring>

#include "syntax/lexer.h"

namespace syntax {

void ToTokens::append_token(const ToTokens& self, TokenStream& out) {
  out.push(*static_cast<const Token*>(self.object_));
}

void ToTokens::append_slice(const ToTokens& self, TokenStream& out) {
  out.append(self.slice_);
}

auto TokenBuilder::push_ident(std::string_view text, Span span)
    -> TokenBuilder& {
  out_.push(Token::ident(text, span));
  return *this;
}

auto TokenBuilder::push_raw_ident(std::string_view text, Span span)
    -> TokenBuilder& {
  out_.push(Token::ident(text, span, /*raw=*/true));
  return *this;
}

auto TokenBuilder::push_punct(std::string_view op, Span span) -> TokenBuilder& {
  for (size_t i = 0; i < op.size(); ++i) {
    out_.push(Token::punct(
        op[i], i + 1 < op.size() ? Spacing::Joint : Spacing::Alone, span));
  }
  return *this;
}

auto TokenBuilder::push_lifetime(std::string_view name, Span span)
    -> TokenBuilder& {
  if (name.starts_with('\'')) name.remove_prefix(1);
  out_.push(Token::punct('\'', Spacing::Joint, span));
  out_.push(Token::ident(name, span));
  return *this;
}

auto TokenBuilder::push_literal(std::string_view text, Span span)
    -> TokenBuilder& {
  out_.push(Token::literal(text, span));
  return *this;
}

auto TokenBuilder::push(const Token& token) -> TokenBuilder& {
  out_.push(token);
  return *this;
}

auto QuoteValue::list(std::span<const ToTokens> items) -> QuoteValue {
  QuoteValue value{ToTokens(TokenSlice())};
  value.is_list_ = true;
  value.count_ = items.size();
  value.items_ = items;
  value.append_element_ = [](const QuoteValue& self, size_t i,
                             TokenStream& out) {
    self.items_[i].append_to(out);
  };
  return value;
}

void QuoteValue::append_to(TokenStream& out, size_t i) const {
  if (!is_list_) {
    one_.append_to(out);
    return;
  }
  assert(i < count_);
  append_element_(*this, i, out);
}

namespace {

constexpr size_t kNotRepeating = static_cast<size_t>(-1);

class TemplateExpander {
 public:
  TemplateExpander(TokenStream& out,
                   std::initializer_list<QuoteBinding> bindings)
      : out_(out), bindings_(bindings) {}

  // Appends `body` (whole trees of the lexed template) for repetition
  // iteration `iteration` (kNotRepeating outside repetitions).
  void expand(TokenSlice body, size_t iteration) {
    size_t i = 0;
    while (i < body.size()) {
      const Token& token = body[i];
      if (token.is_punct('#') && i + 1 < body.size()) {
        const Token& next = body[i + 1];
        if (next.kind() == TokenKind::Ident) {
          const QuoteValue* value = find(next.text());
          assert(value != nullptr && "unbound #name in a quote template");
          if (value != nullptr) {
            assert((!value->is_list() || iteration != kNotRepeating) &&
                   "a list interpolated outside #( ... )*");
            loosen_last_punct();
            value->append_to(out_, value->is_list() ? iteration : 0);
          }
          i += 2;
          continue;
        }
        if (next.is_open(Delimiter::Parenthesis) && repetition(body, i)) {
          continue;
        }
      }
      switch (token.kind()) {
        case TokenKind::Open:
          out_.open_group(token);
          break;
        case TokenKind::Close:
          out_.close_group(token);
          break;
        default:
          out_.push(token);
          break;
      }
      ++i;
    }
  }

 private:
  [[nodiscard]] auto find(std::string_view name) const -> const QuoteValue* {
    for (const QuoteBinding& binding : bindings_) {
      if (binding.name == name) return &binding.value;
    }
    return nullptr;
  }

  // A template punctuation character that was joint with the `#` of an
  // interpolation (`&#x`) is alone in the output.
  void loosen_last_punct() {
    if (out_.empty()) return;
    Token& last = out_.mutable_entries().back();
    if (last.kind() == TokenKind::Punct && last.ch() != '\'') {
      last.set_spacing(Spacing::Alone);
    }
  }

  // `#( body ) separator *` at body[at]: expands it, advances `at` past it
  // and returns true; false when the parenthesis is not followed by a
  // (separator and) `*`.
  auto repetition(TokenSlice body, size_t& at) -> bool {
    size_t open = at + 1;
    size_t after = open + body[open].inner_size() + 2;
    size_t star = after;
    // The separator: one operator, its characters joint but for the last.
    while (star < body.size() && body[star].kind() == TokenKind::Punct &&
           !body[star].is_punct('*')) {
      bool joint = body[star].spacing() == Spacing::Joint;
      ++star;
      if (!joint) break;
    }
    if (star >= body.size() || !body[star].is_punct('*')) return false;
    TokenSlice inner = group_inner(body.subspan(open));
    TokenSlice separator = body.subspan(after, star - after);

    size_t count = kNotRepeating;
    for (size_t i = 0; i + 1 < inner.size(); ++i) {
      if (!inner[i].is_punct('#') || !inner[i + 1].is_ident()) continue;
      const QuoteValue* value = find(inner[i + 1].text());
      if (value == nullptr || !value->is_list()) continue;
      assert((count == kNotRepeating || count == value->count()) &&
             "lists of one repetition differ in length");
      count = value->count();
    }
    assert(count != kNotRepeating && "#( ... )* without a list inside");
    if (count == kNotRepeating) count = 0;

    for (size_t n = 0; n < count; ++n) {
      if (n > 0) {
        for (size_t k = 0; k < separator.size(); ++k) {
          Token punct = separator[k];
          if (k + 1 == separator.size()) punct.set_spacing(Spacing::Alone);
          out_.push(punct);
        }
      }
      expand(inner, n);
    }
    at = star + 1;
    return true;
  }

  TokenStream& out_;
  std::initializer_list<QuoteBinding> bindings_;
};

}  // namespace

void quote(TokenStream& out, Arena& arena, std::string_view tmpl,
           std::initializer_list<QuoteBinding> bindings, Span span) {
  LexResult lexed = lex_at(tmpl, span, arena);
  assert(lexed.ok() && "a quote template must lex");
  if (!lexed.ok()) return;
  TemplateExpander(out, bindings)
      .expand(lexed.stream().entries(), kNotRepeating);
}

auto numbered_name(Arena& arena, std::string_view prefix, size_t number)
    -> std::string_view {
  char digits[20];
  size_t count = 0;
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
