// The run-time stack: tagged values, frames and global offsets.
#include "lang/core/stacks.h"

#include "base/console.h"
#include "base/error_stops.h"
#include "lang/core/syntax_tree.h"

#include <cstdint>
#include <cstring>
#include <new>

// The thread's record (lang/core/lang_thread_state.h), defined with the
// stack, its largest part.
thread_local constinit lang_thread_state lang_thread = {};

// The main thread's stack as share_stack noted it, for the threads that
// copy it.
struct shared_stack_state {
  const stack_value *slots;
  const uint64_t *serials;
  int top, base, depth;
  uint64_t last_serial;
  const pinned_area *pins;
  int pin_count;
};
static shared_stack_state shared_stack{};

// Highest slot index a global offset can name.
static const int64_t last_slot = int64_t(INT32_MAX);

static stack_value blank_value() {
  stack_value v;
  std::memset(&v, 0, sizeof v);
  return v;
}

// Allocates n slots and their frame serials (cleared), or gives false.
static bool allocate_slots(int64_t n, stack_value **slots, uint64_t **serials) {
  if (n <= 0 || uint64_t(n) > SIZE_MAX / sizeof(stack_value)) return false;
  *slots = new (std::nothrow) stack_value[size_t(n)];
  *serials = *slots ? new (std::nothrow) uint64_t[size_t(n)]() : nullptr;
  if (*serials) return true;
  delete[] *slots;
  return false;
}

void new_stack(int64_t n) {
  stack_value *fresh;
  uint64_t *serials;
  if (!allocate_slots(n, &fresh, &serials)) FAILED_MALLOC();
  delete[] lang_thread.run_stack_slots;
  delete[] lang_thread.run_frame_serials;
  lang_thread.run_stack_slots = fresh;
  lang_thread.run_frame_serials = serials;
  lang_thread.run_stack_capacity = n;
  set_frame_base(lang_thread.run_stack_base);
}

// Moves the slots into an array of the given capacity; false when it
// cannot be had.
static bool move_slots(int64_t new_capacity) {
  stack_value *fresh;
  uint64_t *serials;
  if (!allocate_slots(new_capacity, &fresh, &serials)) return false;
  std::memcpy(static_cast<void *>(fresh), lang_thread.run_stack_slots,
              sizeof(stack_value) * size_t(lang_thread.run_stack_capacity));
  std::memcpy(serials, lang_thread.run_frame_serials,
              sizeof(uint64_t) * size_t(lang_thread.run_stack_capacity));
  delete[] lang_thread.run_stack_slots;
  delete[] lang_thread.run_frame_serials;
  lang_thread.run_stack_slots = fresh;
  lang_thread.run_frame_serials = serials;
  lang_thread.run_stack_capacity = new_capacity;
  set_frame_base(lang_thread.run_stack_base);
  return true;
}

void grow_stack() {
  if (!move_slots(lang_thread.run_stack_capacity * 2)) FAILED_MALLOC();
}

// Grows, doubling, until slot top + n lies below the capacity.
static bool grow_for(int64_t n) {
  int64_t wanted = int64_t(lang_thread.run_stack_top) + n;
  if (wanted < lang_thread.run_stack_capacity) return true;
  int64_t new_capacity = lang_thread.run_stack_capacity;
  while (wanted >= new_capacity) new_capacity *= 2;
  return move_slots(new_capacity);
}

bool stack_room_for(int64_t n) {
  if (n < 0 || n > last_slot - lang_thread.run_stack_top) return false;
  return grow_for(n);
}

void init_stack() {
  new_stack(256);
  stack_value one = make_integer_value(1);
  lang_thread.run_stack_slots[0] = blank_value();
  lang_thread.run_stack_slots[1] = one;
  lang_thread.run_stack_slots[2] = one;
  set_frame_base(1);
  lang_thread.run_stack_top = 3;
  lang_thread.run_stack_depth = 1;
  lang_thread.run_last_frame_serial = 0;
  lang_thread.run_frame_serials[1] = ++lang_thread.run_last_frame_serial;
  lang_thread.run_stack_pin_count = 0;
}

void push_value(stack_value value) {
  if (lang_thread.run_stack_top >= last_slot) FAILED_MALLOC();
  while (lang_thread.run_stack_top >= lang_thread.run_stack_capacity) grow_stack();
  lang_thread.run_stack_slots[lang_thread.run_stack_top++] = value;
}

void make_room_for_slots(int n) {
  if (n < 0) {
    console_printf("stack error\n");
    fatal_exit();
  }
  if (!stack_room_for(n)) FAILED_MALLOC();
}

void push_call_frame_growing(int link, int n) {
  push_linked_frame(link);
  reserve_slots(n);
}

// Room for n pins, keeping those held.
static void make_room_for_pins(int n) {
  lang_thread_state &t = lang_thread;
  if (n <= t.run_stack_pin_room) return;
  int room = t.run_stack_pin_room > 0 ? t.run_stack_pin_room : 8;
  while (room < n) {
    if (room > INT32_MAX / 2) FAILED_MALLOC();
    room *= 2;
  }
  pinned_area *fresh = new (std::nothrow) pinned_area[size_t(room)];
  if (!fresh) FAILED_MALLOC();
  if (t.run_stack_pin_count > 0)
    std::memcpy(fresh, t.run_stack_pins, sizeof(pinned_area) * size_t(t.run_stack_pin_count));
  delete[] t.run_stack_pins;
  t.run_stack_pins = fresh;
  t.run_stack_pin_room = room;
}

void pin_storage(int owner) {
  make_room_for_pins(lang_thread.run_stack_pin_count + 1);
  lang_thread.run_stack_pins[lang_thread.run_stack_pin_count++] =
      pinned_area{owner, lang_thread.run_stack_top};
}

void release_pins(int base) {
  lang_thread_state &t = lang_thread;
  int kept = 0;
  for (int i = 0; i < t.run_stack_pin_count; i++)
    if (t.run_stack_pins[i].owner < base) t.run_stack_pins[kept++] = t.run_stack_pins[i];
  t.run_stack_pin_count = kept;
  for (int i = 0; i < kept; i++)
    if (t.run_stack_pins[i].end > t.run_stack_top) t.run_stack_top = t.run_stack_pins[i].end;
}

void share_stack() {
  const lang_thread_state &t = lang_thread;
  shared_stack = {t.run_stack_slots, t.run_frame_serials,     t.run_stack_top,
                  t.run_stack_base,  t.run_stack_depth,       t.run_last_frame_serial,
                  t.run_stack_pins,  t.run_stack_pin_count};
}

// A thread keeps its copy's arrays from one batch to the next and makes
// new ones only when the main thread's stack has outgrown them; a reused
// copy clears the serials above the top, as fresh arrays have them.
void enter_copied_stack() {
  const shared_stack_state &from = shared_stack;
  if (!lang_thread.run_stack_slots || lang_thread.run_stack_capacity <= int64_t(from.top)) {
    int64_t capacity = 256;
    while (capacity <= int64_t(from.top)) capacity *= 2;
    new_stack(capacity);
  } else {
    std::memset(lang_thread.run_frame_serials + from.top, 0,
                sizeof(uint64_t) * size_t(lang_thread.run_stack_capacity - from.top));
  }
  if (from.top > 0) {
    std::memcpy(static_cast<void *>(lang_thread.run_stack_slots), from.slots,
                sizeof(stack_value) * size_t(from.top));
    std::memcpy(lang_thread.run_frame_serials, from.serials, sizeof(uint64_t) * size_t(from.top));
  }
  lang_thread.run_stack_top = from.top;
  set_frame_base(from.base);
  lang_thread.run_stack_depth = from.depth;
  lang_thread.run_last_frame_serial = from.last_serial;
  make_room_for_pins(from.pin_count);
  if (from.pin_count > 0)
    std::memcpy(lang_thread.run_stack_pins, from.pins,
                sizeof(pinned_area) * size_t(from.pin_count));
  lang_thread.run_stack_pin_count = from.pin_count;
}

void leave_copied_stack() {
  lang_thread.run_stack_top = lang_thread.run_stack_depth = 0;
  set_frame_base(0);
  lang_thread.run_stack_pin_count = 0;
}

void set_static_link(int b) {
  lang_thread.run_stack_slots[lang_thread.run_stack_base] = make_integer_value(b);
}

int64_t stack_capacity() { return lang_thread.run_stack_capacity; }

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
  int frame_top = lang_thread.run_stack_top;
  int b = lang_thread.run_stack_base;
  for (int frame = 0; frame < lang_thread.run_stack_depth; frame++) {
    for (int i = frame_top - 1; i >= b + 2; i--) {
      console_printf("%ld        ", long(i));
      print_stack_value(lang_thread.run_stack_slots[i]);
      console_printf("\n");
    }
    console_printf("dynamic link = %ld\n", long(lang_thread.run_stack_slots[b + 1].integer));
    console_printf("static link = %ld\n", long(lang_thread.run_stack_slots[b].integer));
    console_printf("         ---\n");
    frame_top = b;
    b = lang_thread.run_stack_slots[b + 1].integer;
  }
}

void print_var_address(int offset, int static_hops, int dynamic_hops) {
  console_printf("index = %12ld\n", long(offset));
  console_printf("static_links = %12d\n", static_hops);
  console_printf("dynamic_links = %12d\n", dynamic_hops);
}
