/*
 * Adds lights to the shared list, then checks their records and the direction, distance and light
 * they give at a point. Ids run from 1 in the order of adding, and an answer can be had by id,
 * with a range check, or from the record itself; the two must agree bit for bit. Point and spot
 * lights weaken with the square of the distance, distant ones do not. The list and the console
 * text outlast a test, so the fixture empties both before each one.
 */
#include "base/console.h"
#include "scene/lighting.h"
#include "test_support.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>

namespace {

class Lighting : public ::testing::Test {
 protected:
  void SetUp() override {
    init_math_constants();
    init_vec3();
    init_lighting();
    reset_console();
  }
  void TearDown() override { clear_lights(); }
};

TEST_F(Lighting, IdsInCreationOrder) {
  // Each light's x is its own id, so the lookups below can tell which record they got.
  for (int i = 1; i <= 33; i++) add_point_light(0, vec3_make(i, 0, 0), 1, vec3_one);
  EXPECT_EQ(light_count(), 33);
  for (int id : {1, 16, 17, 32, 33}) {
    light_source *light = light_by_id(id);
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(light->position.x, id);
  }
  EXPECT_EQ(console_text(), "");
}

TEST_F(Lighting, RecordFields) {
  add_distant_light(1, {0, 0, 5}, 0.5, {1, 0.5f, 0.25f});
  add_point_light(0, {1, 2, 3}, 2, {1, 0.5f, 0.25f});
  add_spot_light(1, {4, 5, 6}, {3, 0, 4}, 3, 60, {1, 1, 1});
  light_source *distant = light_by_id(1), *point = light_by_id(2), *spot = light_by_id(3);
  EXPECT_EQ(distant->kind, distant_source);
  expect_near(distant->direction, vec3_z);
  expect_near(distant->intensity, vec3{0.5f, 0.25f, 0.125f});  // colour * brightness
  EXPECT_EQ(distant->shadows, 1);
  EXPECT_EQ(point->kind, point_source);
  expect_near(point->intensity, vec3{4, 2, 1});  // colour * brightness^2
  EXPECT_EQ(spot->kind, spot_source);
  // The third argument is a direction, not a target point: (3, 0, 4) is divided by its length 5,
  // and the position (4, 5, 6) does not enter.
  expect_near(spot->direction, vec3{0.6f, 0, 0.8f});
  // 60 is the full angle of the cone; the record keeps the cosine of half of it, cos 30 = 0.866.
  EXPECT_NEAR(spot->spot_cosine, std::cos(M_PI / 6), 1e-6);
  expect_near(spot->intensity, vec3{9, 9, 9});
  EXPECT_EQ(spot->brightness, 3);
  expect_near(spot->color, vec3_one);
}

TEST_F(Lighting, PointLightFallsOffWithTheSquareDistance) {
  add_point_light(0, {0, 0, 2}, 2, {1, 1, 1});
  expect_near(light_arriving(1, vec3_zero), vec3{1, 1, 1});  // 4 / 4
  add_point_light(0, {1, 2, 2}, 3, {0.5f, 1, 0.2f});
  expect_near(light_arriving(2, vec3_zero), vec3{0.5f, 1, 0.2f});  // (4.5, 9, 1.8) / 9
  expect_near(light_arriving(2, {1, 2, 1}), vec3{4.5f, 9, 1.8f});  // distance 1

  float distance = 0;
  // The direction runs from the point to the light, (1, 2, 2) / 3, and the distance comes back
  // through the last argument.
  expect_near(light_direction(2, vec3_zero, distance), vec3{1 / 3.0f, 2 / 3.0f, 2 / 3.0f});
  EXPECT_NEAR(distance, 3, 1e-6);
}

TEST_F(Lighting, SpotLightCone) {
  // Shines down -z from (0, 0, 2); a 90 degree cone has spot cosine cos 45.
  add_spot_light(0, {0, 0, 2}, {0, 0, -1}, 2, 90, {1, 1, 1});
  EXPECT_NEAR(light_by_id(1)->spot_cosine, std::cos(M_PI / 4), 1e-6);
  expect_near(light_arriving(1, vec3_zero), vec3{1, 1, 1});  // on the axis: 4 / 4

  // 30 degrees off the axis at distance 4: f = (cos 30 - cos 45) / (1 - cos 45).
  vec3 p = vec3_make(4 * std::sin(M_PI / 6), 0, 2 - 4 * std::cos(M_PI / 6));
  // f is linear in the cosine, from 1 on the axis to 0 at the edge: (0.866 - 0.707) / 0.293 =
  // 0.543, so the light is 4 * 0.543 / 16 = 0.136.
  double f = (std::cos(M_PI / 6) - std::cos(M_PI / 4)) / (1 - std::cos(M_PI / 4));
  float expected = float(4 * f / 16);
  expect_near(light_arriving(1, p), vec3{expected, expected, expected});

  expect_near(light_arriving(1, {2.001f, 0, 0}), vec3_zero);  // just beyond 45 degrees
  expect_near(light_arriving(1, {3, 0, 0}), vec3_zero);
  expect_near(light_arriving(1, {0, 0, 5}), vec3_zero);       // behind the spot

  float distance = 0;
  // This point lies 90 degrees off the axis, outside the cone, yet direction and distance are
  // given: light_direction takes no account of the cone.
  expect_near(light_direction(1, {3, 0, 2}, distance), vec3{-1, 0, 0});
  EXPECT_NEAR(distance, 3, 1e-6);
}

TEST_F(Lighting, DistantLightEverywhere) {
  add_distant_light(0, {0, -3, 4}, 2, {0.5f, 0.5f, 1});
  for (vec3 p : {vec3_zero, vec3{100, -7, 3}, vec3{-1e6f, 0, 1e6f}}) {
    // No distance enters, so the three points get the same light; brightness 2 counts once, not
    // squared, and gives (1, 1, 2).
    expect_near(light_arriving(1, p), vec3{1, 1, 2});
    float distance = 0;
    expect_near(light_direction(1, p, distance), vec3{0, -0.6f, 0.8f});
    EXPECT_EQ(distance, infinity);
  }
}

TEST_F(Lighting, LightAtTheShadedPointGivesNoLight) {
  add_point_light(0, {1, 2, 3}, 2, {1, 1, 1});
  add_spot_light(0, {1, 2, 3}, {0, 0, -1}, 2, 90, {1, 1, 1});
  // A zero offset has no direction, so both lights must answer with zero vectors. As a float,
  // 3.0000002f is the next value above 3, about 2.4e-7 away; dividing 4 by the square of that
  // would give some 7e13.
  for (int id : {1, 2}) {
    vec3 c = light_arriving(id, {1, 2, 3});
    EXPECT_TRUE(vec3_equal(c, vec3_zero));
    // Starts at -1 so that the 0 checked below must have been written by the call.
    float distance = -1;
    vec3 d = light_direction(id, {1, 2, 3}, distance);
    EXPECT_TRUE(vec3_equal(d, vec3_zero));
    EXPECT_EQ(distance, 0);
    // Closer than epsilon counts as at the light; finite all the same.
    EXPECT_TRUE(vec3_equal(light_arriving(id, {1, 2, 3.0000002f}), vec3_zero));
  }
  expect_near(light_arriving(1, {1, 2, 4}), vec3{4, 4, 4});
}

TEST_F(Lighting, IdsOutsideTheRange) {
  add_point_light(1, {0, 0, 2}, 2, {1, 1, 1});
  float distance = -1;
  for (int id : {0, -3}) {  // no light, silently
    EXPECT_EQ(light_by_id(id), nullptr);
    EXPECT_TRUE(vec3_equal(light_arriving(id, vec3_zero), vec3_zero));
    EXPECT_TRUE(vec3_equal(light_direction(id, vec3_zero, distance), vec3_zero));
    EXPECT_EQ(distance, 0);
    EXPECT_EQ(light_casts_shadows(id), 0);
  }
  EXPECT_EQ(console_text(), "");

  // Above the count: the message, then no light.
  EXPECT_EQ(light_by_id(2), nullptr);
  EXPECT_EQ(console_text(), "Error - id index out of range\r\n");
  // Drops the first message, so the text compared below holds one line for each of the three calls
  // with a bad id that follow.
  reset_console();
  distance = -1;
  EXPECT_TRUE(vec3_equal(light_arriving(2, vec3_zero), vec3_zero));
  EXPECT_TRUE(vec3_equal(light_direction(2, vec3_zero, distance), vec3_zero));
  EXPECT_EQ(distance, 0);
  EXPECT_EQ(light_casts_shadows(17), 0);
  EXPECT_EQ(console_text(),
            "Error - id index out of range\r\nError - id index out of range\r\n"
            "Error - id index out of range\r\n");
}

TEST_F(Lighting, ALightCastsShadowsByItsShadowsByte) {
  add_point_light(1, vec3_z, 1, vec3_one);
  add_distant_light(0, vec3_z, 1, vec3_one);
  EXPECT_EQ(light_casts_shadows(1), 1);
  EXPECT_EQ(light_casts_shadows(2), 0);
}

// A light's record gives the very bits its id gives, and the light seen
// from a point those of the record's functions, at the light, near it,
// inside and outside a spot's cone and far off, with no message.
TEST_F(Lighting, RecordsAnswerAsTheirIds) {
  add_distant_light(1, {1, -2, 5}, 0.5, {1, 0.5f, 0.25f});
  add_point_light(0, {1, 2, 3}, 2, {0.3f, 0.6f, 0.9f});
  add_spot_light(1, {4, 5, 6}, {0, 0, -1}, 3, 60, {1, 1, 1});
  const vec3 points[] = {{1, 2, 3},   {1, 2, 3.0000002f}, {4, 5, 0}, {9, 5, 5.5f},
                         {-7, 0.25f, 2}, {1e6f, -1e6f, 3}};
  // Compares bytes, so 0 and -0 count as different, which an ordinary float comparison would miss.
  auto same = [](vec3 a, vec3 b) { return std::memcmp(&a, &b, sizeof a) == 0; };
  for (int id = 1; id <= light_count(); id++) {
    light_source *light = light_by_id(id);
    for (vec3 p : points) {
      EXPECT_TRUE(same(light_arriving_from(light, p), light_arriving(id, p))) << id;
      // The starting values differ, so the comparison below would fail if neither call wrote its
      // distance.
      float by_record = -1, by_id = -2;
      EXPECT_TRUE(same(light_direction_to(light, p, by_record), light_direction(id, p, by_id)))
          << id;
      EXPECT_EQ(std::memcmp(&by_record, &by_id, sizeof by_record), 0) << id;
      // Both at once, as the light seen from p.
      light_at_point at;
      light_seen_from(light, p, at);
      EXPECT_TRUE(same(at.direction, light_direction_to(light, p, by_record))) << id;
      EXPECT_EQ(std::memcmp(&at.distance, &by_record, sizeof by_record), 0) << id;
      EXPECT_TRUE(same(at.arriving, light_arriving_from(light, p))) << id;
    }
    EXPECT_EQ(light_record_casts_shadows(light), light_casts_shadows(id)) << id;
  }
  EXPECT_EQ(console_text(), "");
}

// light_facing gives the bits of light_direction_to, of the cosine with
// the normal and of light_arriving_from, and says false exactly when the
// cosine is 0 or below: at the light, edge-on, behind, inside and outside
// a spot's cone.
TEST_F(Lighting, LightFacingAnswersAsTheRecordsFunctions) {
  add_distant_light(1, {1, -2, 5}, 0.5, {1, 0.5f, 0.25f});
  add_point_light(0, {1, 2, 3}, 2, {0.3f, 0.6f, 0.9f});
  add_spot_light(1, {4, 5, 6}, {0, 0, -1}, 3, 60, {1, 1, 1});
  const vec3 points[] = {{1, 2, 3},   {1, 2, 3.0000002f}, {4, 5, 0}, {9, 5, 5.5f},
                         {-7, 0.25f, 2}, {1e6f, -1e6f, 3}, {1, 2, 0}};
  // With p = (1, 2, 0) under the point light, l is (0, 0, 1): the first normal gives cosine 1 and
  // faces the light, while the second gives -1 and the third 0, which do not. The zero normal
  // gives 0 as well.
  const vec3 normals[] = {{0, 0, 1}, {0, 0, -1}, {1, 0, 0}, {-0.0f, 0.6f, 0.8f}, {0, 0, 0}};
  auto same = [](auto a, auto b) { return std::memcmp(&a, &b, sizeof a) == 0; };
  int count = -1;
  light_source *const *lights = lights_by_id(count);
  EXPECT_EQ(count, light_count());
  for (int id = 1; id <= count; id++) {
    // The array starts at 0 and the ids at 1; its entries are the same pointers that light_by_id
    // returns.
    const light_source *light = lights[id - 1];
    EXPECT_EQ(light, light_by_id(id));
    for (vec3 p : points)
      for (vec3 n : normals) {
        float distance = -1;
        const vec3 l = light_direction_to(light, p, distance);
        const float facing = vec3_dot(n, l);
        light_at_point at;
        at.arriving = vec3{-5, -5, -5};
        const bool faces = light_facing(light, p, n, at);
        // Written as a negation, so a NaN cosine would count as facing.
        EXPECT_EQ(faces, !(facing <= 0)) << id;
        EXPECT_TRUE(same(at.direction, l)) << id;
        EXPECT_TRUE(same(at.distance, distance)) << id;
        EXPECT_TRUE(same(at.facing, facing)) << id;
        // The arriving light is checked only when the light faces the surface; the -5 values put
        // in above would show if it had been left unset.
        if (faces) {
          EXPECT_TRUE(same(at.arriving, light_arriving_from(light, p))) << id;
        }
      }
  }
  EXPECT_EQ(console_text(), "");
}

TEST_F(Lighting, ClearLightsStartsTheIdsAgain) {
  for (int i = 0; i < 20; i++) add_point_light(0, vec3_make(i, 0, 0), 1, vec3_one);
  clear_lights();
  EXPECT_EQ(light_count(), 0);
  EXPECT_EQ(light_by_id(1), nullptr);  // above the count now
  reset_console();
  add_distant_light(0, vec3_z, 3, vec3_one);
  EXPECT_EQ(light_count(), 1);
  // The cleared lights were point lights, so a distant one under id 1 shows that the new record
  // took over the id.
  EXPECT_EQ(light_by_id(1)->kind, distant_source);
  expect_near(light_arriving(1, vec3_zero), vec3{3, 3, 3});
  // Also empties a list that still holds a light.
  init_lighting();
  EXPECT_EQ(light_count(), 0);
}

TEST_F(Lighting, UnknownKindStops) {
  stop_result r = run_to_stop([] {
    add_point_light(0, vec3_z, 1, vec3_one);
    // light_by_id hands out the list's own record, so this write is seen by light_arriving, which
    // must stop on a kind it does not handle.
    light_by_id(1)->kind = 3;
    light_arriving(1, vec3_zero);
  });
  EXPECT_EQ(r.status, 3);
  EXPECT_NE(r.output.find("of file lighting.cpp"), std::string::npos);
}

}  // namespace
