// Triangulation of the faces of a surface.
//
// Every face of a B-rep surface, convex or not, with or without holes, is
// cut into triangles for the ray tracer. Each face loop is projected onto
// a coordinate plane chosen from the face normal, oriented, merged with
// its holes into one loop by bridge edges and cut by ear clipping.
#pragma once

#include "base/trans.h"
#include "scene/b_rep.h"

struct triangle {
  // The inverse of the frame at the second vertex whose X and Y axes run
  // to the third and the first vertex and whose Z axis is X x Y: it
  // carries a point to its coordinates along the two edges and across.
  trans inverse;
  vertex *vertices[3];
  struct face *face;
  triangle *next;
};

// Run start: the triangle blocks and the free lists are forgotten.
void init_triangles();

// Binds the surface's geometry to its topology and triangulates every
// face in order; each face's triangles go in front of those before it.
// The triangles of a face run in the orientation of its outer cycle.
triangle *triangulate_surface(surface *s);

// Every triangle of the list back to the free list; the list is cleared.
void free_triangles(triangle *&list);

// One triangle over three vertices, their points' geometry bound.
triangle *new_triangle(vertex *v1, vertex *v2, vertex *v3, struct face *f);

// The coordinate that a loop with normal n drops when it is projected:
// 2 (z) when |nz| > |ny|, else 1 (y) when |ny| > |nx|, else 0 (x).
int projection_dropped_axis(vec3 n);

// "triangle:\n" and its three points.
void print_triangle(const triangle *t);
void print_triangles(const triangle *list);
