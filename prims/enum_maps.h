// The built-ins of kepl_prims: the maps from the language's enumeration
// values (counted from 1) to the renderers' values, and the printer of a
// built-in's index name. Their indices are in lang/core/prim_binding.h.
#pragma once

#include "lang/core/prim_binding.h"
#include "lang/core/stacks.h"

#include <string>

struct ast_node;

// Enumeration maps: the renderer's value of a language value, or -1
// when the language value is outside the enumeration.
int map_projection(int value);     // projection_kind
int map_coord_system(int value);   // handedness
int map_render_mode(int value);    // render_mode_kind
int map_edge_mode(int value);      // edge_mode_kind
int map_shading(int value);        // shading_mode
int map_scanning(int value);       // scan_mode
int map_file_format(int value);    // image_format
int map_coords(int value);         // coords_kind of the coordinate-system arguments

// A coordinate-system argument of a built-in (1..7) as a coords_kind;
// any other value stops the run before anything is read with it.
int coords_argument(int value);

// The built-in's name with "_index" (none for index 114, and no suffix
// for transform_vector and project), through the console.
void print_prim_index(int index);  // kept without a caller: a debugging aid

// Reading the arguments of a built-in unit and storing a function's
// result, given the built-in's global offset.
//
// The identifier node of the unit's first parameter: its address reaches
// the argument in the unit's own frame.
ast_node *first_parameter(int global_offset);
// The characters of an array of char argument, up to the first zero.
std::string char_array_text(ast_node *var);
