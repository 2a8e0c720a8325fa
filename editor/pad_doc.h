// The document: the raw text of one edit view in an MDI child window,
// its file, and Run > Go.
#pragma once

#include <QString>
#include <string>
#include <vector>

#include "editor/doc_text.h"

class QMdiSubWindow;
class text_view;

struct pad_doc {
  QString path;           // the file; empty while untitled
  QString title;          // the file's name, or "Untitled" and a number
  doc_encoding encoding;  // how the file's bytes became the text
  text_view *view = nullptr;
  QMdiSubWindow *frame = nullptr;
};

// The open documents, oldest first.
const std::vector<pad_doc *> &documents();

// File New: an empty untitled document.
pad_doc *new_document();

// Opens path (made absolute), or brings its document forward when it is
// open already. Says why in a message box and returns null on failure.
pad_doc *open_document(const QString &path);

// File Open: asks for a file and opens it.
void open_with_dialog();

bool document_modified(const pad_doc *doc);

// File Save: asks for a name when the document has none. False when the
// user cancelled or the file could not be written (after saying so).
bool save_document(pad_doc *doc);
bool save_document_as(pad_doc *doc);

// Asks whether to save a modified document; false when the user cancels
// or the save fails.
bool can_close_document(pad_doc *doc);

// Run > Go on the document (null: no document open). The program tsl is
// found beside editor_path.
void run_go(pad_doc *doc, const std::string &editor_path);

void reset_pad_docs();
