// The editor's windows on Qt's offscreen platform, in a scratch home.
#include "editor/editor_app.h"
#include "editor/editor_resources.h"
#include "editor/find_dialog.h"
#include "editor/main_frame.h"
#include "editor/pad_doc.h"
#include "editor/recent_files.h"
#include "editor/single_instance.h"
#include "editor/text_view.h"
#include "editor/tsl_spawn.h"

#include <QAbstractButton>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QStatusBar>
#include <QToolBar>
#include <QtTest>
#include <cstdlib>
#include <functional>
#include <signal.h>
#include <unistd.h>

// Fixed by main before the tests run; all paths in the tests are built from it.
static QString scratch;  // the scratch home, made before the application

// A file that cannot be opened reads as "<missing>" instead of failing the test, so QTRY_COMPARE
// can poll for a file that another process has yet to write.
static QString read_file(const QString &path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString("<missing>");
}

static void write_file(const QString &path, const QString &text) {
  QFile file(path);
  // QVERIFY returns from this helper only: a failed open marks the test as failed, but the
  // caller's next lines still run.
  QVERIFY(file.open(QIODevice::WriteOnly));
  file.write(text.toUtf8());
}

// Acts on the next modal dialog from the event loop, while the test's
// own call waits inside it; gives up after five seconds.
static void on_next_modal(std::function<void(QWidget *)> act) {
  // Call this before the action that opens the dialog, since that action does not return until the
  // dialog closes. The timer then ticks in the dialog's own event loop. What act captures by
  // reference must live until that action has returned.
  QTimer *timer = new QTimer;
  QElapsedTimer *clock = new QElapsedTimer;
  clock->start();
  QObject::connect(timer, &QTimer::timeout, [timer, clock, act] {
    QWidget *modal = QApplication::activeModalWidget();
    if (!modal && clock->elapsed() < 5000) return;
    // The timer is stopped before act runs, because act may enter an event loop and another tick
    // would read the deleted clock. The timer itself goes by deleteLater, as this code runs inside
    // its own signal.
    timer->stop();
    timer->deleteLater();
    delete clock;
    if (modal) act(modal);
  });
  timer->start(20);
}

// The running processes' ids.
static QList<int> process_ids() {
  QList<int> pids;
  // Folders in /proc such as "self" or "sys" are not numbers, so toInt leaves number false and
  // they are passed over.
  for (const QString &entry : QDir("/proc").entryList(QDir::Dirs)) {
    bool number = false;
    int pid = entry.toInt(&number);
    if (number) pids << pid;
  }
  return pids;
}

// The argument vector of a process, empty when it has gone.
static QStringList arguments_of(int pid) {
  QFile file(QString("/proc/%1/cmdline").arg(pid));
  if (!file.open(QIODevice::ReadOnly)) return QStringList();
  // Each argument in cmdline ends with a zero byte: "/bin/sh\0/x/tsl\0" splits into "/bin/sh",
  // "/x/tsl" and an empty last word, which is dropped. A zombie's empty cmdline gives one empty
  // word and so an empty list.
  QList<QByteArray> words = file.readAll().split('\0');
  if (!words.isEmpty() && words.last().isEmpty()) words.removeLast();
  QStringList found;
  for (const QByteArray &word : words) found << QString::fromUtf8(word);
  return found;
}

// The process whose argument vector is args, or -1.
static int process_with_arguments(const QStringList &args) {
  for (int pid : process_ids())
    if (arguments_of(pid) == args) return pid;
  return -1;
}

static int parent_of(int pid) {
  QString stat = read_file(QString("/proc/%1/stat").arg(pid));
  // The second field is the program's name in parentheses and may hold blanks, so counting starts
  // after the last ')'. "12 (my sh) S 34 ..." leaves "S 34 ...", and fields[1] is the parent, 34.
  // For a process that has gone, read_file's "<missing>" yields a single field and the result is
  // -1.
  QStringList fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
  return fields.size() > 1 ? fields[1].toInt() : -1;
}

// Ends the stand-ins for tsl that this process started and a failed check
// left running.
static void end_started_programs(const QString &program) {
  for (int pid : process_ids()) {
    QStringList args = arguments_of(pid);
    // The kernel runs a "#!/bin/sh" script as the shell with the script's path as its next
    // argument, so program is args[1], not args[0]. The check of the parent spares processes
    // started by anyone else.
    if (args.size() >= 2 && args[0] == "/bin/sh" && args[1] == program && parent_of(pid) == (int)getpid())
      kill(pid, SIGTERM);
  }
}

// Qt Test runs the private slots in order: initTestCase once at the start, cleanup after each
// test. The editor keeps its window, find settings and child list outside this class, so a test
// that needs the window calls start, and cleanup puts that state back for the next one.
class editor_gui : public QObject {
  Q_OBJECT
  QString bin, fake_tsl, editor, args_file;

  main_frame *frame() { return frame_window(); }
  text_view *active_view() { return frame()->active_document()->view; }
  // editor_at is where the editor is told its own program lies; no file need exist there. It
  // decides the folder in which tsl is looked for. The window must be active before keys are sent,
  // or shortcuts such as Ctrl+G would not fire.
  void start(const QString &path, const QString &editor_at) {
    init_instance(path, editor_at.toStdString());
    frame()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(frame()));
  }
  void press_go(QWidget *target) {
    QTest::keyClick(target, Qt::Key_G, Qt::ControlModifier);
  }
  QStringList menu_titles() {
    QStringList titles;
    for (QAction *menu : frame()->menuBar()->actions()) titles << menu->text();
    return titles;
  }

 private slots:
  void initTestCase() {
    bin = scratch + "/bin";
    QDir().mkpath(bin);
    fake_tsl = bin + "/tsl";
    editor = bin + "/TslEdit";
    args_file = scratch + "/args.txt";
    // A stand-in for tsl: notes its arguments, then runs until killed, or
    // for two minutes at most should a test stop before it kills it.
    write_file(fake_tsl, "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > \"" + args_file +
                             ".part\"\nmv \"" + args_file + ".part\" \"" + args_file +
                             "\"\nn=0\nwhile [ $n -lt 600 ]; do sleep 0.2; n=$((n + 1)); done\n");
    // Without the execute permission posix_spawn would refuse the script.
    QFile::setPermissions(fake_tsl, QFile::permissions(fake_tsl) | QFile::ExeOwner);
  }

  // Runs after a failed test too, when a QVERIFY may have left the script running or documents
  // open. args_file is removed because one test takes its absence as proof that nothing was
  // started, and another waits for its contents.
  void cleanup() {
    end_started_programs(fake_tsl);
    reset_editor_app();
    reset_find_dialog();
    reset_tsl_spawn();
    QFile::remove(args_file);
  }

  void go_saves_the_file_and_starts_tsl_with_its_path() {
    QString doc = scratch + "/my scene.kepl";
    write_file(doc, "program a;\n");
    start(doc, editor);
    // The editor's path is bin/TslEdit in the scratch home, so its start folder is "bin/..", the
    // scratch home itself.
    QCOMPARE(QDir::currentPath(), QDir(scratch).canonicalPath());
    QCOMPARE(frame()->documents().size(), size_t(1));
    QCOMPARE(frame()->windowTitle(), QString("TslEdit - my scene.kepl"));
    QTest::keyClicks(active_view(), "do b;");
    QVERIFY(document_modified(frame()->active_document()));
    press_go(active_view());
    // A newly opened document has its cursor at the start, so the typed text comes before the old.
    QCOMPARE(read_file(doc), QString("do b;program a;\n"));
    QVERIFY(!document_modified(frame()->active_document()));
    // The script writes its notes some time after the key press returns, hence the retry. The
    // count of 1 shows that a path with a blank arrives as one argument.
    QTRY_COMPARE(read_file(args_file), QString("1\n" + doc + "\n"));
    int pid = process_with_arguments({"/bin/sh", fake_tsl, doc});
    QVERIFY(pid > 0);
    QCOMPARE(parent_of(pid), (int)getpid());
    // After the signal the process keeps its /proc entry until its parent waits for it, so the
    // entry's going proves that the editor collected it without a further call from the test.
    QCOMPARE(kill(pid, SIGTERM), 0);
    // The editor reaps it: no zombie stays behind.
    QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(QString("/proc/%1").arg(pid)), 5000);
  }

  void go_on_an_untitled_document_saves_it_but_starts_nothing() {
    start(QString(), editor);
    QCOMPARE(frame()->active_document()->title, QString("Untitled1"));
    QTest::keyClicks(active_view(), "program u;");
    QString named = scratch + "/named.kepl";
    QString dialog_title;
    on_next_modal([&](QWidget *modal) {
      dialog_title = modal->windowTitle();
      QFileDialog *dialog = qobject_cast<QFileDialog *>(modal);
      // "fileNameEdit" is the name field of Qt's own file dialog; a native dialog would have no
      // such child. QFileDialog::accept is protected, so it is called through the meta-object.
      dialog->findChild<QLineEdit *>("fileNameEdit")->setText(named);
      QMetaObject::invokeMethod(dialog, "accept");
    });
    press_go(active_view());
    QCOMPARE(dialog_title, QString("Save As"));
    QCOMPARE(read_file(named), QString("program u;"));
    QCOMPARE(frame()->active_document()->title, QString("named.kepl"));
    // No child is on the list and the script noted no arguments: the save gave the document a
    // path, yet this key press still starts nothing.
    QCOMPARE(reap_children(), 0);
    QVERIFY(!QFileInfo::exists(args_file));
  }

  void go_with_no_document_shows_the_about_dialog() {
    start(QString(), editor);
    QCOMPARE(menu_titles(), QStringList({"&File", "&Edit", "&View", "&Window", "&Run", "&Help"}));
    frame()->run_command(cmd_file_close);
    // Closed documents leave by way of the event loop, so both their number and the menus are
    // polled. With none open, the Edit, Window and Run menus go.
    QTRY_COMPARE(frame()->documents().size(), size_t(0));
    QTRY_COMPARE(menu_titles(), QStringList({"&File", "&View", "&Help"}));
    QString title, text;
    on_next_modal([&](QWidget *modal) {
      title = modal->windowTitle();
      for (QLabel *label : modal->findChildren<QLabel *>()) text += label->text() + "|";
      modal->close();
    });
    // The key goes to the frame, as no view is left to receive it; Ctrl+G must work although the
    // Run menu is gone.
    press_go(frame());
    QCOMPARE(title, QString("About TslEdit"));
    QCOMPARE(text, QString("TslEdit|Version 1.6|"));
    QCOMPARE(reap_children(), 0);
  }

  void a_failed_save_is_reported_and_tsl_not_started() {
    QString doc = scratch + "/gone.kepl";
    write_file(doc, "old");
    start(doc, editor);
    QTest::keyClicks(active_view(), "new ");
    QVERIFY(QFile::remove(doc));
    QVERIFY(QDir().mkdir(doc));  // a folder where the file was: it cannot be written
    QString message;
    on_next_modal([&](QWidget *modal) {
      message = qobject_cast<QMessageBox *>(modal)->text();
      modal->close();
    });
    press_go(active_view());
    QVERIFY2(message.startsWith("Cannot save " + doc), qPrintable(message));
    // The document must stay marked as modified after a failed save, or it could later be closed
    // without a question and the text lost.
    QVERIFY(document_modified(frame()->active_document()));
    QCOMPARE(reap_children(), 0);
    QDir(doc).removeRecursively();
  }

  void a_missing_tsl_is_reported_in_the_status_bar() {
    QString doc = scratch + "/plain.kepl";
    write_file(doc, "program p;\n");
    // This folder exists but holds no tsl, so the save succeeds and only the start fails.
    QDir().mkpath(scratch + "/lonely");
    start(doc, scratch + "/lonely/TslEdit");
    press_go(active_view());
    QString message = frame()->statusBar()->currentMessage();
    // The rest of the message is the system's own reason, whose wording can vary, so only the part
    // before it is compared.
    QVERIFY2(message.startsWith("Cannot start " + scratch + "/lonely/tsl: "), qPrintable(message));
  }

  void a_relative_path_is_taken_before_the_folder_changes() {
    QDir().mkpath(scratch + "/sub");
    write_file(scratch + "/sub/rel.kepl", "x");
    // The start folder is the scratch home, where no rel.kepl exists. Resolving the name after the
    // change of folder would give scratch/rel.kepl instead of scratch/sub/rel.kepl.
    QVERIFY(QDir::setCurrent(scratch + "/sub"));
    start("rel.kepl", editor);
    QCOMPARE(frame()->documents().size(), size_t(1));
    QCOMPARE(frame()->documents()[0]->path, scratch + "/sub/rel.kepl");
  }

  void a_second_instance_hands_its_file_to_the_first() {
    QString doc = scratch + "/handed over.kepl";
    write_file(doc, "program h;\n");
    start(QString(), editor);
    QProcess second;
    second.setWorkingDirectory(scratch);
    // A real second process, which inherits XDG_RUNTIME_DIR and so looks for the socket in the
    // same folder as this one. Its two words are joined by a blank to "handed over.kepl", relative
    // to its working folder.
    second.start(TSLEDIT_BINARY, {"handed", "over.kepl"});  // the whole text is the path
    QVERIFY(second.waitForStarted());
    // The retry loop keeps this process's event loop turning, which it needs to take the file and
    // answer. A blocking waitForFinished would leave the second process without an answer.
    QTRY_VERIFY_WITH_TIMEOUT(second.state() == QProcess::NotRunning, 20000);
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    // The empty document from the start plus the one handed over.
    QTRY_COMPARE(frame()->documents().size(), size_t(2));
    QCOMPARE(frame()->active_document()->path, doc);
    QCOMPARE(active_view()->toPlainText(), QString("program h;\n"));
  }

  void recent_files_are_kept_in_the_settings_file() {
    start(QString(), editor);
    QStringList paths;
    for (int i = 1; i <= 5; i++) {
      paths << QString("%1/recent%2.kepl").arg(scratch).arg(i);
      write_file(paths.last(), "r");
      QVERIFY(frame()->open_document(paths.last()));
    }
    // Five files are opened but the list holds four, so recent1.kepl, the oldest, has dropped out.
    QStringList newest = {paths[4], paths[3], paths[2], paths[1]};
    QCOMPARE(recent_files(), newest);
    QVERIFY(settings_file_path().startsWith(scratch + "/config/"));
    QVERIFY(read_file(settings_file_path()).contains(paths[4]));
    QMenu *file_menu = frame()->menuBar()->actions()[0]->menu();
    QStringList shown;
    // The menu numbers the files from 1, newest first; checking entries 1 and 4 covers both ends
    // of the list.
    for (QAction *act : file_menu->actions())
      if (act->text().startsWith("&1 ") || act->text().startsWith("&4 ")) shown << act->text();
    QCOMPARE(shown, QStringList({"&1 " + paths[4], "&4 " + paths[1]}));
    // A new start reads them back; a file that went away leaves the list.
    reset_editor_app();
    QFile::remove(paths[3]);
    start(QString(), editor);
    // The deleted file is still listed after the new start. It leaves the list when opening it
    // fails, which also shows a dialog that must be closed.
    QCOMPARE(recent_files(), newest);
    on_next_modal([](QWidget *modal) { modal->close(); });
    QVERIFY(!frame()->open_document(paths[3]));
    QCOMPARE(recent_files(), QStringList({paths[4], paths[2], paths[1]}));
  }

  void closing_a_modified_document_asks_first() {
    start(QString(), editor);
    QTest::keyClicks(active_view(), "keep me");
    // Cancel must keep the document open; the second round answers No, which closes it without
    // saving.
    on_next_modal([](QWidget *modal) { qobject_cast<QMessageBox *>(modal)->button(QMessageBox::Cancel)->click(); });
    frame()->run_command(cmd_file_close);
    QCOMPARE(frame()->documents().size(), size_t(1));
    QString question;
    on_next_modal([&](QWidget *modal) {
      question = qobject_cast<QMessageBox *>(modal)->text();
      qobject_cast<QMessageBox *>(modal)->button(QMessageBox::No)->click();
    });
    frame()->run_command(cmd_file_close);
    QCOMPARE(question, QString("Save changes to Untitled1?"));
    QTRY_COMPARE(frame()->documents().size(), size_t(0));
  }

  void find_and_replace_in_the_view() {
    QPlainTextEdit view;
    // "cat" stands at 2, 9 (as "Cat"), 16 (within "catalog") and 27. These offsets are the numbers
    // compared below.
    view.setPlainText("a cat, a Cat, a catalog, a cat");
    find_request find;
    find.text = "cat";
    auto found_at = [&] { return view.textCursor().selectionStart(); };
    QVERIFY(find_text(&view, find));
    QCOMPARE(found_at(), 2);
    QVERIFY(find_text(&view, find));
    QCOMPARE(found_at(), 9);
    // From the match at 9, whole words in the same case skip "catalog" at 16 and reach 27.
    find.match_case = true;
    find.whole_word = true;
    QVERIFY(find_text(&view, find));
    QCOMPARE(found_at(), 27);
    QVERIFY(find_text(&view, find));  // round the end
    QCOMPARE(found_at(), 2);
    // Nothing lies before the match at 2, so the search upwards wraps to the end and finds 27.
    find.up = true;
    QVERIFY(find_text(&view, find));
    QCOMPARE(found_at(), 27);
    find.up = false;
    find.text = "dog";
    QVERIFY(!find_text(&view, find));
    QCOMPARE(found_at(), 27);  // the selection stays

    // A fresh request drops match_case and whole_word, so all four places match. The replacement
    // contains the search text, so a search that went over its own insertions would never end.
    find = find_request();
    find.text = "cat";
    find.replacement = "cats";
    QCOMPARE(replace_all_text(&view, find), 4);
    QCOMPARE(view.toPlainText(), QString("a cats, a cats, a catsalog, a cats"));
    view.undo();  // one step
    QCOMPARE(view.toPlainText(), QString("a cat, a Cat, a catalog, a cat"));
    find.replacement = "dog";
    find.whole_word = true;
    // Moving the cursor also clears any selection, so the first replace_text has nothing to
    // replace and only searches.
    view.moveCursor(QTextCursor::Start);
    QVERIFY(replace_text(&view, find));  // selects the first
    QVERIFY(replace_text(&view, find));  // replaces it, selects the next
    QCOMPARE(view.toPlainText(), QString("a dog, a Cat, a catalog, a cat"));
    // "dog" is as long as "cat", so the next match is still at 9.
    QCOMPARE(found_at(), 9);
  }

  void find_next_repeats_the_last_search() {
    start(QString(), editor);
    QTest::keyClicks(active_view(), "one two one");
    // Typing left the cursor at the end. From the start, the first F3 finds the match at 0 itself,
    // and the second goes on after that selection to 8.
    active_view()->moveCursor(QTextCursor::Start);
    last_find().text = "one";
    QTest::keyClick(active_view(), Qt::Key_F3);
    QCOMPARE(active_view()->textCursor().selectionStart(), 0);
    QTest::keyClick(active_view(), Qt::Key_F3);
    QCOMPARE(active_view()->textCursor().selectionStart(), 8);
  }

  void arrange_icons_lines_up_the_minimised_children() {
    start(QString(), editor);
    frame()->new_document();
    frame()->new_document();
    // The middle document stays open, so the third child must take the second place in the row,
    // right beside the first, with no gap left for it.
    for (int i : {0, 2}) frame()->documents()[i]->frame->showMinimized();
    frame()->run_command(cmd_window_arrange);
    QRect area = frame()->mdi->viewport()->rect();
    QMdiSubWindow *first = frame()->documents()[0]->frame, *third = frame()->documents()[2]->frame;
    QCOMPARE(first->geometry().bottom(), area.bottom());
    QCOMPARE(third->geometry().bottom(), area.bottom());
    QCOMPARE(first->x(), 0);
    QCOMPARE(third->x(), first->width());
  }

  // A document opens in a child of most of the workspace, as the
  // platform opens an MDI child at its default size; the next one moves
  // down and right by a title bar, and the cascade stays in the workspace.
  void documents_open_large_and_cascade_by_a_title_bar() {
    start(QString(), editor);
    QSize client = frame()->mdi->viewport()->size();
    QVERIFY2(client.width() >= 600 && client.height() >= 400,
             qPrintable(QString("%1 x %2").arg(client.width()).arg(client.height())));
    QMdiSubWindow *first = frame()->documents()[0]->frame;
    QRect place = first->geometry();
    QCOMPARE(place.topLeft(), QPoint(0, 0));
    QVERIFY2(place.width() >= client.width() * 3 / 4 && place.height() >= client.height() * 3 / 5,
             qPrintable(QString("%1 x %2").arg(place.width()).arg(place.height())));
    // The view starts below the title bar.
    int title_bar = first->widget()->geometry().top();
    QVERIFY(title_bar >= 16);
    QVERIFY(!first->isMaximized());
    frame()->new_document();
    QCOMPARE(frame()->documents()[1]->frame->geometry(), place.translated(title_bar, title_bar));
    // Once down to the workspace's bottom, a child goes back to the corner.
    QRect area(QPoint(0, 0), client);
    bool back_at_corner = false;
    // The workspace's height limits the steps, so the cascade must come back within these rounds.
    // Each child on the way must keep the first one's size and lie wholly inside the workspace.
    for (int i = 2; i < 20 && !back_at_corner; i++) {
      QRect child = frame()->new_document()->frame->geometry();
      QVERIFY2(area.contains(child), qPrintable(QString("child %1").arg(i)));
      QCOMPARE(child.size(), place.size());
      back_at_corner = child.topLeft() == QPoint(0, 0);
    }
    QVERIFY(back_at_corner);
    // With every document closed, the next one opens at the corner again.
    for (pad_doc *doc : std::vector<pad_doc *>(frame()->documents())) doc->frame->close();
    QTRY_COMPARE(frame()->documents().size(), size_t(0));
    QCOMPARE(frame()->new_document()->frame->geometry(), place);
  }

  void dropped_files_open() {
    start(QString(), editor);
    QString a = scratch + "/drop a.kepl", b = scratch + "/drop b.kepl";
    write_file(a, "a");
    write_file(b, "b");
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(a), QUrl::fromLocalFile(b)});
    frame()->open_dropped(&mime);
    // The untitled document from the start comes first, then the dropped files in the order of
    // their URLs.
    QCOMPARE(frame()->documents().size(), size_t(3));
    QCOMPARE(frame()->documents()[1]->path, a);
    QCOMPARE(frame()->documents()[2]->path, b);
  }

  void the_go_command_carries_its_prompt_and_key() {
    start(QString(), editor);
    QAction *go = frame()->action(cmd_run_go);
    // Qt menus show the text after the tab as the key; the shortcut that acts on it is set
    // separately, so both are checked.
    QCOMPARE(go->text(), QString("&Go\tCtrl+G"));
    QCOMPARE(go->statusTip(), QString("Run the active document"));
    QCOMPARE(go->shortcuts(), QList<QKeySequence>({QKeySequence("Ctrl+G")}));
    QCOMPARE(frame()->action(cmd_edit_copy)->shortcuts(),
             QList<QKeySequence>({QKeySequence("Ctrl+C"), QKeySequence("Ctrl+Ins")}));
    QCOMPARE(frame()->toolbar->actions().size(), 12);
  }
};

int main(int argc, char **argv) {
  QTemporaryDir home;
  if (!home.isValid()) return 1;
  // The canonical path has no symbolic links, so it compares equal to paths that the editor has
  // resolved, even where the temporary folder is itself a link.
  scratch = QDir(home.path()).canonicalPath();
  QDir().mkpath(scratch + "/config");
  QDir().mkpath(scratch + "/data");
  QDir().mkpath(scratch + "/run");
  // The XDG rules want the runtime folder open to its owner alone, and Qt checks its permissions.
  QFile::setPermissions(scratch + "/run", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  setenv("HOME", qPrintable(scratch), 1);
  setenv("XDG_CONFIG_HOME", qPrintable(scratch + "/config"), 1);
  setenv("XDG_DATA_HOME", qPrintable(scratch + "/data"), 1);
  setenv("XDG_RUNTIME_DIR", qPrintable(scratch + "/run"), 1);
  // The environment must be complete before QApplication is made, since its constructor picks the
  // platform plugin. home is declared before app, so the folder is removed only after the
  // application has gone.
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  editor_gui tests;
  return QTest::qExec(&tests, argc, argv);
}

#include "test_editor_gui.moc"
