/*
 * Runs the editor's main window: an MDI area of documents, with menus, toolbar and status bar
 * built from the resource tables. Each command id has one QAction, shared by menus, toolbar and
 * keys, whose trigger goes through run_command to the document of the current child window.
 * Whether docs is empty decides which menu is shown. A document lives as long as its view: the
 * view's destroyed signal drops it from docs and deletes it, and a deferred call then rebuilds the
 * menus.
 */
#include "editor/main_frame.h"

#include "editor/about_box.h"
#include "editor/editor_logic.h"
#include "editor/editor_resources.h"
#include "editor/find_dialog.h"
#include "editor/lock_keys.h"
#include "editor/pad_doc.h"
#include "editor/recent_files.h"
#include "editor/text_view.h"
#include "editor/tsl_spawn.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMimeData>
#include <QPageSetupDialog>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QUrl>
#include <QWhatsThis>
#include <algorithm>
#include <unistd.h>

// Set by the constructor and cleared by the destructor, so it is null while no main window exists.
static main_frame *the_frame = nullptr;

main_frame *frame_window() { return the_frame; }

// The order matters: create_actions fills the action map that on_create takes the toolbar's
// buttons from, and rebuild_menus needs both the actions and mdi.
main_frame::main_frame(const std::string &path) : editor_path(path) {
  the_frame = this;
  printer = new QPrinter();
  mdi = new QMdiArea(this);
  mdi->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  mdi->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setCentralWidget(mdi);
  setWindowTitle(app_title);
  setAcceptDrops(true);
  create_actions();
  on_create(path);
  connect(mdi, &QMdiArea::subWindowActivated, this, [this] {
    update_title();
    update_commands();
  });
  // Paste is enabled by what the clipboard holds, which other programs change too.
  connect(QApplication::clipboard(), &QClipboard::dataChanged, this, [this] { update_commands(); });
  // The indicators follow the lock keys, and ended children are reaped.
  idle_timer = new QTimer(this);
  connect(idle_timer, &QTimer::timeout, this, [this] {
    update_indicators();
    reap_children();
  });
  idle_timer->start(500);
  set_recent_files_listener([this] { rebuild_menus(); });
  set_find_host(this, [this]() -> QPlainTextEdit * {
    pad_doc *doc = active_document();
    return doc ? doc->view : nullptr;
  });
  rebuild_menus();
}

main_frame::~main_frame() {
  // Deleting a child window destroys its view, whose destroyed handler erases the document from
  // docs, so the loop runs over a copy. It has to happen in this body: left to Qt's deletion of
  // child widgets, the handler would run after docs itself was destroyed.
  std::vector<pad_doc *> open = docs;
  for (pad_doc *doc : open) delete doc->frame;  // its view's end drops doc
  // Both callbacks capture this and would outlive the window if they stayed registered.
  set_find_host(nullptr, nullptr);
  set_recent_files_listener(nullptr);
  // A QPrinter is no QObject, so no parent deletes it.
  delete printer;
  if (the_frame == this) the_frame = nullptr;
}

// A toolbar icon from the desktop theme, else from the style.
static QIcon tool_icon(const char *theme_name, QStyle::StandardPixmap fallback) {
  QIcon icon = QIcon::fromTheme(theme_name);
  // SP_CustomBase stands for \"no style icon\" in the table below. The icon then stays null and
  // the toolbar shows the action's icon text.
  if (icon.isNull() && fallback != QStyle::SP_CustomBase) icon = QApplication::style()->standardIcon(fallback);
  return icon;
}

void main_frame::on_create(const std::string &path) {
  // tsl inherits this folder and looks for tslrc from it.
  if (chdir(start_folder(path).c_str()) != 0) {
    // The folder stays as it was; tsl then looks for tslrc from there.
  }
  toolbar = addToolBar("Toolbar");
  toolbar->setObjectName("toolbar");
  toolbar->setMovable(false);
  static const std::map<int, std::pair<const char *, QStyle::StandardPixmap>> icons = {
      {cmd_file_new, {"document-new", QStyle::SP_FileIcon}},
      {cmd_file_open, {"document-open", QStyle::SP_DialogOpenButton}},
      {cmd_file_save, {"document-save", QStyle::SP_DialogSaveButton}},
      {cmd_edit_cut, {"edit-cut", QStyle::SP_CustomBase}},
      {cmd_edit_copy, {"edit-copy", QStyle::SP_CustomBase}},
      {cmd_edit_paste, {"edit-paste", QStyle::SP_CustomBase}},
      {cmd_file_print, {"document-print", QStyle::SP_CustomBase}},
      {cmd_app_about, {"help-about", QStyle::SP_MessageBoxInformation}},
      {cmd_run_go, {"media-playback-start", QStyle::SP_MediaPlay}},
  };
  for (int id : toolbar_slots) {
    if (id == cmd_none) {
      toolbar->addSeparator();
      continue;
    }
    auto icon = icons.find(id);
    if (icon != icons.end()) action(id)->setIcon(tool_icon(icon->second.first, icon->second.second));
    toolbar->addAction(action(id));
  }
  QStatusBar *bar = statusBar();
  // Three labels, matching the three entries of indicators and the three states that
  // update_indicators reads.
  for (int i = 0; i < 3; i++) {
    indicator_labels[i] = new QLabel(indicators[i]);
    indicator_labels[i]->setAlignment(Qt::AlignCenter);
    // Every label is made wide enough for \"SCRL\", the longest text, so that the panes are of
    // equal width.
    indicator_labels[i]->setMinimumWidth(indicator_labels[i]->fontMetrics().horizontalAdvance("SCRL") + 12);
    bar->addPermanentWidget(indicator_labels[i]);
  }
  // The message pane shows the idle prompt whenever nothing else.
  connect(bar, &QStatusBar::messageChanged, bar, [bar](const QString &text) {
    // Showing the prompt emits messageChanged again, but with a text that is not empty, so this
    // does not go round in a loop.
    if (text.isEmpty()) bar->showMessage(idle_prompt);
  });
  bar->showMessage(idle_prompt);
  update_indicators();
}

// The menu text of a command without its key text.
static QString command_text(int id) {
  for (const std::vector<menu_entry> *menu : {&menu_doc, &menu_no_doc})
    for (const menu_entry &entry : *menu)
      if (entry.id == id && entry.text) return entry.text;
  // Ids that only the accelerator table names, such as cmd_next_pane, end here and get an empty
  // text.
  return QString();
}

// Collects ids from both menus and the accelerators, so every key below finds its action. The
// recent-file id is left out because rebuild_menus makes an item for each file instead.
void main_frame::create_actions() {
  std::vector<int> ids;
  for (const std::vector<menu_entry> *menu : {&menu_doc, &menu_no_doc})
    for (const menu_entry &entry : *menu)
      if (entry.id != cmd_none && entry.id != cmd_file_mru_file1) ids.push_back(entry.id);
  for (const accelerator &key : accelerators) ids.push_back(key.id);
  for (int id : ids) {
    // Most ids stand in both menus, and some have two keys; the first occurrence makes the action.
    if (actions.count(id)) continue;
    QAction *act = new QAction(command_text(id), this);
    // A toolbar button without an icon shows the bare name.
    act->setIconText(command_text(id).section('\t', 0, 0).remove('&').remove("..."));
    actions[id] = act;
    addAction(act);  // its keys work whichever menu is shown
    connect(act, &QAction::triggered, this, [this, id] { run_command(id); });
  }
  for (const accelerator &key : accelerators) {
    // Keys are appended to those already set, so that a second key for a command does not replace
    // the first.
    QList<QKeySequence> keys = actions[key.id]->shortcuts();
    keys.append(QKeySequence(key.keys));
    actions[key.id]->setShortcuts(keys);
  }
  action(cmd_run_go)->setStatusTip(run_go_prompt);
  action(cmd_view_toolbar)->setCheckable(true);
  action(cmd_view_toolbar)->setChecked(true);
  action(cmd_view_status_bar)->setCheckable(true);
  action(cmd_view_status_bar)->setChecked(true);
}

// Callers use the result without a null check, so an id put in toolbar_slots or update_commands
// must also stand in a menu or in accelerators.
QAction *main_frame::action(int id) {
  auto found = actions.find(id);
  return found == actions.end() ? nullptr : found->second;
}

pad_doc *main_frame::active_document() {
  // currentSubWindow still answers while another window, such as the find dialog, has the focus;
  // activeSubWindow alone may give null then.
  QMdiSubWindow *child = mdi->currentSubWindow();
  if (!child) child = mdi->activeSubWindow();
  if (!child) return nullptr;
  for (pad_doc *doc : docs)
    if (doc->frame == child) return doc;
  return nullptr;
}

// A document in a new child window; it goes when its view goes.
pad_doc *main_frame::make_document() {
  pad_doc *doc = new pad_doc;
  doc->view = new text_view;
  doc->view->may_close = [doc] { return can_close_document(doc); };
  doc->title_changed = [this](pad_doc *) { update_title(); };
  doc->frame = mdi->addSubWindow(doc->view);
  doc->frame->setAttribute(Qt::WA_DeleteOnClose);
  // Must come before the push_back below: place_child takes an empty docs to mean that this is the
  // first child and restarts the cascade.
  place_child(doc->frame);
  // Connected before watch_view connects to the same signal, so docs is already shorter when that
  // handler runs. doc->view is nearly destroyed by now; only the doc pointer is used.
  connect(doc->view, &QObject::destroyed, this, [this, doc] {
    docs.erase(std::remove(docs.begin(), docs.end(), doc), docs.end());
    delete doc;
  });
  docs.push_back(doc);
  watch_view(doc->view);
  return doc;
}

// A new child takes the default place and size, cascading by the height of
// its title bar (the top of its frame) from the children before it.
void main_frame::place_child(QMdiSubWindow *child) {
  // children_made counts children made, not those still open: with three made and one closed, the
  // next still takes the fourth place. Only an empty workspace starts again at the corner.
  if (docs.empty()) children_made = 0;
  QSize client = mdi->viewport()->size();
  child_place place = default_child_place(client.width(), client.height(),
                                          child->contentsMargins().top(), children_made++);
  child->setGeometry(place.x, place.y, place.width, place.height);
}

void main_frame::show_document(pad_doc *doc) {
  doc->frame->show();
  doc->view->setFocus();
  mdi->setActiveSubWindow(doc->frame);
  // The first document changes docs from empty to not empty, which is when the longer menu has to
  // replace the short one.
  rebuild_menus();
}

// Gives titles such as \"Untitled1\". The path is left unset, which is how go_decision knows an
// untitled document.
pad_doc *main_frame::new_document() {
  pad_doc *doc = make_document();
  set_document_title(doc, QString("%1%2").arg(doc_template_field(doc_name_field)).arg(++untitled_count));
  show_document(doc);
  return doc;
}

pad_doc *main_frame::open_document(const QString &given_path) {
  // Made absolute so that a relative and a full name of one file match in the loop below, which
  // then shows the open document instead of loading a second copy.
  QString path = QFileInfo(given_path).absoluteFilePath();
  for (pad_doc *doc : docs)
    if (doc->path == path) {
      show_document(doc);
      return doc;
    }
  QFile file(path);
  if (QFileInfo(path).isDir() || !file.open(QIODevice::ReadOnly)) {
    show_file_error(this, "Cannot open", path, QFileInfo(path).isDir() ? "It is a folder." : file.errorString());
    // A path that cannot be opened is also dropped from the recent files, so a menu item for a
    // deleted file goes once it has been tried.
    forget_recent_file(path);
    return nullptr;
  }
  // The child window is made only after the file has been opened and read, so a failed open leaves
  // no empty document behind.
  QByteArray bytes = file.readAll();
  pad_doc *doc = make_document();
  doc->path = path;
  // decode_doc_text also records in doc->encoding the line ends and character set that
  // encode_doc_text needs to write the same bytes back.
  doc->view->setPlainText(decode_doc_text(bytes, &doc->encoding));
  doc->view->document()->setModified(false);
  set_document_title(doc, QFileInfo(path).fileName());
  add_recent_file(path);
  show_document(doc);
  return doc;
}

void main_frame::open_with_dialog() {
  QFileDialog dialog(this, "Open", QString(), document_file_filter());
  dialog.setFileMode(QFileDialog::ExistingFile);
  if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
    open_document(dialog.selectedFiles().first());
}

// Run > Go on the document (null: no document open); tsl is found beside
// the editor.
void main_frame::run_go(pad_doc *doc) {
  std::string path = doc ? QFile::encodeName(doc->path).toStdString() : std::string();
  // The local variable hides the method action() for the rest of this function.
  go_action action = go_decision(doc != nullptr, path, doc && document_modified(doc));
  if (action == go_show_about) {
    show_about(this);
    return;
  }
  // Stays true when no save was needed. For an untitled document go_starts_tsl answers false even
  // after a successful save, so the empty path taken above is never started.
  bool saved = true;
  if (action == go_save_only || action == go_save_and_run) saved = save_document(doc);
  if (!go_starts_tsl(action, saved)) return;
  std::string program = tsl_program_path(editor_path), error;
  if (spawn_tsl(program, path, &error) < 0)
    statusBar()->showMessage(
        QString("Cannot start %1: %2").arg(QString::fromStdString(program), QString::fromStdString(error)));
}

// Called again whenever the documents or the recent files change. The menus are made anew, while
// the actions of create_actions are reused and keep their keys and check marks.
void main_frame::rebuild_menus() {
  QMenuBar *bar = menuBar();
  bar->clear();
  const std::vector<menu_entry> &entries = docs.empty() ? menu_no_doc : menu_doc;
  // Set by the first entry, so each table has to begin with an entry of depth 0.
  QMenu *menu = nullptr;
  for (const menu_entry &entry : entries) {
    if (entry.depth == 0) {
      menu = bar->addMenu(entry.text);
      if (QString(entry.text) == "&Window")
        connect(menu, &QMenu::aboutToShow, menu, [this, menu] { fill_window_list(menu); });
    } else if (!entry.text) {
      menu->addSeparator();
    } else if (entry.id == cmd_file_mru_file1) {
      QStringList recent = recent_files();
      // With no recent files the table's own text stands as a greyed item.
      if (recent.isEmpty()) menu->addAction(entry.text)->setEnabled(false);
      for (int i = 0; i < recent.size(); i++) {
        QString path = recent[i];
        QString shown = path;
        // A single & would be taken as the mark of an access key and vanish from the path shown;
        // the path that is opened stays unchanged.
        shown.replace("&", "&&");
        // The path goes in last, so a %1 or %2 within it is not mistaken for a place to fill.
        QAction *item = menu->addAction(QString("&%1 %2").arg(i + 1).arg(shown));
        connect(item, &QAction::triggered, this, [this, path] { open_document(path); });
      }
    } else {
      QAction *act = action(entry.id);
      act->setText(entry.text);
      menu->addAction(act);
    }
  }
  update_commands();
}

// The Window menu ends with the list of the children, the active one checked.
void main_frame::fill_window_list(QMenu *menu) {
  // Runs each time the menu is about to show, so the items of the last time are removed first; the
  // window_list property tells them from the fixed entries. actions() returns a copy of the list,
  // so deleting during the loop is allowed.
  for (QAction *act : menu->actions())
    if (act->property("window_list").toBool()) delete act;
  QList<QMdiSubWindow *> children = mdi->subWindowList();
  if (children.isEmpty()) return;
  QAction *separator = menu->addSeparator();
  separator->setProperty("window_list", true);
  for (int i = 0; i < children.size(); i++) {
    QMdiSubWindow *child = children[i];
    QString title = child->windowTitle();
    QAction *item = menu->addAction(QString("&%1 %2").arg(i + 1).arg(title.replace("&", "&&")));
    item->setProperty("window_list", true);
    item->setCheckable(true);
    item->setChecked(child == mdi->currentSubWindow());
    connect(item, &QAction::triggered, this, [this, child] { mdi->setActiveSubWindow(child); });
  }
}

void main_frame::watch_view(QPlainTextEdit *view) {
  connect(view, &QPlainTextEdit::undoAvailable, this, [this] { update_commands(); });
  connect(view, &QPlainTextEdit::copyAvailable, this, [this] { update_commands(); });
  connect(view, &QPlainTextEdit::textChanged, this, [this] { update_commands(); });
  connect(view, &QObject::destroyed, this, [this] {
    // After the view has gone from its document list.
    QTimer::singleShot(0, this, [this] {
      rebuild_menus();
      update_title();
    });
  });
}

// Sets every state afresh from the active document, so it may be called at any time after
// create_actions. With no document, view is null and the commands that need one are disabled.
void main_frame::update_commands() {
  pad_doc *doc = active_document();
  QPlainTextEdit *view = doc ? (QPlainTextEdit *)doc->view : nullptr;
  bool has_text = view && !view->document()->isEmpty();
  bool selected = view && view->textCursor().hasSelection();
  for (int id : {cmd_file_close, cmd_file_save, cmd_file_save_as, cmd_file_print,
                 cmd_window_cascade, cmd_window_tile_horz, cmd_window_arrange})
    action(id)->setEnabled(doc != nullptr);
  action(cmd_edit_undo)->setEnabled(view && view->document()->isUndoAvailable());
  for (int id : {cmd_edit_cut, cmd_edit_copy, cmd_edit_clear}) action(id)->setEnabled(selected);
  action(cmd_edit_paste)->setEnabled(view && !QApplication::clipboard()->text().isEmpty());
  for (int id : {cmd_edit_find, cmd_edit_repeat, cmd_edit_replace, cmd_edit_select_all})
    action(id)->setEnabled(has_text);
  // No panes to move between: the keys are there, with nothing to do.
  action(cmd_next_pane)->setEnabled(false);
  action(cmd_prev_pane)->setEnabled(false);
}

void main_frame::update_title() {
  pad_doc *doc = active_document();
  // Both texts are filled in by one arg call, so a % in a document's title is left as it is.
  setWindowTitle(doc ? QString("%1 - %2").arg(app_title, doc->title) : QString(app_title));
}

// Lines up minimized children from the bottom left, starting a new row above when one is full. In
// an area 300 x 200, icons of 140 x 30 go to (0, 170) and (140, 170); a third would end at 420, so
// it goes to (0, 140).
void main_frame::arrange_icons() {
  int x = 0;
  QRect area = mdi->viewport()->rect();
  int y = area.bottom();
  for (QMdiSubWindow *child : mdi->subWindowList()) {
    if (!child->isMinimized()) continue;
    QSize size = child->size();
    // The test x > 0 keeps an icon wider than the area from leaving an empty row before it.
    if (x > 0 && x + size.width() > area.width()) {
      x = 0;
      y -= size.height();
    }
    child->move(x, y - size.height() + 1);
    x += size.width();
  }
}

// Commands that work without a document come first; the inner switch is reached only with one, so
// view may be used there without a check.
void main_frame::run_command(int id) {
  pad_doc *doc = active_document();
  QPlainTextEdit *view = doc ? (QPlainTextEdit *)doc->view : nullptr;
  switch (id) {
    case cmd_run_go: run_go(doc); break;
    case cmd_app_about: show_about(this); break;
    case cmd_file_new: new_document(); break;
    case cmd_file_open: open_with_dialog(); break;
    case cmd_file_print_setup: QPageSetupDialog(printer, this).exec(); break;
    case cmd_app_exit: close(); break;
    // Qt flips a checkable action before it emits triggered, so isChecked is already the state
    // wanted.
    case cmd_view_toolbar: toolbar->setVisible(action(id)->isChecked()); break;
    case cmd_view_status_bar: statusBar()->setVisible(action(id)->isChecked()); break;
    case cmd_context_help: QWhatsThis::enterWhatsThisMode(); break;
    case cmd_window_cascade: mdi->cascadeSubWindows(); break;
    case cmd_window_tile_horz: mdi->tileSubWindows(); break;
    case cmd_window_arrange: arrange_icons(); break;
    default:
      if (!doc) break;  // a document's command with none open
      switch (id) {
        case cmd_file_close: doc->frame->close(); break;
        case cmd_file_save: save_document(doc); break;
        case cmd_file_save_as: save_document_as(doc); break;
        case cmd_file_print: {
          // The same printer object serves Print Setup, so the page settings made there apply
          // here.
          QPrintDialog dialog(printer, this);
          if (dialog.exec() == QDialog::Accepted) view->print(printer);
          break;
        }
        case cmd_edit_undo: view->undo(); break;
        case cmd_edit_cut: view->cut(); break;
        case cmd_edit_copy: view->copy(); break;
        case cmd_edit_paste: view->paste(); break;
        case cmd_edit_clear: view->textCursor().removeSelectedText(); break;
        case cmd_edit_select_all: view->selectAll(); break;
        case cmd_edit_find: show_find_dialog(false); break;
        case cmd_edit_replace: show_find_dialog(true); break;
        case cmd_edit_repeat: find_again(); break;
        default: break;
      }
  }
}

void main_frame::open_dropped(const QMimeData *mime) {
  // Several files dropped at once each open in turn; links that are not local files are passed
  // over.
  for (const QUrl &url : mime->urls())
    if (url.isLocalFile()) open_document(url.toLocalFile());
}

void main_frame::dragEnterEvent(QDragEnterEvent *event) {
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void main_frame::dropEvent(QDropEvent *event) {
  event->acceptProposedAction();
  open_dropped(event->mimeData());
  activateWindow();
}

void main_frame::closeEvent(QCloseEvent *event) {
  // Every document is asked before anything closes, so one refusal keeps the window and all the
  // documents open.
  for (pad_doc *doc : docs)
    if (!can_close_document(doc)) {
      event->ignore();
      return;
    }
  hide_find_dialog();
  event->accept();
}

void main_frame::update_indicators() {
  bool on[3] = {false, false, false};
  // When the platform does not tell the lock states, known is false and all three labels are
  // greyed.
  bool known = lock_key_states(&on[0], &on[1], &on[2]);
  for (int i = 0; i < 3; i++)
    if (indicator_labels[i]) indicator_labels[i]->setEnabled(known && on[i]);
}
