// Render attributes and the render state enumerations.
//
// An attributes record holds a colour, a default colour, up to two
// shader expressions and its own render mode, edge mode, shading,
// shadows, reflections and refractions. Each attribute counts only where
// its defined flag is set; merging fills the gaps of an inner record
// from an outer one, so the innermost definition wins.
#pragma once

#include "base/vectors.h"

struct bound_shader;

// The render state enumerations; values count from 0.
enum render_mode_kind : int { pointplot, wireframe, shaded, hidden_line };
enum edge_mode_kind : int { silhouette, outline, all_edges };
enum shading_mode : int { face_shading, vertex_shading, pixel_shading };
enum scan_mode : int { linear_scan, ordered_scan, random_scan };
enum projection_kind : int { orthographic, perspective, fisheye, panoramic };
enum handedness : int { left_handed, right_handed };

// Name tables, indexed by value (for PRINT_ENUM).
extern const char *const render_mode_names[4];
extern const char *const edge_mode_names[3];
extern const char *const shading_mode_names[3];
extern const char *const scan_mode_names[3];
extern const char *const projection_kind_names[4];
extern const char *const handedness_names[2];

// The index of each attribute's defined flag.
enum attribute_kind : int {
  color_attributes,
  default_color_attributes,
  shader_attributes,
  second_shader_attributes,
  shading_attributes,
  render_mode_attributes,
  edge_mode_attributes,
  shadow_attributes,
  reflection_attributes,
  refraction_attributes,
  attribute_kind_count
};

struct attributes {
  unsigned char defined[attribute_kind_count];
  vec3 color;          // the colour used for drawing
  vec3 default_color;  // the colour of the primitive kind
  bound_shader *shader;  // bound shader calls, not owned
  bound_shader *second_shader;
  int render_mode;  // render_mode_kind
  int edge_mode;    // edge_mode_kind
  int shading;      // shading_mode
  unsigned char shadows, reflections, refractions;
};

// Nothing defined, colours zero, no shaders, modes 0, flags false.
extern attributes default_attributes;

void init_attributes();

void set_color_attribute(attributes &a, vec3 color);
// Also sets color while color is undefined, leaving it undefined.
void set_default_color_attribute(attributes &a, vec3 color);
// A null tree changes nothing.
void set_shader_attribute(attributes &a, bound_shader *shader);
void set_second_shader_attribute(attributes &a, bound_shader *shader);
void set_shading_attribute(attributes &a, int shading);
void set_render_mode_attribute(attributes &a, int render_mode);
void set_edge_mode_attribute(attributes &a, int edge_mode);
void set_shadows_attribute(attributes &a, unsigned char on);
void set_reflections_attribute(attributes &a, unsigned char on);
void set_refractions_attribute(attributes &a, unsigned char on);
void undefine_attribute(attributes &a, int kind);

// Fills what inner leaves undefined from what outer defines.
void merge_attributes(attributes &inner, const attributes &outer);

// Printers; a value without a name is a case not handled.
void print_render_mode(int mode);
void print_edge_mode(int mode);
void print_shading_mode(int mode);
void print_scan_mode(int mode);  // kept without a caller: a debugging aid
void print_attribute_kind(int kind);
void print_attributes(const attributes &a);
