/* OpenGL twin of the picture benchmark's field of spheres: the scene of gl_spheres.c (spheres
   of radius 0.8, 2 apart, over a floor, one point light at (10,-10,20)) widened to a grid of
   SIDE x SIDE spheres, with the floor and the eye scaled by SIDE / 5 so that the field fills
   the picture as the 5 x 5 grid does (at SIDE 5 it is the scene of gl_spheres.c). Each sphere
   is gluSphere with SLICES slices and SLICES / 2 stacks, drawn by Mesa's software OpenGL
   (llvmpipe) at 640 x 480 with Gouraud lighting and read back with glReadPixels.
   bench/pictures.sh makes the same scene in KEPL from examples/spheres.kepl.
   Build: cc -O2 gl_field.c -o gl_field -lglut -lGLU -lGL
   Run:   LIBGL_ALWAYS_SOFTWARE=1 LP_NUM_THREADS=1 DISPLAY=:N ./gl_field SIDE SLICES FRAMES [out.ppm]
   Prints the mean time of one frame (clear, draw, finish, read back) in ms; FRAMES 0 draws
   only the first frame, which is not timed. */
#include <GL/glut.h>
#include <GL/glu.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

static int side = 5, slices = 32, frames = 20;
static double scale = 1;
static const char *out = NULL;
static unsigned char pixels[640 * 480 * 3];

static double now_ms(void) {
  struct timespec t; clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

static void draw_scene(GLUquadric *q) {
  glClearColor(0.2f, 0.3f, 0.5f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  gluLookAt(0, -12 * scale, 6 * scale, 0, 0, 0, 0, 0, 1);
  GLfloat lpos[] = {10, -10, 20, 1};
  glLightfv(GL_LIGHT0, GL_POSITION, lpos);
  GLfloat grey[] = {0.6f, 0.6f, 0.6f, 1};
  glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, grey);
  float f = (float)(50 * scale);
  glBegin(GL_QUADS);                       /* the floor, as one large quad */
  glNormal3f(0, 0, 1);
  glVertex3f(-f, -f, -1); glVertex3f(f, -f, -1); glVertex3f(f, f, -1); glVertex3f(-f, f, -1);
  glEnd();
  GLfloat red[] = {0.8f, 0.3f, 0.2f, 1};
  glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, red);
  int first = -(side / 2), last = side - 1 - side / 2;
  for (int i = first; i <= last; i++)
    for (int j = first; j <= last; j++) {
      glPushMatrix();
      glTranslatef(i * 2.0f, j * 2.0f, 0);
      gluSphere(q, 0.8, slices, slices / 2);
      glPopMatrix();
    }
  glFinish();
  glReadPixels(0, 0, 640, 480, GL_RGB, GL_UNSIGNED_BYTE, pixels);
}

static void display(void) {
  GLUquadric *q = gluNewQuadric();
  gluQuadricNormals(q, GLU_SMOOTH);
  draw_scene(q);                           /* warm-up: shader compilation */
  double t0 = now_ms();
  for (int f = 0; f < frames; f++) draw_scene(q);
  double t1 = now_ms();
  printf("%.3f\n", frames > 0 ? (t1 - t0) / frames : 0.0);
  if (out) {
    FILE *f = fopen(out, "wb");
    if (f) {
      fprintf(f, "P6 640 480 255\n");
      for (int y = 479; y >= 0; y--) fwrite(pixels + y * 640 * 3, 1, 640 * 3, f);
      fclose(f);
    }
  }
  exit(0);
}

int main(int argc, char **argv) {
  glutInit(&argc, argv);
  if (argc > 1) side = atoi(argv[1]);
  if (argc > 2) slices = atoi(argv[2]);
  if (argc > 3) frames = atoi(argv[3]);
  if (argc > 4) out = argv[4];
  if (side < 1) side = 1;
  if (frames < 0) frames = 0;
  scale = side / 5.0;
  glutInitDisplayMode(GLUT_RGB | GLUT_DEPTH | GLUT_SINGLE);
  glutInitWindowSize(640, 480);
  glutCreateWindow("field");
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_LIGHTING);
  glEnable(GL_LIGHT0);
  glShadeModel(GL_SMOOTH);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluPerspective(50.0 * 0.75, 640.0 / 480.0, 0.1, 200.0 * scale);
  glutDisplayFunc(display);
  glutMainLoop();
  return 0;
}
