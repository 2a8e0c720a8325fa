#include "editor/pad_doc.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QSaveFile>
#include <QStatusBar>
#include <algorithm>

#include "editor/editor_app.h"
#include "editor/editor_logic.h"
#include "editor/editor_resources.h"
#include "editor/main_frame.h"
#include "editor/text_view.h"
#include "editor/tsl_spawn.h"

static std::vector<pad_doc *> docs;
static int untitled_count = 0;  // numbers the untitled documents

const std::vector<pad_doc *> &documents() { return docs; }

static void set_title(pad_doc *doc, const QString &title) {
  doc->title = title;
  doc->frame->setWindowTitle(title);
  frame_window()->update_title();
}

static pad_doc *make_document() {
  pad_doc *doc = new pad_doc;
  doc->view = new text_view(doc);
  doc->frame = frame_window()->mdi->addSubWindow(doc->view);
  doc->frame->setAttribute(Qt::WA_DeleteOnClose);
  QObject::connect(doc->view, &QObject::destroyed, [doc] {
    docs.erase(std::remove(docs.begin(), docs.end(), doc), docs.end());
    delete doc;
  });
  docs.push_back(doc);
  frame_window()->watch_view(doc->view);
  return doc;
}

static void show_document(pad_doc *doc) {
  doc->frame->show();
  doc->view->setFocus();
  frame_window()->mdi->setActiveSubWindow(doc->frame);
  frame_window()->rebuild_menus();
}

pad_doc *new_document() {
  pad_doc *doc = make_document();
  set_title(doc, QString("%1%2").arg(doc_template_field(doc_name_field)).arg(++untitled_count));
  show_document(doc);
  return doc;
}

static void file_error(const QString &what, const QString &path, const QString &reason) {
  QMessageBox::warning(frame_window(), app_title, QString("%1 %2:\n%3").arg(what, path, reason));
}

pad_doc *open_document(const QString &given_path) {
  QString path = QFileInfo(given_path).absoluteFilePath();
  for (pad_doc *doc : docs)
    if (doc->path == path) {
      show_document(doc);
      return doc;
    }
  QFile file(path);
  if (QFileInfo(path).isDir() || !file.open(QIODevice::ReadOnly)) {
    file_error("Cannot open", path, QFileInfo(path).isDir() ? "It is a folder." : file.errorString());
    forget_recent_file(path);
    return nullptr;
  }
  QByteArray bytes = file.readAll();
  pad_doc *doc = make_document();
  doc->path = path;
  doc->view->setPlainText(decode_doc_text(bytes, &doc->encoding));
  doc->view->document()->setModified(false);
  set_title(doc, QFileInfo(path).fileName());
  add_recent_file(path);
  show_document(doc);
  return doc;
}

static QString file_filter() {
  return QString("%1;;All Files (*)").arg(doc_template_field(filter_name_field));
}

void open_with_dialog() {
  QFileDialog dialog(frame_window(), "Open", QString(), file_filter());
  dialog.setFileMode(QFileDialog::ExistingFile);
  if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
    open_document(dialog.selectedFiles().first());
}

bool document_modified(const pad_doc *doc) { return doc->view->document()->isModified(); }

static bool store_document(pad_doc *doc, const QString &path) {
  QSaveFile file(path);
  if (file.open(QIODevice::WriteOnly)) {
    file.write(encode_doc_text(doc->view->toPlainText(), doc->encoding));
    if (file.commit()) {
      doc->path = path;
      doc->view->document()->setModified(false);
      set_title(doc, QFileInfo(path).fileName());
      add_recent_file(path);
      return true;
    }
  }
  file_error("Cannot save", path, file.errorString());
  return false;
}

bool save_document_as(pad_doc *doc) {
  QString start = doc->path.isEmpty() ? doc->title : doc->path;
  QFileDialog dialog(frame_window(), "Save As", start, file_filter());
  dialog.setAcceptMode(QFileDialog::AcceptSave);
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
  frame_window()->mdi->setActiveSubWindow(doc->frame);
  QMessageBox::StandardButton answer = QMessageBox::question(
      frame_window(), app_title, QString("Save changes to %1?").arg(doc->title),
      QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes);
  if (answer == QMessageBox::Cancel) return false;
  if (answer == QMessageBox::No) return true;
  return save_document(doc);
}

void run_go(pad_doc *doc, const std::string &editor_path) {
  std::string path = doc ? QFile::encodeName(doc->path).toStdString() : std::string();
  go_action action = go_decision(doc != nullptr, path, doc && document_modified(doc));
  if (action == go_show_about) {
    show_about();
    return;
  }
  bool saved = true;
  if (action == go_save_only || action == go_save_and_run) saved = save_document(doc);
  if (!go_starts_tsl(action, saved)) return;
  std::string program = tsl_program_path(editor_path), error;
  if (spawn_tsl(program, path, &error) < 0)
    frame_window()->statusBar()->showMessage(
        QString("Cannot start %1: %2").arg(QString::fromStdString(program), QString::fromStdString(error)));
}

void reset_pad_docs() {
  std::vector<pad_doc *> open = docs;
  for (pad_doc *doc : open) delete doc->frame;  // its view's end drops doc
  untitled_count = 0;
}
