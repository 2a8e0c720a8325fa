// The parts of the editor that decide without a window: what Run > Go
// does, where tsl and the start folder are, the recent-file list.
#pragma once

#include <string>
#include <vector>

// What Run > Go does for the active document.
enum go_action {
  go_show_about,     // no document: the application's handler takes Go
  go_nothing,        // untitled and unmodified
  go_save_only,      // untitled and modified: ask for a name, save, stop
  go_save_and_run,   // titled and modified: save, then start tsl
  go_run,            // titled and unmodified: start tsl
};
go_action go_decision(bool has_document, const std::string &path, bool modified);

// After the save that go_decision asked for: start tsl only on a titled
// document whose save succeeded.
bool go_starts_tsl(go_action action, bool saved);

// tsl beside the editor: the editor's folder followed by "tsl".
std::string tsl_program_path(const std::string &editor_path);

// The folder that the editor makes current: its own folder followed by "..".
std::string start_folder(const std::string &editor_path);

constexpr int recent_file_max = 4;

// Puts path at the front of the list, dropping an older copy and the
// entries past recent_file_max.
void recent_file_add(std::vector<std::string> *list, const std::string &path);
void recent_file_remove(std::vector<std::string> *list, const std::string &path);

// The whole command line after the program name, as one path: the words
// the shell split are joined again with one blank.
std::string command_line_path(int argc, char **argv);

// Where a new document's child window goes in a workspace of client_width
// x client_height, as Windows places an MDI child of the default size.
// spacing is the cascade step (a title bar's height), earlier the number
// of children made before this one since the workspace was last empty.
// Of steps, the client height over three spacings, every child is the
// client area less steps spacings in both directions, and each further
// child lies one spacing further down and right, back at the corner after
// steps moves: a child always lies within the client area.
struct child_place {
  int x, y, width, height;
};
child_place default_child_place(int client_width, int client_height, int spacing, int earlier);
