#include "syntax/small_vector.h"

#include <gtest/gtest.h>

#include <type_traits>
#include <vector>

#include "syntax/arena.h"

namespace syntax {
namespace {

static_assert(std::is_trivially_destructible_v<SmallVector<int, 2>>,
              "a node holding a list needs no destructor");

template <class V>
auto elements(const V& v) -> std::vector<int> {
  return std::vector<int>(v.begin(), v.end());
}

// Every operation, across the move from inline storage to the arena, checked
// against std::vector.
TEST(SmallVector, BehavesLikeVectorAcrossTheInlineLimit) {
  Arena arena;
  SmallVector<int, 2> small;
  std::vector<int> model;
  for (int i = 0; i < 5; ++i) {
    small.push_back(arena, i);
    model.push_back(i);
    ASSERT_EQ(elements(small), model) << i;
  }
  small.insert(arena, small.begin(),
               small[3]);  // an element of the vector itself
  model.insert(model.begin(), model[3]);
  EXPECT_EQ(elements(small), model);
  int more[] = {7, 8, 9};
  small.insert(arena, small.begin() + 2, more);
  model.insert(model.begin() + 2, more, more + 3);
  EXPECT_EQ(elements(small), model);
  small.erase(small.begin() + 1);
  model.erase(model.begin() + 1);
  EXPECT_EQ(elements(small), model);

  SmallVector<int, 2> copied;
  copied.assign(arena, small);
  SmallVector<int, 2> moved = std::move(copied);
  EXPECT_EQ(elements(moved), model);
  EXPECT_TRUE(copied.empty());
  copied.push_back(arena, 1);  // a moved-from vector is usable again
  EXPECT_EQ(elements(copied), std::vector<int>{1});

  SmallVector<int, 2> inline_only;
  inline_only.push_back(arena, 1);
  SmallVector<int, 2> moved_inline = std::move(inline_only);
  ASSERT_EQ(moved_inline.size(), 1u);
  EXPECT_EQ(moved_inline[0], 1);
  moved_inline.assign(arena, moved);  // inline to arena by copy
  EXPECT_EQ(elements(moved_inline), model);
}

// Pushing one of its own elements when the vector is full: the element is
// read before the storage moves.
TEST(SmallVector, PushesItsOwnElementWhileGrowing) {
  Arena arena;
  SmallVector<int, 2> small;
  small.push_back(arena, 10);
  small.push_back(arena, 20);
  small.push_back(arena, small[0]);
  small.push_back(arena, small[2]);
  small.push_back(arena, small[3]);  // full at 4: grows again
  EXPECT_EQ(elements(small), (std::vector<int>{10, 20, 10, 10, 10}));
}

// With no inline storage every element is in the arena.
TEST(SmallVector, WithoutInlineStorage) {
  Arena arena;
  SmallVector<int, 0> tokens;
  EXPECT_TRUE(tokens.empty());
  std::vector<int> model;
  for (int i = 0; i < 100; ++i) {
    tokens.push_back(arena, i);
    model.push_back(i);
  }
  EXPECT_EQ(elements(tokens), model);
  SmallVector<int, 0> moved = std::move(tokens);
  EXPECT_EQ(elements(moved), model);
  EXPECT_TRUE(tokens.empty());
}

}  // namespace
}  // namespace syntax
