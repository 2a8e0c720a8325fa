/*
 * Saves documents and settles whether one may be closed, asking the user where needed. Both save
 * commands end in store_document, which writes the file and then brings the path, modified flag,
 * title and recent-file list into line with it. Closing goes through save_document, so a cancelled
 * dialog or a failed write also stops the close.
 */
#include "editor/pad_doc.h"

#include "editor/editor_resources.h"
#include "editor/recent_files.h"
#include "editor/text_view.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QSaveFile>

void set_document_title(pad_doc *doc, const QString &title) {
  doc->title = title;
  doc->frame->setWindowTitle(title);
  if (doc->title_changed) doc->title_changed(doc);
}

bool document_modified(const pad_doc *doc) { return doc->view->document()->isModified(); }

QString document_file_filter() {
  return QString("%1;;All Files (*)").arg(doc_template_field(filter_name_field));
}

void show_file_error(QWidget *parent, const QString &what, const QString &path,
                     const QString &reason) {
  // The three texts go in by one arg call, so a path that holds "%3" is shown as it is.
  QMessageBox::warning(parent, app_title, QString("%1 %2:\n%3").arg(what, path, reason));
}

static bool store_document(pad_doc *doc, const QString &path) {
  QSaveFile file(path);
  if (file.open(QIODevice::WriteOnly)) {
    file.write(encode_doc_text(doc->view->toPlainText(), doc->encoding));
    // QSaveFile writes to a temporary file until commit puts it in place; a failure up to here
    // leaves the old file, the document's path and its modified flag as they were.
    if (file.commit()) {
      doc->path = path;
      doc->view->document()->setModified(false);
      set_document_title(doc, QFileInfo(path).fileName());
      add_recent_file(path);
      return true;
    }
  }
  show_file_error(doc->view->window(), "Cannot save", path, file.errorString());
  return false;
}

bool save_document_as(pad_doc *doc) {
  QString start = doc->path.isEmpty() ? doc->title : doc->path;
  QFileDialog dialog(doc->view->window(), "Save As", start, document_file_filter());
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  // The first character, the dot, is dropped: ".kepl" gives "kepl".
  dialog.setDefaultSuffix(QString(doc_template_field(filter_ext_field)).mid(1));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
  return store_document(doc, QFileInfo(dialog.selectedFiles().first()).absoluteFilePath());
}

bool save_document(pad_doc *doc) {
  if (doc->path.isEmpty()) return save_document_as(doc);
  return store_document(doc, doc->path);
}

bool can_close_document(pad_doc *doc) {
  if (!document_modified(doc)) return true;
  doc->frame->mdiArea()->setActiveSubWindow(doc->frame);
  QMessageBox::StandardButton answer = QMessageBox::question(
      doc->view->window(), app_title, QString("Save changes to %1?").arg(doc->title),
      QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes);
  if (answer == QMessageBox::Cancel) return false;
  // The document stays modified after No, so a second call would ask again.
  if (answer == QMessageBox::No) return true;
  return save_document(doc);
}
