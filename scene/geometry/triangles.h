// Triangulation of the faces of a surface, and of plane loops.
//
// Every face of a B-rep surface, convex or not, with or without holes, is
// cut into triangles for the ray tracer. Each face loop is projected onto
// a coordinate plane chosen from the face normal, oriented, merged with
// its holes into one loop by bridge edges and cut by ear clipping.
//
// The orientation, hole bridging and ear clipping work on plane loops: 2-D
// points, each standing for a record of the caller named by an index of
// the caller's choosing. The z pipeline triangulates its polygons through
// them too.
#pragma once

#include "base/trans.h"
#include "scene/geometry/b_rep.h"

#include <vector>

struct plane_vertex {
  int index;             // the caller's record
  unsigned char convex;  // with respect to the loop's own direction
  vec2 direction;        // unit vector to the next vertex (zero for a zero edge)
  vec2 position;
  plane_vertex *next;
};

// An outline, or one of its holes (which follow it through next). Loops
// are lists whose last vertex links to nothing; they are closed into
// rings only while holes are merged and ears are clipped.
struct plane_loop {
  int count;
  plane_vertex *first, *last;
  unsigned char counterclockwise;
  plane_loop *next;
};

struct plane_triangle {
  int a, b, c;  // indices
};

// An empty loop, and a point at its end. The records are recycled and
// forgotten at run start (init_triangles).
plane_loop *new_plane_loop();
void add_plane_vertex(plane_loop *loop, int index, vec2 position);
// The loop with its vertices, and every loop chained after it.
void free_plane_loops(plane_loop *&chain);

// Edge directions, the turning direction of the loop (the larger of the
// summed left and right turning angles) and each vertex's convexity.
void orient_plane_loop(plane_loop *loop);
// Reverses the vertex order and flips the direction flag.
void reverse_plane_loop(plane_loop *loop);

// Whether segments p1-p2 and q1-q2 cross; inclusive counts touching ends.
bool plane_segments_cross(vec2 p1, vec2 p2, vec2 q1, vec2 q2, bool inclusive);

// Bridges every hole chained behind the outline into it; a bridge runs
// from a hole's first vertex to an outline vertex it sees, whose place
// then holds two vertices (the second carries the same index). Holes
// that turn the outline's way are reversed first. A hole that no vertex
// sees is retried after the others; once a whole round bridges nothing,
// the holes left are freed and left out. The outline ends oriented.
void merge_plane_holes(plane_loop *outer);

// Cuts a loop of three or more vertices into count - 2 triangles, in the
// loop's own turning direction: ears next to a reflex vertex first, as
// long as any are found, then convex ears whose diagonal is clear, and
// only then the rest as a fan without tests (a loop that is not simple).
// The triangles cut are appended in order; the last one holds the three
// vertices that remain. The loop is left with those three.
void clip_plane_ears(plane_loop *loop, std::vector<plane_triangle> &triangles);

// Whether the quad a, b, c, d turns against its own direction at b or d,
// where the diagonal a-c runs outside it.
bool plane_quad_concave_at_b_or_d(const vec2 p[4]);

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

// The triangles of one face without holes whose cycle's directed edges
// start at the given vertices, in order, as triangulate_surface makes
// them for such a face, in front of the list: for a face whose points'
// geometry is at hand without a topology, and whose normal (which
// triangulate_surface reads from the face geometry) is given.
void triangulate_outline(struct face *f, vec3 normal, vertex *const *starts, int count,
                         triangle *&list);

// Remakes the frame of every triangle of the list from its points carried
// straight onto the plane z = 0, so that a ray is tested against the
// triangles' outline in that plane whatever the points' heights off it.
void flatten_triangle_frames(triangle *list);

// Every triangle of the list back to the free list; the list is cleared.
void free_triangles(triangle *&list);

// One triangle over three vertices, their points' geometry bound.
triangle *new_triangle(vertex *v1, vertex *v2, vertex *v3, struct face *f);

// The coordinate that a loop with normal n drops when it is projected:
// 2 (z) when |nz| > |ny|, else 1 (y) when |ny| > |nx|, else 0 (x).
int projection_dropped_axis(vec3 n);

// "triangle:\n" and its three points.
void print_triangle(const triangle *t);
void print_triangles(const triangle *list);  // kept without a caller: a debugging aid
