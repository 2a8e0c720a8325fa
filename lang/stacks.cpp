// The run-time stack: tagged values, frames and global offsets.
#include "lang/stacks.h"

#include <cstring>
#include <new>

#include "lang/console.h"
#include "lang/error_stops.h"
#include "lang/syntax_tree.h"

// Owned here: new_stack and move_slots free the old array only once its replacement has been
// allocated.
static stack_value *slots = nullptr;
static int64_t capacity = 0;
static int top = 0;    // next free slot
static int base = 0;   // first slot of the current frame
static int depth = 0;  // frames on the stack

// Highest slot index a global offset can name.
static const int64_t last_slot = int64_t(INT32_MAX);

// Clears the whole union and not just one member, so bytes beyond a short payload are zero too.
static stack_value blank_value() {
  stack_value v;
  std::memset(&v, 0, sizeof v);
  return v;
}

// Allocates n slots, or gives null.
static stack_value *allocate_slots(int64_t n) {
  // Refuses a count whose size in bytes would not fit size_t. The slots allocated are not
  // initialized.
  if (n <= 0 || uint64_t(n) > SIZE_MAX / sizeof(stack_value)) return nullptr;
  return new (std::nothrow) stack_value[size_t(n)];
}

// Drops the old contents but leaves top, base and depth alone, so the caller must set them, as
// init_stack does.
void new_stack(int64_t n) {
  stack_value *fresh = allocate_slots(n);
  if (!fresh) FAILED_MALLOC();
  delete[] slots;
  slots = fresh;
  capacity = n;
}

// Moves the slots into an array of the given capacity; false when it
// cannot be had.
static bool move_slots(int64_t new_capacity) {
  // Copies the full old capacity, so the new one must not be smaller. On failure the old array
  // stays in use.
  stack_value *fresh = allocate_slots(new_capacity);
  if (!fresh) return false;
  std::memcpy(static_cast<void *>(fresh), slots, sizeof(stack_value) * size_t(capacity));
  delete[] slots;
  slots = fresh;
  capacity = new_capacity;
  return true;
}

void grow_stack() {
  if (!move_slots(capacity * 2)) FAILED_MALLOC();
}

// Grows, doubling, until slot top + n lies below the capacity.
static bool grow_for(int64_t n) {
  // With top 250, capacity 256 and n 10, wanted is 260 and one doubling gives 512. The stack must
  // already exist, as doubling needs a capacity above zero.
  int64_t wanted = int64_t(top) + n;
  if (wanted < capacity) return true;
  int64_t new_capacity = capacity;
  while (wanted >= new_capacity) new_capacity *= 2;
  return move_slots(new_capacity);
}

bool stack_room_for(int64_t n) {
  // Checked before grow_for adds n to top, so that sum cannot overflow.
  if (n < 0 || n > last_slot - top) return false;
  return grow_for(n);
}

// Slots 1 and 2 are the global frame's two links, both holding its own base 1, so following links
// from it stays there. The first global goes to slot 3, which is global offset 1.
void init_stack() {
  new_stack(256);
  stack_value one = make_integer_value(1);
  slots[0] = blank_value();
  slots[1] = one;
  slots[2] = one;
  base = 1;
  top = 3;
  depth = 1;
}

// The value arrives as a copy, so one read from a slot survives the array's move.
void push_value(stack_value value) {
  if (top >= last_slot) FAILED_MALLOC();
  while (top >= capacity) grow_stack();
  slots[top++] = value;
}

void reserve_slots(int n) {
  if (n < 0) {
    console_printf("stack error\n");
    fatal_exit();
  }
  // All the room is made before the loop, which then writes without further checks.
  if (!stack_room_for(n)) FAILED_MALLOC();
  stack_value zero = blank_value();
  for (int i = 0; i < n; i++) slots[top + i] = zero;
  top += n;
}

// Zero hops give the current base.
int static_base(int n) {
  int b = base;
  for (int i = 0; i < n; i++) b = slots[b].integer;
  return b;
}

int push_frame(int static_hops) {
  if (!stack_room_for(2)) FAILED_MALLOC();
  // Worked out before base changes, since the hops count from the caller's frame. With base 1 and
  // top 10 the links go to slots 10 and 11, base becomes 10, and the first local is slot 12.
  int link = static_base(static_hops);
  slots[top] = make_integer_value(link);
  slots[top + 1] = make_integer_value(base);
  base = top;
  top += 2;
  depth++;
  return top;
}

void pop_frame() {
  // top must take the old base before the dynamic link overwrites it.
  top = base;
  base = slots[base + 1].integer;
  depth--;
}

void set_static_link(int b) { slots[base] = make_integer_value(b); }

// The two links do not count: base 10 and top 15 give 3.
int frame_locals() { return top - base - 2; }

stack_value stack_slot(int i) { return slots[i]; }

int stack_top() { return top; }
int stack_base() { return base; }
int stack_depth() { return depth; }
int64_t stack_capacity() { return capacity; }

// The slot of a variable address.
static int var_slot(int offset, int static_hops, int dynamic_hops) {
  int b = base;
  // The dynamic links must come first, as the static links are those of the frame they reach.
  for (int i = 0; i < dynamic_hops; i++) b = slots[b + 1].integer;
  for (int i = 0; i < static_hops; i++) b = slots[b].integer;
  return b + offset + 1;
}

stack_value get_var(int offset, int static_hops, int dynamic_hops) {
  return slots[var_slot(offset, static_hops, dynamic_hops)];
}

void set_var(int offset, int static_hops, int dynamic_hops, stack_value value) {
  slots[var_slot(offset, static_hops, dynamic_hops)] = value;
}

int var_index(int offset, int static_hops, int dynamic_hops) {
  // Slot to global offset, the inverse of the + 2 in get_slot_value.
  return var_slot(offset, static_hops, dynamic_hops) - 2;
}

stack_value get_local(int k) { return slots[base + k + 1]; }
void set_local(int k, stack_value value) { slots[base + k + 1] = value; }
int local_global_offset(int k) { return base + k - 1; }

stack_value get_slot_value(int g) { return slots[g + 2]; }
void set_slot_value(int g, stack_value value) { slots[g + 2] = value; }

void copy_slots(int from, int to, int n) {
  // When the ranges overlap, moving down keeps the values, but moving up repeats them: from 1 to 2
  // with n 3 puts the first value in all three places.
  for (int i = 0; i < n; i++) slots[to + 2 + i] = slots[from + 2 + i];
}

// The typed readers of the three addressing forms, one payload each.
#define VAR_ARGS int offset, int static_hops, int dynamic_hops
#define VAR_VALUE get_var(offset, static_hops, dynamic_hops)
// Each use defines three functions. None checks the tag, so the caller must know what the slot
// holds.
#define READERS(type, name, payload)                                               \
  type get_var_##name(VAR_ARGS) { return static_cast<type>(VAR_VALUE.payload); }   \
  type get_local_##name(int k) { return static_cast<type>(get_local(k).payload); } \
  type get_slot_##name(int g) { return static_cast<type>(get_slot_value(g).payload); }

// The payload is pasted after the dot, so the comparison becomes part of the expression and any
// nonzero byte reads as true.
READERS(bool, boolean, byte_ != 0)
READERS(char, char, byte_)
READERS(unsigned char, byte, byte_)
READERS(int32_t, integer, integer)
READERS(float, scalar, scalar)
READERS(complex_parts, complex, complex_)
READERS(vec3, vector, vector_)
READERS(int32_t, index, index)
READERS(ast_node *, pointer, unit)

#undef READERS
#undef VAR_VALUE
#undef VAR_ARGS

// A zeroed value of the tag.
static stack_value tagged_value(int32_t tag) {
  stack_value v = blank_value();
  v.value_tag = tag;
  return v;
}

// store is a statement that fills v from x after v has been zeroed and tagged.
#define MAKE_VALUE(name, type, tag, store) \
  stack_value name(type x) {               \
    stack_value v = tagged_value(tag);     \
    store;                                 \
    return v;                              \
  }

MAKE_VALUE(make_boolean_value, bool, boolean_tag, v.byte_ = x ? 1 : 0)
MAKE_VALUE(make_char_value, char, char_tag, v.byte_ = static_cast<unsigned char>(x))
MAKE_VALUE(make_integer_value, int32_t, integer_tag, v.integer = x)
MAKE_VALUE(make_scalar_value, double, scalar_tag, v.scalar = float(x))
MAKE_VALUE(make_vector_value, vec3, vector_tag, v.vector_ = x)
MAKE_VALUE(make_index_value, int32_t, index_tag, v.index = x)
MAKE_VALUE(make_unit_value, ast_node *, unit_tag, v.unit = x)

#undef MAKE_VALUE

stack_value make_complex_value(double real, double imag) {
  // Written out because MAKE_VALUE takes a single parameter.
  stack_value v = tagged_value(complex_tag);
  v.complex_.real = real;
  v.complex_.imag = imag;
  return v;
}

void print_stack_value(stack_value value) {
  switch (value.value_tag) {
    case boolean_tag:
      console_printf("%s", value.byte_ ? "true" : "false");
      break;
    case char_tag:
      console_printf("%c", value.byte_);
      break;
    case integer_tag:
      console_printf("%ld", long(value.integer));
      break;
    case scalar_tag:
      console_printf("%3.3f", double(value.scalar));
      break;
    case complex_tag:
      console_printf("%3.3f, %3.3f", value.complex_.real, value.complex_.imag);
      break;
    case vector_tag:
      console_printf("%3.3f, %3.3f, %3.3f", double(value.vector_.x), double(value.vector_.y),
                     double(value.vector_.z));
      break;
    // The unused tag stops the program, while tags outside the known range print "?".
    case 6:
      CASE_NOT_HANDLED();
    case index_tag:
      console_printf("stack index = %12ld", long(value.index));
      break;
    case unit_tag:
      console_printf("<AST_ptr> = ");
      if (value.unit) print_node_kind(value.unit->kind);
      break;
    default:
      console_printf("?");
      break;
  }
}

void dump_stack() {
  int frame_top = top;
  int b = base;
  // Counted by depth because the global frame's dynamic link leads back to itself and would never
  // end the walk.
  for (int frame = 0; frame < depth; frame++) {
    for (int i = frame_top - 1; i >= b + 2; i--) {
      console_printf("%ld        ", long(i));
      print_stack_value(slots[i]);
      console_printf("\n");
    }
    console_printf("dynamic link = %ld\n", long(slots[b + 1].integer));
    console_printf("static link = %ld\n", long(slots[b].integer));
    console_printf("         ---\n");
    // A frame's slots end where the one above it begins, so b is kept before the link is followed.
    frame_top = b;
    b = slots[b + 1].integer;
  }
}

void print_var_address(int offset, int static_hops, int dynamic_hops) {
  // Prints the address as given, without looking up the slot.
  console_printf("index = %12ld\n", long(offset));
  console_printf("static_links = %12d\n", static_hops);
  console_printf("dynamic_links = %12d\n", dynamic_hops);
}
