/*
 * Checks the editor's decisions and text conversions without a window, mostly as tables of inputs
 * and expected results. Functions for the Go command, recent files, command line and child
 * placement are called with plain values. The text tests pass bytes through decode_doc_text and
 * back through encode_doc_text, with doc_encoding carrying what the text alone can't tell. Only
 * the shell file tests that write touch the disk, and they do so in a temporary folder.
 */
#include "editor/doc_text.h"
#include "editor/editor_logic.h"
#include "editor/editor_resources.h"
#include "editor/shell_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
TEST(RunGo, DecisionTable) {
  struct go_case {
    bool has_document;
    const char *path;
    bool modified;
    go_action action;
    bool starts_when_saved, starts_when_save_failed;
  };
  // A document without a path never starts tsl, even when its save succeeds. With a path, a
  // modified document starts it only after a good save; an unmodified one needs no save, so the
  // flag makes no difference.
  const go_case cases[] = {
      {false, "", false, go_show_about, false, false},
      {true, "", false, go_nothing, false, false},
      {true, "", true, go_save_only, false, false},
      {true, "/k/a.kepl", true, go_save_and_run, true, false},
      {true, "/k/a.kepl", false, go_run, true, true},
  };
  for (const go_case &c : cases) {
    go_action action = go_decision(c.has_document, c.path, c.modified);
    EXPECT_EQ(action, c.action) << c.path << " " << c.modified;
    EXPECT_EQ(go_starts_tsl(action, true), c.starts_when_saved) << c.path << " " << c.modified;
    EXPECT_EQ(go_starts_tsl(action, false), c.starts_when_save_failed) << c.path << " " << c.modified;
  }
}

TEST(RunGo, ProgramAndStartFolderComeFromTheEditorsPath) {
  struct path_case {
    const char *editor, *program, *folder;
  };
  const path_case cases[] = {
      {"/opt/tsl/build/TslEdit", "/opt/tsl/build/tsl", "/opt/tsl/build/.."},
      {"/with blank/TslEdit", "/with blank/tsl", "/with blank/.."},
      {"/TslEdit", "/tsl", "/.."},
      {"TslEdit", "tsl", ".."},
  };
  // The results are built from the text alone: ".." is appended and not resolved, and a path
  // without a folder gives the bare names "tsl" and "..".
  for (const path_case &c : cases) {
    EXPECT_EQ(tsl_program_path(c.editor), c.program) << c.editor;
    EXPECT_EQ(start_folder(c.editor), c.folder) << c.editor;
  }
}

TEST(RecentFiles, NewestFirstWithoutCopiesAtMostFour) {
  std::vector<std::string> list;
  // The fifth path pushes out "/a", the oldest.
  for (const char *path : {"/a", "/b", "/c", "/d", "/e"}) recent_file_add(&list, path);
  EXPECT_EQ(list, (std::vector<std::string>{"/e", "/d", "/c", "/b"}));
  // A path already listed moves to the front instead of appearing twice. An empty path, or
  // removing one that is not listed, changes nothing.
  recent_file_add(&list, "/c");
  EXPECT_EQ(list, (std::vector<std::string>{"/c", "/e", "/d", "/b"}));
  recent_file_add(&list, "");
  EXPECT_EQ(list.size(), 4u);
  recent_file_remove(&list, "/e");
  recent_file_remove(&list, "/not there");
  EXPECT_EQ(list, (std::vector<std::string>{"/c", "/d", "/b"}));
}

TEST(CommandLine, TheWholeTextIsOnePath) {
  char program[] = "TslEdit", my[] = "my", scene[] = "scene.kepl", one[] = "/k/one file.kepl";
  char *split[] = {program, my, scene};
  char *whole[] = {program, one};
  // The words after the program's name are joined by single blanks, so a path with a blank works
  // unquoted as well as quoted. With no words the path is empty.
  EXPECT_EQ(command_line_path(1, split), "");
  EXPECT_EQ(command_line_path(3, split), "my scene.kepl");
  EXPECT_EQ(command_line_path(2, whole), "/k/one file.kepl");
}

TEST(ChildWindows, DefaultSizeCascadedWithinTheClientArea) {
  struct place_case {
    int client_width, client_height, spacing, earlier;
    child_place place;
  };
  // 520 / (3 * 24) = 7 steps: the children are the client less 168 pixels
  // each way, at 0, 24, ..., 168, then at the corner again.
  const place_case cases[] = {
      {800, 520, 24, 0, {0, 0, 632, 352}},
      {800, 520, 24, 1, {24, 24, 632, 352}},
      {800, 520, 24, 7, {168, 168, 632, 352}},
      {800, 520, 24, 8, {0, 0, 632, 352}},
      {800, 520, 24, 9, {24, 24, 632, 352}},
      // Lower than three steps: the whole client area, no cascade.
      {300, 71, 24, 0, {0, 0, 300, 71}},
      {300, 71, 24, 2, {0, 0, 300, 71}},
      {300, 72, 24, 1, {24, 24, 276, 48}},
      // Narrower than the steps, no client area, a step of nothing.
      {100, 520, 24, 3, {72, 72, 1, 352}},
      {0, 0, 24, 5, {0, 0, 1, 1}},
      {90, 90, 0, 1, {1, 1, 60, 60}},
  };
  // A height of 72 gives 72 / (3 * 24) = 1 step, so the child is 276 x 48; 71 gives none. A width
  // of 100 less 168 would be negative and becomes 1. A spacing of 0 counts as 1: 90 / 3 = 30
  // steps, leaving 60 x 60.
  for (const place_case &c : cases) {
    child_place got = default_child_place(c.client_width, c.client_height, c.spacing, c.earlier);
    SCOPED_TRACE(testing::Message() << c.client_width << " x " << c.client_height << " step "
                                    << c.spacing << " after " << c.earlier);
    EXPECT_EQ(got.x, c.place.x);
    EXPECT_EQ(got.y, c.place.y);
    EXPECT_EQ(got.width, c.place.width);
    EXPECT_EQ(got.height, c.place.height);
  }
}

TEST(DocText, LoadAndStoreChangeNoByte) {
  const QByteArray files[] = {
      QByteArray("program a;\ndo b;\n"),
      QByteArray("program a;\r\ndo b;\r\n"),
      QByteArray("caf\xc3\xa9\n"),          // UTF-8
      QByteArray("caf\xe9 \x80\xff\r\n"),   // not UTF-8
      QByteArray("no line end"),
      QByteArray(),
  };
  for (const QByteArray &bytes : files) {
    doc_encoding encoding;
    // Decoding drops the carriage returns and notes the line ends and character set in encoding.
    // Bytes that are not valid UTF-8 are read as Latin-1, where each byte is one character, so
    // they can be written back unchanged.
    QString text = decode_doc_text(bytes, &encoding);
    EXPECT_FALSE(text.contains('\r')) << bytes.toStdString();
    EXPECT_EQ(encode_doc_text(text, encoding), bytes) << bytes.toStdString();
  }
}

TEST(DocText, TextPastLatin1IsStoredAsUtf8) {
  doc_encoding encoding;
  QString text = decode_doc_text(QByteArray("caf\xe9\n"), &encoding);
  EXPECT_TRUE(encoding.latin1);
  EXPECT_EQ(text, QString::fromUtf8("caf\xc3\xa9\n"));
  // U+263A does not fit in a Latin-1 byte, so the whole text changes to UTF-8: the old byte e9
  // becomes c3 a9, and the new character e2 98 ba.
  EXPECT_EQ(encode_doc_text(text + QChar(0x263a), encoding), QByteArray("caf\xc3\xa9\n\xe2\x98\xba"));
}

TEST(Resources, DocumentTemplateFields) {
  const char *expected[] = {"", "Untitled", "KEPL Document", "KEPL Files (*.kepl)", ".kepl",
                            "KEPLtFileType", "KEPL File Type", "KEPL", "KEPL Files"};
  for (int i = 0; i < 9; i++) EXPECT_STREQ(doc_template_field((doc_template_index)i), expected[i]);
  // An index past the last field gives an empty string, not a null pointer.
  EXPECT_STREQ(doc_template_field((doc_template_index)9), "");
  EXPECT_EQ(toolbar_slots.size(), 12u);
}

TEST(ShellFiles, WrittenOnlyWhenTheyDiffer) {
  QTemporaryDir data;
  ASSERT_TRUE(data.isValid());
  QString mime = data.path() + "/mime/packages/KEPLtFileType.xml";
  QString entry = data.path() + "/applications/TslEdit.desktop";
  ASSERT_TRUE(register_shell_file_types("/opt/k/TslEdit", data.path()));
  ASSERT_TRUE(QFileInfo::exists(mime));
  ASSERT_TRUE(QFileInfo::exists(entry));

  // Starts as true so that the check for false shows that the call set it. The same contents leave
  // the file alone; a moved program changes the Exec line and makes a new write necessary.
  bool written = true;
  EXPECT_TRUE(write_if_different(entry, tsledit_desktop_entry("/opt/k/TslEdit"), &written));
  EXPECT_FALSE(written);
  EXPECT_TRUE(write_if_different(entry, tsledit_desktop_entry("/opt/moved/TslEdit"), &written));
  EXPECT_TRUE(written);
  QFile file(entry);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_TRUE(file.readAll().contains("Exec=/opt/moved/TslEdit %f\n"));

  // A folder in the way of the file: a failure, not a crash.
  QDir().mkpath(data.path() + "/blocked/x.desktop");
  EXPECT_FALSE(write_if_different(data.path() + "/blocked/x.desktop", "text", &written));
}

TEST(ShellFiles, ContentsNameTheTypeAndQuoteTheProgram) {
  QString xml = kepl_mime_xml();
  EXPECT_TRUE(xml.contains("<mime-type type=\"text/x-kepl\">"));
  EXPECT_TRUE(xml.contains("<glob pattern=\"*.kepl\"/>"));
  EXPECT_TRUE(xml.contains("<comment>KEPL File Type</comment>"));
  struct exec_case {
    const char *path, *exec;
  };
  // A blank or a '$' puts the path in quotes. The '$' also gets a backslash, which is doubled
  // because desktop files escape backslashes in strings, so the file holds two. '%' starts a field
  // code such as %f, so a literal one is written "%%".
  const exec_case cases[] = {
      {"/opt/TslEdit", "Exec=/opt/TslEdit %f\n"},
      {"/my tools/TslEdit", "Exec=\"/my tools/TslEdit\" %f\n"},
      {"/a$b/TslEdit", "Exec=\"/a\\\\$b/TslEdit\" %f\n"},
      {"/100%/TslEdit", "Exec=/100%%/TslEdit %f\n"},
  };
  for (const exec_case &c : cases) {
    QString entry = tsledit_desktop_entry(c.path);
    EXPECT_TRUE(entry.contains(c.exec)) << entry.toStdString();
    EXPECT_TRUE(entry.contains("MimeType=text/x-kepl;\n"));
    EXPECT_TRUE(entry.startsWith("[Desktop Entry]\n"));
  }
}
}  // namespace
