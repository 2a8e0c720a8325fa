// The document's file format: its raw bytes. UTF-8 text is shown as such;
// bytes that are not UTF-8 are kept one to a character, and CR LF line
// ends come back as they were, so a load and a store change no byte.
#pragma once

#include <QByteArray>
#include <QString>

struct doc_encoding {
  bool latin1 = false;   // the bytes were not UTF-8
  bool crlf = false;     // the lines ended in CR LF
};

QString decode_doc_text(const QByteArray &bytes, doc_encoding *encoding);
QByteArray encode_doc_text(const QString &text, const doc_encoding &encoding);
