/*
 * Holds the tables that the main window is built from, so that a command, key or button is changed
 * here rather than in the window code. The command ids tie them together: a menu entry, an
 * accelerator and a toolbar slot with the same id end up on one action. The one function cuts the
 * document template string into its fields.
 */
#include "editor/editor_resources.h"

#include <string>

const char *const app_title = "TslEdit";
// The leading newline makes field 0, window_title_field, empty, so \"Untitled\" is field 1. The
// order must follow doc_template_index, up to \"KEPL Files\" as field 8.
const char *const doc_template =
    "\nUntitled\nKEPL Document\nKEPL Files (*.kepl)\n.kepl\nKEPLtFileType\n"
    "KEPL File Type\nKEPL\nKEPL Files";
const char *const run_go_prompt = "Run the active document";
const char *const idle_prompt = "Ready";
const char *const about_caption = "About TslEdit";
const char *const about_version = "Version 1.6";

// Splits the string on the first call and keeps the pieces in a static vector that is not changed
// afterwards, so the pointers returned stay valid. An index past the last field gives an empty
// string.
const char *doc_template_field(doc_template_index index) {
  static std::vector<std::string> fields;
  if (fields.empty()) {
    std::string all = doc_template;
    std::string::size_type start = 0;
    for (;;) {
      std::string::size_type end = all.find('\n', start);
      // The last field has no newline after it: end is npos then, and substr takes the rest.
      fields.push_back(all.substr(start, end == std::string::npos ? end : end - start));
      if (end == std::string::npos) break;
      start = end + 1;
    }
  }
  return (size_t)index < fields.size() ? fields[index].c_str() : "";
}

const std::vector<menu_entry> menu_no_doc = {
    {0, cmd_none, "&File"},
    {1, cmd_file_new, "&New\tCtrl+N"},
    {1, cmd_file_open, "&Open...\tCtrl+O"},
    {1, cmd_none, nullptr},
    {1, cmd_file_print_setup, "P&rint Setup..."},
    {1, cmd_none, nullptr},
    {1, cmd_file_mru_file1, "Recent File"},
    {1, cmd_none, nullptr},
    {1, cmd_app_exit, "E&xit"},
    {0, cmd_none, "&View"},
    {1, cmd_view_toolbar, "&Toolbar"},
    {1, cmd_view_status_bar, "&Status Bar"},
    {0, cmd_none, "&Help"},
    {1, cmd_app_about, "&About TslEdit..."},
};

// The part of a text after the tab only shows the key; the keys that work come from accelerators,
// so change both together.
const std::vector<menu_entry> menu_doc = {
    {0, cmd_none, "&File"},
    {1, cmd_file_new, "&New\tCtrl+N"},
    {1, cmd_file_open, "&Open...\tCtrl+O"},
    {1, cmd_file_close, "&Close"},
    {1, cmd_file_save, "&Save\tCtrl+S"},
    {1, cmd_file_save_as, "Save &As..."},
    {1, cmd_none, nullptr},
    {1, cmd_file_print, "&Print...\tCtrl+P"},
    {1, cmd_file_print_setup, "P&rint Setup..."},
    {1, cmd_none, nullptr},
    {1, cmd_file_mru_file1, "Recent File"},
    {1, cmd_none, nullptr},
    {1, cmd_app_exit, "E&xit"},
    {0, cmd_none, "&Edit"},
    {1, cmd_edit_undo, "&Undo\tCtrl+Z"},
    {1, cmd_none, nullptr},
    {1, cmd_edit_cut, "Cu&t\tCtrl+X"},
    {1, cmd_edit_copy, "&Copy\tCtrl+C"},
    {1, cmd_edit_paste, "&Paste\tCtrl+V"},
    {1, cmd_edit_clear, "&Delete\tDel"},
    {1, cmd_none, nullptr},
    {1, cmd_edit_find, "&Find..."},
    {1, cmd_edit_repeat, "Find &Next\tF3"},
    {1, cmd_edit_replace, "&Replace..."},
    {1, cmd_none, nullptr},
    {1, cmd_edit_select_all, "Select &All"},
    {0, cmd_none, "&View"},
    {1, cmd_view_toolbar, "&Toolbar"},
    {1, cmd_view_status_bar, "&Status Bar"},
    {0, cmd_none, "&Window"},
    {1, cmd_window_cascade, "&Cascade"},
    {1, cmd_window_tile_horz, "&Tile"},
    {1, cmd_window_arrange, "&Arrange Icons"},
    {0, cmd_none, "&Run"},
    {1, cmd_run_go, "&Go\tCtrl+G"},
    {0, cmd_none, "&Help"},
    {1, cmd_app_about, "&About TslEdit..."},
};

// An id may appear more than once: Ctrl+C and Ctrl+Ins both become shortcuts of the copy action,
// in this order.
const std::vector<accelerator> accelerators = {
    {"Ctrl+C", cmd_edit_copy},       {"Ctrl+Ins", cmd_edit_copy},
    {"Ctrl+G", cmd_run_go},          {"Ctrl+N", cmd_file_new},
    {"Ctrl+O", cmd_file_open},       {"Ctrl+P", cmd_file_print},
    {"Ctrl+S", cmd_file_save},       {"Ctrl+V", cmd_edit_paste},
    {"Shift+Ins", cmd_edit_paste},   {"Ctrl+X", cmd_edit_cut},
    {"Shift+Del", cmd_edit_cut},     {"Ctrl+Z", cmd_edit_undo},
    {"Alt+Backspace", cmd_edit_undo}, {"F3", cmd_edit_repeat},
    {"Shift+F1", cmd_context_help},  {"F6", cmd_next_pane},
    {"Shift+F6", cmd_prev_pane},
};

const std::vector<int> toolbar_slots = {
    cmd_file_new, cmd_file_open, cmd_file_save, cmd_none,
    cmd_edit_cut, cmd_edit_copy, cmd_edit_paste, cmd_none,
    cmd_file_print, cmd_app_about, cmd_none, cmd_run_go,
};

// The order must match the Caps, Num, Scroll order in which lock_key_states answers, since the
// main window pairs them by index.
const std::vector<const char *> indicators = {"CAP", "NUM", "SCRL"};
