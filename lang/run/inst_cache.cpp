// The instance cache of object units.
#include "lang/run/inst_cache.h"

#include "base/error_stops.h"
#include "base/record_blocks.h"

namespace {
// One copied argument slot.
struct param {
  stack_value value;
  param *next;
};

// One cached call: its argument copies and the declaration it made.
struct inst {
  param *params;
  object_decl *object;
  inst *next;
};

// List heads of 64 serial numbers.
struct inst_block {
  inst *heads[inst_block_size];
};

record_list<param> param_records;
record_list<inst> inst_records;
std::vector<inst_block *> blocks;  // blocks[k] covers 64k+1 .. 64k+64
// Blocks left over from earlier runs; add_inst takes from here before it allocates.
std::vector<inst_block *> spare_blocks;

// The list head of a covered serial number.
inst **list_of(int serial) {
  int block, slot;
  if (!inst_slot(serial, &block, &slot)) return nullptr;
  // Slots count from 1, the array from 0: serial 65 gives block 1, slot 1, so heads[0] of the
  // second block. The pointer stays good when blocks grows, since the vector holds pointers to the
  // blocks.
  return &blocks[size_t(block)]->heads[slot - 1];
}

// Gives back the argument copies and the entry, but not the object declaration. The caller must
// unlink the entry or drop the whole list.
void free_inst(inst *entry) {
  for (param *p = entry->params; p;) {
    param *next = p->next;
    param_records.give(p);
    p = next;
  }
  inst_records.give(entry);
}

// The entry's values equal locals 1..n.
bool values_match(const inst *entry, int n) {
  const param *p = entry->params;
  for (int k = 1; k <= n; k++, p = p->next) {
    // An entry with fewer than n copies is no match; copies beyond n are not looked at.
    if (!p || !params_equal(p->value, get_local(k))) return false;
  }
  return true;
}
}  // namespace

void init_inst_cache() {
  // Blocks are never freed during a run; a new run reuses them cleared.
  spare_blocks.insert(spare_blocks.end(), blocks.begin(), blocks.end());
  blocks.clear();
  param_records.reset();
  inst_records.reset();
}

bool inst_slot(int serial, int *block, int *slot) {
  if (serial < 1 || serial > int(blocks.size()) * inst_block_size) return false;
  *block = (serial - 1) / inst_block_size;
  *slot = (serial - 1) % inst_block_size + 1;
  return true;
}

void add_inst(int serial, int n, object_decl *object) {
  if (serial < 1) return;
  // Blocks are added until the serial is covered: with none yet, serial 130 adds three, for 1 to
  // 192.
  while (int(blocks.size()) * inst_block_size < serial) {
    inst_block *block;
    if (!spare_blocks.empty()) {
      block = spare_blocks.back();
      spare_blocks.pop_back();
    } else {
      block = new (std::nothrow) inst_block;
      if (!block) FAILED_MALLOC();
    }
    *block = inst_block{};
    blocks.push_back(block);
  }
  inst *entry = inst_records.take();
  entry->object = object;
  // end points at the link to fill next, so the copies keep the order of the locals, as
  // values_match expects. The last link is not written here: the list's end relies on take()
  // giving null links.
  param **end = &entry->params;
  for (int k = 1; k <= n; k++) {
    param *p = param_records.take();
    p->value = get_local(k);
    *end = p;
    end = &p->next;
  }
  inst **head = list_of(serial);
  // The newest entry goes first, so find_inst with n = 0 gives the latest declaration.
  entry->next = *head;
  *head = entry;
}

object_decl *find_inst(int serial, int n) {
  inst **head = list_of(serial);
  if (!head || !*head) return nullptr;
  if (n == 0) return (*head)->object;
  for (inst *entry = *head; entry; entry = entry->next) {
    if (values_match(entry, n)) return entry->object;
  }
  return nullptr;
}

bool params_equal(const stack_value &a, const stack_value &b) {
  if (a.value_tag != b.value_tag) return false;
  switch (a.value_tag) {
    case boolean_tag:
    case char_tag: return a.byte_ == b.byte_;
    case integer_tag: return a.integer == b.integer;
    case unit_tag: return a.unit == b.unit;
    // A NaN equals nothing, itself included, so a call with a NaN argument never finds its entry;
    // 0 and -0 do match.
    case scalar_tag: return a.scalar == b.scalar;
    case complex_tag: return a.complex_.real == b.complex_.real && a.complex_.imag == b.complex_.imag;
    case vector_tag:
      return a.vector_.x == b.vector_.x && a.vector_.y == b.vector_.y && a.vector_.z == b.vector_.z;
    default: CASE_NOT_HANDLED();
  }
}

void free_unit_insts(int serial) {
  inst **head = list_of(serial);
  if (!head) return;
  for (inst *entry = *head; entry;) {
    // Read before free_inst hands the record back.
    inst *next = entry->next;
    free_inst(entry);
    entry = next;
  }
  *head = nullptr;
}

void free_object_insts(int serial, const object_decl *object) {
  // link is the pointer that leads to the entry, the head or a next field, so the first entry is
  // unlinked like any other.
  inst **link = list_of(serial);
  if (!link) return;
  for (; *link; link = &(*link)->next) {
    if ((*link)->object == object) {
      inst *found = *link;
      *link = found->next;
      free_inst(found);
      return;
    }
  }
}

int inst_count(int serial) {
  inst **head = list_of(serial);
  int count = 0;
  for (inst *entry = head ? *head : nullptr; entry; entry = entry->next) count++;
  return count;
}
