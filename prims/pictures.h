// Picture flow: the display and the renderers around a picture unit.
//
// Before the picture's declarations run, begin_picture opens (or selects)
// the picture's window and sets up the eye and projection; after its body
// and the reachability marking, end_picture prepares the renderer's
// buffers and databases, makes the lights, renders (once per eye in
// stereo), adds the logo and the frame, shows the window and saves the
// image file. A picture keeps its window and buffers from call to call.
#pragma once

struct ast_node;

void begin_picture(ast_node *picture);
void end_picture(ast_node *picture);
