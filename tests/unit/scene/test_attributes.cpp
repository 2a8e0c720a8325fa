/*
 * Checks attribute records, in which each kind of value has a flag saying whether it is defined,
 * and the render state's names and start values. Setters store a value and raise its flag;
 * merge_attributes then fills the inner record's undefined kinds from the outer one and leaves
 * defined kinds alone. Colour is the special case, because an undefined colour follows the default
 * colour. Printing and error stops are run through run_to_stop, which returns the exit status and
 * the console output for comparison.
 */
#include "base/error_stops.h"
#include "scene/attributes.h"
#include "scene/state_vars.h"
#include "test_support.h"

#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <string>

namespace {

// What code prints to the console, "\n" line ends.
std::string printed(const std::function<void()> &code) {
  // Code that returns normally would give run_to_stop no stop to catch, so tsl_exit(0) ends it.
  // The status is dropped and just the output is kept.
  return run_to_stop([&] {
           code();
           tsl_exit(0);
         })
      .output;
}

void expect_vec3(vec3 v, float x, float y, float z) {
  EXPECT_FLOAT_EQ(v.x, x);
  EXPECT_FLOAT_EQ(v.y, y);
  EXPECT_FLOAT_EQ(v.z, z);
}

// Fake bound shaders: only their addresses matter here.
bound_shader *tree(int n) { return reinterpret_cast<bound_shader *>(0x1000 * n); }

class Attributes : public ::testing::Test {
 protected:
  void SetUp() override {
    init_vec3();
    init_attributes();
    // The copies are taken after init_attributes, so both records start from the prepared default
    // with nothing defined.
    inner = default_attributes;
    outer = default_attributes;
  }
  attributes inner{}, outer{};
};

TEST_F(Attributes, DefaultRecordDefinesNothing) {
  for (int kind = 0; kind < attribute_kind_count; kind++) EXPECT_EQ(default_attributes.defined[kind], 0);
  expect_vec3(default_attributes.color, 0, 0, 0);
  expect_vec3(default_attributes.default_color, 0, 0, 0);
  EXPECT_EQ(default_attributes.shader, nullptr);
  EXPECT_EQ(default_attributes.second_shader, nullptr);
}

TEST_F(Attributes, DefaultColorFollowsUntilColorIsDefined) {
  // Setting the default colour also writes color while color is undefined, but raises only the
  // default colour's flag. A later merge can therefore still replace color.
  set_default_color_attribute(inner, vec3{0.5f, 0.5f, 0.5f});
  expect_vec3(inner.color, 0.5f, 0.5f, 0.5f);
  EXPECT_EQ(inner.defined[color_attributes], 0);
  EXPECT_EQ(inner.defined[default_color_attributes], 1);

  // Once color is defined, a new default colour changes default_color alone.
  set_color_attribute(inner, vec3{1, 0, 0});
  set_default_color_attribute(inner, vec3{0, 0, 1});
  expect_vec3(inner.color, 1, 0, 0);
  expect_vec3(inner.default_color, 0, 0, 1);
}

TEST_F(Attributes, NullShaderChangesNothing) {
  set_shader_attribute(inner, nullptr);
  set_second_shader_attribute(inner, nullptr);
  EXPECT_EQ(inner.defined[shader_attributes], 0);
  EXPECT_EQ(inner.defined[second_shader_attributes], 0);

  // A null is ignored rather than taken as a request to clear: the earlier shader and its flag
  // both stay.
  set_shader_attribute(inner, tree(1));
  set_shader_attribute(inner, nullptr);
  EXPECT_EQ(inner.shader, tree(1));
  EXPECT_EQ(inner.defined[shader_attributes], 1);
}

TEST_F(Attributes, MergeFromEmptyOuterChangesNothing) {
  set_color_attribute(inner, vec3{0.25f, 0.5f, 0.75f});
  set_shadows_attribute(inner, 1);
  // A snapshot of the whole record, flags included, so that a merge which touches any field is
  // noticed.
  attributes before = inner;
  merge_attributes(inner, outer);
  EXPECT_EQ(std::memcmp(&before, &inner, sizeof inner), 0);
}

// An inner colour of its own wins; an inner kind colour gives way to an
// outer colour; and colour is merged before default colour, so an
// undefined inner takes the outer's colour, not its kind colour.
TEST_F(Attributes, ColorMerges) {
  // Each case prepares both records and gives the inner record's two colours after the merge.
  struct {
    const char *name;
    void (*setup)(attributes &inner, attributes &outer);
    vec3 color, default_color;
  } cases[] = {
      {"outer colour beats inner kind colour",
       [](attributes &i, attributes &o) {
         // The inner color is grey only because it follows the default colour. Its flag is still
         // 0, so the outer red replaces it while default_color stays grey.
         set_default_color_attribute(i, vec3{0.5f, 0.5f, 0.5f});
         set_color_attribute(o, vec3{1, 0, 0});
       },
       {1, 0, 0},
       {0.5f, 0.5f, 0.5f}},
      {"outer kind colour fills the gap, inner colour stays",
       [](attributes &i, attributes &o) {
         // The inner blue is defined, so the incoming default colour lands in default_color
         // without changing color.
         set_color_attribute(i, vec3{0, 0, 1});
         set_default_color_attribute(o, vec3{0, 1, 0});
       },
       {0, 0, 1},
       {0, 1, 0}},
      {"outer colour comes before outer kind colour",
       [](attributes &, attributes &o) {
         // Nothing is defined inside. Yellow arrives first and marks color as defined, so the
         // default colour merged next cannot overwrite it with cyan.
         set_color_attribute(o, vec3{1, 1, 0});
         set_default_color_attribute(o, vec3{0, 1, 1});
       },
       {1, 1, 0},
       {0, 1, 1}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // Fresh records for each case, so no flag carries over from the one before.
    attributes in = default_attributes, out = default_attributes;
    c.setup(in, out);
    merge_attributes(in, out);
    expect_vec3(in.color, c.color.x, c.color.y, c.color.z);
    expect_vec3(in.default_color, c.default_color.x, c.default_color.y, c.default_color.z);
    // Whichever record supplied the value, the merged kind must count as defined, or a further
    // merge could replace it.
    EXPECT_EQ(in.defined[color_attributes], 1);
    EXPECT_EQ(in.defined[default_color_attributes], 1);
  }
}

TEST_F(Attributes, FlagsFillGapsAndDefinedFalseStays) {
  set_shadows_attribute(outer, 1);
  set_reflections_attribute(outer, 1);
  set_refractions_attribute(outer, 1);
  // A 0 set on purpose differs from an unset flag: defined is 1 while the value is 0, so the outer
  // 1 must not get through.
  set_reflections_attribute(inner, 0);
  merge_attributes(inner, outer);
  EXPECT_EQ(inner.shadows, 1);
  EXPECT_EQ(inner.defined[shadow_attributes], 1);
  EXPECT_EQ(inner.reflections, 0);
  EXPECT_EQ(inner.defined[reflection_attributes], 1);
  EXPECT_EQ(inner.refractions, 1);
}

TEST_F(Attributes, ModesAndShadersFillGaps) {
  set_render_mode_attribute(outer, hidden_line);
  set_edge_mode_attribute(outer, all_edges);
  set_shading_attribute(outer, pixel_shading);
  set_shader_attribute(outer, tree(2));
  set_second_shader_attribute(outer, tree(3));
  // Edge mode and the first shader are set on both records with different values, so these two
  // show the inner one winning. The other kinds come from outer.
  set_edge_mode_attribute(inner, silhouette);
  set_shader_attribute(inner, tree(4));
  merge_attributes(inner, outer);
  EXPECT_EQ(inner.render_mode, hidden_line);
  EXPECT_EQ(inner.shading, pixel_shading);
  EXPECT_EQ(inner.edge_mode, silhouette);
  EXPECT_EQ(inner.shader, tree(4));
  EXPECT_EQ(inner.second_shader, tree(3));
  // This relies on the enum order: the kinds from shader to edge mode form one run, and all of
  // them must be defined here. A new kind placed inside that run would be checked too.
  for (int kind = shader_attributes; kind <= edge_mode_attributes; kind++) EXPECT_EQ(inner.defined[kind], 1);
  EXPECT_EQ(inner.defined[shadow_attributes], 0);
}

TEST_F(Attributes, UndefinedAttributeNoLongerWinsAMerge) {
  set_color_attribute(inner, vec3{0, 0, 1});
  // Clearing the flag is what matters: the inner blue no longer blocks the outer red.
  undefine_attribute(inner, color_attributes);
  set_color_attribute(outer, vec3{1, 0, 0});
  merge_attributes(inner, outer);
  expect_vec3(inner.color, 1, 0, 0);

  // attribute_kind_count is one past the last valid kind, so it must stop with status 3 instead of
  // being used as an index.
  stop_result bad = run_to_stop([&] { undefine_attribute(inner, attribute_kind_count); });
  EXPECT_EQ(bad.status, 3);
}

TEST(RenderStateEnums, PrintersPrintTheNames) {
  struct {
    // The printers take a plain int, which lets one table hold values of several enums and lets
    // the next test pass numbers outside them.
    void (*printer)(int);
    int value;
    const char *name;
  } cases[] = {
      {print_render_mode, pointplot, "pointplot"},
      {print_render_mode, hidden_line, "hidden_line"},
      {print_edge_mode, silhouette, "silhouette"},
      {print_edge_mode, all_edges, "all_edges"},
      {print_shading_mode, vertex_shading, "vertex_shading"},
      {print_scan_mode, random_scan, "random_scan"},
      {print_attribute_kind, color_attributes, "color_attributes"},
      {print_attribute_kind, refraction_attributes, "refraction_attributes"},
  };
  for (const auto &c : cases) EXPECT_EQ(printed([&] { c.printer(c.value); }), c.name);
  // These names are read straight from tables indexed by the enum value, so table and enum must
  // keep the same order.
  EXPECT_STREQ(projection_kind_names[panoramic], "panoramic");
  EXPECT_STREQ(handedness_names[right_handed], "right_handed");
}

TEST(RenderStateEnums, ValuesWithoutANameAreNotHandled) {
  // Mostly numbers with no enum name behind them. second_shader_attributes is different: it is a
  // real kind that can be set and merged, yet its printer has no case for it.
  struct {
    void (*printer)(int);
    int value;
  } cases[] = {{print_render_mode, 4},  {print_edge_mode, -1},
               {print_shading_mode, 3}, {print_scan_mode, 3},
               {print_attribute_kind, second_shader_attributes},
               {print_attribute_kind, attribute_kind_count}};
  for (const auto &c : cases) {
    stop_result r = run_to_stop([&] { c.printer(c.value); });
    EXPECT_EQ(r.status, 3);
    // rfind with position 0 can match only at the start, so this is a prefix test. The line number
    // that follows is left open.
    EXPECT_EQ(r.output.rfind("Case value not handled on line ", 0), 0u) << r.output;
  }
}

// Covers the three forms of a line: a value, the word undefined, and a flag defined as 0, which
// prints as "no shadows" rather than undefined. A defined shader prints its heading with no value,
// and the second shader has no line at all.
TEST_F(Attributes, PrintAttributes) {
  set_color_attribute(inner, vec3{1, 0.5f, 0});
  set_shader_attribute(inner, tree(1));
  set_render_mode_attribute(inner, wireframe);
  set_shadows_attribute(inner, 0);
  set_reflections_attribute(inner, 1);
  EXPECT_EQ(printed([&] { print_attributes(inner); }),
            "color_attributes:      1.00000E+00  5.00000E-01  0.00000E+00\n"
            "default_color_attributes:     undefined\n"
            "shader_attributes:     \n"
            "shading_attributes:     undefined\n"
            "render_mode_attributes:     wireframe\n"
            "edge_mode_attributes:     undefined\n"
            "shadow_attributes:     no shadows\n"
            "reflection_attributes:     reflections\n"
            "refraction_attributes:     undefined\n");
}

TEST(StateVars, ResetGivesStartValues) {
  // This test does not use the fixture, so it has to call init_vec3 itself.
  init_vec3();
  // The fields are spoiled first, so the values checked below must come from the reset and not
  // from an earlier start-up.
  render_state.eye = vec3{5, 5, 5};
  render_state.projection = fisheye;
  render_state.facets = 0;
  render_state.kind_colors[21] = vec3{0, 0, 0};
  reset_state_vars();
  expect_vec3(render_state.eye, 0, -10, 0);
  expect_vec3(render_state.lookat, 0, 0, 0);
  EXPECT_EQ(render_state.projection, perspective);
  EXPECT_EQ(render_state.coord_system, right_handed);
  // Only the usable range is required here: a positive angle and ratio, and at least one facet
  // further down. The exact start values may change without breaking the test.
  EXPECT_GT(render_state.field_of_view, 0);
  EXPECT_GT(render_state.aspect_ratio, 0);
  EXPECT_EQ(render_state.stereo, 0);
  EXPECT_GE(render_state.facets, 1);
  // Entry 21 was set to black above, so white shows that the reset reaches into the colour table
  // too.
  expect_vec3(render_state.kind_colors[21], 1, 1, 1);
}

}  // namespace
