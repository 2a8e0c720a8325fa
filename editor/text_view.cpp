/*
 * Implements the plain text view and the searches that work on it. The view asks its owner before
 * closing and passes dropped files up to its parent. The searches share one translation of a
 * request into Qt's flags; single replacement goes through the same search as find, so both
 * advance and wrap alike, while replacing all makes one pass from start to end.
 */
#include "editor/text_view.h"

#include <QCloseEvent>
#include <QFontDatabase>
#include <QMimeData>
#include <QTextBlock>
#include <QTextDocument>

text_view::text_view() {
  setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  setLineWrapMode(QPlainTextEdit::NoWrap);
  // An accepted close deletes the view, so pointers to it are dead after that.
  setAttribute(Qt::WA_DeleteOnClose);
}

void text_view::closeEvent(QCloseEvent *event) {
  // Without a may_close function the view closes unasked.
  if (!may_close || may_close())
    event->accept();
  else
    event->ignore();
}

// Dropped files go to the main window, which opens them; dropped text
// is inserted as usual.
void text_view::dragEnterEvent(QDragEnterEvent *event) {
  // An ignored event is passed on to the parent widget. The move and drop handlers must decide the
  // same way.
  if (event->mimeData()->hasUrls())
    event->ignore();
  else
    QPlainTextEdit::dragEnterEvent(event);
}

void text_view::dragMoveEvent(QDragMoveEvent *event) {
  if (event->mimeData()->hasUrls())
    event->ignore();
  else
    QPlainTextEdit::dragMoveEvent(event);
}

void text_view::dropEvent(QDropEvent *event) {
  if (event->mimeData()->hasUrls())
    event->ignore();
  else
    QPlainTextEdit::dropEvent(event);
}

static QTextDocument::FindFlags find_flags(const find_request &request) {
  QTextDocument::FindFlags flags;
  if (request.match_case) flags |= QTextDocument::FindCaseSensitively;
  if (request.whole_word) flags |= QTextDocument::FindWholeWords;
  if (request.up) flags |= QTextDocument::FindBackward;
  return flags;
}

bool find_text(QPlainTextEdit *view, const find_request &request) {
  if (request.text.isEmpty()) return false;
  QTextDocument::FindFlags flags = find_flags(request);
  QTextCursor start = view->textCursor();
  // From a cursor with a selection, Qt searches on after its end, or before its start when going
  // backward, so repeated calls move to the next match.
  QTextCursor found = view->document()->find(request.text, start, flags);
  if (found.isNull()) {
    QTextCursor wrap(view->document());
    wrap.movePosition(request.up ? QTextCursor::End : QTextCursor::Start);
    found = view->document()->find(request.text, wrap, flags);
  }
  if (found.isNull()) return false;
  view->setTextCursor(found);
  return true;
}

static bool selection_matches(QPlainTextEdit *view, const find_request &request) {
  QTextCursor cursor = view->textCursor();
  if (!cursor.hasSelection()) return false;
  QTextCursor at(view->document());
  at.setPosition(cursor.selectionStart());
  // Searches forward from the selection's start, whatever the direction asked for. Both ends must
  // agree: with "catalog" selected, "cat" is found at the same start but ends earlier, so it is no
  // match.
  QTextCursor found = view->document()->find(request.text, at, find_flags(request) & ~QTextDocument::FindBackward);
  return !found.isNull() && found.selectionStart() == cursor.selectionStart() &&
         found.selectionEnd() == cursor.selectionEnd();
}

bool replace_text(QPlainTextEdit *view, const find_request &request) {
  if (request.text.isEmpty()) return false;
  if (selection_matches(view, request)) view->textCursor().insertText(request.replacement);
  return find_text(view, request);
}

int replace_all_text(QPlainTextEdit *view, const find_request &request) {
  if (request.text.isEmpty()) return 0;
  QTextDocument::FindFlags flags = find_flags(request) & ~QTextDocument::FindBackward;
  QTextDocument *text = view->document();
  QTextCursor edit(text);
  // The edit block belongs to the document, so insertions made through the other cursors fall into
  // the same undo step.
  edit.beginEditBlock();
  int count = 0;
  QTextCursor at(text);
  for (;;) {
    QTextCursor found = text->find(request.text, at, flags);
    if (found.isNull()) break;
    found.insertText(request.replacement);
    at = found;  // after the replacement, so it is not searched again
    count++;
  }
  edit.endEditBlock();
  return count;
}
