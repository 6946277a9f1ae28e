// The engine's own containers and text types (vector.h, string.h,
// string_view.h, optional.h), checked against the standard library's where
// one exists: the engine's headers replace those, so they must behave alike.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "std_text.h"
#include "syntax/arena.h"
#include "syntax/integers.h"
#include "syntax/optional.h"
#include "syntax/slice.h"
#include "syntax/string.h"
#include "syntax/string_view.h"
#include "syntax/traits.h"
#include "syntax/vector.h"

namespace syntax {
namespace {

// The engine's own traits (traits.h) answer as the standard library's.
template <class T>
constexpr bool kSameTraits =
    is_trivially_copyable_v<T> ==
    std::is_trivially_copyable_v<T>&& is_trivially_destructible_v<T> ==
    std::is_trivially_destructible_v<T>;
static_assert(kSameTraits<int> && kSameTraits<const char*> &&
              kSameTraits<StringView> && kSameTraits<String> &&
              kSameTraits<Vector<int>> && kSameTraits<Optional<int>> &&
              kSameTraits<Optional<String>>);
static_assert(is_same_v<remove_cvref_t<const volatile int&&>, int> &&
              is_same_v<remove_cvref_t<const int&>, int> &&
              !is_same_v<int, const int>);

static_assert(std::is_trivially_copyable_v<Optional<int>> &&
                  std::is_trivially_destructible_v<Optional<int>>,
              "nodes in the arena hold optionals of trivial values");

// The integer types of integers.h are the C and C++ libraries' own, with
// whichever standard library this builds (where both are declared, as here,
// a mismatch would not even compile).
static_assert(std::is_same_v<::size_t, std::size_t> &&
              std::is_same_v<::ptrdiff_t, std::ptrdiff_t>);
static_assert(std::is_same_v<::int8_t, std::int8_t> &&
              std::is_same_v<::int16_t, std::int16_t> &&
              std::is_same_v<::int32_t, std::int32_t> &&
              std::is_same_v<::int64_t, std::int64_t>);
static_assert(std::is_same_v<::uint8_t, std::uint8_t> &&
              std::is_same_v<::uint16_t, std::uint16_t> &&
              std::is_same_v<::uint32_t, std::uint32_t> &&
              std::is_same_v<::uint64_t, std::uint64_t>);
static_assert(std::is_same_v<::intptr_t, std::intptr_t> &&
              std::is_same_v<::uintptr_t, std::uintptr_t>);

// A type whose own operator new may not be called: the containers and the
// arena construct in their storage all the same (place.h).
struct OwnOperatorNew {
  int value;
  static auto operator new(size_t size) -> void* = delete;
};

TEST(Place, ConstructsTypesWithAnOperatorNewOfTheirOwn) {
  Vector<OwnOperatorNew> v(3, OwnOperatorNew{1});
  v.push_back(OwnOperatorNew{2});
  Optional<OwnOperatorNew> maybe;
  maybe.emplace(OwnOperatorNew{3});
  Arena arena;
  OwnOperatorNew* made = arena.make<OwnOperatorNew>(OwnOperatorNew{4});
  EXPECT_EQ(v.size(), 4u);
  EXPECT_EQ(v[2].value + v[3].value + maybe->value + made->value, 10);
}

// Elements that own memory: growth, copies and erasure must move and free
// them exactly once (the sanitizer build checks the frees).
TEST(Vector, OwningElementsAcrossGrowthCopyAndErase) {
  Vector<String> v;
  std::vector<std::string> model;
  for (int i = 0; i < 40; ++i) {
    String text = to_string(static_cast<uint64_t>(i));
    text.append(20, 'x');  // past the in-place length: heap text
    v.push_back(text);
    model.push_back(std_string(text));
  }
  v.push_back(v[3]);  // an element of the vector itself, while it grows
  model.push_back(model[3]);
  v.erase(v.begin() + 1);
  model.erase(model.begin() + 1);
  Vector<String> copy = v;
  Vector<String> moved = syntax::move(v);
  EXPECT_TRUE(v.empty());
  ASSERT_EQ(copy.size(), model.size());
  ASSERT_EQ(moved.size(), model.size());
  for (size_t i = 0; i < model.size(); ++i) {
    EXPECT_EQ(copy[i], model[i]) << i;
    EXPECT_EQ(moved[i], model[i]) << i;
  }
}

TEST(Vector, AppendsItsOwnElements) {
  const int start[] = {1, 2, 3};
  Vector<int> v;
  v.append(start, start + 3);
  v.append(v.begin(), v.end());  // reallocates while reading itself
  v.append(v.begin(), v.begin() + 2);
  EXPECT_EQ(std::vector<int>(v.begin(), v.end()),
            (std::vector<int>{1, 2, 3, 1, 2, 3, 1, 2}));
  v.resize(2);
  v.resize(4, 9);
  EXPECT_EQ(std::vector<int>(v.begin(), v.end()),
            (std::vector<int>{1, 2, 9, 9}));
  Vector<int> own(1, 5);
  for (size_t i = 0; i < 20; ++i) own.push_back(own[i]);  // grows from itself
  EXPECT_EQ(std::vector<int>(own.begin(), own.end()), std::vector<int>(21, 5));
}

// Around the in-place limit (15 bytes), and appending its own text.
TEST(String, BehavesLikeStdStringAcrossTheInPlaceLimit) {
  String s;
  std::string model;
  for (int i = 0; i < 40; ++i) {
    char c = static_cast<char>('a' + i % 26);
    s += c;
    model += c;
    ASSERT_EQ(s, model) << i;
    ASSERT_EQ(std::string(s.c_str()), model) << "NUL-terminated at " << i;
    String copy = s;
    String moved = syntax::move(copy);
    ASSERT_EQ(moved, model) << i;
    ASSERT_TRUE(copy.empty()) << i;
  }
  s += s.view().substr(3, 10);
  model += model.substr(3, 10);
  EXPECT_EQ(s, model);
  String short_text = "abc";
  short_text = s;  // copy over a shorter text, then back
  EXPECT_EQ(short_text, model);
  short_text = "xy";
  EXPECT_EQ(short_text, "xy");
  EXPECT_EQ("<" + String("a") + '>' + "b", "<a>b");
  EXPECT_EQ(to_string(0), "0");
  EXPECT_EQ(to_string(18446744073709551615u), "18446744073709551615");
}

TEST(StringView, SearchesAndComparesLikeStdStringView) {
  struct Case {
    std::string_view text;
    std::string_view needle;
  };
  const Case cases[] = {
      {"", ""},          {"", "a"},          {"abc", ""},
      {"abcabc", "ca"},  {"abcabc", "abcd"}, {"a\nb\nc", "\n"},
      {"//! doc", "//"}, {"aaa", "aa"},
  };
  for (const Case& c : cases) {
    StringView text = c.text;
    StringView needle = c.needle;
    SCOPED_TRACE(std::string(c.text) + " / " + std::string(c.needle));
    EXPECT_EQ(text.find(needle), c.text.find(c.needle));
    EXPECT_EQ(text.starts_with(needle), c.text.starts_with(c.needle));
    EXPECT_EQ(text.ends_with(needle), c.text.ends_with(c.needle));
    EXPECT_EQ(text < needle, c.text < c.needle);
    EXPECT_EQ(text == needle, c.text == c.needle);
    for (size_t start = 0; start <= c.text.size() + 1; ++start) {
      EXPECT_EQ(text.find('c', start), c.text.find('c', start)) << start;
      EXPECT_EQ(text.find_first_not_of("ab", start),
                c.text.find_first_not_of("ab", start))
          << start;
    }
    EXPECT_EQ(text.rfind('\n'), c.text.rfind('\n'));
  }
  static_assert(StringView("xabc").find('b') == 2, "usable in constexpr");
}

TEST(Optional, OwningValueAcrossCopyMoveAndReset) {
  Optional<String> a = String("a text longer than fifteen bytes");
  Optional<String> b = a;
  Optional<String> c;
  EXPECT_EQ(c, nullopt);
  c = syntax::move(b);
  ASSERT_TRUE(c.has_value());
  EXPECT_EQ(*c, *a);
  a = nullopt;
  EXPECT_FALSE(a.has_value());
  a = c;
  EXPECT_EQ(a, c);
  c.reset();
  EXPECT_NE(a, c);
  EXPECT_EQ(c.value_or("none"), "none");
  Optional<int> n = 3;
  EXPECT_EQ(n, 3);
  EXPECT_NE(n, 4);
}

TEST(Slice, SubrangesOfContainers) {
  std::vector<int> numbers{0, 1, 2, 3, 4};
  Slice<const int> all = numbers;
  EXPECT_EQ(all.subspan(1, 3).front(), 1);
  EXPECT_EQ(all.subspan(2).size(), 3u);
  EXPECT_EQ(all.first(2).back(), 1);
  EXPECT_EQ(all.last(2).front(), 3);
}

}  // namespace
}  // namespace syntax
