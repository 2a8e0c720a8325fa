/*
 * Keeps records of drawing attributes in which each value has a flag in defined, telling a value
 * that was set from one that merely sits in its field. The setters write value and flag together,
 * and merging fills the kinds an inner record leaves undefined through those same setters, so
 * their side rules hold for merged values too. Resolving a ray hit starts from a copy of the hit
 * instance's record and merges its path from the inside outwards, so the innermost definition
 * wins. The name tables serve the printing functions.
 */
#include "scene/attributes.h"

#include "base/console.h"
#include "base/enum_names.h"
#include "base/error_stops.h"

const char *const render_mode_names[4] = {"pointplot", "wireframe", "shaded",
                                          "hidden_line"};
const char *const edge_mode_names[3] = {"silhouette", "outline", "all_edges"};
const char *const shading_mode_names[3] = {"face_shading", "vertex_shading",
                                           "pixel_shading"};
const char *const scan_mode_names[3] = {"linear_scan", "ordered_scan", "random_scan"};
const char *const projection_kind_names[4] = {"orthographic", "perspective", "fisheye",
                                              "panoramic"};
const char *const handedness_names[2] = {"left_handed", "right_handed"};

// The second shader has no printed name.
static const char *const attribute_kind_names[attribute_kind_count] = {
    "color_attributes",       "default_color_attributes", "shader_attributes",
    nullptr,                  "shading_attributes",       "render_mode_attributes",
    "edge_mode_attributes",   "shadow_attributes",        "reflection_attributes",
    "refraction_attributes"};

attributes default_attributes;

// Replaces the whole record, flags included, so a repeated call drops whatever was set in it
// before.
void init_attributes() { default_attributes = attributes{}; }

// Stores one attribute's value and marks it defined.
template <class V>
static void define(attributes &a, attribute_kind kind, V &field, V value) {
  // V is deduced from both field and value, so the two must have exactly the same type for a call
  // to compile.
  field = value;
  a.defined[kind] = 1;
}

void set_color_attribute(attributes &a, vec3 color) {
  define(a, color_attributes, a.color, color);
}

void set_default_color_attribute(attributes &a, vec3 color) {
  define(a, default_color_attributes, a.default_color, color);
  // While no colour is defined, the default also becomes the current colour, but color_attributes
  // stays undefined so that an outer colour can still replace it in a merge. A default of red on a
  // new record makes color red; if blue was defined before, color stays blue.
  if (!a.defined[color_attributes]) a.color = color;
}

void set_shader_attribute(attributes &a, bound_shader *shader) {
  // Null leaves the earlier shader and its flag as they were, so this setter never marks a null
  // shader as defined.
  if (shader) define(a, shader_attributes, a.shader, shader);
}

void set_second_shader_attribute(attributes &a, bound_shader *shader) {
  if (shader) define(a, second_shader_attributes, a.second_shader, shader);
}

void set_shading_attribute(attributes &a, int shading) {
  define(a, shading_attributes, a.shading, shading);
}

void set_render_mode_attribute(attributes &a, int render_mode) {
  define(a, render_mode_attributes, a.render_mode, render_mode);
}

void set_edge_mode_attribute(attributes &a, int edge_mode) {
  define(a, edge_mode_attributes, a.edge_mode, edge_mode);
}

void set_shadows_attribute(attributes &a, unsigned char on) {
  define(a, shadow_attributes, a.shadows, on);
}

void set_reflections_attribute(attributes &a, unsigned char on) {
  define(a, reflection_attributes, a.reflections, on);
}

void set_refractions_attribute(attributes &a, unsigned char on) {
  define(a, refraction_attributes, a.refractions, on);
}

void undefine_attribute(attributes &a, int kind) {
  // The kind arrives as a plain int and indexes defined, hence the check at both ends.
  if (kind < 0 || kind >= attribute_kind_count) CASE_NOT_HANDLED();
  // Only the flag goes; the old value stays in its field until a setter writes over it.
  a.defined[kind] = 0;
}

// Each kind goes through its own setter, in kind order: colour before
// default colour, so an outer colour reaches an inner record first.
void merge_attributes(attributes &inner, const attributes &outer) {
  for (int kind = 0; kind < attribute_kind_count; kind++) {
    // With inner shading 2 and outer shading 1, inner keeps 2. A kind taken over here counts as
    // defined, so records merged later cannot change it.
    if (!outer.defined[kind] || inner.defined[kind]) continue;
    switch (kind) {
      case color_attributes: set_color_attribute(inner, outer.color); break;
      // If outer defines only a default, color follows it yet stays undefined, and a colour from a
      // record further out still wins.
      case default_color_attributes:
        set_default_color_attribute(inner, outer.default_color);
        break;
      case shader_attributes: set_shader_attribute(inner, outer.shader); break;
      case second_shader_attributes:
        set_second_shader_attribute(inner, outer.second_shader);
        break;
      case shading_attributes: set_shading_attribute(inner, outer.shading); break;
      case render_mode_attributes:
        set_render_mode_attribute(inner, outer.render_mode);
        break;
      case edge_mode_attributes: set_edge_mode_attribute(inner, outer.edge_mode); break;
      case shadow_attributes: set_shadows_attribute(inner, outer.shadows); break;
      case reflection_attributes:
        set_reflections_attribute(inner, outer.reflections);
        break;
      case refraction_attributes:
        set_refractions_attribute(inner, outer.refractions);
        break;
    }
  }
}

void print_render_mode(int mode) { PRINT_ENUM(render_mode_names, mode); }
void print_edge_mode(int mode) { PRINT_ENUM(edge_mode_names, mode); }
void print_shading_mode(int mode) { PRINT_ENUM(shading_mode_names, mode); }
void print_scan_mode(int mode) { PRINT_ENUM(scan_mode_names, mode); }
void print_attribute_kind(int kind) { PRINT_ENUM(attribute_kind_names, kind); }

// The space in the format holds the place of a minus sign, so columns line up: 0.5 prints as
// 5.00000E-01 after one blank.
static void print_color(vec3 c) { console_printf("% .5E % .5E % .5E", c.x, c.y, c.z); }

static void print_flag(unsigned char on, const char *name) {
  console_printf("%s%s", on ? "" : "no ", name);
}

// One line per named kind: "name:     value", or "undefined".
void print_attributes(const attributes &a) {
  for (int kind = 0; kind < attribute_kind_count; kind++) {
    if (!attribute_kind_names[kind]) continue;
    print_attribute_kind(kind);
    console_printf(":     ");
    // This branch ends its own line, since continue skips the newline after the switch.
    if (!a.defined[kind]) {
      console_printf("undefined\n");
      continue;
    }
    switch (kind) {
      case color_attributes: print_color(a.color); break;
      case default_color_attributes: print_color(a.default_color); break;
      // A defined shader prints no value; its line differs from an unset one only by lacking
      // "undefined".
      case shader_attributes: break;
      case shading_attributes: print_shading_mode(a.shading); break;
      case render_mode_attributes: print_render_mode(a.render_mode); break;
      case edge_mode_attributes: print_edge_mode(a.edge_mode); break;
      case shadow_attributes: print_flag(a.shadows, "shadows"); break;
      case reflection_attributes: print_flag(a.reflections, "reflections"); break;
      case refraction_attributes: print_flag(a.refractions, "refractions"); break;
    }
    console_printf("\n");
  }
}
