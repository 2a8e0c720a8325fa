#include "editor/doc_text.h"

#include <QStringDecoder>

QString decode_doc_text(const QByteArray &bytes, doc_encoding *encoding) {
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = utf8.decode(bytes);
  encoding->latin1 = utf8.hasError();
  if (encoding->latin1) text = QString::fromLatin1(bytes);
  encoding->crlf = text.contains(QLatin1String("\r\n"));
  if (encoding->crlf) text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  return text;
}

QByteArray encode_doc_text(const QString &text, const doc_encoding &encoding) {
  QString lines = text;
  if (encoding.crlf) lines.replace(QLatin1String("\n"), QLatin1String("\r\n"));
  if (encoding.latin1) {
    // Characters typed past Latin-1 cannot be stored one to a byte:
    // the file becomes UTF-8 then rather than lose them.
    bool fits = true;
    for (QChar c : lines)
      if (c.unicode() > 0xff) fits = false;
    if (fits) return lines.toLatin1();
  }
  return lines.toUtf8();
}
