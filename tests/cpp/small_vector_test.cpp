#include "syntax/small_vector.h"

#include <gtest/gtest.h>

#include <vector>

namespace syntax {
namespace {

// Every operation, across the move from inline storage to the heap, checked
// against std::vector.
TEST(SmallVector, BehavesLikeVectorAcrossTheInlineLimit) {
  SmallVector<int, 2> small;
  std::vector<int> model;
  auto same = [&] {
    return std::vector<int>(small.begin(), small.end()) == model;
  };
  for (int i = 0; i < 5; ++i) {
    small.push_back(i);
    model.push_back(i);
    ASSERT_TRUE(same()) << i;
  }
  small.insert(small.begin(), small[3]);  // an element of the vector itself
  model.insert(model.begin(), model[3]);
  EXPECT_TRUE(same());
  int more[] = {7, 8, 9};
  small.insert(small.begin() + 2, more, more + 3);
  model.insert(model.begin() + 2, more, more + 3);
  EXPECT_TRUE(same());
  small.erase(small.begin() + 1);
  model.erase(model.begin() + 1);
  EXPECT_TRUE(same());

  SmallVector<int, 2> copied = small;
  SmallVector<int, 2> moved = std::move(copied);
  EXPECT_TRUE(std::vector<int>(moved.begin(), moved.end()) == model);
  EXPECT_TRUE(copied.empty());

  SmallVector<int, 2> inline_only;
  inline_only.push_back(1);
  SmallVector<int, 2> moved_inline = std::move(inline_only);
  ASSERT_EQ(moved_inline.size(), 1u);
  EXPECT_EQ(moved_inline[0], 1);
  moved_inline = moved;  // inline to heap by copy
  EXPECT_TRUE(std::vector<int>(moved_inline.begin(), moved_inline.end()) == model);
}

}  // namespace
}  // namespace syntax
