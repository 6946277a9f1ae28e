// The token model: what a procedural macro receives from and hands back to
// the compiler, flattened.
//
// A token tree is an identifier, a punctuation character, a literal or a
// delimited group. Streams store trees flat, in source order: a group is an
// Open entry, the entries of its inner stream, and a Close entry; the Open
// entry knows how many entries lie between it and its Close, so a reader
// skips a whole group in one step and a slice of a stream is a plain range.
//
// Tokens do not own their text. Text lives in the invocation's Arena, in the
// host's input buffer, or in static storage, all of which outlive every
// stream of the invocation.
#pragma once

#include "syntax/edition.h"
#include "syntax/integers.h"
#include "syntax/keyword.h"
#include "syntax/span.h"
#include "syntax/string_view.h"

namespace syntax {

enum class TokenKind : uint8_t {
  Absent,  // "no token": the value of an optional token field that is empty
  Ident,
  Punct,
  Literal,
  Open,   // start of a group
  Close,  // end of a group
};

enum class Delimiter : uint8_t { Parenthesis, Brace, Bracket, None };

// Joint: this punctuation character is immediately followed by another one
// and forms a multi-character operator with it (`::`, `->`, the `'` of a
// lifetime). Alone: anything else.
enum class Spacing : uint8_t { Alone, Joint };

// The characters a punctuation token may hold, as the compiler's token model
// has them: what the lexer and the quoter split operators into.
[[nodiscard]] constexpr auto is_punct_char(uint32_t c) -> bool {
  switch (c) {
    case '=':
    case '<':
    case '>':
    case '!':
    case '~':
    case '+':
    case '-':
    case '*':
    case '/':
    case '%':
    case '^':
    case '&':
    case '|':
    case '@':
    case '.':
    case ',':
    case ';':
    case ':':
    case '#':
    case '$':
    case '?':
      return true;
    default:
      return false;
  }
}

// Sentinel for a token built by the engine rather than read from the input.
inline constexpr uint32_t kNoOrigin = 0xffff'ffffu;

class Token {
 public:
  constexpr Token() = default;

  [[nodiscard]] static constexpr auto ident(StringView text, Span span,
                                            bool raw = false) -> Token {
    Token t(TokenKind::Ident, span);
    t.text_ = text.data();
    t.size_ = static_cast<uint32_t>(text.size());
    t.flags_ = raw ? kRaw : 0;
    // Classified once here, as the parser asks for nearly every identifier
    // whether it is a keyword, often more than once.
    if (!raw) {
      t.keyword_ = __builtin_is_constant_evaluated() ? keyword_number_of(text)
                                                     : keyword_number(text);
      t.ch_ = static_cast<char>(kKeywords[t.keyword_].reserved);
    }
    return t;
  }
  [[nodiscard]] static constexpr auto punct(char ch, Spacing spacing, Span span)
      -> Token {
    Token t(TokenKind::Punct, span);
    t.ch_ = ch;
    t.flags_ = spacing == Spacing::Joint ? kJoint : 0;
    return t;
  }
  [[nodiscard]] static constexpr auto literal(StringView text, Span span)
      -> Token {
    Token t(TokenKind::Literal, span);
    t.text_ = text.data();
    t.size_ = static_cast<uint32_t>(text.size());
    return t;
  }
  // `whole` spans the group from its open to its close delimiter.
  [[nodiscard]] static constexpr auto open(Delimiter delimiter, Span whole,
                                           Span open_delimiter) -> Token {
    Token t(TokenKind::Open, whole);
    t.ch_ = static_cast<char>(delimiter);
    t.open_span_ = open_delimiter.handle();
    return t;
  }
  [[nodiscard]] static constexpr auto close(Delimiter delimiter,
                                            Span close_delimiter) -> Token {
    Token t(TokenKind::Close, close_delimiter);
    t.ch_ = static_cast<char>(delimiter);
    return t;
  }

  [[nodiscard]] constexpr auto kind() const -> TokenKind { return kind_; }
  [[nodiscard]] constexpr auto present() const -> bool {
    return kind_ != TokenKind::Absent;
  }
  explicit constexpr operator bool() const { return present(); }

  // Identifier (without any `r#` prefix) or literal source text.
  [[nodiscard]] constexpr auto text() const -> StringView {
    return has_text() ? StringView(text_, size_) : StringView();
  }
  [[nodiscard]] constexpr auto is_raw() const -> bool {
    return (flags_ & kRaw) != 0;
  }
  [[nodiscard]] constexpr auto ch() const -> char {
    return kind_ == TokenKind::Punct ? ch_ : '\0';
  }
  [[nodiscard]] constexpr auto spacing() const -> Spacing {
    return (flags_ & kJoint) != 0 ? Spacing::Joint : Spacing::Alone;
  }
  [[nodiscard]] constexpr auto delimiter() const -> Delimiter {
    return static_cast<Delimiter>(ch_);
  }

  // The token's span. For an Open entry the span of the whole group, for a
  // Close entry the span of the close delimiter.
  [[nodiscard]] constexpr auto span() const -> Span { return span_; }
  constexpr void set_span(Span span) { span_ = span; }
  // Open entries only: the span of the open delimiter. Other tokens have
  // none (the call site), and setting one on them does nothing.
  [[nodiscard]] constexpr auto open_span() const -> Span {
    return kind_ == TokenKind::Open ? Span(open_span_) : Span();
  }
  constexpr void set_open_span(Span span) {
    if (kind_ == TokenKind::Open) open_span_ = span.handle();
  }
  constexpr void set_spacing(Spacing spacing) {
    flags_ = static_cast<uint8_t>((flags_ & ~kJoint) |
                                  (spacing == Spacing::Joint ? kJoint : 0));
  }

  // Open entries of a stream: the number of entries between this one and its
  // Close. Maintained by TokenStream.
  [[nodiscard]] constexpr auto inner_size() const -> uint32_t {
    return kind_ == TokenKind::Open ? size_ : 0;
  }
  constexpr void set_inner_size(uint32_t size) { size_ = size; }

  // Where the host's input holds this token (a position in the flat input of
  // the invocation), or kNoOrigin for a token built here. A hint for the
  // host: it may hand back its own token for an output entry that still
  // equals the input entry at its origin, and the whole input group for an
  // unchanged group.
  [[nodiscard]] constexpr auto origin() const -> uint32_t {
    return origin_plus_one_ - 1;
  }
  constexpr void set_origin(uint32_t origin) { origin_plus_one_ = origin + 1; }

  // Predicates for the parser.
  [[nodiscard]] constexpr auto is_punct(char ch) const -> bool {
    return kind_and_ch() == pack(TokenKind::Punct, ch);
  }
  [[nodiscard]] constexpr auto is_ident() const -> bool {
    return kind_ == TokenKind::Ident;
  }
  // An identifier with exactly this text and no `r#`: keywords and
  // contextual keywords are matched this way.
  [[nodiscard]] constexpr auto is_keyword(StringView word) const -> bool {
    if (kind_ != TokenKind::Ident || (flags_ & kRaw) != 0 ||
        size_ != word.size()) {
      return false;
    }
    // Keywords are short: a loop beats a call to memcmp here, and the parser
    // asks this for nearly every token.
    for (size_t i = 0; i < word.size(); ++i) {
      if (text_[i] != word[i]) return false;
    }
    return true;
  }
  // A non-raw identifier's number in kKeywords (keyword.h); 0 for other
  // words, raw identifiers and other tokens.
  [[nodiscard]] constexpr auto keyword() const -> uint8_t { return keyword_; }
  // A non-raw identifier that is a strict or reserved keyword in `edition`.
  [[nodiscard]] constexpr auto is_reserved(Edition edition) const -> bool {
    return kind_ == TokenKind::Ident && ch_ != 0 &&
           static_cast<uint8_t>(edition) + 1 >= static_cast<uint8_t>(ch_);
  }
  [[nodiscard]] constexpr auto is_open(Delimiter delimiter) const -> bool {
    return kind_and_ch() == pack(TokenKind::Open, static_cast<char>(delimiter));
  }

  // Same token: kind, text, raw flag, character, spacing, delimiter and
  // spans. Origins are not compared. The texts come last, compared by place
  // first: a token copied from another shares its text, and then no
  // characters need comparing.
  [[nodiscard]] constexpr auto same_as(const Token& other) const -> bool {
    const StringView a = text();
    const StringView b = other.text();
    return kind_ == other.kind_ && flags_ == other.flags_ && ch_ == other.ch_ &&
           span_ == other.span_ &&
           (kind_ != TokenKind::Open || open_span_ == other.open_span_) &&
           a.size() == b.size() && (a.data() == b.data() || a == b);
  }

 private:
  static constexpr uint8_t kRaw = 1;
  static constexpr uint8_t kJoint = 2;

  constexpr Token(TokenKind kind, Span span) : span_(span), kind_(kind) {}
  // The kind and the character as one number, so that "this punctuation
  // character" or "this delimiter's Open" is one compare of two bytes.
  [[nodiscard]] static constexpr auto pack(TokenKind kind, char ch)
      -> uint16_t {
    auto low = static_cast<uint8_t>(kind);  // the first byte in memory
    auto high = static_cast<uint8_t>(ch);
    if constexpr (__BYTE_ORDER__ == __ORDER_BIG_ENDIAN__) {
      low = static_cast<uint8_t>(ch);
      high = static_cast<uint8_t>(kind);
    }
    return static_cast<uint16_t>(low | high << 8);
  }
  [[nodiscard]] constexpr auto kind_and_ch() const -> uint16_t {
    if (__builtin_is_constant_evaluated()) return pack(kind_, ch_);
    static_assert(__builtin_offsetof(Token, ch_) ==
                  __builtin_offsetof(Token, kind_) + 1);
    // The two bytes of the token's representation, read at once.
    uint16_t both;
    __builtin_memcpy(&both,
                     reinterpret_cast<const unsigned char*>(this) +
                         __builtin_offsetof(Token, kind_),
                     sizeof both);
    return both;
  }
  [[nodiscard]] constexpr auto has_text() const -> bool {
    return kind_ == TokenKind::Ident || kind_ == TokenKind::Literal;
  }

  // An identifier or literal has text, an Open entry has an open delimiter
  // span, nothing has both: they share the slot.
  union {
    const char* text_ = nullptr;
    uint32_t open_span_;  // a Span's handle
  };
  uint32_t size_ = 0;  // text length, or an Open entry's inner size
  Span span_;
  // origin() + 1, wrapping: kNoOrigin is 0, so that an empty token is all
  // zero bytes and the many token fields of a new node are cleared at once.
  uint32_t origin_plus_one_ = 0;
  TokenKind kind_ = TokenKind::Absent;
  // Punctuation character; delimiter of Open/Close; for an identifier, 0 or
  // 1 + the edition from which it is reserved (kKeywords). Right after the
  // kind: see kind_and_ch().
  char ch_ = 0;
  uint8_t flags_ = 0;
  // See keyword().
  uint8_t keyword_ = 0;
};

static_assert(sizeof(Token) == 24,
              "tokens are kept small: streams and nodes are made of them");

}  // namespace syntax
