#include "scene/shared_attributes.h"

#include <cstring>
#include <gtest/gtest.h>

namespace {

class SharedAttributes : public ::testing::Test {
 protected:
  void SetUp() override {
    init_attributes();
    reset_shared_attributes();
  }
  void TearDown() override { reset_shared_attributes(); }
};

attributes colored(vec3 c) {
  attributes a = default_attributes;
  set_color_attribute(a, c);
  return a;
}

TEST_F(SharedAttributes, EqualAttributesShareOneRecord) {
  const attributes *red = share_attributes(colored({1, 0, 0}));
  const attributes *green = share_attributes(colored({0, 1, 0}));
  // Not only the last one held is found again.
  const attributes *red_again = share_attributes(colored({1, 0, 0}));
  EXPECT_EQ(red, red_again);
  EXPECT_NE(red, green);
  EXPECT_EQ(red->color.x, 1);
  EXPECT_TRUE(red->defined[color_attributes]);
  EXPECT_EQ(shared_attributes_count(), 2u);
}

// Any field that differs, even by the sign of a zero or in a flag, gives
// a record of its own; padding between the fields does not count.
TEST_F(SharedAttributes, EveryFieldCounts) {
  attributes base = default_attributes;
  const attributes *plain = share_attributes(base);
  struct change {
    const char *name;
    void (*apply)(attributes &a);
  };
  const change changes[] = {
      {"negative zero", [](attributes &a) { a.color.y = -0.0f; }},
      {"default colour", [](attributes &a) { a.default_color.z = 0.5f; }},
      {"defined flag", [](attributes &a) { a.defined[shading_attributes] = 1; }},
      {"shading", [](attributes &a) { a.shading = pixel_shading; }},
      {"edge mode", [](attributes &a) { a.edge_mode = all_edges; }},
      {"refractions", [](attributes &a) { a.refractions = 1; }},
      {"shader", [](attributes &a) { a.shader = reinterpret_cast<bound_shader *>(&a); }},
  };
  for (const change &c : changes) {
    SCOPED_TRACE(c.name);
    attributes a = base;
    c.apply(a);
    EXPECT_NE(share_attributes(a), plain);
  }
  attributes padded;
  std::memset(&padded, 0x5a, sizeof padded);
  padded = base;  // the fields of base, whatever lies between them
  EXPECT_EQ(share_attributes(padded), plain);
}

TEST_F(SharedAttributes, TheLastReleaseFreesTheRecord) {
  const attributes *a = share_attributes(colored({0, 0, 1}));
  share_attributes(colored({0, 0, 1}));
  release_attributes(a);
  EXPECT_EQ(shared_attributes_count(), 1u);
  release_attributes(a);
  EXPECT_EQ(shared_attributes_count(), 0u);
  release_attributes(nullptr);
  // Held again while it is among the last held, it is the same record.
  const attributes *b = share_attributes(colored({0, 0, 1}));
  EXPECT_EQ(b, a);
  EXPECT_EQ(shared_attributes_count(), 1u);
  release_attributes(b);
  // Pushed out of the last held by others, an unheld record goes; an
  // equal set held again gets a record with its values.
  for (int i = 1; i <= 6; i++) share_attributes(colored({float(i), 0, 0}));
  EXPECT_EQ(shared_attributes_count(), 6u);
  const attributes *c = share_attributes(colored({0, 0, 1}));
  EXPECT_EQ(c->color.z, 1);
  EXPECT_EQ(shared_attributes_count(), 7u);
}

}  // namespace
