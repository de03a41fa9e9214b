/*
 * Tests the language catalogue TSprachtabelle: how single lines split into key and text, how a
 * language file in any of four encodings overrides and extends the built-in texts, and how
 * loading, clearing and switching folders interact. A fixture points Programmverzeichnis at a
 * temporary folder whose _InstSetup/language/<name>/text.txt files the tests write. It also routes
 * message boxes and log lines into lists, so each test can check what was reported. Loads also
 * rewrite the global file-type captions and may write a placeholder report into a temp folder, so
 * the fixture restores the captions and global pointers after every test.
 */
#include "foundation/Ansi.h"
#include "foundation/Dateitypen.h"
#include "foundation/Einstellungen.h"
#include "foundation/Meldung.h"
#include "foundation/Ordner.h"
#include "foundation/Protokoll.h"
#include "foundation/Sprachtabelle.h"
#include "testsupport/Fifo.h"
#include "testsupport/TempOrdner.h"

#include <QByteArray>
#include <QChar>
#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QFileInfo>
#include <QList>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <atomic>
#include <cstddef>
#include <iterator>
#include <string>
#include <utility>

using namespace kiro;

namespace {

// One program folder per test with its language folders, the file-type captions restored
// afterwards, boxes and log lines recorded.
class SprachtabelleTest : public ::testing::Test {
 protected:
  // Captions are saved first because every load writes the Datei_<n> texts into DateiTypenTabelle.
  // The box hook answers mrOk at once so no dialog waits, and pointing MeldungsListBox at Liste
  // makes log lines land where Protokoll() can take them.
  void SetUp() override {
    for (int i = 0; i < DateiTypAnzahl; ++i) Beschriftungen[std::size_t(i)] = DateiTypenTabelle[std::size_t(i)].Klartext;
    Programmverzeichnis = Ordner.Pfad();
    MeldungZeigenHookSetzen([this](const TMeldungsBox& b) {
      Boxen.append(b);
      return int(mrOk);
    });
    MeldungsListBox = &Liste;
  }
  // Puts every global back: the captions, the program folder, the hook, the log target and
  // Einstellungen, which one test points at a local object that is gone once that test ends.
  void TearDown() override {
    for (int i = 0; i < DateiTypAnzahl; ++i) DateiTypenTabelle[std::size_t(i)].Klartext = Beschriftungen[std::size_t(i)];
    Programmverzeichnis.clear();
    MeldungZeigenHookSetzen({});
    MeldungsListBox = nullptr;
    Einstellungen = nullptr;
  }

  // Writes "text.txt" of a language folder.
  void Sprachdatei(const QString& Ordnername, const QByteArray& Inhalt) const {
    Ordner.Schreiben(QStringLiteral("_InstSetup/language/") + Ordnername + QStringLiteral("/text.txt"), Inhalt);
  }
  // Takes and empties the recorded log, rendering each entry as its type number, a blank and the
  // message from its fifteenth character on; the first 14 characters are dropped so the checks
  // compare only the type and the rest.
  QStringList Protokoll() {
    QStringList r;
    for (const TMeldung& m : Liste.Entnehmen()) r.append(QString::number(m.Typ) + u' ' + m.Meldung.mid(14));
    return r;
  }

  // Temporary program folder; the joins below append names straight to Pfad(), so it ends in a
  // separator.
  test::TempOrdner Ordner;
  // Captions as they stood before the test, written back in TearDown.
  std::array<QString, DateiTypAnzahl> Beschriftungen;
  QList<TMeldungsBox> Boxen;
  TMeldungsListe Liste;
};

// Points TMPDIR elsewhere for one test.
struct TmpdirSetzen {
  // Records whether TMPDIR was set at all, apart from its value, so the destructor can tell an
  // empty variable from a missing one and restore exactly that state.
  explicit TmpdirSetzen(const QString& Pfad) : Alt(qgetenv("TMPDIR")), HatteAlt(qEnvironmentVariableIsSet("TMPDIR")) {
    qputenv("TMPDIR", QFile::encodeName(Pfad));
  }
  ~TmpdirSetzen() {
    if (HatteAlt)
      qputenv("TMPDIR", Alt);
    else
      qunsetenv("TMPDIR");
  }
  QByteArray Alt;
  bool HatteAlt;
};

// One EintragLesen case: the raw line, the expected key and the expected text.
struct Zeile {
  const char16_t* roh;
  const char16_t* schluessel;
  const char16_t* text;
};

// The cases pin down these rules. The key is everything before the first '=' minus the one
// character just before it, and the text is everything after it minus the one character just after
// it; one leading and one trailing quote are then stripped, each on its own. For "Schluessel=Text"
// the '=' sits at index 10, so the key is the first 9 characters, "Schluesse", and the text starts
// at index 12, "ext". Fewer than two characters after '=', or '=' at index 0, yields an empty key
// and text.
TEST(EintragLesen, SplitsKeyAndTextByTheLinesRules) {
  const Zeile faelle[] = {
      {u"Schluessel = Text", u"Schluessel", u"Text"},
      {u"Schluessel=Text", u"Schluesse", u"ext"},       // no blanks: one character lost each side
      {u"Schluessel  =  Text", u"Schluessel ", u" Text"},
      {u"Schluessel\t=\tText", u"Schluessel", u"Text"},  // whatever stands beside "=" is dropped
      {u"  Schluessel = Text  ", u"  Schluessel", u"Text  "},
      {u"K = T", u"K", u"T"},
      {u"Schluessel = a = b", u"Schluessel", u"a = b"},  // a later "=" belongs to the text
      {u"Schluessel = %s von %d", u"Schluessel", u"%s von %d"},
      {u"Schluessel=Te", u"Schluesse", u"e"},
      // too short: no text character after the dropped one
      {u"Schluessel =", u"", u""},
      {u"Schluessel = ", u"", u""},
      {u"Schluessel=T", u"", u""},
      {u"Schluessel=", u"", u""},
      // "=" first, or no "=" at all
      {u"= Text", u"", u""},
      {u"=", u"", u""},
      {u"kein Gleichheitszeichen", u"", u""},
      {u"", u"", u""},
      // "=" second: the key is empty, which the caller skips
      {u"K= Text", u"", u"Text"},
      // quotes
      {u"Schluessel = 'Text'", u"Schluessel", u"Text"},
      {u"Schluessel = 'Text", u"Schluessel", u"Text"},
      {u"Schluessel = Text'", u"Schluessel", u"Text"},
      {u"Schluessel = '", u"Schluessel", u""},
      {u"Schluessel = ''", u"Schluessel", u""},
      {u"Schluessel = '''", u"Schluessel", u"'"},
      {u"Schluessel = ' Text mit Rand '", u"Schluessel", u" Text mit Rand "},
      {u"Schluessel = Te'x't", u"Schluessel", u"Te'x't"},
  };
  // SCOPED_TRACE prints the raw line with any failure, so a broken case is named without an index.
  for (const Zeile& f : faelle) {
    const QString roh = QString::fromUtf16(f.roh);
    SCOPED_TRACE(roh.toStdString());
    const TMehrsprachigEintrag e = TSprachtabelle::EintragLesen(roh);
    EXPECT_EQ(e.IDString, QString::fromUtf16(f.schluessel));
    EXPECT_EQ(e.Bezeichnung, QString::fromUtf16(f.text));
  }
}

// The same catalogue from every encoding a language file may have, with mixed line ends.
TEST_F(SprachtabelleTest, ReadsAnsiUtf8AndUtf16WithMixedLineEnds) {
  // Covers an override of a built-in key, quoted text, a line without '=', an empty line and a
  // line with '=' first, none of which may add an entry; the last line has no line end, to show
  // the final line is read too.
  const QString zeilen[] = {
      QStringLiteral("KiroXML.DateiLaden = Datei \"%s\" fehlt \u20AC"),  // overrides a built-in text
      QStringLiteral("Neu.Eins = 'Gr\u00FC\u00DFe \u0160\u2014\u0178'"),
      QStringLiteral("keine Zuweisung"),
      QString(),
      QStringLiteral("= nichts"),
      QStringLiteral("Neu.Zwei = \u2018zwei\u2019 \u2122"),
      QStringLiteral("Neu.Drei = letzte Zeile ohne Ende"),
  };
  // One ending per line, mixing CRLF, LF and a lone CR, so every kind of separator is seen between
  // two entries.
  const char* enden[] = {"\r\n", "\n", "\r", "\r\n", "\r", "\n", ""};
  QString text;
  for (std::size_t i = 0; i < std::size(zeilen); ++i) text += zeilen[i] + QString::fromLatin1(enden[i]);

  // Builds UTF-16 by hand behind the matching byte-order mark, writing each code unit's high and
  // low bytes in the chosen order; every character in the text lies in the Basic Multilingual
  // Plane, so each QChar is one whole unit.
  auto utf16 = [&](bool big) {
    QByteArray b = big ? QByteArray("\xFE\xFF") : QByteArray("\xFF\xFE");
    for (QChar c : text) {
      const char hi = char(c.unicode() >> 8), lo = char(c.unicode() & 0xFF);
      b.append(big ? hi : lo);
      b.append(big ? lo : hi);
    }
    return b;
  };
  // Windows-1252 written byte by byte: the euro sign is 0x80, S caron 0x8A, em dash 0x97,
  // Y diaeresis 0x9F, the quotes 0x91/0x92, the trade mark 0x99.
  QByteArray ansi = text.toLatin1();
  // toLatin1 leaves '?' for each character outside Latin-1. Each such character occurs once in the
  // text, so indexOf finds its one position and the loop writes the Windows-1252 byte there.
  for (auto [zeichen, byte] : {std::pair{u'\u20AC', '\x80'}, {u'\u0160', '\x8A'}, {u'\u2014', '\x97'},
                               {u'\u0178', '\x9F'}, {u'\u2018', '\x91'}, {u'\u2019', '\x92'}, {u'\u2122', '\x99'}})
    ansi[text.indexOf(QChar(zeichen))] = byte;
  // Checks the hand-made bytes first, so a failure further down points at the loader rather than
  // at the test data.
  ASSERT_EQ(AusAnsi(ansi), text);

  // Only the 1252 file carries no byte-order mark; the UTF-8 file and both UTF-16 files are told
  // apart by their marks.
  const std::pair<const char*, QByteArray> dateien[] = {
      {"1252", ansi}, {"UTF-8", "\xEF\xBB\xBF" + text.toUtf8()}, {"UTF-16LE", utf16(false)}, {"UTF-16BE", utf16(true)}};
  for (const auto& [name, inhalt] : dateien) {
    SCOPED_TRACE(name);
    Sprachdatei(QStringLiteral("Test"), inhalt);
    // A fresh table for each encoding, so no state carries over; TextHolen triggers the first
    // load, so no Laden call is needed.
    TSprachtabelle t;
    t.Sprachordner = QStringLiteral("Test");
    EXPECT_EQ(t.TextHolen(QStringLiteral("KiroXML.DateiLaden")), QStringLiteral("Datei \"%s\" fehlt \u20AC"));
    EXPECT_EQ(t.TextHolen(QStringLiteral("Neu.Eins")), QStringLiteral("Gr\u00FC\u00DFe \u0160\u2014\u0178"));
    EXPECT_EQ(t.TextHolen(QStringLiteral("Neu.Zwei")), QStringLiteral("\u2018zwei\u2019 \u2122"));
    EXPECT_EQ(t.TextHolen(QStringLiteral("Neu.Drei")), QStringLiteral("letzte Zeile ohne Ende"));
    // KiroXML.DateiLaden replaces a built-in text in place, so only the three Neu keys are added
    // to the 2389 built-in entries.
    EXPECT_EQ(t.Anzahl(), 2389 + 3);
  }

  // Without a byte-order mark UTF-8 is taken for ANSI, as the format says.
  Sprachdatei(QStringLiteral("Test"), QStringLiteral("Neu.Eins = Gr\u00FC\u00DFe").toUtf8());
  TSprachtabelle t;
  t.Sprachordner = QStringLiteral("Test");
  // Read as 1252, each two-byte UTF-8 sequence comes out as two characters, so the umlaut and the
  // sharp s each turn into a pair.
  EXPECT_EQ(t.TextHolen(QStringLiteral("Neu.Eins")), QStringLiteral("Gr\u00C3\u00BC\u00C3\u0178e"));
}

// A repeated key keeps the text of its last line. Keys match case-sensitively, so "script.updates"
// becomes a new entry beside "Script.Updates", and an unknown key yields an empty string.
TEST_F(SprachtabelleTest, LanguageFileOverridesAndAddsKeyByKey) {
  Sprachdatei(QStringLiteral("English"),
              "Script.IndexErstellt = Index built\n"
              "Script.Beta = first\n"
              "Script.Beta = second\n"
              "script.updates = lower case is another key\n"
              "Fremd.Neu = added\n");
  TSprachtabelle t;
  t.Sprachordner = QStringLiteral("English");
  t.Laden();
  EXPECT_EQ(t.TextHolen(QStringLiteral("Script.IndexErstellt")), QStringLiteral("Index built"));
  EXPECT_EQ(t.TextHolen(QStringLiteral("Script.Beta")), QStringLiteral("second"));
  EXPECT_EQ(t.TextHolen(QStringLiteral("Script.Updates")), QStringLiteral("Updates"));
  EXPECT_EQ(t.TextHolen(QStringLiteral("script.updates")), QStringLiteral("lower case is another key"));
  EXPECT_EQ(t.TextHolen(QStringLiteral("Fremd.Neu")), QStringLiteral("added"));
  EXPECT_EQ(t.TextHolen(QStringLiteral("Gibt.Es.Nicht")), QString());
  // Replaced texts keep their place; only the two unknown keys were appended, in file order.
  ASSERT_EQ(t.Anzahl(), 2391);
  EXPECT_EQ(t.Schluessel()[2389], QStringLiteral("script.updates"));
  EXPECT_EQ(t.Schluessel()[2390], QStringLiteral("Fremd.Neu"));
  // The text list runs parallel to the key list, so a key's index also finds its text.
  EXPECT_EQ(t.Texte()[t.Schluessel().indexOf(QStringLiteral("Script.IndexErstellt"))], QStringLiteral("Index built"));
  // A plain load without PlatzhalterPruefen shows no box and logs nothing.
  EXPECT_TRUE(Boxen.isEmpty());
  EXPECT_TRUE(Protokoll().isEmpty());
}

// Leeren drops all entries yet leaves Geladen true, so the following fetches return empty instead
// of loading again; only an explicit Laden brings the 2389 built-ins back.
TEST_F(SprachtabelleTest, LeerenEmptiesEveryKeyUntilTheNextLoad) {
  TSprachtabelle t;
  EXPECT_FALSE(t.Geladen);
  EXPECT_EQ(t.TextHolen(QStringLiteral("Datei_44")), QStringLiteral("Sevenzip-Archiv"));  // first fetch loads
  EXPECT_TRUE(t.Geladen);
  t.Leeren();
  EXPECT_TRUE(t.Geladen);
  EXPECT_EQ(t.Anzahl(), 0);
  EXPECT_EQ(t.TextHolen(QStringLiteral("Datei_44")), QString());
  EXPECT_EQ(t.TextHolen(QStringLiteral("Script.Beta")), QString());
  t.Laden();
  EXPECT_EQ(t.Anzahl(), 2389);
  EXPECT_EQ(t.TextHolen(QStringLiteral("Script.Beta")), QStringLiteral("Beta"));
}

// SpracheSetzen compares the new name with Sprachordner, ignoring case only for a to z. On a match
// it changes nothing and does not load; otherwise it stores the name as given and reloads.
TEST_F(SprachtabelleTest, SpracheSetzenReloadsOnlyForAnotherFolder) {
  Sprachdatei(QStringLiteral("Deutsch"), "Script.Beta = Deutsch\n");
  // The byte string is split after \xE7 because a hex escape would otherwise swallow the following
  // a as another hex digit; the lone byte is read as ANSI.
  Sprachdatei(QStringLiteral("FRAN\u00C7AIS"), "Script.Beta = fran\xE7" "ais\n");
  Sprachdatei(QStringLiteral("English"), "Script.Beta = English\n");

  TSprachtabelle t;
  t.Sprachordner = QStringLiteral("Deutsch");
  t.SpracheSetzen(QStringLiteral("dEUTSCH"));  // same folder: not even a first load
  EXPECT_FALSE(t.Geladen);
  EXPECT_EQ(t.Sprachordner, QStringLiteral("Deutsch"));
  EXPECT_EQ(t.TextHolen(QStringLiteral("Script.Beta")), QStringLiteral("Deutsch"));

  t.SpracheSetzen(QStringLiteral("English"));
  EXPECT_EQ(t.Sprachordner, QStringLiteral("English"));
  EXPECT_EQ(t.TextHolen(QStringLiteral("Script.Beta")), QStringLiteral("English"));
  EXPECT_EQ(t.Anzahl(), 2389);  // reloaded from scratch

  Sprachdatei(QStringLiteral("English"), "Script.Beta = changed on disk\n");
  // The name differs only in case, so no reload happens and the changed file stays unread;
  // Sprachordner keeps its old spelling.
  t.SpracheSetzen(QStringLiteral("ENGLISH"));
  EXPECT_EQ(t.Sprachordner, QStringLiteral("English"));
  EXPECT_EQ(t.TextHolen(QStringLiteral("Script.Beta")), QStringLiteral("English"));

  // Only a to z fold: "FRANçAIS" is another folder than "FRANÇAIS".
  t.Sprachordner = QStringLiteral("FRAN\u00C7AIS");
  // The name is not equal under the a-to-z fold, so the lower-case spelling is stored and loaded;
  // no folder has that exact name, which leaves the built-in text.
  t.SpracheSetzen(QStringLiteral("fran\u00E7ais"));
  EXPECT_EQ(t.Sprachordner, QStringLiteral("fran\u00E7ais"));
  EXPECT_EQ(t.TextHolen(QStringLiteral("Script.Beta")), QStringLiteral("Beta"));  // no such folder
  t.SpracheSetzen(QStringLiteral("FRAN\u00C7AIS"));
  EXPECT_EQ(t.TextHolen(QStringLiteral("Script.Beta")), QStringLiteral("fran\u00E7ais"));
}

// With no Einstellungen set, the report goes to $TMPDIR/kiro-<uid>/language.txt. Only keys with a
// built-in text are compared, by their number of % placeholders. Each mismatch becomes a line
// "built-in  ->  file text" in file order, and one warning box names the report.
TEST_F(SprachtabelleTest, PlaceholderReportWithoutSettingsGoesToTheUsersTempFolder) {
  const TmpdirSetzen tmp(Ordner.Pfad() + QStringLiteral("tmp"));
  QDir().mkpath(Ordner / "tmp");
  const QString bericht = Ordner.Pfad() + QStringLiteral("tmp/kiro-") + QString::number(getuid()) +
                          QStringLiteral("/language.txt");
  Sprachdatei(QStringLiteral("English"),
              "InfoForm.Programm = Program: %s %s\n"   // one placeholder more
              "InfoForm.Daten = Data: %s\n"            // same count: no line
              "KiroXML.DateiZuLang = File too long\n"  // two fewer
              "Neu.Schluessel = 100 %\n");             // new keys are never compared
  // A stale report is written beforehand; the expected content shows that the load replaces it
  // rather than appending to it.
  Ordner.Schreiben(QStringLiteral("tmp/kiro-") + QString::number(getuid()) + QStringLiteral("/language.txt"),
                   "an old report\n");
  // The report folder already exists with owner-only permissions, and the load still writes into
  // it.
  QFile::setPermissions(Ordner.Pfad() + QStringLiteral("tmp/kiro-") + QString::number(getuid()),
                        QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

  TSprachtabelle t;
  t.Sprachordner = QStringLiteral("English");
  t.PlatzhalterPruefen = true;
  t.Laden();
  EXPECT_EQ(test::Lesen(bericht), QByteArray("Programm: %s  ->  Program: %s %s\n"
                                             "Datei \"%s\" hat mehr als %d Zeichen  ->  File too long\n"));
  // Exactly one warning with an OK button and help context 0 appears, whatever the number of
  // mismatches.
  ASSERT_EQ(Boxen.size(), 1);
  EXPECT_EQ(Boxen[0].Text, QStringLiteral("Language errors see: ") + bericht);
  EXPECT_EQ(Boxen[0].Typ, TMsgDlgType::mtWarning);
  EXPECT_EQ(Boxen[0].Knoepfe, TMsgDlgButtons(mbOK));
  EXPECT_EQ(Boxen[0].Hilfe, 0);
  // Applied all the same.
  EXPECT_EQ(t.TextHolen(QStringLiteral("KiroXML.DateiZuLang")), QStringLiteral("File too long"));

  // A fetch on a loaded table does not check again; only Laden repeats the check and shows a
  // second box.
  t.TextHolen(QStringLiteral("InfoForm.Daten"));
  EXPECT_EQ(Boxen.size(), 1);  // once per load
  t.Laden();
  EXPECT_EQ(Boxen.size(), 2);

  Boxen.clear();
  QFile::remove(bericht);
  TSprachtabelle ohne;
  ohne.Sprachordner = QStringLiteral("English");
  ohne.Laden();  // check off
  EXPECT_TRUE(Boxen.isEmpty());
  EXPECT_FALSE(QFileInfo::exists(bericht));
}

// With TempVerzeichnisAbsolutAktiv set, the report is written straight into
// TempVerzeichnisAbsolut, with no kiro-<uid> subfolder. The test does not create that folder, so
// writing the report creates it.
TEST_F(SprachtabelleTest, PlaceholderReportGoesToTheSettingsTempFolder) {
  TEinstellungen e;
  e.TempVerzeichnisAbsolutAktiv = true;
  e.TempVerzeichnisAbsolut = Ordner.Pfad() + QStringLiteral("einstellungen/temp/");
  Einstellungen = &e;
  // The file text has no placeholder where the built-in text has one, giving one report line.
  Sprachdatei(QStringLiteral("English"), "InfoForm.Programm = Program\n");
  TSprachtabelle t;
  t.Sprachordner = QStringLiteral("English");
  t.PlatzhalterPruefen = true;
  t.Laden();
  EXPECT_EQ(test::Lesen(e.TempVerzeichnisAbsolut + QStringLiteral("language.txt")),
            QByteArray("Programm: %s  ->  Program\n"));
  ASSERT_EQ(Boxen.size(), 1);
  EXPECT_EQ(Boxen[0].Text, QStringLiteral("Language errors see: ") + e.TempVerzeichnisAbsolut + QStringLiteral("language.txt"));
}

// A directory in place of text.txt cannot be read. The load keeps all 2389 built-ins and logs a
// single entry of type 2 naming the path, even across the two fetches.
TEST_F(SprachtabelleTest, UnreadableLanguageFileKeepsTheBuiltInTextsAndLogsOnce) {
  QDir().mkpath(Ordner / "_InstSetup/language/Kaputt/text.txt");  // a folder where the file should be
  TSprachtabelle t;
  t.Sprachordner = QStringLiteral("Kaputt");
  EXPECT_EQ(t.TextHolen(QStringLiteral("Script.Beta")), QStringLiteral("Beta"));
  EXPECT_EQ(t.TextHolen(QStringLiteral("Datei_44")), QStringLiteral("Sevenzip-Archiv"));
  EXPECT_EQ(t.Anzahl(), 2389);
  const QStringList log = Protokoll();
  ASSERT_EQ(log.size(), 1);
  EXPECT_TRUE(log[0].startsWith(QStringLiteral("2 Sprachdatei \""))) << log[0].toStdString();
  EXPECT_TRUE(log[0].contains(QStringLiteral("Kaputt/text.txt"))) << log[0].toStdString();

  // A missing file is no error at all.
  TSprachtabelle fehlt;
  fehlt.Sprachordner = QStringLiteral("Gibt es nicht");
  EXPECT_EQ(fehlt.TextHolen(QStringLiteral("Script.Beta")), QStringLiteral("Beta"));
  EXPECT_TRUE(Protokoll().isEmpty());
}

// A named pipe with no writer serves as the language file. The fetch is run through
// test::KehrtZurueck with the pipe's path and must come back with the built-in text, while the
// pipe is logged like an unreadable file.
TEST_F(SprachtabelleTest, AFifoAsTheLanguageFileDoesNotHangTheLoad) {
  QDir().mkpath(Ordner / "_InstSetup/language/Rohr");
  const QString fifo = Ordner / "_InstSetup/language/Rohr/text.txt";
  ASSERT_TRUE(test::FifoAnlegen(fifo));
  TSprachtabelle t;
  t.Sprachordner = QStringLiteral("Rohr");
  QString text;
  EXPECT_TRUE(test::KehrtZurueck([&] { text = t.TextHolen(QStringLiteral("Script.Beta")); }, fifo));
  EXPECT_EQ(text, QStringLiteral("Beta"));
  const QStringList log = Protokoll();
  ASSERT_EQ(log.size(), 1);
  EXPECT_TRUE(log[0].startsWith(QStringLiteral("2 Sprachdatei \"") + fifo)) << log[0].toStdString();
}

// Each load writes every Datei_<n> text into row n of DateiTypenTabelle, and the built-in value of
// such a key comes from that row. A caption set by one language therefore survives into the next,
// unless that language names the row again.
TEST_F(SprachtabelleTest, FileTypeCaptionsFollowEveryLoad) {
  Sprachdatei(QStringLiteral("A"), "Datei_33 = Admin script\nDatei_5 = Object (LOD1)\n");
  Sprachdatei(QStringLiteral("B"), "Datei_33 = Skript B\n");
  Sprachdatei(QStringLiteral("Leer"), "Datei_5 = ''\n");

  TSprachtabelle t;
  t.SpracheSetzen(QStringLiteral("A"));
  EXPECT_EQ(DateiTypenTabelle[Datei_script_xml].Klartext, QStringLiteral("Admin script"));
  EXPECT_EQ(DateiTypenTabelle[Datei_lod1_ls3].Klartext, QStringLiteral("Object (LOD1)"));
  // Rows the file did not name keep the captions saved in SetUp.
  for (int i = 0; i < DateiTypAnzahl; ++i)
    if (i != Datei_script_xml && i != Datei_lod1_ls3) {
      SCOPED_TRACE(i);
      EXPECT_EQ(DateiTypenTabelle[std::size_t(i)].Klartext, Beschriftungen[std::size_t(i)]);
    }

  // B does not name row 5: it keeps A's caption, which is now also the built-in text.
  t.SpracheSetzen(QStringLiteral("B"));
  EXPECT_EQ(DateiTypenTabelle[Datei_script_xml].Klartext, QStringLiteral("Skript B"));
  EXPECT_EQ(DateiTypenTabelle[Datei_lod1_ls3].Klartext, QStringLiteral("Object (LOD1)"));
  EXPECT_EQ(t.TextHolen(QStringLiteral("Datei_5")), QStringLiteral("Object (LOD1)"));

  t.SpracheSetzen(QStringLiteral("Leer"));
  // A quoted empty text is applied as a caption too, making that caption empty.
  EXPECT_EQ(DateiTypenTabelle[Datei_lod1_ls3].Klartext, QString());
  EXPECT_EQ(DateiTypenTabelle[Datei_script_xml].Klartext, QStringLiteral("Skript B"));

  // Leeren does not touch the captions.
  t.Leeren();
  EXPECT_EQ(DateiTypenTabelle[Datei_script_xml].Klartext, QStringLiteral("Skript B"));
}

// The global Text() creates Sprachtabelle on first use, and SprachtabelleErzeugen then returns
// that same object instead of a second one; the test deletes it and clears the pointer so later
// tests start without a catalogue.
TEST_F(SprachtabelleTest, GlobalCatalogueAndText) {
  ASSERT_EQ(Sprachtabelle, nullptr);
  // A fetch before the host made the catalogue makes it: texts never come back empty for that.
  EXPECT_EQ(Text(QStringLiteral("Script.Beta")), QStringLiteral("Beta"));
  TSprachtabelle* t = Sprachtabelle;
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(SprachtabelleErzeugen(), t);
  EXPECT_EQ(Text(QStringLiteral("Script.Beta")), QStringLiteral("Beta"));
  delete t;
  Sprachtabelle = nullptr;
}

}  // namespace
