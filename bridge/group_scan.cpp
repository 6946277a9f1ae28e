// Which groups of a method body the engine needs to see inside, read from
// the body's text as the compiler prints it (velkan_scan_groups, abi.h), so
// that the proc-macro layer walks only those through the compiler and hands
// the others over opaque.
#include "abi.h"
#include "syntax/string_view.h"
#include "syntax/vector.h"

// Compiled as cold code (with GCC, -Og, which inlines nothing by itself):
// the helpers each character goes through are always inlined, which keeps
// the scan at two thirds of its speed at the hot level for three fifths of
// what that costs the compiler.
namespace velkan::bridge {

namespace {

using syntax::StringView;

[[gnu::always_inline]] inline auto is_ident_start(unsigned char c) -> bool {
  return c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
         c >= 0x80;
}
[[gnu::always_inline]] inline auto is_ident_continue(unsigned char c) -> bool {
  return is_ident_start(c) || (c >= '0' && c <= '9');
}
[[gnu::always_inline]] inline auto is_space(unsigned char c) -> bool {
  return c == ' ' || c == '\n' || c == '\t' || c == '\r';
}

// The words that make the engine read inside a group: `self`, which it
// renames; `Self` and `__self`, which decide how the body is rewritten; and
// `fn`, which changes how it reads the tokens of a macro around it. Raw or
// not: a raw identifier only costs a walk of the group.
[[gnu::always_inline]] inline auto is_engine_word(StringView word) -> bool {
  return word == "self" || word == "Self" || word == "__self" || word == "fn";
}

// The byte length of the UTF-8 character that starts with `lead`.
[[gnu::always_inline]] inline auto utf8_length(unsigned char lead) -> size_t {
  if (lead >= 0xf0) return 4;
  if (lead >= 0xe0) return 3;
  if (lead >= 0xc0) return 2;
  return 1;
}

struct OpenGroup {
  size_t entry;
  uint32_t delimiter;
  bool after_macro_bang;
  bool holds_engine_word;
  // The flat entries of the trees inside, groups found opaque counting as
  // their Open and Close only.
  size_t entries_inside;
};

// What the token before the current one was, as far as a `[` cares: the
// `!` of a macro invocation (`name!`) or anything else.
enum class Before { Other, Ident, MacroBang };

class Scanner {
 public:
  Scanner(StringView text, uint32_t* groups, size_t capacity)
      : text_(text), groups_(groups), capacity_(capacity) {}

  // The flat entries of the first group, walked into.
  [[nodiscard]] auto first_group_entries() const -> size_t {
    return first_group_entries_;
  }

  auto run() -> size_t {
    while (at_ < text_.size()) {
      const auto c = static_cast<unsigned char>(text_[at_]);
      if (is_space(c)) {
        ++at_;
      } else if (is_ident_start(c)) {
        if (!word()) return VELKAN_SCAN_FAILED;
      } else if (c >= '0' && c <= '9') {
        number();
      } else if (c == '/' && at_ + 1 < text_.size() &&
                 (text_[at_ + 1] == '/' || text_[at_ + 1] == '*')) {
        if (!comment()) return VELKAN_SCAN_FAILED;
      } else if (c == '$' && text_.substr(at_ + 1, 5) == "crate" &&
                 (at_ + 6 == text_.size() ||
                  !is_ident_continue(
                      static_cast<unsigned char>(text_[at_ + 6])))) {
        // `$crate` is one identifier.
        at_ += 6;
        leaf(Before::Ident);
      } else if (c == '"') {
        if (!string(at_ + 1, 0, true)) return VELKAN_SCAN_FAILED;
      } else if (c == '\'') {
        quote();
      } else if (c == '(' || c == '[' || c == '{') {
        if (!open(c)) return VELKAN_SCAN_FAILED;
      } else if (c == ')' || c == ']' || c == '}') {
        if (!close(c)) return VELKAN_SCAN_FAILED;
      } else {
        const Before before = c == '!' && before_ == Before::Ident
                                  ? Before::MacroBang
                                  : Before::Other;
        ++at_;
        leaf(before);
      }
    }
    return open_.empty() ? count_ : VELKAN_SCAN_FAILED;
  }

 private:
  // An identifier, or the prefix of a literal (`b'x'`, `b"…"`, `r#"…"#`,
  // `cr"…"`) and the literal.
  auto word() -> bool {
    const size_t start = at_;
    while (at_ < text_.size() &&
           is_ident_continue(static_cast<unsigned char>(text_[at_]))) {
      ++at_;
    }
    const StringView word = text_.substr(start, at_ - start);
    const char next = at_ < text_.size() ? text_[at_] : '\0';
    const bool raw_prefix = word == "r" || word == "br" || word == "cr";
    if (next == '"' && (raw_prefix || word == "b" || word == "c")) {
      return string(at_ + 1, 0, !raw_prefix);
    }
    if (next == '#' && raw_prefix) {
      size_t hashes = 0;
      while (at_ + hashes < text_.size() && text_[at_ + hashes] == '#') {
        ++hashes;
      }
      if (at_ + hashes < text_.size() && text_[at_ + hashes] == '"') {
        return string(at_ + hashes + 1, hashes, false);
      }
      if (word == "r" && hashes == 1 && at_ + 1 < text_.size() &&
          is_ident_start(static_cast<unsigned char>(text_[at_ + 1]))) {
        // `r#name`: the name is the identifier.
        ++at_;
        return this->word();
      }
    }
    if (next == '\'' && word == "b") {
      quote();
      return true;
    }
    if (is_engine_word(word)) note_engine_word();
    leaf(Before::Ident);
    return true;
  }

  // A number: digits and letters (`0x1f_u8`, `1e5f64`), with a fraction
  // (`1.5`, and `0.1` of `x.0.1`, which the compiler keeps as one literal)
  // and a signed exponent in decimal. `1.` alone reads as two trees: the
  // count of entries then differs, and the layer walks the body whole.
  void number() {
    const size_t start = at_;
    auto digits = [&] {
      while (at_ < text_.size() &&
             is_ident_continue(static_cast<unsigned char>(text_[at_]))) {
        const char c = text_[at_++];
        const bool decimal = text_.substr(start, 2) != "0x";
        if ((c == 'e' || c == 'E') && decimal && at_ + 1 < text_.size() &&
            (text_[at_] == '+' || text_[at_] == '-') && text_[at_ + 1] >= '0' &&
            text_[at_ + 1] <= '9') {
          ++at_;
        }
      }
    };
    digits();
    if (at_ + 1 < text_.size() && text_[at_] == '.' && text_[at_ + 1] >= '0' &&
        text_[at_ + 1] <= '9') {
      ++at_;
      digits();
    }
    leaf(Before::Other);
  }

  // A comment, which is no token, or a doc comment, which the compiler
  // hands over as `#[doc = "..."]` (`#![doc = "..."]` for an inner one).
  auto comment() -> bool {
    const size_t start = at_;
    auto next = [&](size_t k) {
      return start + k < text_.size() ? text_[start + k] : '\0';
    };
    if (next(1) == '/') {
      // `///` but not `////`, and `//!`.
      const bool inner = next(2) == '!';
      const bool doc = inner || (next(2) == '/' && next(3) != '/');
      while (at_ < text_.size() && text_[at_] != '\n') ++at_;
      return !doc || doc_attribute(inner);
    }
    // `/**` but not `/***` or `/**/`, and `/*!`.
    const bool inner = next(2) == '!';
    const bool doc =
        inner || (next(2) == '*' && next(3) != '*' && next(3) != '/');
    size_t depth = 0;
    while (at_ + 1 < text_.size()) {
      const char c = text_[at_];
      const char after = text_[at_ + 1];
      if (c == '/' && after == '*') {
        ++depth;
        at_ += 2;
      } else if (c == '*' && after == '/') {
        at_ += 2;
        if (--depth == 0) return !doc || doc_attribute(inner);
      } else {
        ++at_;
      }
    }
    return false;
  }

  // `#`, `!` for an inner one, and the group `[doc = "..."]`, which is no
  // macro's and holds no group.
  auto doc_attribute(bool inner) -> bool {
    if (count_ >= kMaxGroups) return false;
    leaf(Before::Other);
    if (inner) leaf(Before::Other);
    if (count_ < capacity_) {
      groups_[count_] = VELKAN_DELIMITER_BRACKET;
    }
    ++count_;
    add_entries(2 + 3);
    before_ = Before::Other;
    return true;
  }

  // A token tree that is no group: one flat entry.
  [[gnu::always_inline]] void leaf(Before before) {
    add_entries(1);
    before_ = before;
  }

  [[gnu::always_inline]] void add_entries(size_t entries) {
    if (!open_.empty()) open_.back().entries_inside += entries;
  }

  // The rest of a string literal whose characters start at `from`: raw with
  // `hashes` hashes, or with backslash escapes.
  auto string(size_t from, size_t hashes, bool escapes) -> bool {
    size_t at = from;
    while (at < text_.size()) {
      const char c = text_[at];
      if (escapes && c == '\\') {
        at += 2;
        continue;
      }
      ++at;
      if (c != '"') continue;
      size_t closing = 0;
      while (closing < hashes && at + closing < text_.size() &&
             text_[at + closing] == '#') {
        ++closing;
      }
      if (closing == hashes) {
        at_ = at + hashes;
        leaf(Before::Other);
        return true;
      }
    }
    return false;
  }

  // A character literal, or the `'` of a lifetime or label (whose name is
  // read next, as an identifier).
  void quote() {
    leaf(Before::Other);
    const size_t first = at_ + 1;
    if (first < text_.size() && text_[first] == '\\') {
      // `'\n'`, `'\''`, `'\u{1F980}'`: the escaped character, then up to
      // the closing quote.
      size_t at = first + 2;
      while (at < text_.size() && text_[at] != '\'') ++at;
      at_ = at + 1;
      return;
    }
    if (first < text_.size()) {
      const size_t after =
          first + utf8_length(static_cast<unsigned char>(text_[first]));
      if (after < text_.size() && text_[after] == '\'') {
        at_ = after + 1;
        return;
      }
    }
    at_ = first;
  }

  auto open(unsigned char c) -> bool {
    const uint32_t delimiter = c == '('   ? VELKAN_DELIMITER_PARENTHESIS
                               : c == '{' ? VELKAN_DELIMITER_BRACE
                                          : VELKAN_DELIMITER_BRACKET;
    if (count_ >= kMaxGroups) return false;
    open_.push_back(
        {count_, delimiter, before_ == Before::MacroBang, false, 0});
    ++count_;
    ++at_;
    before_ = Before::Other;
    return true;
  }

  auto close(unsigned char c) -> bool {
    const uint32_t delimiter = c == ')'   ? VELKAN_DELIMITER_PARENTHESIS
                               : c == '}' ? VELKAN_DELIMITER_BRACE
                                          : VELKAN_DELIMITER_BRACKET;
    if (open_.empty() || open_.back().delimiter != delimiter) return false;
    const OpenGroup group = open_.back();
    open_.pop_back();
    // Brackets elsewhere than after `name!` are attributes, indexes and
    // array types, which the parser cannot read empty.
    const bool opaque =
        !group.holds_engine_word &&
        (delimiter != VELKAN_DELIMITER_BRACKET || group.after_macro_bang);
    if (group.entry < capacity_) {
      const auto inside = static_cast<uint32_t>(count_ - group.entry - 1);
      groups_[group.entry] = delimiter |
                             (opaque ? uint32_t{VELKAN_SCAN_OPAQUE} : 0u) |
                             inside << VELKAN_SCAN_INSIDE_SHIFT;
    }
    if (group.holds_engine_word && !open_.empty()) {
      open_.back().holds_engine_word = true;
    }
    if (group.entry == 0) first_group_entries_ = 2 + group.entries_inside;
    add_entries(opaque ? 2 : 2 + group.entries_inside);
    ++at_;
    before_ = Before::Other;
    return true;
  }

  [[gnu::always_inline]] void note_engine_word() {
    if (!open_.empty()) open_.back().holds_engine_word = true;
  }

  static constexpr size_t kMaxGroups = size_t{1}
                                       << (32 - VELKAN_SCAN_INSIDE_SHIFT);

  StringView text_;
  uint32_t* groups_;
  size_t capacity_;
  size_t at_ = 0;
  size_t count_ = 0;
  size_t first_group_entries_ = 0;
  Before before_ = Before::Other;
  syntax::Vector<OpenGroup> open_;
};

}  // namespace

}  // namespace velkan::bridge

extern "C" auto velkan_scan_groups(const char* text, size_t len,
                                   uint32_t* groups, size_t capacity,
                                   size_t* entries) -> size_t {
  size_t first_entries = 0;
  size_t count = VELKAN_SCAN_FAILED;
  try {
    velkan::bridge::Scanner scanner(
        len == 0 ? syntax::StringView() : syntax::StringView(text, len), groups,
        capacity);
    count = scanner.run();
    first_entries = scanner.first_group_entries();
  } catch (...) {
  }
  if (entries != nullptr) *entries = first_entries;
  return count;
}
