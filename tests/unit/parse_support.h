// Parsing a KEPL program inside the unit tests: the program is written to
// a fresh folder next to a copy of the repository's kepl_prims and parsed
// from there; the console text is kept without its "\r".
#pragma once

#include "base/console.h"
#include "lang/core/syntax_tree.h"
#include "lang/front/parse_decls.h"
#include "lang/front/source_files.h"
#include "test_support.h"

#include <filesystem>
#include <string>
#include <unistd.h>

struct parsed_program {
  bool ok = false;
  ast_node *root = nullptr;
  std::string console;  // what the parse printed
};

// Parses program; prims, when given, replaces kepl_prims.
inline parsed_program parse_text(const std::string &program, const std::string *prims = nullptr) {
  temp_folder scratch;
  scratch.write("p.kepl", program);
  if (prims) {
    scratch.write("kepl_prims", *prims);
  } else {
    std::filesystem::copy_file(std::string(TSL_SOURCE_DIR) + "/kepl_prims",
                               scratch.path() + "/kepl_prims");
  }
  std::string cwd = std::filesystem::current_path().string();
  std::filesystem::current_path(scratch.path());
  reset_source_files();
  reset_console();
  parsed_program result;
  if (Open_file("p.kepl")) result.ok = parse_program(&result.root);
  close_all_files();
  std::filesystem::current_path(cwd);
  for (char c : console_text())
    if (c != '\r') result.console += c;
  return result;
}

// The declaration of the program's last unit (the root's last declaration).
inline ast_node *last_decl(const ast_node *root) {
  ast_node *d = root->op3.node;
  while (d && d->next) d = d->next;
  return d;
}

// The n-th declaration (from 0) of the root.
inline ast_node *nth_decl(const ast_node *root, int n) {
  ast_node *d = root->op3.node;
  for (int i = 0; d && i < n; i++) d = d->next;
  return d;
}
