// The main window: MDI children in a workspace, the two menus, the
// accelerators, the toolbar and the status bar.
#pragma once

#include <QMainWindow>
#include <map>
#include <string>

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

  pad_doc *active_document();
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
  void create_actions();
  void fill_window_list(class QMenu *menu);
  void update_indicators();
};

// The one main window (null before it is made).
main_frame *frame_window();
