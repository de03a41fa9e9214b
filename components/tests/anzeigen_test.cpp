/*
 * Checks three display widgets through their public calls. The read-only rich-text log's Fehler,
 * NeuesThema and coloured Eintrag calls decide the style of the lines that follow. The status
 * bar's simple text sits beside its child widgets. The link label's colour follows mouse enter and
 * leave. The log is read back block by block with Zeilen, so each check sees text, weight and
 * colour as the document stores them.
 */
#include "components/Anzeigen.h"
#include "components/LabelQVLink.h"
#include "components/RichEditQV.h"
#include "components/StatusBarQV.h"

#include <QBrush>
#include <QChar>
#include <QColor>
#include <QCoreApplication>
#include <QCursor>
#include <QEnterEvent>
#include <QEvent>
#include <QFont>
#include <QLabel>
#include <QList>
#include <QPalette>
#include <QPointF>
#include <QProgressBar>
#include <QString>
#include <QStringList>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextDocument>
#include <QVariant>

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace kiro;

namespace {

struct Zeile {
  QString text;
  bool fett;
  QColor farbe;
};

// Walks the blocks from the first. A block with text takes the format of its first fragment, so a
// line that mixes formats reports only its start. An empty block has no fragment and falls back to
// the block's own char format.
QList<Zeile> Zeilen(const TRichEditQV& r) {
  QList<Zeile> z;
  for (QTextBlock b = r.document()->firstBlock(); b.isValid(); b = b.next()) {
    QTextCharFormat f = b.charFormat();
    if (b.begin() != b.end()) f = b.begin().fragment().charFormat();
    z.append({b.text(), f.fontWeight() == QFont::Bold, f.foreground().color()});
  }
  return z;
}

TEST(RichEditQV, EachOperationSetsTheFormatOfTheNextLine) {
  TRichEditQV r;
  // Standard lines use the palette's text colour, not a fixed one, so the expected colour is read
  // from the widget itself.
  const QColor text = r.palette().color(QPalette::Text);
  r.Fehler();
  r.Fehler();
  r.Eintrag("kaputt");
  r.Eintrag("normal");
  r.NeuesThema();
  r.Eintrag("grau");
  r.Eintrag("wieder normal");

  const QList<Zeile> z = Zeilen(r);
  // Four Eintrag calls give six lines because NeuesThema writes two of its own, a rule of 78
  // underscores and an empty line, both grey, and leaves the next entry grey. The double Fehler
  // still colours only one line.
  ASSERT_EQ(z.size(), 6);
  const QColor grau(0x80, 0x80, 0x80);
  const struct {
    QString text;
    bool fett;
    QColor farbe;
  } erwartet[] = {{"kaputt", true, Qt::red},      {"normal", false, text}, {QString(78, '_'), false, grau},
                  {"", false, grau},              {"grau", false, grau},   {"wieder normal", false, text}};
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(z[i].text, erwartet[i].text);
    // An empty line has no fragment, so its weight and colour come from the block format and are
    // not compared.
    if (!z[i].text.isEmpty()) {
      EXPECT_EQ(z[i].fett, erwartet[i].fett);
      EXPECT_EQ(z[i].farbe, erwartet[i].farbe);
    }
  }
  EXPECT_EQ(r.Einfuegeformat().fontFamilies().toStringList(), QStringList{"Tahoma"});
  EXPECT_TRUE(r.isReadOnly());
}

TEST(RichEditQV, EachColouredLineHasItsOwnColourWhateverWasPending) {
  TRichEditQV r;
  const QColor text = r.palette().color(QPalette::Text);
  // Only through the interface reference is the overload with a TZeilenFarbe reached. Grau and
  // Petrol come back as 808080 and 008080, Fehler as bold red, and Standard in the text colour.
  IProtokollAnsicht& ansicht = r;
  r.Fehler();  // pending error style: a coloured line ignores it
  ansicht.Eintrag("a -> b", TZeilenFarbe::Grau);
  ansicht.Eintrag("move \"a\" \"b\"", TZeilenFarbe::Petrol);
  ansicht.Eintrag("copy failed a -> b", TZeilenFarbe::Fehler);
  ansicht.Eintrag(" X> a", TZeilenFarbe::Standard);
  // The pending Fehler from the first call does not outlast the coloured lines: this plain entry
  // is expected in the text colour, neither red nor bold.
  r.Eintrag("danach");

  const QList<Zeile> z = Zeilen(r);
  ASSERT_EQ(z.size(), 5);
  const struct {
    bool fett;
    QColor farbe;
  } erwartet[] = {{false, QColor(0x80, 0x80, 0x80)}, {false, QColor(0x00, 0x80, 0x80)}, {true, Qt::red},
                  {false, text},                      {false, text}};
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(z[i].text.toStdString());
    EXPECT_EQ(z[i].fett, erwartet[i].fett);
    EXPECT_EQ(z[i].farbe, erwartet[i].farbe);
  }
}

TEST(RichEditQV, AfterTheHostClearsItTheNextLineIsTheFirst) {
  // Three ways a host can empty the widget; after each one, the next Eintrag must start the text
  // without a leading line break.
  const std::function<void(TRichEditQV&)> leeren[] = {[](TRichEditQV& r) { r.clear(); },
                                                       [](TRichEditQV& r) { r.setPlainText(QString()); },
                                                       [](TRichEditQV& r) { r.document()->clear(); }};
  for (const auto& leer : leeren) {
    TRichEditQV r;
    r.Eintrag("alt");
    r.Eintrag("auch alt");
    leer(r);
    r.Eintrag("neu");
    r.Eintrag("zweite");
    EXPECT_EQ(r.toPlainText(), "neu\nzweite");
  }
  // An empty first line is a line all the same.
  TRichEditQV r;
  r.Eintrag("");
  r.Eintrag("danach");
  // The empty entry still took the first line, so the following one comes after a newline.
  EXPECT_EQ(r.toPlainText(), "\ndanach");
}

TEST(StatusBarQV, SimpleTextLeavesTheChildrenVisible) {
  TStatusBarQV s;
  auto* balken = new QProgressBar;
  s.addWidget(balken);
  s.show();
  ASSERT_TRUE(balken->isVisible());
  // Setting the simple text must not hide the added progress bar; the text is expected in a
  // visible QLabel child.
  s.SimpleTextSetzen("data/route/a.st3");
  EXPECT_TRUE(balken->isVisible()) << "the progress bar stays while the current file shows";
  EXPECT_EQ(s.SimpleText(), "data/route/a.st3");
  EXPECT_TRUE(s.findChild<QLabel*>() && s.findChild<QLabel*>()->isVisible());
  s.SimpleTextSetzen("");
  EXPECT_EQ(s.SimpleText(), "");
  EXPECT_TRUE(balken->isVisible());
}

TEST(StatusBarQV, HoldsChildrenAndASimpleText) {
  TStatusBarQV s;
  auto* balken = new QProgressBar;
  s.addPermanentWidget(balken);
  // addPermanentWidget makes the bar a child of the status bar.
  EXPECT_EQ(balken->parentWidget(), &s);
  IStatusAnzeige& anzeige = s;
  anzeige.SimpleTextSetzen("data/route/a.st3");
  EXPECT_EQ(s.SimpleText(), "data/route/a.st3");
}

TEST(LabelQVLink, TurnsRedUnderTheMouseAndBackAfterwards) {
  // The colour of a freshly built label serves as the third starting colour.
  const QColor standard = TLabelQVLink().Schriftfarbe();
  const struct {
    const char* was;
    QColor anfang;
  } faelle[] = {{"blue", Qt::blue}, {"red", Qt::red}, {"default text colour", standard}};
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.was);
    TLabelQVLink l("www.example.org");
    l.SchriftfarbeSetzen(f.anfang);
    EXPECT_EQ(l.cursor().shape(), Qt::PointingHandCursor);
    QEnterEvent rein(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    // sendEvent delivers at once, so the colour can be checked straight after. Leaving must
    // restore whatever colour was set before, red included, where enter and leave look the same.
    QCoreApplication::sendEvent(&l, &rein);
    EXPECT_EQ(l.Schriftfarbe(), QColor(Qt::red));
    QEvent raus(QEvent::Leave);
    QCoreApplication::sendEvent(&l, &raus);
    EXPECT_EQ(l.Schriftfarbe(), f.anfang);
  }
}

}  // namespace
