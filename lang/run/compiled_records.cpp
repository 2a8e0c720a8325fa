// The record pools of the compiled form.
#include "lang/run/compiled_records.h"

// Defines the storage behind the five global pools and resets them together, so that none keeps
// records while another starts afresh.
record_pool<cexp> compiled_exps;
record_pool<cstmt> compiled_stmts;
record_pool<cref> compiled_refs;
record_list<ccall> compiled_calls;
record_list<cunit> compiled_units;

void reset_compiled_records() {
  compiled_exps.reset();
  compiled_stmts.reset();
  compiled_refs.reset();
  compiled_calls.reset();
  compiled_units.reset();
}
