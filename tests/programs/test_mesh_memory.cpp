// What a ray-traced mesh costs beyond the program's own arrays, and a
// ray-traced triangle statement beyond the program's loop: their records
// are held once, in blocks, and nothing is left grown for them.
#include "tsl_runner.h"

#include <gtest/gtest.h>
#include <string>

namespace {

// A height field of side x side cells, two triangles each, as the
// vertex, edge and face arrays of one mesh statement (edges along x,
// then along y, then the diagonals), ray traced at width x height (8 x 6
// unless given); with_mesh false leaves the arrays filled and the mesh
// out.
std::string height_field(int side, bool with_mesh, int width = 8, int height = 6) {
  const int row = side + 1, along_x = side * row;
  const std::string n = std::to_string(side), r = std::to_string(row);
  const std::string h = std::to_string(along_x), d = std::to_string(2 * along_x);
  return "do hf;\n"
         "object lamp is transform 10 -10 20  1 0 0  0 1 0  0 0 1; point_light; end;\n"
         "object field is integer i, j, k, a, b, c, q; scalar s = 10 / " + n + ", x, y;\n"
         "  vector v[1.." + std::to_string(row * row) + "];\n"
         "  integer e[1.." + std::to_string(2 * (2 * along_x + side * side)) + "];\n"
         "  integer f[1.." + std::to_string(8 * side * side) + "];\n"
         "  for j = 0 .. " + n + " do for i = 0 .. " + n + " do\n"
         "    x = -5 + i * s; y = -5 + j * s;\n"
         "    v[j * " + r + " + i + 1] = x y (0.4 * (sin (72 * x)) * (cos (72 * y))); end; end;\n"
         "  for j = 0 .. " + n + " do for i = 0 .. " + n + " - 1 do k = j * " + n + " + i;\n"
         "    e[2 * k + 1] = j * " + r + " + i + 1; e[2 * k + 2] = j * " + r + " + i + 2;"
         " end; end;\n"
         "  for j = 0 .. " + n + " - 1 do for i = 0 .. " + n + " do k = " + h + " + j * " + r +
         " + i;\n"
         "    e[2 * k + 1] = j * " + r + " + i + 1; e[2 * k + 2] = (j + 1) * " + r + " + i + 1;"
         " end; end;\n"
         "  for j = 0 .. " + n + " - 1 do for i = 0 .. " + n + " - 1 do k = " + d + " + j * " +
         n + " + i;\n"
         "    e[2 * k + 1] = j * " + r + " + i + 1; e[2 * k + 2] = (j + 1) * " + r + " + i + 2;"
         " end; end;\n"
         "  k = 0;\n"
         "  for j = 0 .. " + n + " - 1 do for i = 0 .. " + n + " - 1 do\n"
         "    a = j * " + n + " + i + 1; b = " + h + " + j * " + r + " + i + 2;\n"
         "    c = " + d + " + j * " + n + " + i + 1; q = (j + 1) * " + n + " + i + 1;\n"
         "    f[k + 1] = a; f[k + 2] = b; f[k + 3] = 0 - c; f[k + 4] = 0;\n"
         "    f[k + 5] = c; f[k + 6] = 0 - q; f[k + 7] = 0 - (b - 1); f[k + 8] = 0;"
         " k = k + 8; end; end;\n" +
         (with_mesh ? "  mesh v e f;\n" : "") +
         "end;\n"
         "picture hf with width = " + std::to_string(width) + "; height = " +
         std::to_string(height) + "; render_mode = shaded; facets = 0;\n"
         "  shadows = true; save_pictures = false; show_pictures = false;\n"
         "  eye = 0 -12 6; lookat = 0 0 0; is lamp; field; end;\n";
}

tsl_result run_on_threads(const std::string &program, int threads) {
  scratch_folder scratch;
  scratch.write("tslrc", "search_path = " + source_dir() + "\n");
  const std::string path = scratch.write("p.kepl", program);
  tsl_run_options options;
  options.cwd = scratch.path();
  options.env_set = {"TSL_THREADS=" + std::to_string(threads)};
  options.timeout_seconds = 120;
  return run_program({path}, options);
}

// The peak memory that the program with the shapes takes beyond the one
// without them, in bytes for each of its triangles; 0 after a failed run.
double bytes_a_triangle(const std::string &without, const std::string &with,
                        double triangles) {
  const tsl_result bare = run_on_threads(without, 1);
  const tsl_result made = run_on_threads(with, 1);
  EXPECT_EQ(bare.status, 0) << bare.output;
  EXPECT_EQ(made.status, 0) << made.output;
  EXPECT_GT(bare.peak_kb, 0);
  if (bare.status != 0 || made.status != 0 || bare.peak_kb <= 0) return 0;
  return double(made.peak_kb - bare.peak_kb) * 1024 / triangles;
}

TEST(MeshMemory, AMeshAddsLittleBeyondItsArrays) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "a sanitizer's shadow memory and quarantine outweigh what is measured";
#endif
  const int side = 150;  // 45,000 triangles
  const double added =
      bytes_a_triangle(height_field(side, false), height_field(side, true), 2.0 * side * side);
  // The mesh record, the tracer's records of its vertices and faces
  // (no B-rep: no preview is built for a traced picture), the triangles
  // and their octree, split until its leaves hold a few triangles each,
  // and no copy of the arrays on the run stack: about 500 bytes a
  // triangle, under 520 (a copy of the arrays and one B-rep came to 970,
  // a B-rep for the preview and another for the tracer, with records
  // taken one by one from the heap, to 1,550 with the octree's leaves
  // stopped at level 5).
  EXPECT_LT(added, 520) << "bytes a triangle";
  EXPECT_GT(added, 100) << "bytes a triangle";  // the mesh was made
}

// The workers that trace the mesh beside the main thread keep nothing of
// their own for each of its triangles: what eight threads add to the
// mesh's peak, beyond what they add to the same picture without the mesh
// (their stacks and the colour ring), stays within a tenth of what the
// mesh itself costs on one thread (a 36-byte last test for every
// triangle on every worker came to about half of it).
TEST(MeshMemory, ThreadsAddLittleToATracedMesh) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "a sanitizer's shadow memory and quarantine outweigh what is measured";
#endif
  const int side = 200;  // 80,000 triangles
  const std::string meshed = height_field(side, true, 64, 48);
  const std::string bare = height_field(side, false, 64, 48);
  const tsl_result one = run_on_threads(meshed, 1), eight = run_on_threads(meshed, 8);
  const tsl_result bare_one = run_on_threads(bare, 1), bare_eight = run_on_threads(bare, 8);
  for (const tsl_result *r : {&one, &eight, &bare_one, &bare_eight}) {
    ASSERT_EQ(r->status, 0) << r->output;
    ASSERT_GT(r->peak_kb, 0);
  }
  const double mesh_kb = double(one.peak_kb - bare_one.peak_kb);
  const double threads_kb = double(eight.peak_kb - one.peak_kb);
  const double bare_threads_kb = double(bare_eight.peak_kb - bare_one.peak_kb);
  ASSERT_GT(mesh_kb, 0);
  EXPECT_LT(threads_kb - bare_threads_kb, 0.1 * mesh_kb)
      << "the mesh: " << one.peak_kb << " KB on one thread, " << eight.peak_kb
      << " KB on eight; without it: " << bare_one.peak_kb << " KB and " << bare_eight.peak_kb
      << " KB";
}

// The same height field as side x side cells of two triangle statements
// each, the corners worked out alike with or without the statements, ray
// traced at 160 x 120 so that every triangle is binned for the camera
// rays; with_triangles false leaves the statements out.
std::string triangle_field(int side, bool with_triangles) {
  const std::string n = std::to_string(side);
  return "do hf;\n"
         "object lamp is transform 10 -10 20  1 0 0  0 1 0  0 0 1; point_light; end;\n"
         "function hz x scalar x; y scalar y; return scalar z = 0; is\n"
         "  z = 0.4 * (sin (72 * x)) * (cos (72 * y)); end;\n"
         "object field is integer i, j; scalar s = 10 / " + n +
         ", x0, y0, x1, y1, z0, z1, z2, z3;\n"
         "  for j = 0 .. " + n + " - 1 do for i = 0 .. " + n + " - 1 do\n"
         "    x0 = -5 + i * s; y0 = -5 + j * s; x1 = x0 + s; y1 = y0 + s;\n"
         "    z0 = hz x x0 y y0; z1 = hz x x1 y y0; z2 = hz x x1 y y1; z3 = hz x x0 y y1;\n" +
         (with_triangles ? "    triangle (x0 y0 z0) (x1 y0 z1) (x1 y1 z2);\n"
                           "    triangle (x0 y0 z0) (x1 y1 z2) (x0 y1 z3);\n"
                         : "") +
         "  end; end; end;\n"
         "picture hf with width = 160; height = 120; render_mode = shaded; facets = 0;\n"
         "  shadows = true; save_pictures = false; show_pictures = false;\n"
         "  eye = 0 -12 6; lookat = 0 0 0; is lamp; field; end;\n";
}

TEST(MeshMemory, TriangleStatementsKeepLittleEach) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "a sanitizer's shadow memory and quarantine outweigh what is measured";
#endif
  const int side = 150;  // 45,000 triangles
  const double added = bytes_a_triangle(triangle_field(side, false), triangle_field(side, true),
                                        2.0 * side * side);
  // Each triangle's object instance and the record of its trans, its ray
  // object instance, its share of the object octree and its primary
  // object with its places in the screen bins: under 600 bytes a
  // triangle (670 with an instance record of 192 bytes and a primary
  // object of 120 beside 24 bytes of bin listings).
  EXPECT_LT(added, 600) << "bytes a triangle";
  EXPECT_GT(added, 100) << "bytes a triangle";  // the triangles were made
}

}  // namespace
