/*
 * Checks the file-type table row by row: each test walks the indices 0 to DateiTypAnzahl-1 and
 * compares each row's fields against rules derived from its Suffix, with small maps naming the
 * rows that deviate. The tests share no state and can run in any order. Each failing check prints
 * the row index so the offending row is easy to find.
 */
#include "foundation/Dateitypen.h"

#include <QList>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>

#include <array>
#include <map>
#include <string>
#include <utility>

#include <ostream>

#include <gtest/gtest.h>

using namespace kiro;

// Readable QStrings in failure messages.
inline std::ostream& operator<<(std::ostream& o, const QString& s) { return o << '"' << s.toStdString() << '"'; }

// PreSuffix must be the suffix text before its last dot, so a suffix of the form "a.b" gives "a"
// and a suffix without a dot gives an empty string.
TEST(DateiTypenTabelle, PreSuffixIsTheSuffixWithoutItsLastPart) {
  for (int i = 0; i < DateiTypAnzahl; ++i) {
    const auto& r = DateiTypenTabelle[i];
    // lastIndexOf gives -1 when the suffix has no dot, which selects the empty QString below.
    const qsizetype punkt = r.Suffix.lastIndexOf(u'.');
    EXPECT_EQ(r.PreSuffix, punkt < 0 ? QString() : r.Suffix.left(punkt)) << i;
  }
  EXPECT_EQ(DateiTypenTabelle[Datei_lod_ls3].PreSuffix, "lod");
  EXPECT_EQ(DateiTypenTabelle[Datei_turnout_xml].PreSuffix, "turnout");
  EXPECT_EQ(DateiTypenTabelle[Datei_st3].PreSuffix, "");
}

TEST(DateiTypenTabelle, DialogMaskFollowsTheSuffixBarFiveRows) {
  // Rows 9, 10, 39, 41 and 57 offer several patterns joined by "; ". Every other row must offer
  // exactly "*." followed by its suffix.
  const std::map<int, QString> ausnahmen = {
      {9, "*.rv.fzg; *.link.txt"},
      {10, "*.fzg; *.link.txt"},
      {39, "*.ls; *.x; *.b3d"},
      {41, "*.tga; *.bmp; *.png; *.dib; *.jpg; *.dds"},
      {57, "*.bmp; *.tif; *.png; *.jpg"},
  };
  for (int i = 0; i < DateiTypAnzahl; ++i) {
    const auto& r = DateiTypenTabelle[i];
    const auto a = ausnahmen.find(i);
    // For the catch-all row the suffix "*" turns the rule into "*.*", which the check after the
    // loop pins.
    EXPECT_EQ(r.Dialogtext, a == ausnahmen.end() ? "*." + r.Suffix : a->second) << i;
    // Every mask, the odd ones too, offers the type's own suffix.
    EXPECT_TRUE(r.Dialogtext.split("; ").contains("*." + r.Suffix)) << i;
  }
  EXPECT_EQ(DateiTypenTabelle[Datei_alle].Dialogtext, "*.*");
}

TEST(DateiTypenTabelle, SuffixesAreDistinctAndWellFormed) {
  QSet<QString> gesehen;
  // A suffix is a single word, one dotted pair of words, or the lone "*". The check ignores case,
  // and none of the patterns allows two dots.
  const QRegularExpression form("^([a-z0-9]+|[a-z0-9]+\\.[a-z0-9]+|\\*)$", QRegularExpression::CaseInsensitiveOption);
  for (int i = 0; i < DateiTypAnzahl; ++i) {
    const QString s = DateiTypenTabelle[i].Suffix;
    EXPECT_TRUE(form.match(s).hasMatch()) << i << " " << s;
    // Duplicates are compared upper-cased, so "XML" and "xml" would collide.
    EXPECT_FALSE(gesehen.contains(s.toUpper())) << i << " " << s;
    gesehen.insert(s.toUpper());
    EXPECT_FALSE(DateiTypenTabelle[i].Klartext.isEmpty()) << i;
    EXPECT_FALSE(DateiTypenTabelle[i].TypKuerzel.isEmpty()) << i;
  }
}

// Versions are texts such as "A.2", so their order is the order of the texts and not of the
// numbers.
TEST(DateiTypenTabelle, VersionsAreTextsOfOneForm) {
  const QRegularExpression version("^A\\.[0-9]+$");
  for (int i = 0; i < DateiTypAnzahl; ++i) {
    const auto& r = DateiTypenTabelle[i];
    for (const QString& v : {r.DateiVersion, r.MinDateiVersion, r.ExeDateiVersion})
      EXPECT_TRUE(v.isEmpty() || version.match(v).hasMatch()) << i << " " << v;
    // A type has both versions or neither; readers compare them as texts.
    EXPECT_EQ(r.DateiVersion.isEmpty(), r.MinDateiVersion.isEmpty()) << i;
    // This is a text comparison: "A.10" sorts before "A.9" because '1' is less than '9'.
    EXPECT_LE(r.MinDateiVersion, r.DateiVersion) << i;
    // Every text XML type has a format version; only 13 and 59 have one without being XML.
    const bool mitVersion = !r.DateiVersion.isEmpty();
    EXPECT_EQ(mitVersion, r.ASCII_xml || i == Datei_zup || i == Datei_za7) << i;
    // Only the three rows 42 to 44 lack a program version.
    EXPECT_EQ(r.ExeDateiVersion.isEmpty(), i >= Datei_htm && i <= Datei_7z) << i;
  }
  EXPECT_FALSE(DateiTypenTabelle[Datei_zup].ASCII_xml);
  EXPECT_FALSE(DateiTypenTabelle[Datei_za7].ASCII_xml);
}

// Outside the XML rows the kind word equals the suffix. XML rows are skipped because their kind
// word is free text, as "VerwaltungsScript" below shows.
TEST(DateiTypenTabelle, KindWordOfFilesOutsideTheXmlDialectIsTheSuffix) {
  // Bar three rows that borrow another type's kind word.
  const std::map<int, QString> geliehen = {{Datei_txt, "link.txt"}, {Datei_DDrawKompatibel, "dds"},
                                           {Datei_BuchfahrplanBitmaps, "dds"}};
  for (int i = 0; i < DateiTypAnzahl; ++i) {
    const auto& r = DateiTypenTabelle[i];
    if (r.ASCII_xml) continue;
    const auto g = geliehen.find(i);
    EXPECT_EQ(r.TypKuerzel, g == geliehen.end() ? r.Suffix : g->second) << i;
  }
  EXPECT_EQ(DateiTypenTabelle[Datei_link_txt].TypKuerzel, "link.txt");
  EXPECT_EQ(DateiTypenTabelle[Datei_dds].TypKuerzel, "dds");
}

// These rows are pinned by their enum names, so moving or renaming one changes what other code
// finds there.
TEST(DateiTypenTabelle, RowsNamedByOtherModules) {
  const auto& xml = DateiTypenTabelle[Datei_xml];
  EXPECT_EQ(xml.Suffix, "xml");
  EXPECT_EQ(xml.TypKuerzel, "xml");
  EXPECT_EQ(xml.DateiVersion, "A.0");
  EXPECT_TRUE(xml.ASCII_xml);

  const auto& script = DateiTypenTabelle[Datei_script_xml];
  EXPECT_EQ(script.Suffix, "script.xml");
  EXPECT_EQ(script.DateiVersion, "A.2");
  EXPECT_EQ(script.MinDateiVersion, "A.0");
  EXPECT_EQ(script.TypKuerzel, "VerwaltungsScript");
  EXPECT_TRUE(script.ASCII_xml);

  EXPECT_EQ(DateiTypenTabelle[Datei_7z].Suffix, "7z");
  EXPECT_EQ(DateiTypenTabelle[Datei_link_txt].Suffix, "link.txt");
  EXPECT_EQ(DateiTypenTabelle[Datei_txt].Suffix, "txt");
  EXPECT_EQ(DateiTypenTabelle[Datei_alle].Suffix, "*");
  EXPECT_EQ(DateiTypenTabelle[Datei_expense_xml].Suffix, "expense.xml");
  EXPECT_EQ(DateiTypenTabelle[Datei_expense_xml].TypKuerzel, "expense");
  EXPECT_EQ(DateiTypenTabelle[Datei_cab_xml].Suffix, "cab.xml");
  // Datei_cab_xml must be the last row, so adding a row after it also means moving this check.
  EXPECT_EQ(DateiTypAnzahl, Datei_cab_xml + 1);
}
