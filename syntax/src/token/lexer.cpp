/*
 * Turns Rust source text into a stream of spanned tokens, or into the error that stops it. The
 * UTF-8 check has to run first, because the decoders read continuation bytes without testing them.
 * The main loop then picks a scanner by the next character; the scanners share one cursor, advance
 * it past what they take and append to one stream. Delimiters still open wait on a stack until
 * their partner arrives. Doc comments come out as the tokens of a `doc` attribute, while plain
 * comments and whitespace leave only a gap that keeps punctuation from joining.
 */
#include "syntax/lexer.h"

#include <cstdint>
#include <cstring>

#include "syntax/algorithm.h"
#include "syntax/string.h"
#include "syntax/vector.h"
#include "unicode.h"

namespace syntax {

namespace {

// Returned by the decoder at or past the end of the text. It lies above the last code point,
// 0x10FFFF, so comparing it with a character fails and lookahead needs no bounds check of its own.
constexpr uint32_t kEof = 0xFFFF'FFFFu;

// Where the tokens' spans come from: byte ranges of a SourceMap file, or one
// fixed span for every token.
class SpanFactory {
 public:
  SpanFactory(SourceMap& map, SourceMap::FileId file)
      : map_(&map), file_(file) {}
  explicit SpanFactory(Span fixed) : fixed_(fixed) {}

  [[nodiscard]] auto make(size_t start, size_t end) -> Span {
    // A null map is what marks the fixed-span mode; the offsets are then ignored, so tokens made
    // from generated text all point at the same place.
    if (map_ == nullptr) return fixed_;
    return map_->make_span(file_, static_cast<uint32_t>(start),
                           static_cast<uint32_t>(end));
  }

 private:
  SourceMap* map_ = nullptr;
  SourceMap::FileId file_ = 0;
  Span fixed_;
};

// Rust's Pattern_White_Space.
auto is_whitespace(uint32_t c) -> bool {
  switch (c) {
    case '\t':
    case '\n':
    case '\v':
    case '\f':
    case '\r':
    case ' ':
    case 0x85:
    case 0x200E:
    case 0x200F:
    case 0x2028:
    case 0x2029:
      return true;
    default:
      return false;
  }
}

auto is_digit(uint32_t c) -> bool { return c >= '0' && c <= '9'; }
auto is_hex_digit(uint32_t c) -> bool {
  return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Appends code point `c` as UTF-8.
void append_utf8(String& out, uint32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    // Two bytes carry 5 + 6 bits: 0xE9 gives 0xC0 | 3 = 0xC3, then 0x80 | 0x29 = 0xA9.
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    // Three bytes carry 4 + 6 + 6 bits: 0x20AC becomes 0xE2 0x82 0xAC.
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// `before` `name` `after`, appended piece by piece (GCC 12 warns falsely
// about `"x" + String(...)` at -O2).
auto message(StringView before, StringView name, StringView after) -> String {
  String text;
  text.reserve(before.size() + name.size() + after.size());
  text += before;
  text += name;
  text += after;
  return text;
}

// Digits come off the low end first and are buffered, then written backwards: 0x1F stores 'f', '1'
// and appends "1f". The do-while makes zero yield "0", and eight digits are enough for 32 bits.
void append_hex(String& out, uint32_t value) {
  static constexpr char kDigits[] = "0123456789abcdef";
  char buffer[8];
  int n = 0;
  do {
    buffer[n++] = kDigits[value & 0xF];
    value >>= 4;
  } while (value != 0);
  while (n > 0) out += buffer[--n];
}

// `c` escaped as Rust's char::escape_debug does, which is how the compiler
// turns a doc comment into a string literal.
void append_escaped(String& out, uint32_t c) {
  switch (c) {
    case '\0':
      out += "\\0";
      return;
    case '\t':
      out += "\\t";
      return;
    case '\r':
      out += "\\r";
      return;
    case '\n':
      out += "\\n";
      return;
    case '\\':
      out += "\\\\";
      return;
    case '"':
      out += "\\\"";
      return;
    case '\'':
      out += "\\'";
      return;
    default:
      break;
  }
  // Printable ASCII stands for itself: the common case of doc text, without
  // a look into the Unicode tables.
  if (c >= 0x20 && c < 0x7f) {
    out += static_cast<char>(c);
    return;
  }
  if (unicode::is_grapheme_extend(c) || !unicode::is_printable(c)) {
    out += "\\u{";
    append_hex(out, c);
    out += '}';
    return;
  }
  append_utf8(out, c);
}

// The position of the first byte that is not well-formed UTF-8, or npos.
auto invalid_utf8_at(StringView text) -> size_t {
  size_t i = 0;
  while (i < text.size()) {
    // Eight ASCII bytes at a time: the common case.
    uint64_t word = 0;
    // The block is read only if it lies wholly inside the text; the last few bytes go one at a
    // time. memcpy allows the load from an unaligned address, and the mask finds a set high bit
    // whatever the byte order.
    if (i + sizeof word <= text.size()) {
      std::memcpy(&word, text.data() + i, sizeof word);
      if ((word & 0x8080'8080'8080'8080u) == 0) {
        i += sizeof word;
        continue;
      }
    }
    auto b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) {
      ++i;
      continue;
    }
    // `min` is the smallest code point that needs `len` bytes. Comparing against it afterwards
    // rejects overlong forms: 0xC0 0xAF has the right shape but decodes to 0x2F, below 0x80.
    size_t len = 0;
    uint32_t min = 0;
    uint32_t c = 0;
    if ((b & 0xE0) == 0xC0) {
      len = 2;
      min = 0x80;
      c = b & 0x1F;
    } else if ((b & 0xF0) == 0xE0) {
      len = 3;
      min = 0x800;
      c = b & 0x0F;
    } else if ((b & 0xF8) == 0xF0) {
      len = 4;
      min = 0x10000;
      c = b & 0x07;
    } else
      return i;
    // A sequence cut off by the end of the text is invalid at its lead byte; testing this first
    // keeps the loop below within bounds.
    if (i + len > text.size()) return i;
    for (size_t k = 1; k < len; ++k) {
      auto cont = static_cast<unsigned char>(text[i + k]);
      if ((cont & 0xC0) != 0x80) return i;
      c = (c << 6) | (cont & 0x3F);
    }
    // Besides overlong forms, this refuses values above the Unicode range and the surrogates,
    // which UTF-8 may not encode. The position returned is that of the lead byte, not of the byte
    // that failed.
    if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return i;
    i += len;
  }
  return StringView::npos;
}

// An open delimiter waiting for its partner. The entry index lets close_delimiter go back and
// widen the span of the Open entry to the whole group, while `open_span` keeps the delimiter alone
// for error messages.
struct OpenGroup {
  size_t entry;  // index of the Open entry
  size_t start;  // byte offset of the open delimiter
  Span open_span;
  Delimiter delimiter;
};

// One pass over one text, for a single use: run() moves the stream out on success. check_utf8()
// must have succeeded before anything else is called, and skip_file_header(), where wanted, has to
// come before run() because it sets the starting position.
class Lexer {
 public:
  Lexer(StringView source, SpanFactory spans, Arena& arena, bool record_origins,
        Edition edition)
      : src_(source),
        spans_(spans),
        arena_(arena),
        record_origins_(record_origins),
        edition_(edition) {}

  // Everything else reads the text as UTF-8: check that first.
  auto check_utf8() -> Optional<Error>;
  // Skips a byte order mark, a shebang line and a frontmatter block.
  auto skip_file_header() -> Optional<Error>;
  auto run() -> LexResult;

 private:
  // UTF-8 (already validated) decoding; ASCII, nearly all of any source,
  // inline.
  [[nodiscard]] auto char_at(size_t pos) const -> uint32_t {
    if (pos < src_.size() && static_cast<unsigned char>(src_[pos]) < 0x80) {
      return static_cast<unsigned char>(src_[pos]);
    }
    return decode_at(pos);
  }
  // Gives 0 at the end of the text, which makes bump() there a no-op instead of a step past the
  // end.
  [[nodiscard]] auto char_len(size_t pos) const -> size_t {
    if (pos < src_.size() && static_cast<unsigned char>(src_[pos]) < 0x80) {
      return 1;
    }
    return encoded_len_at(pos);
  }
  [[nodiscard]] auto decode_at(size_t pos) const -> uint32_t;
  [[nodiscard]] auto encoded_len_at(size_t pos) const -> size_t;
  // `ahead` counts characters, not bytes, so the loop walks over the lengths of those before it.
  // Looking past the end gives kEof.
  [[nodiscard]] auto peek(size_t ahead = 0) const -> uint32_t {
    size_t pos = pos_;
    for (size_t i = 0; i < ahead && pos < src_.size(); ++i)
      pos += char_len(pos);
    return char_at(pos);
  }
  [[nodiscard]] auto starts_with(StringView s) const -> bool {
    return src_.substr(pos_).substr(0, s.size()) == s;
  }
  void bump() { pos_ += char_len(pos_); }
  void eat_identifier_continue();
  // Eats a literal suffix (an identifier), if any.
  void eat_suffix();
  [[nodiscard]] auto eat_decimal_digits() -> bool;
  [[nodiscard]] auto eat_hexadecimal_digits() -> bool;

  // From 2021 an identifier glued to a quote or `#` is a reserved prefix,
  // and `c"..."` and `'r#a` are a C string and a raw lifetime.
  [[nodiscard]] auto reserved_prefixes() const -> bool {
    return edition_ >= Edition::E2021;
  }

  // Only builds the error; the caller has to return it for lexing to stop.
  [[nodiscard]] auto error_at(size_t start, size_t end, String text) -> Error {
    return Error::at(spans_.make(start, end), syntax::move(text));
  }

  // Skips whitespace and plain comments from `pos`, returning where that
  // stops (for the shebang rule).
  [[nodiscard]] auto skip_plain_trivia(size_t pos) const -> size_t;

  void push(Token token);
  void push_punct(char ch, size_t start);
  void push_literal(size_t start);
  // `content` must be a view into the source text, not a copy, because positions for decoding and
  // for errors are computed from its address.
  auto push_doc_comment(size_t start, size_t end, StringView content,
                        bool inner) -> Optional<Error>;

  auto line_comment() -> Optional<Error>;
  auto block_comment() -> Optional<Error>;
  // Inlined into the main loop, whose hottest path it is (GCC's growth
  // limits for the loop's function would otherwise decide).
  [[gnu::always_inline]] inline auto ident_or_prefixed(size_t start)
      -> Optional<Error>;
  auto raw_ident(size_t start) -> Optional<Error>;
  // `#"..."#` or `##` from 2024, where they are reserved.
  auto guarded_string(size_t start) -> Error;
  auto quoted_string(size_t start, StringView unterminated) -> Optional<Error>;
  // Checks the escapes of a literal's content [begin, end): `bytes` for
  // byte literals (no `\u`), `any_hex` where `\x` may exceed 0x7F (byte
  // and C strings), `string` where a line may continue after `\`.
  auto check_escapes(size_t begin, size_t end, bool bytes, bool any_hex,
                     bool string) -> Optional<Error>;
  auto raw_string(size_t start, size_t prefix_len) -> Optional<Error>;
  auto lifetime_or_char(size_t start) -> Optional<Error>;
  auto single_quoted(size_t start, bool is_byte) -> Optional<Error>;
  auto number(size_t start) -> Optional<Error>;
  auto open_delimiter(Delimiter delimiter, size_t start) -> void;
  auto close_delimiter(Delimiter delimiter, size_t start) -> Optional<Error>;

  StringView src_;
  // Byte offset of the next unread byte. Scanners are entered with it at the token's first
  // character, or at the opening quote once a `b` or `c` prefix was skipped, and `start` remembers
  // where the token began.
  size_t pos_ = 0;
  SpanFactory spans_;
  Arena& arena_;
  // When set, push(), open_delimiter() and close_delimiter() give the token its own index in the
  // stream as its origin. lex() turns this on, lex_at() off.
  bool record_origins_;
  Edition edition_;
  TokenStream stream_;
  // A stack with the innermost group last; whatever remains at the end of the text is unclosed.
  Vector<OpenGroup> open_;
  // The last token pushed when it is a punctuation character that nothing
  // (space, comment, other token) followed yet: it turns Joint if the next
  // token is punctuation too.
  bool joinable_ = false;
};

// Relies on check_utf8(): the lead byte alone decides how many continuation bytes are read, with
// no test that they exist or are well formed. For 0xC3 0xA9 the result is (3 << 6) | 0x29 = 0xE9.
auto Lexer::decode_at(size_t pos) const -> uint32_t {
  if (pos >= src_.size()) return kEof;
  auto b = static_cast<unsigned char>(src_[pos]);
  if (b < 0x80) return b;
  auto cont = [&](size_t k) {
    return static_cast<uint32_t>(static_cast<unsigned char>(src_[pos + k]) &
                                 0x3F);
  };
  if ((b & 0xE0) == 0xC0) return ((b & 0x1Fu) << 6) | cont(1);
  if ((b & 0xF0) == 0xE0) return ((b & 0x0Fu) << 12) | (cont(1) << 6) | cont(2);
  return ((b & 0x07u) << 18) | (cont(1) << 12) | (cont(2) << 6) | cont(3);
}

auto Lexer::encoded_len_at(size_t pos) const -> size_t {
  if (pos >= src_.size()) return 0;
  auto b = static_cast<unsigned char>(src_[pos]);
  if (b < 0x80) return 1;
  if ((b & 0xE0) == 0xC0) return 2;
  if ((b & 0xF0) == 0xE0) return 3;
  return 4;
}

void Lexer::eat_identifier_continue() {
  while (pos_ < src_.size() && unicode::is_ident_continue(peek())) bump();
}

// The suffix belongs to the literal: push_literal() slices up to the cursor, so `1u8` becomes one
// token with the text `1u8`.
void Lexer::eat_suffix() {
  if (pos_ < src_.size() && unicode::is_ident_start(peek())) {
    bump();
    eat_identifier_continue();
  }
}

// The result says whether a real digit was seen, not whether anything was eaten. `1_0` gives true;
// a lone `_` is consumed but gives false, which callers turn into an error about missing digits.
auto Lexer::eat_decimal_digits() -> bool {
  bool any = false;
  for (uint32_t c = peek(); is_digit(c) || c == '_'; c = peek()) {
    any |= c != '_';
    bump();
  }
  return any;
}

// Takes `e` as a digit, so `0x1e3` is read as one integer and not as a number with an exponent.
auto Lexer::eat_hexadecimal_digits() -> bool {
  bool any = false;
  for (uint32_t c = peek(); is_hex_digit(c) || c == '_'; c = peek()) {
    any |= c != '_';
    bump();
  }
  return any;
}

// Doc comments end the scan as any token would, because they become attribute tokens. The cursor
// itself is not moved; only the returned position tells how far the scan got.
auto Lexer::skip_plain_trivia(size_t pos) const -> size_t {
  while (pos < src_.size()) {
    if (is_whitespace(char_at(pos))) {
      pos += char_len(pos);
      continue;
    }
    StringView rest = src_.substr(pos);
    // Exactly three slashes make a doc comment; four or more are a plain one again.
    bool line_doc = (rest.starts_with("///") && !rest.starts_with("////")) ||
                    rest.starts_with("//!");
    if (rest.starts_with("//") && !line_doc) {
      size_t newline = src_.find('\n', pos);
      // Stops at the newline, not after it; the whitespace test takes it on the next round.
      pos = newline == StringView::npos ? src_.size() : newline;
      continue;
    }
    bool block_doc = (rest.starts_with("/**") && !rest.starts_with("/***") &&
                      !rest.starts_with("/**/")) ||
                     rest.starts_with("/*!");
    if (rest.starts_with("/*") && !block_doc) {
      size_t depth = 0;
      size_t i = pos;
      do {
        if (src_.substr(i, 2) == "/*") {
          ++depth;
          i += 2;
        } else if (src_.substr(i, 2) == "*/") {
          --depth;
          i += 2;
        } else
          ++i;
      } while (depth > 0 && i < src_.size());
      if (depth > 0) return pos;  // unterminated: the lexer reports it
      pos = i;
      continue;
    }
    break;
  }
  return pos;
}

auto Lexer::skip_file_header() -> Optional<Error> {
  if (src_.starts_with("\xEF\xBB\xBF")) pos_ = 3;
  // A shebang line, unless `#!` starts an inner attribute.
  if (src_.substr(pos_).starts_with("#!")) {
    // `#!/bin/sh` finds `/` next and is a shebang. `#![allow(x)]`, or `#!` and `[` with blanks or
    // plain comments between them, is an attribute and stays for run(). With nothing but trivia up
    // to the end, it counts as a shebang.
    size_t after = skip_plain_trivia(pos_ + 2);
    if (after >= src_.size() || src_[after] != '[') {
      size_t newline = src_.find('\n', pos_);
      pos_ = newline == StringView::npos ? src_.size() : newline;
    }
  }
  // Frontmatter: a fence of three or more dashes opening the file (after
  // whitespace only), closed by a line that starts with the same fence: an
  // indented fence is content (a TOML string may hold one).
  size_t fence_start = pos_;
  while (fence_start < src_.size() && is_whitespace(char_at(fence_start))) {
    fence_start += char_len(fence_start);
  }
  // Without a fence the cursor stays where it was, and run() skips the whitespace itself.
  if (!src_.substr(fence_start).starts_with("---")) return nullopt;
  // The whole run of dashes is the fence, so one opened with four dashes is not closed by three.
  size_t fence_len = 0;
  while (fence_start + fence_len < src_.size() &&
         src_[fence_start + fence_len] == '-') {
    ++fence_len;
  }
  StringView fence = src_.substr(fence_start, fence_len);
  size_t line_end = src_.find('\n', fence_start);
  // `line_end` is the newline before the line under test, so the opening line, with whatever
  // follows its fence, is not itself tried as a closer.
  while (line_end != StringView::npos) {
    size_t next = line_end + 1;
    size_t end = src_.find('\n', next);
    StringView line =
        src_.substr(next, end == StringView::npos ? src_.npos : end - next);
    if (line.starts_with(fence)) {
      StringView rest = line.substr(fence.size());
      // Only blanks may follow the closing fence. Against `---`, a line `----` leaves `-` over and
      // is content.
      if (rest.find_first_not_of(" \t\r") == StringView::npos) {
        // The cursor is left on the newline after the fence, or at the end of the text if the
        // fence is on the last line.
        pos_ = end == StringView::npos ? src_.size() : end;
        return nullopt;
      }
    }
    line_end = end;
  }
  return error_at(fence_start, fence_start + fence_len, "unclosed frontmatter");
}

void Lexer::push(Token token) {
  // The stream's size before the push is the index this token is about to get, so the origin must
  // be set first.
  if (record_origins_) token.set_origin(static_cast<uint32_t>(stream_.size()));
  stream_.push(token);
}

void Lexer::push_punct(char ch, size_t start) {
  // For `+=`, `+` was pushed as Alone, and the arrival of `=` changes it to Joint. The last entry
  // is certain to be that punctuation, since the flag survives only from one push_punct() straight
  // to the next.
  if (joinable_) {
    stream_.mutable_entries().back().set_spacing(Spacing::Joint);
  }
  push(Token::punct(ch, Spacing::Alone, spans_.make(start, start + 1)));
  joinable_ = true;
}

void Lexer::push_literal(size_t start) {
  StringView text = src_.substr(start, pos_ - start);
  // The compiler reads CRLF as LF, inside literals too.
  if (text.find('\r') != StringView::npos) {
    String normalized;
    normalized.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
      // Only a CR directly before an LF is dropped; another one is copied as it is.
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
        continue;
      normalized += text[i];
    }
    // `normalized` dies at the end of this block, so the view has to move to the arena's copy.
    // Literals without a CR skip the copy and stay views of the source.
    text = arena_.store(normalized);
  }
  // The span covers the source bytes, CRs included, even where the text was normalized.
  push(Token::literal(text, spans_.make(start, pos_)));
}

// Rewrites a doc comment as `#[doc = "text"]`, or `#![doc = "text"]` for an inner one. All the
// tokens carry the span of the whole comment, so an error on any of them points there.
auto Lexer::push_doc_comment(size_t start, size_t end, StringView content,
                             bool inner) -> Optional<Error> {
  String literal;
  literal.reserve(content.size() + 2);
  literal += '"';
  // Printable ASCII other than quotes and backslashes stands for itself:
  // such runs, most of any doc text, are copied whole.
  auto plain = [](char ch) {
    return ch >= 0x20 && ch < 0x7f && ch != '\\' && ch != '"' && ch != '\'';
  };
  for (size_t i = 0; i < content.size();) {
    size_t run = i;
    while (run < content.size() && plain(content[run])) ++run;
    literal.append(content.substr(i, run - i));
    i = run;
    if (i == content.size()) break;
    // `content` lies inside the source, so the pointer difference turns the index into a source
    // offset, which the decoder and the error need.
    size_t at = static_cast<size_t>(content.data() - src_.data()) + i;
    uint32_t c = char_at(at);
    size_t len = char_len(at);
    i += len;
    if (c == '\r') {
      // Only the CR is skipped; the LF is handled next round and written as `\n`.
      if (i < content.size() && content[i] == '\n') continue;  // CRLF
      return error_at(at, at + 1, "bare CR not allowed in doc-comment");
    }
    append_escaped(literal, c);
  }
  literal += '"';
  Span span = spans_.make(start, end);
  push(Token::punct('#', Spacing::Alone, span));
  if (inner) push(Token::punct('!', Spacing::Alone, span));
  stream_.open_group(Delimiter::Bracket, span, span);
  push(Token::ident("doc", span));
  push(Token::punct('=', Spacing::Alone, span));
  // The literal is a local string, so the token gets the copy kept in the arena.
  push(Token::literal(arena_.store(literal), span));
  stream_.close_group(span);
  return nullopt;
}

auto Lexer::line_comment() -> Optional<Error> {
  size_t start = pos_;
  StringView rest = src_.substr(pos_);
  bool outer = rest.starts_with("///") && !rest.starts_with("////");
  bool inner = rest.starts_with("//!");
  size_t newline = src_.find('\n', pos_);
  size_t end = newline == StringView::npos ? src_.size() : newline;
  // The newline is not consumed; run() skips it as whitespace.
  pos_ = end;
  if (!outer && !inner) return nullopt;
  // Drops the CR of a CRLF line end. With no newline after it, a final CR is a bare one and is
  // left in the content, where push_doc_comment() reports it.
  if (end > start && src_[end - 1] == '\r' && end < src_.size()) --end;
  return push_doc_comment(start, end, src_.substr(start + 3, end - start - 3),
                          inner);
}

auto Lexer::block_comment() -> Optional<Error> {
  size_t start = pos_;
  StringView rest = src_.substr(pos_);
  bool outer = rest.starts_with("/**") && !rest.starts_with("/***") &&
               !rest.starts_with("/**/");
  bool inner = rest.starts_with("/*!");
  size_t depth = 0;
  // Entered on the opener, so the depth is 1 after the first round. Nested comments have to close
  // before the outer one can.
  do {
    if (src_.substr(pos_, 2) == "/*") {
      ++depth;
      pos_ += 2;
    } else if (src_.substr(pos_, 2) == "*/") {
      --depth;
      pos_ += 2;
    } else
      ++pos_;
  } while (depth > 0 && pos_ < src_.size());
  if (depth > 0) {
    return error_at(start, src_.size(),
                    outer || inner ? "unterminated block doc-comment"
                                   : "unterminated block comment");
  }
  if (!outer && !inner) return nullopt;
  return push_doc_comment(start, pos_, src_.substr(start + 3, pos_ - start - 5),
                          inner);
}

// The caller has seen `r#` and an identifier start behind it, so bump() can take that character
// unchecked. The name is stored without its prefix: `r#match` becomes `match` with the raw flag.
auto Lexer::raw_ident(size_t start) -> Optional<Error> {
  pos_ += 2;  // r#
  bump();
  eat_identifier_continue();
  StringView name = src_.substr(start + 2, pos_ - start - 2);
  // These words keep their special meaning even when written raw, so they are refused here.
  if (name == "_" || name == "self" || name == "super" || name == "crate" ||
      name == "Self") {
    return error_at(start, pos_,
                    message("`", name, "` cannot be a raw identifier"));
  }
  push(Token::ident(name, spans_.make(start, pos_), /*raw=*/true));
  return nullopt;
}

auto Lexer::ident_or_prefixed(size_t start) -> Optional<Error> {
  uint32_t c = peek();
  uint32_t c1 = peek(1);
  uint32_t c2 = peek(2);
  // `r#` opens both a raw identifier and a raw string, and only the third character tells `r#a`
  // from `r#"a"#`. This test must stay ahead of the raw string one, which accepts any `r#`.
  if (c == 'r' && c1 == '#' && unicode::is_ident_start(c2)) {
    return raw_ident(start);
  }
  if (c == 'r' && (c1 == '#' || c1 == '"')) return raw_string(start, 1);
  if (c == 'b' && c1 == '\'') {
    // Steps over the prefix because the scanner expects the cursor on the quote; `start` still
    // includes the `b`, so the token will too.
    pos_ += 1;
    return single_quoted(start, /*is_byte=*/true);
  }
  if (c == 'b' && c1 == '"') {
    pos_ += 1;
    return quoted_string(start, "unterminated double quote byte string");
  }
  // Before 2021 this is skipped, and `c"x"` comes out as the identifier `c` followed by a string.
  if (c == 'c' && c1 == '"' && reserved_prefixes()) {
    pos_ += 1;
    return quoted_string(start, "unterminated C string");
  }
  if ((c == 'b' || (c == 'c' && reserved_prefixes())) && c1 == 'r' &&
      (c2 == '#' || c2 == '"')) {
    return raw_string(start, 2);
  }
  bump();
  eat_identifier_continue();
  uint32_t next = peek();
  // The known prefixes were handled above, so whatever is glued to a quote or hash here is
  // unknown. Before 2021, `foo"x"` is simply two tokens.
  if ((next == '#' || next == '"' || next == '\'') && reserved_prefixes()) {
    return error_at(
        start, pos_,
        message("prefix `", src_.substr(start, pos_ - start), "` is unknown"));
  }
  push(
      Token::ident(src_.substr(start, pos_ - start), spans_.make(start, pos_)));
  return nullopt;
}

auto Lexer::guarded_string(size_t start) -> Error {
  // All paths below end in an error; the scanning only works out which message applies and how far
  // it reaches.
  size_t hashes = 0;
  while (pos_ < src_.size() && src_[pos_] == '#') {
    ++hashes;
    ++pos_;
  }
  if (pos_ >= src_.size() || src_[pos_] != '"') {
    // Only the first two hashes form the reserved token.
    return error_at(start, start + 2, "reserved multi-hash token is forbidden");
  }
  size_t quote = pos_++;
  while (pos_ < src_.size() && src_[pos_] != '"') {
    // A backslash takes the next byte with it, so `\"` does not end the string.
    pos_ += src_[pos_] == '\\' ? 2 : 1;
  }
  if (pos_ >= src_.size()) {
    return error_at(quote, src_.size(), "unterminated double quote string");
  }
  ++pos_;  // closing quote
  // Takes at most as many hashes as were opened; further ones are not part of the reported
  // literal.
  for (size_t closing = 0;
       closing < hashes && pos_ < src_.size() && src_[pos_] == '#'; ++closing) {
    ++pos_;
  }
  eat_suffix();
  return error_at(start, pos_, "invalid string literal");
}

auto Lexer::quoted_string(size_t start, StringView unterminated)
    -> Optional<Error> {
  // On entry the cursor is on the quote while `start` may be one byte earlier, at a prefix.
  size_t quote = pos_;  // the compiler points past a `b` or `c` prefix here
  ++pos_;
  while (true) {
    if (pos_ >= src_.size()) {
      return error_at(quote, src_.size(), String(unterminated));
    }
    char ch = src_[pos_];
    if (ch == '"') break;
    if (ch == '\\') {
      ++pos_;
      // Skipping the escaped character whole keeps `\"` from ending the string; whether the escape
      // is valid is checked once the end is known. A backslash at the very end of the text leads
      // to the unterminated error on the next round.
      if (pos_ < src_.size()) bump();
      continue;
    }
    if (ch == '\r' && src_.substr(pos_, 2) != "\r\n") {
      return error_at(pos_, pos_ + 1,
                      "bare CR not allowed in string, use `\\r` instead");
    }
    ++pos_;
  }
  bool bytes = src_[start] == 'b';
  if (auto error =
          check_escapes(quote + 1, pos_, bytes, bytes || src_[start] == 'c',
                        /*string=*/true)) {
    return error;
  }
  ++pos_;  // closing quote
  eat_suffix();
  push_literal(start);
  return nullopt;
}

namespace {

// The length of the escape that starts `text` (at its `\\`), as far as it is
// well formed: `\\n` is 2, `\\x41` is 4, `\\u{1F600}` runs to its `}`.
auto escape_length(StringView text) -> size_t {
  if (text.size() < 2) return text.size();
  switch (text[1]) {
    case 'x':
      return min<size_t>(4, text.size());
    case 'u': {
      size_t close = text.find('}');
      return close == StringView::npos ? text.size() : close + 1;
    }
    default:
      return 2;
  }
}

}  // namespace

auto Lexer::check_escapes(size_t begin, size_t end, bool bytes, bool any_hex,
                          bool string) -> Optional<Error> {
  // Walking bytes is enough: in UTF-8 a backslash byte cannot be part of a longer character. The
  // cases that accept an escape leave `i` on its last byte, and the loop's increment steps past
  // it.
  for (size_t i = begin; i < end; ++i) {
    if (src_[i] != '\\') continue;
    size_t at = i;
    char kind = i + 1 < end ? src_[i + 1] : '\0';
    ++i;
    switch (kind) {
      case 'n':
      case 'r':
      case 't':
      case '\\':
      case '0':
      case '\'':
      case '"':
        continue;
      case '\n':
        // In a string, a backslash before the line end continues the line; a character or byte
        // literal falls through to the unknown escape error.
        if (string) continue;
        break;
      case '\r':
        if (string && src_.substr(i, 2) == "\r\n") continue;
        break;
      case 'x': {
        // `i` is on the `x`, so both digits must lie before `end`. The error is cut at `end` to
        // keep the closing quote out of it.
        if (i + 2 >= end ||
            !is_hex_digit(static_cast<unsigned char>(src_[i + 1])) ||
            !is_hex_digit(static_cast<unsigned char>(src_[i + 2]))) {
          return error_at(at, min(i + 3, end),
                          "numeric character escape is too short");
        }
        // The first digit decides, since letters sort after '7' in ASCII: `\x7F` passes, `\x80`
        // and `\xA0` do not.
        if (!any_hex && src_[i + 1] > '7') {
          return error_at(at, i + 3, "out of range hex escape");
        }
        i += 2;
        continue;
      }
      case 'u': {
        if (bytes) return error_at(at, i + 1, "unicode escape in byte string");
        // If there is no brace at all, the result is npos, which the `close >= end` test catches
        // together with a brace beyond the literal.
        size_t close = src_.find('}', i);
        if (i + 1 >= end || src_[i + 1] != '{' || close >= end) {
          return error_at(at, i + 1, "incorrect unicode escape sequence");
        }
        i = close;
        continue;
      }
      default:
        break;
    }
    // The character after the backslash may take several bytes; the message and the span need all
    // of them.
    size_t len = char_len(i);
    String shown;
    // Control characters are shown as escapes, so that the message does not contain a raw line
    // break or tab.
    if (kind == '\n' || kind == '\r' || kind == '\t') {
      append_escaped(shown, static_cast<unsigned char>(kind));
    } else {
      shown = src_.substr(i, len);
    }
    return error_at(i, i + len, "unknown character escape: `" + shown + "`");
  }
  return nullopt;
}

// `prefix_len` is 1 for `r` and 2 for `br` or `cr`. Nothing in the content is an escape, so
// check_escapes() is not called.
auto Lexer::raw_string(size_t start, size_t prefix_len) -> Optional<Error> {
  pos_ += prefix_len;
  size_t hashes = 0;
  while (pos_ < src_.size() && src_[pos_] == '#') {
    ++hashes;
    ++pos_;
  }
  if (pos_ >= src_.size()) {
    return error_at(start, pos_, "unterminated raw string");
  }
  if (src_[pos_] != '"') {
    size_t len = char_len(pos_);
    return error_at(start, pos_ + len,
                    "found invalid character; only `#` is allowed in raw "
                    "string delimitation: " +
                        String(src_.substr(pos_, len)));
  }
  if (hashes > 255) {
    return error_at(start, pos_,
                    "too many `#` symbols: raw strings may be delimited by up "
                    "to 255 `#` symbols, but found " +
                        to_string(hashes));
  }
  ++pos_;
  while (true) {
    size_t quote = src_.find('"', pos_);
    // Only up to the quote: searching the rest of the text would make a
    // text of many raw strings quadratic.
    StringView before = src_.substr(pos_, quote - pos_);
    // Runs before the test for a missing quote, so a bare CR is reported ahead of an unterminated
    // string.
    for (size_t cr = before.find('\r'); cr != StringView::npos;
         cr = before.find('\r', cr + 1)) {
      if (src_.substr(pos_ + cr, 2) != "\r\n") {
        return error_at(pos_ + cr, pos_ + cr + 1,
                        "bare CR not allowed in raw string");
      }
    }
    if (quote == StringView::npos) {
      return error_at(start, src_.size(), "unterminated raw string");
    }
    pos_ = quote + 1;
    // A quote with too few hashes is content, and the search goes on behind them. In `r##"a"#b"##`
    // the second quote has one hash and the third has two, so the third ends the string. Counting
    // stops at the number needed, leaving extra hashes to the next token.
    size_t closing = 0;
    while (closing < hashes && pos_ < src_.size() && src_[pos_] == '#') {
      ++closing;
      ++pos_;
    }
    if (closing == hashes) break;
  }
  eat_suffix();
  push_literal(start);
  return nullopt;
}

auto Lexer::single_quoted(size_t start, bool is_byte) -> Optional<Error> {
  size_t content_start = pos_ + 1;
  ++pos_;  // opening quote
  bool terminated = false;
  // One character followed by a quote is taken at once. This has to precede the loop, which gives
  // up at `/` and would otherwise refuse `'/'`. A backslash is excluded because in `'\''` the
  // quote after it is escaped.
  if (peek(1) == '\'' && peek() != '\\') {
    bump();
    ++pos_;
    terminated = true;
  } else {
    while (pos_ < src_.size()) {
      uint32_t c = peek();
      if (c == '\'') {
        ++pos_;
        terminated = true;
        break;
      }
      // Giving up here or at a line end keeps a stray quote from swallowing the code after it.
      if (c == '/') break;
      if (c == '\n' && peek(1) != '\'') break;
      if (c == '\\') {
        // Takes the backslash and the character after it together, so an escaped quote does not
        // close the literal.
        ++pos_;
        bump();
        continue;
      }
      bump();
    }
  }
  if (!terminated) {
    // The compiler points past a `b` prefix here.
    return error_at(content_start - 1, pos_,
                    is_byte ? "unterminated byte constant"
                            : "unterminated character literal");
  }
  // The content must be one character, or one escape.
  StringView content = src_.substr(content_start, pos_ - 1 - content_start);
  if (content.empty()) {
    return error_at(content_start, pos_, "empty character literal");
  }
  if (content[0] != '\\') {
    size_t first_len = char_len(content_start);
    // Compares bytes: `'é'` has a two-byte character and two bytes of content and passes, `'ab'`
    // has one against two.
    if (first_len != content.size()) {
      return error_at(start, pos_,
                      "character literal may only contain one codepoint");
    }
    if (content == "\n" || content == "\t" || content == "\r") {
      String escaped;
      append_escaped(escaped, static_cast<unsigned char>(content[0]));
      return error_at(content_start, content_start + 1,
                      String(is_byte ? "byte" : "character") +
                          " constant must be escaped: `" + escaped + "`");
    }
    // A byte literal holds one byte, so a character encoded in several cannot fit.
    if (is_byte && first_len > 1) {
      return error_at(content_start, content_start + first_len,
                      "non-ASCII character in byte literal");
    }
  }
  if (auto error = check_escapes(content_start, pos_ - 1, is_byte, is_byte,
                                 /*string=*/false)) {
    return error;
  }
  // Has to follow check_escapes(), since the length is only meaningful for a well-formed escape.
  // For `'\nx'` it is 2 against 3 bytes of content.
  if (content[0] == '\\' && escape_length(content) != content.size()) {
    // One escape, then more: `'\nx'`.
    return error_at(start, pos_,
                    "character literal may only contain one codepoint");
  }
  eat_suffix();
  push_literal(start);
  return nullopt;
}

auto Lexer::lifetime_or_char(size_t start) -> Optional<Error> {
  // A quote two characters on makes it a character literal: `'a'`, against the lifetime in `'a,`.
  // Digits are let through as well so that `'1a` gets its own message below.
  uint32_t first = peek(1);
  bool can_be_lifetime =
      peek(2) != '\'' && (unicode::is_ident_start(first) || is_digit(first));
  if (!can_be_lifetime) return single_quoted(start, /*is_byte=*/false);
  ++pos_;  // the quote
  if (first == 'r' && peek(1) == '#' && unicode::is_ident_start(peek(2)) &&
      reserved_prefixes()) {
    // The cursor is past the quote, so this skips `r#`; the first character of the name was
    // checked above.
    pos_ += 2;
    bump();
    eat_identifier_continue();
    StringView name = src_.substr(start + 3, pos_ - start - 3);
    // Unlike for raw identifiers, `static` is refused too, because `'static` is a lifetime with a
    // meaning of its own.
    if (name == "_" || name == "self" || name == "super" || name == "crate" ||
        name == "Self" || name == "static") {
      return error_at(start, pos_,
                      message("`", name, "` cannot be a raw lifetime"));
    }
    Span span = spans_.make(start, pos_);
    joinable_ = false;
    // A lifetime is two tokens sharing one span, and the Joint quote ties them together. Using
    // push() rather than push_punct() leaves the spacing of any punctuation before it alone.
    push(Token::punct('\'', Spacing::Joint, span));
    push(Token::ident(name, span, /*raw=*/true));
    return nullopt;
  }
  bool starts_with_number = is_digit(first);
  bump();
  eat_identifier_continue();
  if (peek() == '\'') {
    // 'abc': a character literal of several characters.
    ++pos_;
    return error_at(start, pos_,
                    "character literal may only contain one codepoint");
  }
  if (peek() == '#' && !starts_with_number && reserved_prefixes()) {
    return error_at(
        start, pos_,
        message("prefix `", src_.substr(start, pos_ - start), "` is unknown"));
  }
  // Comes after the closing quote test, so `'12'` is reported as an overlong character literal and
  // only something like `'1a` lands here.
  if (starts_with_number) {
    return error_at(start, pos_, "lifetimes cannot start with a number");
  }
  Span span = spans_.make(start, pos_);
  joinable_ = false;
  push(Token::punct('\'', Spacing::Joint, span));
  push(Token::ident(src_.substr(start + 1, pos_ - start - 1), span));
  return nullopt;
}

auto Lexer::number(size_t start) -> Optional<Error> {
  int base = 10;
  uint32_t first = peek();
  bump();
  size_t digits_start = pos_;
  if (first == '0') {
    uint32_t c = peek();
    // Records the base and fails if only underscores, or nothing, followed the prefix. The suffix
    // is eaten first so that the error covers the whole word.
    auto prefixed = [&](int b, bool any) -> Optional<Error> {
      base = b;
      if (!any) {
        eat_suffix();
        return error_at(start, pos_, "no valid digits found for number");
      }
      return nullopt;
    };
    if (c == 'b' || c == 'o') {
      bump();
      digits_start = pos_;
      // Binary and octal take any decimal digit for now, so `0b12` stays one token and the loop
      // further down can point at the wrong digit.
      if (auto e = prefixed(c == 'b' ? 2 : 8, eat_decimal_digits())) return e;
    } else if (c == 'x') {
      bump();
      digits_start = pos_;
      if (auto e = prefixed(16, eat_hexadecimal_digits())) return e;
    } else if (is_digit(c) || c == '_') {
      (void)eat_decimal_digits();
    }
  } else {
    (void)eat_decimal_digits();
  }
  // Marks the end of the integer digits, so the digit check below does not look at a suffix: the 8
  // in `0b1u8` is fine.
  size_t digits_end = pos_;
  bool is_float = false;
  bool empty_exponent = false;
  // The dot belongs to the number only if neither a second dot nor an identifier follows: `1..2`
  // is a range and `1.max(2)` a method call, while `1.` and `1.5` are floats.
  if (peek() == '.' && peek(1) != '.' && !unicode::is_ident_start(peek(1))) {
    is_float = true;
    ++pos_;
    if (is_digit(peek())) {
      (void)eat_decimal_digits();
      if (peek() == 'e' || peek() == 'E') {
        ++pos_;
        if (peek() == '-' || peek() == '+') ++pos_;
        // The exponent needs a real digit: `1.5e+` and `1.5e_` both set the flag. The error waits
        // until the suffix is eaten, so that its span takes in the whole literal.
        empty_exponent = !eat_decimal_digits();
      }
    }
  } else if ((peek() == 'e' || peek() == 'E') && base != 16) {
    is_float = true;
    ++pos_;
    if (peek() == '-' || peek() == '+') ++pos_;
    empty_exponent = !eat_decimal_digits();
  }
  eat_suffix();
  if (empty_exponent) {
    return error_at(start, pos_, "expected at least one digit in exponent");
  }
  // `0x1.0` and `0b1e3` arrive here: they were read as floats so that one error covers the literal
  // instead of splitting it into several tokens.
  if (is_float && base != 10) {
    return error_at(start, pos_,
                    String(base == 2   ? "binary"
                           : base == 8 ? "octal"
                                       : "hexadecimal") +
                        " float literal is not supported");
  }
  if (base == 2 || base == 8) {
    for (size_t i = digits_start; i < digits_end; ++i) {
      char d = src_[i];
      // Only digits and underscores lie in this range. In `0b102` the last digit gives 2 >= 2 and
      // is reported alone.
      if (d != '_' && d - '0' >= base) {
        return error_at(
            i, i + 1,
            "invalid digit for a base " + to_string(base) + " literal");
      }
    }
  }
  push_literal(start);
  return nullopt;
}

void Lexer::open_delimiter(Delimiter delimiter, size_t start) {
  Span span = spans_.make(start, start + 1);
  // The size has to be read before the group is opened, as it is the index the Open entry will
  // have. The caller moves the cursor past the delimiter.
  open_.push_back({stream_.size(), start, span, delimiter});
  Token open = Token::open(delimiter, span, span);
  if (record_origins_) open.set_origin(static_cast<uint32_t>(stream_.size()));
  stream_.open_group(open);
}

auto close_char(Delimiter delimiter) -> char {
  switch (delimiter) {
    case Delimiter::Parenthesis:
      return ')';
    case Delimiter::Brace:
      return '}';
    case Delimiter::Bracket:
      return ']';
    case Delimiter::None:
      break;
  }
  // Not reached from close_delimiter(), which run() calls with the three visible delimiters only.
  return '?';
}

auto Lexer::close_delimiter(Delimiter delimiter, size_t start)
    -> Optional<Error> {
  Span span = spans_.make(start, start + 1);
  // Built only for an error: every group of a file closes here.
  auto message = [&](StringView what) {
    String text(what);
    text += '`';
    text += close_char(delimiter);
    text += '`';
    return text;
  };
  if (open_.empty()) {
    return Error::at(span, message("unexpected closing delimiter: "));
  }
  // A copy, because the entry is popped below while its fields are still needed.
  OpenGroup group = open_.back();
  if (group.delimiter != delimiter) {
    return Error::between(group.open_span, span,
                          message("mismatched closing delimiter: "));
  }
  open_.pop_back();
  // Now that the end is known, the Open entry's span grows to the whole group: for `(a)` at offset
  // 0 it goes from bytes 0..1 to 0..3.
  stream_.mutable_entries()[group.entry].set_span(
      spans_.make(group.start, start + 1));
  Token close = Token::close(delimiter, span);
  if (record_origins_) close.set_origin(static_cast<uint32_t>(stream_.size()));
  stream_.close_group(close);
  return nullopt;
}

auto Lexer::check_utf8() -> Optional<Error> {
  if (size_t bad = invalid_utf8_at(src_); bad != StringView::npos) {
    return error_at(bad, bad + 1, "stream did not contain valid UTF-8");
  }
  return nullopt;
}

auto Lexer::run() -> LexResult {
  // Most tokens are a few bytes long.
  stream_.reserve(src_.size() / 4 + 4);
  while (pos_ < src_.size()) {
    size_t start = pos_;
    uint32_t c = peek();
    bool was_joinable = joinable_;
    // Cleared for each token or blank and restored only in the punctuation branch. That way `&&`
    // joins, while in `& &` the space drops the flag and both stay Alone.
    joinable_ = false;
    Optional<Error> error;
    if (is_whitespace(c)) {
      bump();
      continue;
    }
    // Comments must be tried before punctuation, or their slash would be pushed as an operator.
    if (c == '/' && peek(1) == '/') {
      error = line_comment();
    } else if (c == '/' && peek(1) == '*') {
      error = block_comment();
    } else if (unicode::is_ident_start(c)) {
      error = ident_or_prefixed(start);
    } else if (is_digit(c)) {
      error = number(start);
    } else if (c == '\'') {
      error = lifetime_or_char(start);
    } else if (c == '"') {
      error = quoted_string(start, "unterminated double quote string");
    } else if (c == '(' || c == '[' || c == '{') {
      open_delimiter(c == '('   ? Delimiter::Parenthesis
                     : c == '[' ? Delimiter::Bracket
                                : Delimiter::Brace,
                     start);
      ++pos_;
    } else if (c == ')' || c == ']' || c == '}') {
      error = close_delimiter(c == ')'   ? Delimiter::Parenthesis
                              : c == ']' ? Delimiter::Bracket
                                         : Delimiter::Brace,
                              start);
      ++pos_;
    } else if (c == '#' && (peek(1) == '"' || peek(1) == '#') &&
               edition_ >= Edition::E2024) {
      // Returns an error whatever it finds. Before 2024 the condition fails, and `#` goes on to
      // the punctuation branch.
      return guarded_string(start);
    } else if (is_punct_char(c)) {
      joinable_ = was_joinable;
      push_punct(static_cast<char>(c), start);
      ++pos_;
    } else {
      String shown;
      if (c >= 0x20 && c <= 0x7E) {
        shown.push_back(static_cast<char>(c));
      } else {
        shown = "\\u{";
        append_hex(shown, c);
        shown += '}';
      }
      return error_at(start, start + char_len(start),
                      "unknown start of token: " + shown);
    }
    // The first error ends the run, and the tokens collected so far are not returned.
    if (error) return syntax::move(*error);
  }
  if (!open_.empty()) {
    Error error = error_at(src_.size(), src_.size(),
                           "this file contains an unclosed delimiter");
    // The main error points at the end of the text; the second one shows the innermost delimiter
    // still open, which is the last on the stack.
    error.combine(Error::at(open_.back().open_span, "unclosed delimiter"));
    return error;
  }
  return syntax::move(stream_);
}

}  // namespace

// Lexes a whole file. It is registered with the source map first, since even the UTF-8 error needs
// a span in it. The header is skipped only after that check, because doing so already decodes
// characters.
auto lex(StringView source, SourceMap& sources, Arena& arena, StringView name,
         Edition edition) -> LexResult {
  SourceMap::FileId file = sources.add_file(name, source);
  Lexer lexer(source, SpanFactory(sources, file), arena,
              /*record_origins=*/true, edition);
  if (auto error = lexer.check_utf8()) return syntax::move(*error);
  if (auto error = lexer.skip_file_header()) return syntax::move(*error);
  return lexer.run();
}

// Lexes a fragment whose tokens all get the span passed in. A fragment is not a file, so no header
// is skipped and `#!` at its start is ordinary punctuation. The rules of edition 2021 apply.
auto lex_at(StringView source, Span span, Arena& arena) -> LexResult {
  Lexer lexer(source, SpanFactory(span), arena, /*record_origins=*/false,
              Edition::E2021);
  if (auto error = lexer.check_utf8()) return syntax::move(*error);
  return lexer.run();
}

}  // namespace syntax
