// One constructor per primitive kind: the arguments of its shape or light
// statement become a new object_inst whose trans maps the kind's unit
// shape onto the shape described, with the sweeps in its kind parameters
// and the kind's own values in its kind data. A degenerate shape gives
// none and the statement adds nothing. Scalars arrive as doubles and are
// kept as floats; sweep angles are in degrees.
#pragma once

#include "base/vectors.h"
#include "scene/geometry.h"

// start lands in [0, 360) and end in (0, 360], their order kept; a sweep
// of a whole turn or more is the full turn 0..360.
void normalize_angle_range(float &start, float &end);
// Both folded into -90..90, then ordered low to high.
void normalize_latitude_range(float &start, float &end);

object_inst *make_sphere(vec3 centre, double radius, double u_start, double u_end,
                         double v_start, double v_end);
object_inst *make_cylinder(vec3 p1, vec3 p2, double radius, double u_start, double u_end);
object_inst *make_cone(vec3 p1, vec3 p2, double r1, double r2, double u_start, double u_end);
object_inst *make_paraboloid(vec3 p1, vec3 p2, double radius, double u_start, double u_end);
object_inst *make_hyperboloid1(vec3 p1, vec3 p2, double r1, double r2, double u_start,
                               double u_end);
object_inst *make_hyperboloid2(vec3 p1, vec3 p2, double radius, double shape, double u_start,
                               double u_end);
object_inst *make_plane(vec3 point, vec3 normal);
object_inst *make_disk(vec3 centre, vec3 normal, double radius, double u_start, double u_end);
object_inst *make_ring(vec3 centre, vec3 normal, double r1, double r2, double u_start,
                       double u_end);
object_inst *make_triangle(vec3 p1, vec3 p2, vec3 p3);
object_inst *make_parallelogram(vec3 corner, vec3 e1, vec3 e2);
// The polygon's vertices are rewritten into the frame; an outline of
// fewer than three vertices, or one with no plane, gives none.
object_inst *make_polygon(::polygon *p);
object_inst *make_torus(vec3 centre, vec3 axis, double r1, double r2, double u_start,
                        double u_end, double v_start, double v_end);
object_inst *make_block(vec3 corner, vec3 e1, vec3 e2, vec3 e3);
object_inst *make_shaded_triangle(vec3 p1, vec3 p2, vec3 p3, vec3 n1, vec3 n2, vec3 n3);
object_inst *make_shaded_polygon(::shaded_polygon *p);
object_inst *make_mesh(::mesh *m, bool smooth);
object_inst *make_blob(metaball *metaballs, double threshold);
object_inst *make_point(::points *p);
object_inst *make_line(::lines *l);
object_inst *make_volume(::volume *v);
object_inst *make_distant_light(bool shadows, vec3 direction, double brightness);
object_inst *make_point_light(bool shadows, double brightness);
object_inst *make_spot_light(bool shadows, vec3 direction, double brightness, double angle);
