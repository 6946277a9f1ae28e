// The words the parser tests identifiers for, numbered.
//
// Every identifier token carries the number of its word (0 for any other
// word and for raw identifiers), classified once when the token is made.
// Testing the next token for a keyword is then one comparison of bytes
// however long the word is, and the parser's hundreds of such tests compile
// to little.
#pragma once

#include "syntax/edition.h"
#include "syntax/integers.h"
#include "syntax/string_view.h"

namespace syntax {

struct KeywordEntry {
  StringView word;
  // 0 for a word that is never reserved (a contextual keyword such as
  // `union` or `default`); otherwise 1 + the first edition in which it is
  // a strict or reserved keyword, which names nothing unless written raw.
  uint8_t reserved;
};

namespace keyword_detail {
inline constexpr uint8_t kAlways = 1 + static_cast<uint8_t>(Edition::E2015);
inline constexpr uint8_t k2018 = 1 + static_cast<uint8_t>(Edition::E2018);
inline constexpr uint8_t k2024 = 1 + static_cast<uint8_t>(Edition::E2024);
}  // namespace keyword_detail

// Entry 0 stands for "no keyword". Grouped by first character (sorted), as
// the lookup by first character expects.
inline constexpr KeywordEntry kKeywords[] = {
    {"", 0},
    {"Self", keyword_detail::kAlways},
    {"_", keyword_detail::kAlways},
    {"abstract", keyword_detail::kAlways},
    {"as", keyword_detail::kAlways},
    {"async", keyword_detail::k2018},
    {"auto", 0},
    {"await", keyword_detail::k2018},
    {"become", keyword_detail::kAlways},
    {"bikeshed", 0},
    {"box", keyword_detail::kAlways},
    {"break", keyword_detail::kAlways},
    {"const", keyword_detail::kAlways},
    {"continue", keyword_detail::kAlways},
    {"crate", keyword_detail::kAlways},
    {"default", 0},
    {"do", keyword_detail::kAlways},
    {"dyn", keyword_detail::k2018},
    {"else", keyword_detail::kAlways},
    {"enum", keyword_detail::kAlways},
    {"extern", keyword_detail::kAlways},
    {"false", keyword_detail::kAlways},
    {"final", keyword_detail::kAlways},
    {"fn", keyword_detail::kAlways},
    {"for", keyword_detail::kAlways},
    {"gen", keyword_detail::k2024},
    {"if", keyword_detail::kAlways},
    {"impl", keyword_detail::kAlways},
    {"in", keyword_detail::kAlways},
    {"let", keyword_detail::kAlways},
    {"loop", keyword_detail::kAlways},
    {"macro", keyword_detail::kAlways},
    {"macro_rules", 0},
    {"match", keyword_detail::kAlways},
    {"mod", keyword_detail::kAlways},
    {"move", keyword_detail::kAlways},
    {"mut", keyword_detail::kAlways},
    {"override", keyword_detail::kAlways},
    {"pin", 0},
    {"priv", keyword_detail::kAlways},
    {"pub", keyword_detail::kAlways},
    {"raw", 0},
    {"ref", keyword_detail::kAlways},
    {"return", keyword_detail::kAlways},
    {"reuse", 0},
    {"safe", 0},
    {"self", keyword_detail::kAlways},
    {"static", keyword_detail::kAlways},
    {"struct", keyword_detail::kAlways},
    {"super", keyword_detail::kAlways},
    {"trait", keyword_detail::kAlways},
    {"true", keyword_detail::kAlways},
    {"try", keyword_detail::k2018},
    {"type", keyword_detail::kAlways},
    {"typeof", keyword_detail::kAlways},
    {"union", 0},
    {"unsafe", keyword_detail::kAlways},
    {"unsized", keyword_detail::kAlways},
    {"use", keyword_detail::kAlways},
    {"virtual", keyword_detail::kAlways},
    {"where", keyword_detail::kAlways},
    {"while", keyword_detail::kAlways},
    {"yeet", 0},
    {"yield", keyword_detail::kAlways},
};

inline constexpr size_t kKeywordCount = sizeof kKeywords / sizeof kKeywords[0];

// The number of `word` in kKeywords, 0 if it is none of them. The form for
// constant evaluation; keyword_number is the fast one.
[[nodiscard]] constexpr auto keyword_number_of(StringView word) -> uint8_t {
  for (size_t i = 1; i < kKeywordCount; ++i) {
    if (kKeywords[i].word == word) return static_cast<uint8_t>(i);
  }
  return 0;
}

// The same, looked up by the word's first character (token/keyword.cpp).
[[nodiscard]] auto keyword_number(StringView word) -> uint8_t;

// The first edition in which `word` is a strict or reserved keyword, as
// 1 + the edition, or 0 for a word that never is.
[[nodiscard]] inline auto reserved_since(StringView word) -> uint8_t {
  return kKeywords[keyword_number(word)].reserved;
}

// Reports, while compiling, a word missing from kKeywords.
void the_word_is_not_in_kKeywords();

// A keyword as the parser names it: `in.peek_keyword("fn")`. The word's
// number is found while compiling; a word missing from kKeywords does not
// compile.
class KeywordName {
 public:
  consteval KeywordName(const char* word)
      : text_(word), number_(keyword_number_of(word)) {
    if (number_ == 0) the_word_is_not_in_kKeywords();
  }

  [[nodiscard]] constexpr auto text() const -> StringView { return text_; }
  [[nodiscard]] constexpr auto number() const -> uint8_t { return number_; }

 private:
  StringView text_;
  uint8_t number_;
};

// The number of a word of kKeywords, found while compiling: for `case`
// labels of a switch over Token::keyword().
consteval auto keyword_of(const char* word) -> uint8_t {
  return KeywordName(word).number();
}

}  // namespace syntax
