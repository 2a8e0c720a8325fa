// The edit view of a document, and the searches that find and replace
// run in it.
#pragma once

#include <QPlainTextEdit>
#include <QString>
#include <functional>

class text_view : public QPlainTextEdit {
  Q_OBJECT
 public:
  text_view();
  // Asked before the view closes; false keeps it open. The owner sets it.
  std::function<bool()> may_close;

 protected:
  void closeEvent(QCloseEvent *event) override;
  void dragEnterEvent(QDragEnterEvent *event) override;
  void dragMoveEvent(QDragMoveEvent *event) override;
  void dropEvent(QDropEvent *event) override;
};

// A search as the find and replace dialog sets it.
struct find_request {
  QString text;
  QString replacement;
  bool match_case = false;
  bool whole_word = false;
  bool up = false;
};

// Selects the next match after the selection (before it when up),
// wrapping round the end of the text. False when there is none.
bool find_text(QPlainTextEdit *view, const find_request &request);

// Replaces the selection when it is a match, then finds the next one.
bool replace_text(QPlainTextEdit *view, const find_request &request);

// Replaces every match as one undo step; returns how many.
int replace_all_text(QPlainTextEdit *view, const find_request &request);
