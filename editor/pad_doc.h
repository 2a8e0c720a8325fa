// The document: the raw text of one edit view in an MDI child window and
// its file. The main window owns the documents; a document tells it of a
// new title through the callback that it sets.
#pragma once

#include "editor/doc_text.h"

#include <QString>
#include <functional>

class QMdiSubWindow;
class QWidget;
class text_view;

struct pad_doc {
  QString path;           // the file; empty while untitled
  QString title;          // the file's name, or "Untitled" and a number
  doc_encoding encoding;  // how the file's bytes became the text
  text_view *view = nullptr;
  QMdiSubWindow *frame = nullptr;
  std::function<void(pad_doc *)> title_changed;  // set by the owner
};

// Gives the document and its child window the title, and tells the owner.
void set_document_title(pad_doc *doc, const QString &title);

bool document_modified(const pad_doc *doc);

// The file dialogs' filter: the document type's, then all files.
QString document_file_filter();

// Says in a message box over parent that what (opening, saving) failed.
void show_file_error(QWidget *parent, const QString &what, const QString &path,
                     const QString &reason);

// File Save: asks for a name when the document has none. False when the
// user cancelled or the file could not be written (after saying so).
bool save_document(pad_doc *doc);
bool save_document_as(pad_doc *doc);

// Asks whether to save a modified document; false when the user cancels
// or the save fails.
bool can_close_document(pad_doc *doc);
