// Which bound shaders surely give black inside a shadow ray: decided from
// the shader's text and its bound arguments, strictly (a result that may
// be NaN, or a run that may stop, is not black).
#include "lang/core/syntax_tree.h"
#include "lang/run/compiled.h"
#include "lang/run/shadow_black.h"
#include "app/run_start.h"
#include "parse_support.h"
#include "test_support.h"

#include <gtest/gtest.h>
#include <string>

namespace {
// Builds a small whole program around each shader text in a table and checks whether the shader,
// as the picture binds it, is judged black inside a shadow ray. The program is parsed and
// translated but never interpreted, so the verdict rests on the text and the bound arguments
// alone. The test walks from the parsed root to the picture, translates the picture's body, and
// hands the node of the object's first shader to black_in_shadow_call. The table's texts are
// pasted in as they stand, so each must be valid KEPL in its place.
struct black_case {
  const char *what;
  const char *shader;  // a shader named s
  const char *bound;   // how the picture binds it to its sphere
  bool black;
};

// The true cases reach black through light terms, which count as zero, times factors that are
// surely finite. An integer made from a location or a distance is such a factor; the location
// itself is not, since zero times infinity is NaN. In the infinity case, seven factors of 1000000
// make 10^42, past the largest 32-bit float of about 3.4 * 10^38. Some false cases do end in
// black, such as the while loop, but might stop or never finish first.
const black_case black_cases[] = {
    {"the checker of the picture benchmark",
     "shader s size scalar size = 1; dark vector dark = 0.12 0.12 0.12;\n"
     "  light vector light = 0.6 0.6 0.6; return vector c = 0 0 0; is\n"
     "  vector p = location / size + (1000 1000 1000);\n"
     "  integer squares = trunc (p dot (1 0 0)) + trunc (p dot (0 1 0));\n"
     "  scalar odd = squares mod 2; integer i; vector lit = ambient_color;\n"
     "  for i = 1 .. light_number do\n"
     "    lit = lit + (light_intensity i) * (larger 0 (normal dot (light_direction i)));\n"
     "  end;\n"
     "  c = (dark + (light - dark) * odd) * lit;\n"
     "end;\n",
     "s size 2", true},
    {"a highlight and a reflection, with a tint given",
     "shader s tint vector tint = 0.8 0.3 0.2; return vector c = 0 0 0; is\n"
     "  vector n = normal; vector d = direction; vector r = d - n * (2 * (d dot n));\n"
     "  vector lit = ambient_color; vector highlight = 0 0 0; integer i;\n"
     "  for i = 1 .. light_number do\n"
     "    lit = lit + (light_intensity i) * (larger 0 (n dot (light_direction i)));\n"
     "    highlight = highlight + (light_intensity i) * ((larger 0 (r dot (light_direction i))) ^ 40);\n"
     "  end;\n"
     "  c = tint * lit + highlight + (reflect (0.3 0.3 0.3));\n"
     "end;\n",
     "s tint (0.5 0.5 0.5)", true},
    {"a mirror", "shader s return vector c = 0 0 0; is c = reflect (0.9 0.9 0.9); end;\n", "s",
     true},
    {"a branch on shadow_ray",
     "shader s return vector c = 0 0 0; is\n"
     "  if shadow_ray then c = 0 0 0; else c = location; end;\nend;\n",
     "s", true},
    {"a branch of two blacks",
     "shader s return vector c = 0 0 0; is\n"
     "  if distance > 2 then c = ambient_color * 0.5; else c = (light_direction 1) * -3; end;\n"
     "end;\n",
     "s", true},
    {"a constant colour", "shader s return vector c = 0 0 0; is c = 1 1 1; end;\n", "s", false},
    {"a branch that leaves a colour",
     "shader s return vector c = 0 0 0; is if distance > 2 then c = 1 0 0; end; end;\n", "s",
     false},
    {"black times a frozen argument that may be NaN",
     "shader s k scalar k = 1; return vector c = 0 0 0; is c = ambient_color * k; end;\n",
     "s k level", false},
    {"black times an infinity",
     "shader s return vector c = 0 0 0; is\n"
     "  scalar big = 1000000.0; big = big * big * big * big * big * big * big;\n"
     "  c = ambient_color * big;\nend;\n",
     "s", false},
    {"black times the point's location",
     "shader s return vector c = 0 0 0; is c = location * (ambient_color dot (1 1 1)); end;\n",
     "s", false},
    {"a refraction, which goes on inside a shadow ray",
     "shader s return vector c = 0 0 0; is c = refract 1.5 (1 1 1); end;\n", "s", false},
    {"a coordinate system given to location",
     "shader s return vector c = 0 0 0; is\n"
     "  c = (location in camera_coords) * 0 + ambient_color;\nend;\n",
     "s", false},
    {"an integer division by what may be zero",
     "shader s return vector c = 0 0 0; is\n"
     "  integer q = 10 div (trunc distance); c = ambient_color;\nend;\n",
     "s", false},
    {"an integer division by a constant",
     "shader s return vector c = 0 0 0; is\n"
     "  integer q = (trunc distance) div 3; c = ambient_color * q;\nend;\n",
     "s", true},
    {"a while loop",
     "shader s return vector c = 0 0 0; is\n"
     "  integer k = 0; while k < 1 do k = 0; end; c = ambient_color;\nend;\n",
     "s", false},
    {"a call of a function of the program",
     "function half scalar x; return scalar r = 0; is r = x / 2; end;\n"
     "shader s return vector c = 0 0 0; is c = ambient_color * (half 1); end;\n",
     "s", false},
    {"an array",
     "shader s return vector c = 0 0 0; is vector a[1..2]; c = ambient_color; end;\n", "s",
     false},
    {"output", "shader s return vector c = 0 0 0; is writeln 'x'; end;\n", "s", false},
};

class ShadowBlack : public testing::TestWithParam<black_case> {};

TEST_P(ShadowBlack, IsDecidedFromTheShadersText) {
  const black_case &c = GetParam();
  // The scalar level is declared ahead of the shader so that a bound text such as "s k level" can
  // name it. It starts at 0, yet that case expects false: the value of a variable is not to be
  // relied on.
  parsed_program p = parse_text(std::string("do pic;\nscalar level = 0;\n") + c.shader +
                                "picture pic with width = 4; height = 3; render_mode = shaded;\n"
                                "  facets = 0; show_pictures = false; save_pictures = false; is\n  " +
                                c.bound + " sphere;\nend;\n");
  // A failed parse ends the case here, before the tree is used, and shows the parser's messages.
  ASSERT_TRUE(p.ok) << p.console;
  register_run_start();
  // The cases share one process, so the compiled form is reset before each program is translated.
  reset_compiled_form();
  translate_program(p.root);
  // The program's declarations form a list linked by next; the loop passes over level, the shader
  // and any function until it meets the picture.
  const ast_node *pic = p.root->op3.node;
  while (pic && pic->kind != node_kind::picture_decl) pic = pic->next;
  ASSERT_NE(pic, nullptr);
  // The picture's body is the single statement made of the bound text and "sphere;", so its
  // translation is the call that carries the shader.
  const ccall *object = translate_call(unit_body(pic));
  ASSERT_NE(object->first_shader, nullptr);
  EXPECT_EQ(black_in_shadow_call(object->first_shader->node), c.black);
}

INSTANTIATE_TEST_SUITE_P(Cases, ShadowBlack, testing::ValuesIn(black_cases),
                         [](const testing::TestParamInfo<black_case> &info) {
                           // GoogleTest wants names that are unique within the suite and made of
                           // letters, digits and underscores, so the descriptions in the table
                           // must stay distinct once they are converted.
                           return case_name_of(info.param.what);
                         });
}  // namespace
