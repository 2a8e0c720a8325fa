#include "lang/parse_decls.h"

// The parser is not built yet: every program is a parse error.
bool parse_program(ast_node **root) {
  *root = nullptr;
  return false;
}
