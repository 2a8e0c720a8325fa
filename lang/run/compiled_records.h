// The record pools of the compiled form, shared by the modules that
// translate into it.
#pragma once

#include "base/record_blocks.h"
#include "lang/run/compiled.h"

extern record_pool<cexp> compiled_exps;
extern record_pool<cstmt> compiled_stmts;
extern record_pool<cref> compiled_refs;
extern record_list<ccall> compiled_calls;
extern record_list<cunit> compiled_units;

// Forgets every record handed out; the blocks are used again.
void reset_compiled_records();
