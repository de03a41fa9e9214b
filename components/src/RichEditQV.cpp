/*
 * Read-only log view that appends one line at a time in the character format FFormat. Eintrag
 * resets that format after each line, so a colour or error style holds for one line only.
 * FHatZeilen says whether the first, initially empty block is in use yet, and FSchreibtSelbst
 * tells the view's own writes apart from the host emptying the view.
 */
#include "components/RichEditQV.h"

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QString>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextCursor>

namespace kiro {

TRichEditQV::TRichEditQV(QWidget* parent) : QTextEdit(parent) {
  setReadOnly(true);
  setUndoRedoEnabled(false);
  Grundzustand();
  // The host may empty the view (clear, setPlainText); the next line is then the first again.
  connect(this, &QTextEdit::textChanged, this, [this] {
    if (!FSchreibtSelbst && document()->isEmpty()) FHatZeilen = false;
  });
}

void TRichEditQV::Grundzustand() {
  FFormat = QTextCharFormat();
  FFormat.setFontWeight(QFont::Normal);
  FFormat.setFontItalic(false);
  FFormat.setFontUnderline(false);
  FFormat.setFontStrikeOut(false);
  FFormat.setForeground(palette().color(QPalette::Text));
  FFormat.setFontFamilies({QStringLiteral("Tahoma")});
}

void TRichEditQV::Fehler() {
  FFormat.setFontWeight(QFont::Bold);
  FFormat.setFontItalic(false);
  FFormat.setFontUnderline(false);
  FFormat.setFontStrikeOut(false);
  FFormat.setForeground(QColor(Qt::red));
}

void TRichEditQV::NeuesThema() {
  // The grey stays after the separator, so a following single-argument Eintrag line is grey too,
  // before the reset.
  FFormat.setForeground(QColor(0x80, 0x80, 0x80));
  Zeile(QString(78, u'_'));
  Zeile(QString());
}

void TRichEditQV::Eintrag(const QString& Text) {
  Zeile(Text);
  Grundzustand();
}

void TRichEditQV::Eintrag(const QString& Text, TZeilenFarbe Farbe) {
  // Starting from the default keeps styles from piling up across calls.
  Grundzustand();
  switch (Farbe) {
    case TZeilenFarbe::Standard:
      break;
    case TZeilenFarbe::Grau:
      FFormat.setForeground(QColor(0x80, 0x80, 0x80));
      break;
    case TZeilenFarbe::Petrol:
      FFormat.setForeground(QColor(0x00, 0x80, 0x80));
      break;
    case TZeilenFarbe::Fehler:
      Fehler();
      break;
  }
  Eintrag(Text);
}

void TRichEditQV::Zeile(const QString& Text) {
  // Set during the insert so that textChanged from this write is not taken for the host emptying
  // the view.
  FSchreibtSelbst = true;
  QTextCursor c(document());
  c.movePosition(QTextCursor::End);
  // The document starts with one empty block: the first line goes into it.
  if (FHatZeilen) c.insertBlock();
  c.setBlockCharFormat(FFormat);
  c.insertText(Text, FFormat);
  FHatZeilen = true;
  FSchreibtSelbst = false;
  ensureCursorVisible();
}

}  // namespace kiro
