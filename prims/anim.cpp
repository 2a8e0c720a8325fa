// Object ids, picture ids and the reachability of object declarations.
#include "prims/anim.h"

#include "base/console.h"
#include "base/error_stops.h"
#include "base/record_blocks.h"
#include "lang/run/inst_cache.h"
#include "scene/decl_lists.h"
#include "scene/geometry.h"
#include "scene/preview.h"

#include <vector>

namespace {
// Ties a declaration to its number and holds its marking state: mark says it was reached, visited
// that its instances have been walked. The next link is used only for the unreachable list.
struct object_id {
  int id;
  unsigned char mark;
  unsigned char visited;
  object_decl *decl;
  object_id *next;
};

// One record per key, kept until init_anim; first_object is the root from which marking starts for
// that picture.
struct picture_id {
  int key;
  object_decl *first_object;
  picture_id *next;
};

// The id stacks: a null bottom entry and at most 256 entries above it.
template <class T>
class id_stack {
 public:
  // The null bottom entry lets top answer null on an otherwise empty stack.
  void reset() {
    entries.assign(1, nullptr);
  }
  void push(T *entry) {
    // The size includes the bottom entry: the 256th push finds 256 and goes through, the next
    // finds 257 and stops the run.
    if (entries.size() > max_entries) {
      console_printf("Error - stack overflow\n");
      fatal_exit();
    }
    entries.push_back(entry);
  }
  void pop() {
    if (entries.size() <= 1) {
      console_printf("Error - stack underflow\n");
      fatal_exit();
    }
    entries.pop_back();
  }
  T *top() const { return entries.back(); }
  const std::vector<T *> &all() const { return entries; }

 private:
  static constexpr std::size_t max_entries = 256;
  // As 1 is not a pointer, the braces select the count-and-value constructor: one null entry, the
  // same state that reset leaves.
  std::vector<T *> entries{1, nullptr};
};

record_list<object_id> id_records;
record_list<picture_id> picture_records;
id_slot_table<object_id *> ids_by_number;  // id n's record, until it is freed
// Only grows until init_anim, so the number of a freed declaration is not given out again.
int object_id_count = 0;  // the ids given out so far
picture_id *picture_ids = nullptr;
id_stack<object_id> object_id_stack;
id_stack<picture_id> picture_id_stack;
object_id *unreachable = nullptr;
object_id *unreachable_cursor = nullptr;
picture_id *last_marked_picture = nullptr;  // the picture id the last marking left
object_decl *marked_cursor = nullptr;

// The id record of a declaration's number. A number that names no live
// id means the declarations and their ids disagree: the run stops.
object_id *find_object_id(int number) {
  object_id *id = ids_by_number.at(number);
  if (!id) {
    console_printf("Error - id index out of range\n");
    fatal_exit();
  }
  return id;
}

// Walks depth first through the nested objects. The visited test makes a declaration shared by
// several users be walked once, and would also end a cycle.
void mark_object(object_id *id) {
  id->mark = 1;
  if (id->visited) return;
  id->visited = 1;
  for (object_inst *inst = id->decl->first; inst; inst = inst->next) {
    if (inst->kind != primitive_kind::complex_object) continue;
    object_decl *child = std::get<object_decl *>(inst->data);
    if (child) mark_object(find_object_id(child->id));
  }
}

void mark_from(const picture_id *picture) {
  if (picture && picture->first_object) mark_object(find_object_id(picture->first_object->id));
}

void clear_marks(object_id *id) {
  id->mark = 0;
  id->visited = 0;
}
}  // namespace

void init_anim() {
  id_records.reset();
  picture_records.reset();
  ids_by_number.reset();
  object_id_count = 0;
  picture_ids = nullptr;
  object_id_stack.reset();
  picture_id_stack.reset();
  unreachable = nullptr;
  unreachable_cursor = nullptr;
  last_marked_picture = nullptr;
  marked_cursor = nullptr;
}

void enter_picture_id(int key) {
  picture_id *picture = picture_ids;
  while (picture && picture->key != key) picture = picture->next;
  // A key seen before reuses its record. Clearing first_object then lets go of the key's previous
  // scene, which the next marking finds unreachable unless something else holds it.
  if (!picture) {
    picture = picture_records.take();
    picture->key = key;
    picture->next = picture_ids;
    picture_ids = picture;
  }
  picture->first_object = nullptr;
  picture_id_stack.push(picture);
}

object_decl *begin_object_def(const std::string &name) {
  object_id *id = id_records.take();
  id->id = ++object_id_count;
  ids_by_number.put(id->id, id);
  object_decl *decl = new_object_decl();
  decl->name = name;
  decl->id = id->id;
  id->decl = decl;
  object_id_stack.push(id);
  picture_id *picture = picture_id_stack.top();
  // Only the first definition begun under the picture becomes its root; those begun later, nested
  // ones included, leave it alone.
  if (picture && !picture->first_object) picture->first_object = decl;
  return decl;
}

void end_object_def() {
  end_object();
  object_id_stack.pop();
}

// Clears the old marks, marks from every picture's first object and every open definition, then
// lists what stayed unmarked. Nothing is freed yet, so the cache can still be cleared through the
// list.
void mark_reachable_objects() {
  for (object_decl *decl = object_decl_list.head; decl; decl = decl->next)
    clear_marks(find_object_id(decl->id));
  // Open definitions are cleared through the stack as well, so a stale visited flag cannot stop
  // their walk even if the list does not hold them.
  for (object_id *id : object_id_stack.all())
    if (id) clear_marks(id);
  picture_id *current = picture_id_stack.top();
  for (picture_id *picture = picture_ids; picture; picture = picture->next)
    if (picture != current) mark_from(picture);
  mark_from(current);
  for (object_id *id : object_id_stack.all())
    if (id) mark_object(id);
  unreachable = nullptr;
  for (object_decl *decl = object_decl_list.head; decl; decl = decl->next) {
    object_id *id = find_object_id(decl->id);
    if (id->mark) continue;
    // Each goes on the front: if A and then B are unmarked, the list runs B, A.
    id->next = unreachable;
    unreachable = id;
  }
  // Saved before the pop, because first_marked_object starts from this picture after it has left
  // the stack.
  last_marked_picture = current;
  picture_id_stack.pop();
}

object_decl *first_unreachable_object() {
  unreachable_cursor = unreachable;
  return unreachable_cursor ? unreachable_cursor->decl : nullptr;
}

object_decl *next_unreachable_object() {
  if (unreachable_cursor) unreachable_cursor = unreachable_cursor->next;
  return unreachable_cursor ? unreachable_cursor->decl : nullptr;
}

// Has to run before free_unreachable_objects, which empties the list walked here and frees the
// declarations whose serials it needs.
void clear_inst_cache() {
  for (object_decl *decl = first_unreachable_object(); decl; decl = next_unreachable_object())
    free_object_insts(decl->serial, decl);
}

void free_unreachable_objects() {
  while (unreachable) {
    object_id *id = unreachable;
    // The link is read before the record is given back. Taking the number out of the table makes a
    // later lookup of it stop the run instead of finding a freed record.
    unreachable = id->next;
    ids_by_number.take(id->id);
    free_object_decl(id->decl);
    id_records.give(id);
  }
  unreachable_cursor = nullptr;
}

// From decl on, the first declaration whose id is marked.
static object_decl *marked_from(object_decl *decl) {
  while (decl && !find_object_id(decl->id)->mark) decl = decl->next;
  return decl;
}

// Replaces the marks of mark_reachable_objects with those of the last marked picture alone; the
// unreachable list is not touched. The walk that follows depends on these marks, so no other
// marking may come between its steps.
object_decl *first_marked_object() {
  for (object_decl *decl = object_decl_list.head; decl; decl = decl->next)
    clear_marks(find_object_id(decl->id));
  mark_from(last_marked_picture);
  return marked_cursor = marked_from(object_decl_list.head);
}

object_decl *next_marked_object() {
  // Once the walk has ended the cursor stays null, and further calls keep answering null.
  return marked_cursor = marked_cursor ? marked_from(marked_cursor->next) : nullptr;
}

void register_object_decl_walks() {
  set_object_decl_walks({first_unreachable_object, next_unreachable_object, first_marked_object,
                         next_marked_object});
}
