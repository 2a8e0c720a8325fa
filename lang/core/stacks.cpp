// The run-time stack: tagged values, frames and global offsets.
#include "lang/core/stacks.h"

#include "platform/worker_pool.h"
#include "base/console.h"
#include "base/error_stops.h"
#include "lang/core/syntax_tree.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <thread>
#include <type_traits>

// The thread's record (lang/core/lang_thread_state.h), defined with the
// stack, its largest part.
thread_local constinit lang_thread_state lang_thread = {};

// The main thread's stack as share_stack noted it, for the threads that
// enter it, and the rooms set aside for them above its top: room k holds
// slots floor_k to floor_k + room_slots - 1, floor_k = top + room_gap +
// k * (room_slots + room_gap), each apart from its neighbours (and the
// main thread's slots) by room_gap slots, so that one thread's writes
// share no cache line with another's reads.
struct shared_stack_state {
  stack_value *slots;
  uint64_t *serials;
  int top, base, depth;
  uint64_t last_serial;
  const pinned_area *pins;
  int pin_count;
  int rooms;       // rooms set aside
  int room_slots;  // slots in each
  std::atomic<int> next_room;
};
static shared_stack_state shared_stack{};

// The least room worth setting aside for a thread, and the slots between
// rooms.
static const int least_room_slots = 16384;
static const int room_gap = 16;

// Highest slot index a global offset can name.
static const int64_t last_slot = int64_t(INT32_MAX);

static_assert(std::is_trivially_copyable_v<stack_value>);

static stack_value blank_value() {
  stack_value v;
  std::memset(&v, 0, sizeof v);
  return v;
}

// Whether n slots can be had at all.
static bool slot_count_fits(int64_t n) {
  return n > 0 && uint64_t(n) <= SIZE_MAX / sizeof(stack_value);
}

// Allocates n slots and their frame serials (cleared), or gives false.
// The serials' pages stay untouched until a frame is based there.
static bool allocate_slots(int64_t n, stack_value **slots, uint64_t **serials) {
  if (!slot_count_fits(n)) return false;
  *slots = static_cast<stack_value *>(std::malloc(sizeof(stack_value) * size_t(n)));
  *serials = *slots ? static_cast<uint64_t *>(std::calloc(size_t(n), sizeof(uint64_t))) : nullptr;
  if (*serials) return true;
  std::free(*slots);
  return false;
}

// Copies into `to` the serials of the thread's frames, from the current
// one down its dynamic chain: the only serials that are not 0 (a frame's
// serial is cleared as it is popped). A copy of every slot's serial
// would write the whole of a fresh array, page by page, where a stack
// holding a large array has a few frames.
static void copy_frame_serials(uint64_t *to) {
  const lang_thread_state &t = lang_thread;
  int b = t.run_stack_base;
  for (int frame = 0; frame < t.run_stack_depth && b > 0; frame++) {
    to[b] = t.run_frame_serials[b];
    b = int(t.run_stack_slots[b + 1].integer);
  }
}

// Frees the thread's array when it is its own, and holds none.
static void drop_slots() {
  lang_thread_state &t = lang_thread;
  if (!t.run_stack_floor) {
    std::free(t.run_stack_slots);
    std::free(t.run_frame_serials);
  }
  t.run_stack_slots = nullptr;
  t.run_frame_serials = nullptr;
  t.run_frame_locals = nullptr;
  t.run_stack_capacity = 0;
  t.run_stack_floor = 0;
}

// Makes fresh arrays of n slots the thread's own.
static void hold_slots(stack_value *slots, uint64_t *serials, int64_t n) {
  drop_slots();
  lang_thread.run_stack_slots = slots;
  lang_thread.run_frame_serials = serials;
  lang_thread.run_stack_capacity = n;
  set_frame_base(lang_thread.run_stack_base);
}

void new_stack(int64_t n) {
  stack_value *fresh;
  uint64_t *serials;
  if (!allocate_slots(n, &fresh, &serials)) FAILED_MALLOC();
  hold_slots(fresh, serials, n);
}

// A thread in the main thread's array whose frames outgrow its room:
// the slots below the main thread's top and its own frames copied into
// an array of its own, of the given capacity, and the room's serials
// cleared again for the next thread that takes it.
static bool move_to_own_slots(int64_t new_capacity) {
  lang_thread_state &t = lang_thread;
  stack_value *fresh;
  uint64_t *serials;
  if (!allocate_slots(new_capacity, &fresh, &serials)) return false;
  const int below = shared_stack.top, floor = t.run_stack_floor;
  const int own = t.run_stack_top > floor ? t.run_stack_top - floor : 0;
  std::memcpy(static_cast<void *>(fresh), t.run_stack_slots, sizeof(stack_value) * size_t(below));
  std::memcpy(static_cast<void *>(fresh + floor), t.run_stack_slots + floor,
              sizeof(stack_value) * size_t(own));
  copy_frame_serials(serials);
  std::memset(t.run_frame_serials + floor, 0, sizeof(uint64_t) * size_t(own));
  hold_slots(fresh, serials, new_capacity);
  return true;
}

// Moves the slots into an array of the given capacity; false when it
// cannot be had. Every slot is kept; the serials above the top, where no
// frame lives, are clear.
static bool move_slots(int64_t new_capacity) {
  lang_thread_state &t = lang_thread;
  if (t.run_stack_floor) return move_to_own_slots(new_capacity);
  if (!slot_count_fits(new_capacity)) return false;
  uint64_t *serials = static_cast<uint64_t *>(std::calloc(size_t(new_capacity), sizeof(uint64_t)));
  if (!serials) return false;
  void *slots = std::realloc(t.run_stack_slots, sizeof(stack_value) * size_t(new_capacity));
  if (!slots) {
    std::free(serials);
    return false;
  }
  t.run_stack_slots = static_cast<stack_value *>(slots);
  copy_frame_serials(serials);
  std::free(t.run_frame_serials);
  t.run_frame_serials = serials;
  t.run_stack_capacity = new_capacity;
  set_frame_base(t.run_stack_base);
  return true;
}

void grow_stack() {
  const int64_t capacity = lang_thread.run_stack_capacity;
  if (!move_slots(capacity > 0 ? capacity * 2 : 256)) FAILED_MALLOC();
}

// Grows, doubling, until slot top + n lies below the capacity.
static bool grow_for(int64_t n) {
  int64_t wanted = int64_t(lang_thread.run_stack_top) + n;
  if (wanted < lang_thread.run_stack_capacity) return true;
  int64_t new_capacity = lang_thread.run_stack_capacity > 0 ? lang_thread.run_stack_capacity : 256;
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

// The threads that may enter the stack: the pool's, or as many as the
// machine runs at once when more.
static int expected_threads() {
  int n = pool_thread_count();
  const int cores = int(std::thread::hardware_concurrency());
  if (cores > n) n = cores;
  if (n < 1) n = 1;
  return n < max_pool_workers ? n : max_pool_workers;
}

// Sets aside a room for each thread expected, growing the array when the
// room above the top does not hold them; none when it cannot grow. The
// slots above the top, and their serials, are the main thread's to give:
// it pushes nothing while the threads run.
static void set_rooms_aside() {
  lang_thread_state &t = lang_thread;
  shared_stack.rooms = 0;
  shared_stack.room_slots = 0;
  if (!t.run_stack_slots) return;
  const int threads = expected_threads();
  const int64_t each = int64_t(least_room_slots) + room_gap;
  if (!stack_room_for(int64_t(threads) * each + room_gap)) return;
  const int64_t end = t.run_stack_capacity < last_slot ? t.run_stack_capacity : last_slot;
  const int64_t spread = (end - t.run_stack_top - room_gap) / threads - room_gap;
  shared_stack.rooms = threads;
  shared_stack.room_slots = int(spread);
}

void share_stack() {
  set_rooms_aside();
  const lang_thread_state &t = lang_thread;
  shared_stack.slots = t.run_stack_slots;
  shared_stack.serials = t.run_frame_serials;
  shared_stack.top = t.run_stack_top;
  shared_stack.base = t.run_stack_base;
  shared_stack.depth = t.run_stack_depth;
  shared_stack.last_serial = t.run_last_frame_serial;
  shared_stack.pins = t.run_stack_pins;
  shared_stack.pin_count = t.run_stack_pin_count;
  shared_stack.next_room.store(0, std::memory_order_relaxed);
}

// A thread that finds no room left: a copy of the slots and serials up
// to the top in an array of its own.
static void copy_shared_stack() {
  const shared_stack_state &from = shared_stack;
  int64_t capacity = 256;
  while (capacity <= int64_t(from.top)) capacity *= 2;
  new_stack(capacity);
  if (from.top > 0) {
    std::memcpy(static_cast<void *>(lang_thread.run_stack_slots), from.slots,
                sizeof(stack_value) * size_t(from.top));
    std::memcpy(lang_thread.run_frame_serials, from.serials, sizeof(uint64_t) * size_t(from.top));
  }
  lang_thread.run_stack_top = from.top;
}

void enter_copied_stack() {
  const shared_stack_state &from = shared_stack;
  lang_thread_state &t = lang_thread;
  leave_copied_stack();
  drop_slots();
  const int room = from.rooms > 0 ? shared_stack.next_room.fetch_add(1, std::memory_order_relaxed)
                                  : 0;
  if (room < from.rooms) {
    const int64_t floor = int64_t(from.top) + room_gap + int64_t(room) * (from.room_slots + room_gap);
    t.run_stack_slots = from.slots;
    t.run_frame_serials = from.serials;
    t.run_stack_floor = int(floor);
    t.run_stack_capacity = floor + from.room_slots;
    t.run_stack_top = int(floor);
  } else {
    copy_shared_stack();
  }
  t.run_stack_entered = true;
  set_frame_base(from.base);
  t.run_stack_depth = from.depth;
  t.run_last_frame_serial = from.last_serial;
  make_room_for_pins(from.pin_count);
  if (from.pin_count > 0)
    std::memcpy(t.run_stack_pins, from.pins, sizeof(pinned_area) * size_t(from.pin_count));
  t.run_stack_pin_count = from.pin_count;
}

// A stop may leave frames in the room: their serials are cleared, as
// the room was found.
void leave_copied_stack() {
  lang_thread_state &t = lang_thread;
  if (!t.run_stack_entered) return;
  if (t.run_stack_floor && t.run_stack_top > t.run_stack_floor)
    std::memset(t.run_frame_serials + t.run_stack_floor, 0,
                sizeof(uint64_t) * size_t(t.run_stack_top - t.run_stack_floor));
  drop_slots();
  t.run_stack_entered = false;
  t.run_stack_top = t.run_stack_depth = 0;
  t.run_stack_base = 0;
  t.run_stack_pin_count = 0;
}

bool stack_is_shared() { return lang_thread.run_stack_floor != 0; }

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
