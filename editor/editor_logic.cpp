/*
 * Makes the editor's decisions without a window, a file or any state of its own: each function
 * works from its arguments alone. Run > Go asks go_decision first, carries out the save it calls
 * for, then asks go_starts_tsl.
 */
#include "editor/editor_logic.h"

#include "base/split_path.h"

#include <algorithm>

go_action go_decision(bool has_document, const std::string &path, bool modified) {
  if (!has_document) return go_show_about;
  if (path.empty()) return modified ? go_save_only : go_nothing;
  return modified ? go_save_and_run : go_run;
}

bool go_starts_tsl(go_action action, bool saved) {
  if (action == go_run) return true;
  return action == go_save_and_run && saved;
}

static std::string editor_folder(const std::string &editor_path) {
  std::string folder, name;
  split_path(&folder, &name, &editor_path);
  return folder;
}

std::string tsl_program_path(const std::string &editor_path) {
  return editor_folder(editor_path) + "tsl";
}

std::string start_folder(const std::string &editor_path) {
  return editor_folder(editor_path) + "..";
}

void recent_file_remove(std::vector<std::string> *list, const std::string &path) {
  list->erase(std::remove(list->begin(), list->end(), path), list->end());
}

void recent_file_add(std::vector<std::string> *list, const std::string &path) {
  if (path.empty()) return;
  // Removing first means that reopening a listed file moves it to the front instead of listing it
  // twice or pushing another out.
  recent_file_remove(list, path);
  list->insert(list->begin(), path);
  if (list->size() > (size_t)recent_file_max) list->resize(recent_file_max);
}

std::string command_line_path(int argc, char **argv) {
  std::string path;
  for (int i = 1; i < argc; i++) {
    if (i > 1) path += ' ';
    path += argv[i];
  }
  return path;
}

// At 800 x 600 with spacing 20, steps is 10 and every child is 600 x 400: earlier = 3 gives (60,
// 60), 10 gives (200, 200), which just reaches the far corner, and 11 is back at (0, 0). Raising
// spacing to at least 1 keeps the division valid.
child_place default_child_place(int client_width, int client_height, int spacing, int earlier) {
  spacing = std::max(1, spacing);
  int steps = std::max(0, client_height) / (3 * spacing);
  int step = spacing * (std::max(0, earlier) % (steps + 1));
  return {step, step, std::max(1, client_width - steps * spacing),
          std::max(1, client_height - steps * spacing)};
}
