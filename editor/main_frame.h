// The main window: MDI children in a workspace, the two menus, the
// accelerators, the toolbar and the status bar. It owns the open
// documents, one in each child.
#pragma once

#include <QMainWindow>
#include <QString>
#include <map>
#include <string>
#include <vector>

class QAction;
class QLabel;
class QMdiArea;
class QPlainTextEdit;
class QPrinter;
class QTimer;
struct pad_doc;

class main_frame : public QMainWindow {
  Q_OBJECT
 public:
  explicit main_frame(const std::string &editor_path);
  ~main_frame() override;

  QMdiArea *mdi;
  QToolBar *toolbar = nullptr;
  QPrinter *printer;
  std::map<int, QAction *> actions;   // by command id
  QLabel *indicator_labels[3] = {};

  // Makes the folder above the editor's the current folder and creates
  // the toolbar and the status bar's panes.
  void on_create(const std::string &editor_path);

  // The open documents, oldest first.
  const std::vector<pad_doc *> &documents() const { return docs; }
  pad_doc *active_document();

  // File New: an empty untitled document.
  pad_doc *new_document();
  // Opens path (made absolute), or brings its document forward when it is
  // open already. Says why in a message box and returns null on failure.
  pad_doc *open_document(const QString &path);
  // File Open: asks for a file and opens it.
  void open_with_dialog();

  QAction *action(int id);
  void run_command(int id);
  void rebuild_menus();       // menu 128 or 129, with the recent files
  void update_commands();     // enables what applies now
  void update_title();
  void watch_view(QPlainTextEdit *view);
  void arrange_icons();       // minimised children in a row at the bottom
  void open_dropped(const class QMimeData *mime);

 protected:
  void closeEvent(QCloseEvent *event) override;
  void dragEnterEvent(QDragEnterEvent *event) override;
  void dropEvent(QDropEvent *event) override;

 private:
  std::string editor_path;
  QTimer *idle_timer;
  std::vector<pad_doc *> docs;
  int untitled_count = 0;  // numbers the untitled documents
  int children_made = 0;   // since the workspace was last empty: cascades
  pad_doc *make_document();
  void place_child(class QMdiSubWindow *child);
  void show_document(pad_doc *doc);
  void run_go(pad_doc *doc);
  void create_actions();
  void fill_window_list(class QMenu *menu);
  void update_indicators();
};

// The one main window (null before it is made).
main_frame *frame_window();
