// Arrays on the run-time stack.
#include "lang/run/arrays.h"

#include "base/console.h"
#include "base/error_stops.h"
#include "lang/core/data_types.h"
#include "lang/core/stacks.h"
#include "lang/core/syntax_tree.h"
#include "lang/core/var_refs.h"

#include <cstdint>
#include <vector>

bool shares_elements(const decl_attributes &attrs) {
  return attrs.reference || attrs.builtin_param;
}

array_ref unindexed_array_ref(const ast_node *ident) {
  const decl_attributes *attrs = ident_attrs(ident);
  return array_ref{ident_var_index(ident), attrs->form->dimensions, 0, nullptr,
                   shares_elements(*attrs)};
}

// The descriptor of the array in slot g, or 0 while it is unallocated.
static int descriptor_of(int g) {
  stack_value v = get_slot_value(g);
  return v.value_tag == index_tag ? v.index : 0;
}

// Pushes a descriptor for the dimensions (declaration order) and stores a
// stack index to it in slot var. The elements are `shared` when that is
// not 0, else a fresh area right after the descriptor, each element the
// zero of `zero_tag` (when that is not -1).
static void push_descriptor(int var, const std::vector<dimension_bounds> &dims, int shared,
                            int zero_tag = -1) {
  int n = int(dims.size());
  std::vector<int32_t> products(n);
  int64_t product = 1;
  for (int k = n - 1; k >= 0; k--) {
    int64_t extent = int64_t(dims[k].high) - dims[k].low + 1;
    if (extent > INT32_MAX || extent < -INT32_MAX) error_stop("Error - array too large\n");
    product *= extent;
    if (product > INT32_MAX || product < -INT32_MAX) error_stop("Error - array too large\n");
    products[k] = int32_t(product);
  }
  int64_t fresh = shared ? 0 : (product > 0 ? product : 0);
  int64_t total = 3 * int64_t(n) + 1 + fresh;
  if (total > INT32_MAX - int64_t(stack_top())) error_stop("Error - array too large\n");
  if (!stack_room_for(total)) {
    console_printf("Error - not enough memory for an array\n");
    console_printf("        of %ld elements\n", long(product));
    fatal_exit();
  }
  // Storage for a variable of a frame below the current one is pinned to
  // that frame, so popping the frames above keeps it.
  int owner = frame_holding(var + 2);
  int d = stack_top() - 2;
  set_slot_value(var, make_index_value(d));
  push_value(make_index_value(shared ? shared : d + 3 * n + 1));
  for (int k = n - 1; k >= 0; k--) {
    push_value(make_integer_value(dims[k].low));
    push_value(make_integer_value(dims[k].high));
    push_value(make_integer_value(products[k]));
  }
  if (!shared) {
    int first = stack_top() - 2;
    reserve_slots(int(product));
    if (zero_tag >= 0) {
      stack_value zero = tagged_value(zero_tag);
      for (int i = 0; i < int(product); i++) set_slot_value(first + i, zero);
    }
  }
  if (owner != stack_base()) pin_storage(owner);
}

std::vector<dimension_bounds> constant_bounds(const bounds_exp *bounds) {
  std::vector<dimension_bounds> dims;
  for (const array_bounds_exp_node *b = bounds->first; b; b = b->next)
    dims.push_back({b->low, b->high});
  return dims;
}

void allocate_array(int var, const std::vector<dimension_bounds> &dims, bool open, int zero_tag) {
  if (open)
    set_slot_value(var, make_integer_value(0));
  else
    push_descriptor(var, dims, 0, zero_tag);
}

// The slot after the descriptor of an n-dimensional array: dimension m
// has its bounds at end - 3m - 3 and end - 3m - 2.
static int descriptor_end(int d, int n) { return d + 3 * n + 1; }

static int stride_of(int end, int n, int m) {
  return m == n - 1 ? 1 : get_slot_integer(end - 3 * m - 4);
}

void unallocated_element_stop() {
  console_printf("Error - first assignment to a dynamic array\n");
  console_printf("        must assign to the entire array.\n");
  fatal_exit();
}

void index_out_of_range_stop() { error_stop("Error - array index out of range\n"); }

int array_element_address(const array_ref &var, int *size) {
  int d = descriptor_of(var.slot);
  if (d == 0) {
    if (var.index_count > 0) unallocated_element_stop();
    *size = 0;
    return 0;
  }
  int n = var.declared_dims;
  int end = descriptor_end(d, n);
  int64_t offset = 0;
  int used_size = get_slot_integer(end - 1);
  bool out_of_range = false;
  for (int m = 0; m < var.index_count && m < n; m++) {
    int32_t value = var.indexes[m];
    int low = get_slot_integer(end - 3 * m - 3);
    int high = get_slot_integer(end - 3 * m - 2);
    used_size = stride_of(end, n, m);
    if (value < low || value > high)
      out_of_range = true;
    else
      offset += (int64_t(value) - low) * used_size;
  }
  if (out_of_range) index_out_of_range_stop();
  *size = used_size;
  return get_slot_index(d) + int(offset);
}

// The slot of dimension m's bound (0 low, 1 high) of an allocated array.
static int bound_slot(const array_ref &var, int d, int m, int which) {
  int n = var.declared_dims;
  if (m < 0 || m >= n) index_out_of_range_stop();
  return descriptor_end(d, n) - 3 * m - 3 + which;
}

int array_low_bound(const array_ref &var, int m) {
  int d = descriptor_of(var.slot);
  return d == 0 ? 1 : get_slot_integer(bound_slot(var, d, m, 0));
}

int array_high_bound(const array_ref &var, int m) {
  int d = descriptor_of(var.slot);
  return d == 0 ? 0 : get_slot_integer(bound_slot(var, d, m, 1));
}

int array_element_count(const array_ref &var) {
  int d = descriptor_of(var.slot);
  if (d == 0) {
    console_printf("Error - attempted to access an unallocated\n");
    console_printf("        dynamic array.\n");
    fatal_exit();
  }
  return get_slot_integer(descriptor_end(d, var.declared_dims) - 1);
}

void allocate_array_from_exp(const array_ref &target, const ast_node *exp) {
  push_descriptor(target.slot, constant_bounds(array_exp_bounds(exp)), 0);
}

bool allocate_array_like(const array_ref &target, const array_ref &source) {
  int d = descriptor_of(source.slot);
  int n = source.declared_dims;
  int end = descriptor_end(d, n);
  std::vector<dimension_bounds> dims;
  for (int m = source.index_count; m < n; m++)
    dims.push_back({get_slot_integer(end - 3 * m - 3), get_slot_integer(end - 3 * m - 2)});
  bool share = target.reference;
  int elements = 0;
  if (share) {
    int size;
    elements = array_element_address(source, &size);
  }
  push_descriptor(target.slot, dims, elements);
  return share;
}

namespace {
// The assignment of either source: an array expression (exp) or an
// array variable (source).
int assign_whole(const array_ref &target, const array_ref *source, const ast_node *exp) {
  int target_size;
  int target_address = array_element_address(target, &target_size);
  bool from_exp = exp != nullptr;
  int source_size;
  int source_address = from_exp ? 0 : array_element_address(*source, &source_size);
  if (from_exp) source_size = array_exp_count(exp);
  if (source_size == 0) {
    console_printf("Error - tried to assign an unitialized\n");
    console_printf("        array to another variable\n");
    fatal_exit();
  }
  // Only a target that has just taken the source's elements skips the
  // copy: an allocated reference parameter is written through.
  bool shared = false;
  if (target_size == 0 && target_address == 0) {
    if (from_exp)
      allocate_array_from_exp(target, exp);
    else
      shared = allocate_array_like(target, *source);
    target_address = array_element_address(target, &target_size);
  }
  if (source_size != target_size) {
    console_printf("Error - can not assign an array of size %ld\n", long(source_size));
    console_printf("        to an array of size %ld\n", long(target_size));
    fatal_exit();
  }
  if (!from_exp && !shared) copy_slots(source_address, target_address, source_size);
  return target_address;
}
}  // namespace

int assign_array_from_exp(const array_ref &target, const ast_node *exp) {
  return assign_whole(target, nullptr, exp);
}

int assign_array(const array_ref &target, const array_ref &source) {
  return assign_whole(target, &source, nullptr);
}
