// The built-ins of kepl_prims: their count, the map from a built-in's
// global offset to its index, and the maps from the language's
// enumeration values (counted from 1) to the renderers' values.
//
// The built-ins are bound by position: the i-th declaration of
// kepl_prims (from 0) is the built-in of index i, and a built-in
// variable of index i lives at global offset i + 1.
#pragma once

// The number of entries kepl_prims must declare.
extern int prims_entry_count;

constexpr int prim_index_count = 137;

// Resets the number of entries kepl_prims must declare.
void init_prim_tables();

// The index of the built-in at a global offset, or -1 when none is there.
int prim_index_of_offset(int global_offset);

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

// The built-in's name with "_index" (none for index 114, and no suffix
// for transform_vector and project), through the console.
void print_prim_index(int index);
