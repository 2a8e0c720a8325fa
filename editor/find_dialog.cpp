/*
 * Keeps one find and replace dialog, made on first use and then only shown and hidden, in
 * file-wide state. A button press copies the dialog's fields into request, asks the host for the
 * view to search and runs the search there; Find Next from the menu reuses request without the
 * dialog. The host must be set before a search can find a view, and a search without a result is
 * reported in the host's status bar.
 */
#include "editor/find_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QVBoxLayout>
#include <utility>

// Only dialog turns null by itself when the dialog is deleted. The plain pointers are valid just
// while dialog is not null, so test it before using them.
struct find_widgets {
  QPointer<QDialog> dialog;  // goes with the main window
  QLineEdit *find_what, *replace_with;
  QLabel *replace_label;
  QCheckBox *whole_word, *match_case;
  QGroupBox *direction;
  QRadioButton *up;
  QPushButton *replace, *replace_all;
};

static find_widgets w;
static find_request request;
static QMainWindow *host = nullptr;
static std::function<QPlainTextEdit *()> host_view;

find_request &last_find() { return request; }

void set_find_host(QMainWindow *window, std::function<QPlainTextEdit *()> active_view) {
  host = window;
  host_view = std::move(active_view);
}

// Asked afresh for each search, because the active document may change while the modeless dialog
// stays open.
static QPlainTextEdit *target_view() { return host && host_view ? host_view() : nullptr; }

// host is used unchecked: callers get here only after target_view gave a view, which it does only
// while a host is set.
static void not_found() {
  QApplication::beep();
  host->statusBar()->showMessage(QString("Cannot find \"%1\"").arg(request.text));
}

static void take_dialog_values() {
  request.text = w.find_what->text();
  request.replacement = w.replace_with->text();
  request.whole_word = w.whole_word->isChecked();
  request.match_case = w.match_case->isChecked();
  // Replace hides the direction group, so a replacement runs downward even when Up was left
  // checked by an earlier Find.
  request.up = w.direction->isVisible() && w.up->isChecked();
}

enum find_button { find_next_button, replace_button, replace_all_button };

static void dialog_command(find_button button) {
  // The values are stored before the view is looked for, so a later Find Next has them even if no
  // document is open now.
  take_dialog_values();
  QPlainTextEdit *view = target_view();
  if (!view) return;
  if (button == replace_all_button) {
    int count = replace_all_text(view, request);
    if (count == 0) not_found();
    return;
  }
  bool found = button == replace_button ? replace_text(view, request) : find_text(view, request);
  if (!found) not_found();
}

static void make_dialog() {
  w.dialog = new QDialog(host);
  w.find_what = new QLineEdit;
  w.replace_with = new QLineEdit;
  w.replace_label = new QLabel("Re&place with:");
  w.replace_label->setBuddy(w.replace_with);
  QLabel *find_label = new QLabel("Fi&nd what:");
  find_label->setBuddy(w.find_what);
  w.whole_word = new QCheckBox("Match &whole word only");
  w.match_case = new QCheckBox("Match &case");
  w.direction = new QGroupBox("Direction");
  w.up = new QRadioButton("&Up");
  QRadioButton *down = new QRadioButton("&Down");
  down->setChecked(true);
  QHBoxLayout *directions = new QHBoxLayout(w.direction);
  directions->addWidget(w.up);
  directions->addWidget(down);
  QPushButton *find_next = new QPushButton("&Find Next");
  find_next->setDefault(true);
  w.replace = new QPushButton("&Replace");
  w.replace_all = new QPushButton("Replace &All");
  QPushButton *cancel = new QPushButton("Cancel");

  QGridLayout *fields = new QGridLayout;
  fields->addWidget(find_label, 0, 0);
  fields->addWidget(w.find_what, 0, 1);
  fields->addWidget(w.replace_label, 1, 0);
  fields->addWidget(w.replace_with, 1, 1);
  fields->addWidget(w.whole_word, 2, 0, 1, 2);
  fields->addWidget(w.match_case, 3, 0, 1, 2);
  fields->addWidget(w.direction, 4, 0, 1, 2);
  QVBoxLayout *buttons = new QVBoxLayout;
  for (QPushButton *button : {find_next, w.replace, w.replace_all, cancel}) buttons->addWidget(button);
  buttons->addStretch();
  QHBoxLayout *all = new QHBoxLayout(w.dialog);
  all->addLayout(fields);
  all->addLayout(buttons);

  QObject::connect(find_next, &QPushButton::clicked, [] { dialog_command(find_next_button); });
  QObject::connect(w.replace, &QPushButton::clicked, [] { dialog_command(replace_button); });
  QObject::connect(w.replace_all, &QPushButton::clicked, [] { dialog_command(replace_all_button); });
  // Cancel hides the dialog rather than deleting it, so the check boxes keep their state for the
  // next time.
  QObject::connect(cancel, &QPushButton::clicked, w.dialog, &QDialog::hide);
  QObject::connect(w.find_what, &QLineEdit::textChanged, [](const QString &text) {
    for (QPushButton *button : {w.replace, w.replace_all}) button->setEnabled(!text.isEmpty());
  });
}

void show_find_dialog(bool replace) {
  if (!w.dialog) make_dialog();
  w.dialog->setWindowTitle(replace ? "Replace" : "Find");
  // The casts give the list a single element type, as the widgets are of different classes.
  for (QWidget *part : {(QWidget *)w.replace_label, (QWidget *)w.replace_with, (QWidget *)w.replace,
                        (QWidget *)w.replace_all})
    part->setVisible(replace);
  w.direction->setVisible(!replace);
  // The selection, when it is on one line, is what to find.
  QPlainTextEdit *view = target_view();
  // selectedText gives line breaks as U+2029, the ParagraphSeparator, not as \"\\n\", so that
  // character is what marks a selection of several lines.
  QString selected = view ? view->textCursor().selectedText() : QString();
  if (!selected.isEmpty() && !selected.contains(QChar::ParagraphSeparator))
    w.find_what->setText(selected);
  else
    w.find_what->setText(request.text);
  // Replacement text typed earlier but not followed by a find or replace button is lost here,
  // since request changes only when one of those is pressed.
  w.replace_with->setText(request.replacement);
  w.find_what->selectAll();
  w.dialog->show();
  w.dialog->raise();
  w.dialog->activateWindow();
  w.find_what->setFocus();
}

void hide_find_dialog() {
  if (w.dialog) w.dialog->hide();
}

void find_again() {
  QPlainTextEdit *view = target_view();
  if (!view) return;
  // An empty text means that nothing has been searched for yet; the dialog then runs the search
  // itself once its button is pressed.
  if (request.text.isEmpty()) {
    show_find_dialog(false);
    return;
  }
  if (!find_text(view, request)) not_found();
}

void reset_find_dialog() {
  // Deleting the dialog deletes the widgets in it, so w is cleared straight after to leave no
  // dangling pointers.
  delete w.dialog;
  w = find_widgets();
  request = find_request();
}
