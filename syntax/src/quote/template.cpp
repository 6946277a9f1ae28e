// Quote templates: tokenizing a template's text and expanding it with its
// bindings (quote.h). Tests and tools build streams this way; the macro
// builds its fragments as nodes and tokens, so the crate does not compile
// this source.
#include "syntax/check.h"
#include "syntax/optional.h"
#include "syntax/quote.h"
#include "syntax/slice.h"
#include "syntax/string_view.h"

namespace syntax {

auto QuoteValue::list(Slice<const ToTokens> items) -> QuoteValue {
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
  check(i < count_, "a quoted list read past its end");
  append_element_(*this, i, out);
}

namespace {

constexpr size_t kNotRepeating = static_cast<size_t>(-1);

// The template's characters. Templates are ASCII text written in the
// engine, so these few classes are all the tokenizer needs; what they hold
// tokenizes as the lexer would lex it (edition 2021).
auto is_word_start(char c) -> bool {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}
auto is_digit(char c) -> bool { return c >= '0' && c <= '9'; }
auto is_word_char(char c) -> bool { return is_word_start(c) || is_digit(c); }
auto is_space(char c) -> bool {
  return c == ' ' || c == '\n' || c == '\t' || c == '\r';
}
auto open_delimiter(char c) -> Optional<Delimiter> {
  switch (c) {
    case '(':
      return Delimiter::Parenthesis;
    case '[':
      return Delimiter::Bracket;
    case '{':
      return Delimiter::Brace;
    default:
      return nullopt;
  }
}
auto is_close_delimiter(char c) -> bool {
  return c == ')' || c == ']' || c == '}';
}

// Tokenizes a template and expands it straight into the output in one pass:
// fixed tokens at the template's span, `#name` replaced by its binding and
// `#( ... ) sep *` expanded by tokenizing its body once per element. No
// stream of the template itself is built.
class TemplateExpander {
 public:
  TemplateExpander(TokenStream& out, Span span,
                   std::initializer_list<QuoteBinding> bindings)
      : out_(out), span_(span), bindings_(bindings) {}

  // Appends the tokens of `text` (whole trees) for repetition iteration
  // `iteration` (kNotRepeating outside repetitions).
  void expand(StringView text, size_t iteration) {
    size_t i = 0;
    while (i < text.size()) {
      const char c = text[i];
      const char next = at(text, i + 1);
      if (is_space(c)) {
        ++i;
      } else if (c == '#' && is_word_start(next)) {
        size_t end = word_end(text, i + 1);
        interpolate(text.substr(i + 1, end - i - 1), iteration);
        i = end;
      } else if (c == '#' && next == '(' && repetition(text, i)) {
        // `i` is past the repetition.
      } else if (is_word_start(c)) {
        size_t end = word_end(text, i);
        check(!(end == i + 1 && c == 'r' && at(text, end) == '#'),
              "raw identifiers are not template syntax");
        out_.push(Token::ident(text.substr(i, end - i), span_));
        i = end;
      } else if (c == '\'' && is_word_start(next)) {
        size_t end = word_end(text, i + 1);
        out_.push(Token::punct('\'', Spacing::Joint, span_));
        out_.push(Token::ident(text.substr(i + 1, end - i - 1), span_));
        i = end;
      } else if (is_digit(c)) {
        size_t end = word_end(text, i);
        out_.push(Token::literal(text.substr(i, end - i), span_));
        i = end;
      } else if (c == '"') {
        size_t end = string_end(text, i);
        out_.push(Token::literal(text.substr(i, end - i), span_));
        i = end;
      } else if (auto delimiter = open_delimiter(c)) {
        out_.open_group(*delimiter, span_, span_);
        ++i;
      } else if (is_close_delimiter(c)) {
        out_.close_group(span_);
        ++i;
      } else {
        check(is_punct_char(c), "not template syntax");
        check(!(c == '/' && (next == '/' || next == '*')),
              "comments are not template syntax");
        // Joint when punctuation follows with no space, as the lexer has it.
        out_.push(Token::punct(
            c, is_punct_char(next) ? Spacing::Joint : Spacing::Alone, span_));
        ++i;
      }
    }
  }

 private:
  static auto at(StringView text, size_t i) -> char {
    return i < text.size() ? text[i] : '\0';
  }
  static auto word_end(StringView text, size_t i) -> size_t {
    while (i < text.size() && is_word_char(text[i])) ++i;
    return i;
  }
  // Past the closing quote of the string literal at text[i] (and its
  // suffix).
  static auto string_end(StringView text, size_t i) -> size_t {
    for (++i; i < text.size() && text[i] != '"'; ++i) {
      if (text[i] == '\\') ++i;
    }
    check(i < text.size(), "unterminated string in a template");
    return word_end(text, i + 1);
  }
  // Past the delimiter that closes the one at text[i].
  static auto group_end(StringView text, size_t i) -> size_t {
    size_t depth = 0;
    while (i < text.size()) {
      char c = text[i];
      if (c == '"') {
        i = string_end(text, i);
        continue;
      }
      ++i;
      if (open_delimiter(c)) ++depth;
      if (is_close_delimiter(c) && --depth == 0) return i;
    }
    check(false, "unbalanced template");
    return i;
  }

  [[nodiscard]] auto find(StringView name) const -> const QuoteValue* {
    for (const QuoteBinding& binding : bindings_) {
      if (binding.name == name) return &binding.value;
    }
    return nullptr;
  }

  void interpolate(StringView name, size_t iteration) {
    const QuoteValue* value = find(name);
    check(value != nullptr, "unbound #name in a quote template");
    check(!value->is_list() || iteration != kNotRepeating,
          "a list interpolated outside #( ... )*");
    loosen_last_punct();
    value->append_to(out_, value->is_list() ? iteration : 0);
  }

  // A punctuation character that was joint with the `#` of an
  // interpolation (`&#x`) is alone in the output.
  void loosen_last_punct() {
    if (out_.empty()) return;
    Token& last = out_.mutable_entries().back();
    if (last.kind() == TokenKind::Punct && last.ch() != '\'') {
      last.set_spacing(Spacing::Alone);
    }
  }

  // `#( body ) separator *` at text[pos]: expands it, advances `pos` past
  // it and returns true; false when the parenthesis is not followed by a
  // (separator and) `*`.
  auto repetition(StringView text, size_t& pos) -> bool {
    const size_t open = pos + 1;
    const size_t after = group_end(text, open);
    size_t star = after;
    while (star < text.size() && is_space(text[star])) ++star;
    // The separator: one operator, its characters joint but for the last.
    const size_t separator_start = star;
    while (star < text.size() && is_punct_char(text[star]) &&
           text[star] != '*') {
      bool joint = is_punct_char(at(text, star + 1));
      ++star;
      if (!joint) break;
    }
    const StringView separator =
        text.substr(separator_start, star - separator_start);
    while (star < text.size() && is_space(text[star])) ++star;
    if (star >= text.size() || text[star] != '*') return false;
    const StringView inner = text.substr(open + 1, after - open - 2);

    size_t count = kNotRepeating;
    for (size_t i = 0; i + 1 < inner.size(); ++i) {
      if (inner[i] == '"') i = string_end(inner, i) - 1;
      if (inner[i] != '#' || !is_word_start(inner[i + 1])) continue;
      const size_t end = word_end(inner, i + 1);
      const QuoteValue* value = find(inner.substr(i + 1, end - i - 1));
      i = end - 1;
      if (value == nullptr || !value->is_list()) continue;
      check(count == kNotRepeating || count == value->count(),
            "lists of one repetition differ in length");
      count = value->count();
    }
    check(count != kNotRepeating, "#( ... )* without a list inside");

    for (size_t n = 0; n < count; ++n) {
      if (n > 0) TokenBuilder(out_, span_).push_punct(separator);
      expand(inner, n);
    }
    pos = star + 1;
    return true;
  }

  TokenStream& out_;
  Span span_;
  std::initializer_list<QuoteBinding> bindings_;
};

}  // namespace

void quote(TokenStream& out, StringView tmpl,
           std::initializer_list<QuoteBinding> bindings, Span span) {
  TemplateExpander(out, span, bindings).expand(tmpl, kNotRepeating);
}

}  // namespace syntax
