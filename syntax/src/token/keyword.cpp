// Classifying an identifier's word: done once per identifier token, for
// every identifier of every input, so it looks only at the few entries of
// kKeywords that share the word's first character.
#include "syntax/keyword.h"

namespace syntax {

namespace {

// The longest word of kKeywords, beyond which nothing matches.
constexpr auto longest_keyword() -> size_t {
  size_t longest = 0;
  for (const KeywordEntry& entry : kKeywords) {
    if (entry.word.size() > longest) longest = entry.word.size();
  }
  return longest;
}

// For each first character, the range of kKeywords whose words start with
// it (empty for the others).
struct FirstCharacterIndex {
  uint8_t begin[128] = {};
  uint8_t end[128] = {};
};

constexpr auto index_by_first_character() -> FirstCharacterIndex {
  FirstCharacterIndex index;
  for (size_t i = 1; i < kKeywordCount; ++i) {
    auto first = static_cast<unsigned char>(kKeywords[i].word[0]);
    if (index.end[first] == 0) index.begin[first] = static_cast<uint8_t>(i);
    index.end[first] = static_cast<uint8_t>(i + 1);
  }
  return index;
}

constexpr auto grouped_by_first_character() -> bool {
  for (size_t i = 2; i < kKeywordCount; ++i) {
    if (kKeywords[i].word[0] < kKeywords[i - 1].word[0]) return false;
  }
  return true;
}

static_assert(grouped_by_first_character(),
              "kKeywords lists words in order of their first character");
static_assert(kKeywordCount < 256, "keyword numbers fit in a byte");

constexpr size_t kLongestKeyword = longest_keyword();
constexpr FirstCharacterIndex kByFirstCharacter = index_by_first_character();

}  // namespace

auto keyword_number(StringView word) -> uint8_t {
  if (word.empty() || word.size() > kLongestKeyword) return 0;
  auto first = static_cast<unsigned char>(word[0]);
  if (first >= 128) return 0;
  for (uint8_t i = kByFirstCharacter.begin[first];
       i < kByFirstCharacter.end[first]; ++i) {
    StringView candidate = kKeywords[i].word;
    if (candidate.size() != word.size()) continue;
    // The first characters are equal. Words this short compare faster in a
    // loop than through a call to memcmp.
    size_t at = 1;
    while (at < word.size() && candidate[at] == word[at]) ++at;
    if (at == word.size()) return i;
  }
  return 0;
}

}  // namespace syntax
