// Quasi-quoting: building token streams from fixed tokens and interpolated
// pieces.
//
// Two levels. TokenBuilder appends single tokens, groups and repetitions to
// a stream, at its current span (the call site unless told otherwise) or at
// a span given per call. quote() sits on it: it tokenizes a template such
// as "fn #name(#args) -> #ret { #body }" and appends its tokens, replacing
// `#name` by the piece bound to `name` and `#( ... ) sep *` by one copy of
// the body per element of the lists used inside it.
//
// Texts are not copied: identifier and literal texts passed in, and template
// texts, must outlive the stream (string literals, the Arena, the input).
// Use numbered_name() for generated names such as `__arg12`.
#pragma once

#include <initializer_list>

#include "syntax/arena.h"
#include "syntax/integers.h"
#include "syntax/slice.h"
#include "syntax/string_view.h"
#include "syntax/token_stream.h"
#include "syntax/traits.h"

namespace syntax {

// A callable `void(TokenStream&)`, and one `void(size_t, TokenStream&)`.
template <class F>
concept AppendsTokens = requires(const F& f, TokenStream& out) {
  f(out);
};
template <class F>
concept AppendsElements = requires(const F& f, size_t i, TokenStream& out) {
  f(i, out);
};

// A non-owning reference to something that appends tokens to a stream: a
// token, whole token trees, or a callable `void(TokenStream&)` (how syntax
// nodes are interpolated: through their printer). It refers to its source,
// so it must not outlive it; it is meant to live for one quote() call.
class ToTokens {
 public:
  ToTokens(const Token& token)  // NOLINT: implicit, as quote's `#x` is
      : object_(&token), append_(&append_token) {}
  ToTokens(TokenSlice trees)  // NOLINT
      : slice_(trees), append_(&append_slice) {}
  ToTokens(const TokenStream& stream)  // NOLINT
      : slice_(stream.entries()), append_(&append_slice) {}
  template <class F>
  requires(AppendsTokens<F> && !is_same_v<remove_cvref_t<F>, ToTokens>)
      ToTokens(const F& function)  // NOLINT
      : object_(&function), append_([](const ToTokens& self, TokenStream& out) {
          (*static_cast<const F*>(self.object_))(out);
        }) {}

  void append_to(TokenStream& out) const { append_(*this, out); }

 private:
  static void append_token(const ToTokens& self, TokenStream& out);
  static void append_slice(const ToTokens& self, TokenStream& out);

  const void* object_ = nullptr;
  TokenSlice slice_;
  void (*append_)(const ToTokens&, TokenStream&);
};

class TokenBuilder {
 public:
  explicit TokenBuilder(TokenStream& out, Span span = Span::call_site())
      : out_(out), span_(span) {}

  // The span of tokens pushed without one.
  [[nodiscard]] auto span() const -> Span { return span_; }
  void set_span(Span span) { span_ = span; }
  [[nodiscard]] auto stream() -> TokenStream& { return out_; }

  auto push_ident(StringView text) -> TokenBuilder& {
    return push_ident(text, span_);
  }
  auto push_ident(StringView text, Span span) -> TokenBuilder&;
  // `r#text`.
  auto push_raw_ident(StringView text, Span span) -> TokenBuilder&;
  auto push_raw_ident(StringView text) -> TokenBuilder& {
    return push_raw_ident(text, span_);
  }
  // An operator of one or more punctuation characters ("::", "->", "=>"):
  // every character but the last is Joint.
  auto push_punct(StringView op) -> TokenBuilder& {
    return push_punct(op, span_);
  }
  auto push_punct(StringView op, Span span) -> TokenBuilder&;
  // `'name` as `'` (Joint) and the identifier; `name` may start with `'`.
  auto push_lifetime(StringView name) -> TokenBuilder& {
    return push_lifetime(name, span_);
  }
  auto push_lifetime(StringView name, Span span) -> TokenBuilder&;
  // A literal from its source text, such as `"text"` or `0usize`.
  auto push_literal(StringView text) -> TokenBuilder& {
    return push_literal(text, span_);
  }
  auto push_literal(StringView text, Span span) -> TokenBuilder&;

  // Interpolation.
  auto push(const Token& token) -> TokenBuilder&;
  auto append(const ToTokens& piece) -> TokenBuilder& {
    piece.append_to(out_);
    return *this;
  }

  // A group whose inner tokens `fill(*this)` appends; the group and both
  // delimiters at `span`.
  template <class Fill>
  auto group(Delimiter delimiter, Span span, Fill&& fill) -> TokenBuilder& {
    out_.open_group(delimiter, span, span);
    fill(*this);
    out_.close_group(span);
    return *this;
  }
  template <class Fill>
  auto group(Delimiter delimiter, Fill&& fill) -> TokenBuilder& {
    return group(delimiter, span_, syntax::forward<Fill>(fill));
  }

  // `each(*this, element)` for every element of `range`, with the operator
  // `separator` ("," or "+"; may be empty) between them.
  template <class Range, class Each>
  auto repeat(const Range& range, StringView separator, Each&& each)
      -> TokenBuilder& {
    bool first = true;
    for (const auto& element : range) {
      if (!first && !separator.empty()) push_punct(separator);
      first = false;
      each(*this, element);
    }
    return *this;
  }

 private:
  TokenStream& out_;
  Span span_;
};

// What a template variable is bound to: one piece, or a list of pieces that
// a repetition `#( ... )*` walks through.
class QuoteValue {
 public:
  QuoteValue(ToTokens piece) : one_(piece) {}              // NOLINT
  QuoteValue(const Token& token) : one_(token) {}          // NOLINT
  QuoteValue(TokenSlice trees) : one_(trees) {}            // NOLINT
  QuoteValue(const TokenStream& stream) : one_(stream) {}  // NOLINT
  template <class F>
  requires AppendsTokens<F> QuoteValue(const F& function)
      : one_(function) {}  // NOLINT

  // A list: `items` (pieces), or `count` pieces that `piece(i, out)` appends.
  [[nodiscard]] static auto list(Slice<const ToTokens> items) -> QuoteValue;
  template <class F>
  requires AppendsElements<F>
  [[nodiscard]] static auto list(size_t count, const F& piece) -> QuoteValue {
    QuoteValue value{ToTokens(TokenSlice())};
    value.is_list_ = true;
    value.count_ = count;
    value.list_object_ = &piece;
    value.append_element_ = [](const QuoteValue& self, size_t i,
                               TokenStream& out) {
      (*static_cast<const F*>(self.list_object_))(i, out);
    };
    return value;
  }

  [[nodiscard]] auto is_list() const -> bool { return is_list_; }
  [[nodiscard]] auto count() const -> size_t { return count_; }
  // The single piece, or element `i` of a list.
  void append_to(TokenStream& out, size_t i = 0) const;

 private:
  ToTokens one_;
  bool is_list_ = false;
  size_t count_ = 0;
  Slice<const ToTokens> items_;
  const void* list_object_ = nullptr;
  void (*append_element_)(const QuoteValue&, size_t, TokenStream&) = nullptr;
};

struct QuoteBinding {
  StringView name;
  QuoteValue value;
};

// Appends the tokens of `tmpl` to `out`: fixed tokens at `span`, `#name`
// replaced by its binding, `#( ... ) sep *` repeated once per element of the
// list bindings it mentions (which must have the same length; other
// bindings inside repeat as they are). `#` before anything else is a `#`
// token. Templates are ASCII Rust written in the engine: identifiers,
// lifetimes, punctuation, groups, integer and string literals, tokenized
// as the lexer would lex them (edition 2021), straight into `out`. Anything
// else, and an unbound `#name`, is a fault of the template (an internal error,
// check.h). For tests and tools (template.cpp): the crate does not compile
// it.
void quote(TokenStream& out, StringView tmpl,
           std::initializer_list<QuoteBinding> bindings = {},
           Span span = Span::call_site());

// "prefix" followed by the decimal `number`, stored in the arena:
// numbered_name(arena, "__arg", 12) is "__arg12".
[[nodiscard]] auto numbered_name(Arena& arena, StringView prefix, size_t number)
    -> StringView;

}  // namespace syntax
