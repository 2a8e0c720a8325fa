// The object and picture id stacks and the reachability marking that
// decides which object declarations survive a picture.
//
// Every run of an object definition gets an object id (numbered from 1 in
// creation order). A picture id collects the declarations defined under
// one picture (or under the query objects, key 1): its first object is
// the scene of the picture's last call. After each picture, every
// declaration that no picture's scene, no reachable declaration and no
// open definition reaches is freed.
#pragma once

#include <string>

struct object_decl;

// Reset: empty lists, each stack holding its null bottom entry.
void init_anim();

// Finds or adds the picture id of the key, clears its first object and
// makes it the current picture id.
void enter_picture_id(int key);

// A new declaration carrying the name and a new id, made the current
// definition; the first one under the current picture id becomes its
// first object.
object_decl *begin_object_def(const std::string &name);
// Finishes the current definition.
void end_object_def();

// Marks what the picture ids and the open definitions reach, lists the
// rest as unreachable and leaves the current picture id.
void mark_reachable_objects();
// Drops the instance cache's entries for the unreachable declarations.
void clear_inst_cache();
// Frees the unreachable declarations.
void free_unreachable_objects();

// The unreachable declarations, in list order.
object_decl *first_unreachable_object();
object_decl *next_unreachable_object();

// The declarations that the last marked picture (or query) reaches, in
// list order, so nested ones come before their users: the marks are
// cleared and made again from that picture's scene.
object_decl *first_marked_object();
object_decl *next_marked_object();

// Gives the previews the walks above.
void register_object_decl_walks();
