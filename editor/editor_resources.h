// The editor's resources as data: titles, the document template's
// strings, both menus, the accelerators, the toolbar and the About box.
#pragma once

#include <vector>

// Command ids; the menus, the accelerators and the toolbar name them.
enum command_id {
  cmd_none = 0,
  cmd_run_go = 32769,
  cmd_file_new = 57600,
  cmd_file_open = 57601,
  cmd_file_close = 57602,
  cmd_file_save = 57603,
  cmd_file_save_as = 57604,
  cmd_file_print_setup = 57606,
  cmd_file_print = 57607,
  cmd_file_mru_file1 = 57616,
  cmd_edit_clear = 57632,
  cmd_edit_copy = 57634,
  cmd_edit_cut = 57635,
  cmd_edit_find = 57636,
  cmd_edit_paste = 57637,
  cmd_edit_repeat = 57640,
  cmd_edit_replace = 57641,
  cmd_edit_select_all = 57642,
  cmd_edit_undo = 57643,
  cmd_window_arrange = 57649,
  cmd_window_cascade = 57650,
  cmd_window_tile_horz = 57651,
  cmd_app_about = 57664,
  cmd_app_exit = 57665,
  cmd_context_help = 57668,
  cmd_next_pane = 57680,
  cmd_prev_pane = 57681,
  cmd_view_toolbar = 59392,
  cmd_view_status_bar = 59393,
};

extern const char *const app_title;         // string 128
extern const char *const doc_template;      // string 129, fields split by "\n"
extern const char *const run_go_prompt;     // string 32769
extern const char *const idle_prompt;       // the message pane at rest
extern const char *const about_caption;
extern const char *const about_version;

// The fields of the document template string.
enum doc_template_index {
  window_title_field, doc_name_field, file_new_name_field, filter_name_field,
  filter_ext_field, reg_file_type_id_field, reg_file_type_name_field,
  filter_mac_ext_field, filter_win_ext_field
};
const char *doc_template_field(doc_template_index index);

// A menu entry: a popup starts with its title and id cmd_none, its entries
// follow at depth 1; a separator is an entry with no text.
struct menu_entry {
  int depth;
  int id;
  const char *text;
};
extern const std::vector<menu_entry> menu_no_doc;   // menu 128
extern const std::vector<menu_entry> menu_doc;      // menu 129

// One key of accelerator table 128, in Qt's portable key text.
struct accelerator {
  const char *keys;
  int id;
};
extern const std::vector<accelerator> accelerators;

// Toolbar bitmap 128: 12 slots, cmd_none for a separator.
extern const std::vector<int> toolbar_slots;

// Status-bar indicators after the message pane.
extern const std::vector<const char *> indicators;
