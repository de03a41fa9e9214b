#include "components/Anzeigen.h"
#include "datafiles/IndexListe.h"
#include "datafiles/KiroXMLKnoten.h"
#include "datafiles/KiroXMLObjekt.h"
#include "datafiles/Script.h"
#include "support/FarbAnsicht.h"
#include "support/RohDatei.h"
#include "support/Testdatei.h"
#include "support/Werte.h"

#include "datafiles/Abbruch.h"
#include "datafiles/KiroXMLDatei.h"
#include "foundation/Ansi.h"
#include "foundation/KiroTypen.h"
#include "foundation/Konvertierung.h"
#include "foundation/Ordner.h"
#include "foundation/Sprachtabelle.h"
#include "testsupport/AlsNutzer.h"
#include "testsupport/Protokollfaenger.h"
#include "testsupport/TempOrdner.h"

#include <QByteArray>
#include <QChar>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileDevice>
#include <QFileInfo>
#include <QIODevice>
#include <QList>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <ostream>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

using namespace kiro;
using kiro::test::Lesen;
using kiro::test::RohLesen;
using kiro::test::Werte;
using kiro::test::RohSchreiben;
using kiro::test::TOrdnerUmgebung;
using kiro::test::TFarbAnsicht;
using kiro::test::TProtokollFaenger;
using TStatus = kiro::test::TStatusAnzeige;

namespace {

// A data file whose header names the first file and whose content names the rest.
QByteArray Verweise(std::initializer_list<const char*> Namen) {
  QByteArray info = "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Kiro>\r\n<Info Version=\"A.2\">\r\n";
  QByteArray inhalt = "<Landschaft>\r\n";
  bool erster = true;
  for (const char* n : Namen) {
    (erster ? info : inhalt) += QByteArray(erster ? "<Datei Dateiname=\"" : "<Teil Dateiname=\"") + n + "\"/>\r\n";
    erster = false;
  }
  return info + "</Info>\r\n" + inhalt + "</Landschaft>\r\n</Kiro>\r\n";
}

// The own and the official data folder are one folder (the index walks the official one, the
// walk the own one), with files that name "Strecken\A\x.ls3" in every way.
class ScriptVerlinkung : public ::testing::Test {
 protected:
  void SetUp() override {
    Datenverzeichnis = DatenverzeichnisOffiziell = U.Ordner / QStringLiteral("daten/");
    QDir().mkpath(Datenverzeichnis);
    D("Strecken/A/x.ls3", Verweise({"Strecken\\A\\anderes.ls3"}));
    // Bare in the header, by path in the content: two values, one save.
    D("Strecken/A/nachbar.ls3", Verweise({"x.ls3", "Strecken\\A\\x.ls3", "Strecken\\A\\y.ls3"}));
    // Bare in a folder of its own: the second reading finds it all the same.
    D("Strecken/B/fern.fpn", Verweise({"x.ls3"}));
    D("Strecken/C/gross.xml", Verweise({"STRECKEN\\a\\X.LS3"}));
    // Other attribute names, other files and other folders are left alone.
    D("Strecken/C/klein.ls3",
      "<Kiro>\r\n<Info>\r\n<Datei dateiname=\"Strecken\\A\\x.ls3\" Datei=\"Strecken\\A\\x.ls3\"/>\r\n"
      "<Datei Dateiname=\"Strecken\\A\\x.ls33\"/>\r\n</Info>\r\n</Kiro>\r\n");
    D("Strecken/C/notiz.txt", Verweise({"Strecken\\A\\x.ls3"}));
    D("Strecken/C/\xC3\xA4/umlaut.ls3", Verweise({"Strecken\\C\\\xC3\xA4\\u.ls3"}));
    // Every file gets an old date, so that "not written" shows.
    QDirIterator it(Datenverzeichnis, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) Alt(it.next());
  }
  void TearDown() override { AbbruchObjekt = nullptr; }
  // The tree afresh, with nothing an earlier case moved or wrote.
  void Neu() {
    QDir(Datenverzeichnis).removeRecursively();
    SetUp();
  }

  QString D(const char* Name, const QByteArray& Inhalt) { return U.Ordner.Schreiben("daten/" + QString::fromUtf8(Name), Inhalt); }
  QString P(const char* Name) const { return Datenverzeichnis + QString::fromUtf8(Name); }
  static void Alt(const QString& Pfad) {
    const utimbuf zeit{1000000000, 1000000000};
    ::utime(QFile::encodeName(Pfad).constData(), &zeit);
  }
  static qint64 Zeit(const QString& Pfad) { return QFileInfo(Pfad).lastModified().toSecsSinceEpoch(); }

  // Every file below the data folder with its bytes, by its relative name.
  std::map<QString, QByteArray> Baum() const {
    std::map<QString, QByteArray> b;
    QDirIterator it(Datenverzeichnis, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString p = it.next();
      b[p.mid(Datenverzeichnis.size())] = Lesen(p);
    }
    return b;
  }

  // Runs one update and returns its lines, the grey start line first and the rest sorted (a
  // walk takes the entries in the order the file system lists them).
  QStringList Aktualisieren(TScriptVerlinkungBasis& E, bool MitIndex = false) {
    TIndexListe index;
    if (MitIndex) index.Aufbauen(nullptr);
    TFarbAnsicht ansicht;
    E.Abarbeiten(&ansicht, &Status, index, false, false, false);
    QStringList z = ansicht.Zeilen;
    if (z.size() > 1) std::sort(z.begin() + 1, z.end());
    return z;
  }

  template <class T = TScriptNeuerLink>
  static std::unique_ptr<T> Eintrag(const char* Alt, const char* Neu, const char* Basis = "", const char* Filter = "") {
    auto e = std::make_unique<T>();
    e->AlteDatei.Dateiname = QString::fromUtf8(Alt);
    e->NeueDatei.Dateiname = QString::fromUtf8(Neu);
    e->BasisPfad.Dateiname = QString::fromUtf8(Basis);
    if (*Filter) e->FilterDateitypen = QString::fromUtf8(Filter).split(u';');
    return e;
  }

  TOrdnerUmgebung U;
  TStatus Status;
  TProtokollFaenger Log;
};

TEST_F(ScriptVerlinkung, Randfaelle) {
  const struct {
    const char* Fall;
    const char* Alt;
    const char* Filter;
    QStringList Geaendert;  // "%dx: %s" lines without the data folder
  } faelle[] = {
      {"no filter: every text-XML file, bare names wherever they lie, a-z in any case", "Strecken\\A\\x.ls3", "",
       {"1x: Strecken/B/fern.fpn", "1x: Strecken/C/gross.xml", "2x: Strecken/A/nachbar.ls3"}},
      {"filter by last extension, in any case", "Strecken\\A\\x.ls3", ".ls3;.FPN",
       {"1x: Strecken/B/fern.fpn", "2x: Strecken/A/nachbar.ls3"}},
      {"an entry without its point matches nothing", "Strecken\\A\\x.ls3", "ls3", {}},
      {"the old name in another case", "strecken\\a\\X.LS3", "",
       {"1x: Strecken/B/fern.fpn", "1x: Strecken/C/gross.xml", "2x: Strecken/A/nachbar.ls3"}},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.Fall);
    Neu();
    const auto vorher = Baum();
    auto e = Eintrag(f.Alt, "Strecken\\N\\y.ls3", "", f.Filter);
    QStringList erwartet{QStringLiteral("G:") + QString::fromUtf8(f.Alt) + QStringLiteral(" -> Strecken\\N\\y.ls3   ()")};
    for (const QString& z : f.Geaendert) erwartet << QStringLiteral("?:") + z.left(4) + Datenverzeichnis + z.mid(4);
    EXPECT_EQ(Aktualisieren(*e), erwartet);
    const auto nachher = Baum();
    for (const auto& [name, inhalt] : nachher) {
      const bool geaendert = inhalt != vorher.at(name);
      bool soll = false;
      for (const QString& z : f.Geaendert) soll = soll || z.endsWith(name);
      EXPECT_EQ(geaendert, soll) << name.toStdString();
      // What is not written keeps its bytes and its date.
      if (!soll) {
        EXPECT_EQ(Zeit(Datenverzeichnis + name), 1000000000) << name.toStdString();
      }
    }
  }
  // The header's needed files are rewritten like the content; the new name is written as the
  // script has it, also where the value was bare; the file comes out in the tree writer's layout.
  EXPECT_EQ(Lesen(P("Strecken/A/nachbar.ls3")),
            QByteArray("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Kiro>\r\n<Info Version=\"A.2\">\r\n"
                       "<Datei Dateiname=\"Strecken\\N\\y.ls3\"/>\r\n</Info>\r\n<Landschaft>\r\n"
                       "<Teil Dateiname=\"Strecken\\N\\y.ls3\"/>\r\n<Teil Dateiname=\"Strecken\\A\\y.ls3\"/>\r\n"
                       "</Landschaft>\r\n</Kiro>\r\n"));
  // The status bar shows each examined file; the last one stays.
  EXPECT_FALSE(Status.Texte.isEmpty());

  // Case folding is a to z only: ä and Ä are different letters.
  Neu();
  auto umlaut = Eintrag("Strecken\\C\\\xC3\x84\\u.ls3", "neu.ls3");
  EXPECT_EQ(Aktualisieren(*umlaut).size(), 1);
  auto gleich = Eintrag("STRECKEN\\c\\\xC3\xA4\\U.LS3", "neu.ls3");
  EXPECT_EQ(Aktualisieren(*gleich).size(), 2);
  EXPECT_TRUE(Lesen(P("Strecken/C/\xC3\xA4/umlaut.ls3")).contains("<Datei Dateiname=\"neu.ls3\"/>"));
}

TEST_F(ScriptVerlinkung, NeuerLinkOhneVerweisendeDateienSchreibtNurDieGraueZeile) {
  for (bool mitIndex : {false, true}) {
    const auto vorher = Baum();
    auto e = Eintrag("Strecken\\Z\\niemand.ls3", "Strecken\\Z\\neu.ls3", "Strecken\\");
    EXPECT_EQ(Aktualisieren(*e, mitIndex),
              QStringList{QStringLiteral("G:Strecken\\Z\\niemand.ls3 -> Strecken\\Z\\neu.ls3   (Strecken\\)")});
    EXPECT_EQ(Baum(), vorher);
  }
}

TEST_F(ScriptVerlinkung, VerschiebenSchreibtErstNachGelungenemZugUm) {
  auto e = Eintrag<TScriptVerschieben>("Strecken\\A\\x.ls3", "Strecken\\N\\y.ls3", "Strecken");
  const QStringList z = Aktualisieren(*e);
  ASSERT_EQ(z.size(), 5);
  // The move's line, then the update's (the "%dx" lines sort before it here).
  EXPECT_EQ(z.first(), QStringLiteral("G:Strecken\\A\\x.ls3 -> Strecken\\N\\y.ls3"));
  EXPECT_EQ(z.last(), QStringLiteral("G:Strecken\\A\\x.ls3 -> Strecken\\N\\y.ls3   (Strecken)"));
  EXPECT_FALSE(QFileInfo::exists(P("Strecken/A/x.ls3")));
  EXPECT_TRUE(Lesen(P("Strecken/N/y.ls3")).contains("Strecken\\A\\anderes.ls3"));

  // The source is gone now: the move fails, says so, and no reference is rewritten.
  const auto vorher = Baum();
  auto nochmal = Eintrag<TScriptVerschieben>("Strecken\\A\\x.ls3", "Strecken\\N\\z.ls3");
  EXPECT_EQ(Aktualisieren(*nochmal),
            (QStringList{QStringLiteral("G:Strecken\\A\\x.ls3 -> Strecken\\N\\z.ls3"),
                         QStringLiteral("F:copy failed Strecken\\A\\x.ls3 -> Strecken\\N\\z.ls3: No such file or directory")}));
  EXPECT_EQ(Baum(), vorher);
}

// A run that was ended after the file had moved: the run again finds the old file gone and the
// new one there, says that it takes the target as moved, and brings the references up to it.
TEST_F(ScriptVerlinkung, ErneuterLaufNachUnterbrochenemZugSchreibtDieVerweiseUm) {
  for (bool mitIndex : {false, true}) {
    SCOPED_TRACE(mitIndex);
    Neu();
    QDir().mkpath(P("Strecken/N"));
    ASSERT_TRUE(QFile::rename(P("Strecken/A/x.ls3"), P("Strecken/N/y.ls3")));
    auto e = Eintrag<TScriptVerschieben>("Strecken\\A\\x.ls3", "Strecken\\N\\y.ls3", "Strecken");
    EXPECT_EQ(Aktualisieren(*e, mitIndex),
              (QStringList{QStringLiteral("G:Strecken\\A\\x.ls3 -> Strecken\\N\\y.ls3"),
                           QStringLiteral("?:1x: ") + P("Strecken/B/fern.fpn"),
                           QStringLiteral("?:1x: ") + P("Strecken/C/gross.xml"),
                           QStringLiteral("?:2x: ") + P("Strecken/A/nachbar.ls3"),
                           QStringLiteral("F:old file missing, existing target taken as moved: Strecken\\A\\x.ls3 -> "
                                          "Strecken\\N\\y.ls3"),
                           QStringLiteral("G:Strecken\\A\\x.ls3 -> Strecken\\N\\y.ls3   (Strecken)")}));
    EXPECT_TRUE(Lesen(P("Strecken/A/nachbar.ls3")).contains("\"Strecken\\N\\y.ls3\""));
  }
}

// A bare name that names a file beside the referring file means that file, not the moved one.
TEST_F(ScriptVerlinkung, BloserNameNebenDerVerweisendenDateiBleibt) {
  for (bool mitIndex : {false, true}) {
    SCOPED_TRACE(mitIndex);
    Neu();
    D("Strecken/A/signal.ls3", Verweise({"Strecken\\A\\anderes.ls3"}));
    D("Strecken/C/Signal.LS3", Verweise({"Strecken\\C\\anderes.ls3"}));
    const QByteArray bahnhof = Verweise({"signal.ls3", "Strecken\\A\\signal.ls3"});
    D("Strecken/C/bahnhof.ls3", bahnhof);
    // Beside this one lies no such file: its bare name means the moved one.
    D("Strecken/B/fern2.ls3", Verweise({"signal.ls3"}));
    auto e = Eintrag<TScriptVerschieben>("Strecken\\A\\signal.ls3", "Strecken\\N\\signal.ls3");
    EXPECT_EQ(Aktualisieren(*e, mitIndex),
              (QStringList{QStringLiteral("G:Strecken\\A\\signal.ls3 -> Strecken\\N\\signal.ls3"),
                           QStringLiteral("?:1x: ") + P("Strecken/B/fern2.ls3"),
                           QStringLiteral("?:1x: ") + P("Strecken/C/bahnhof.ls3"),
                           QStringLiteral("G:Strecken\\A\\signal.ls3 -> Strecken\\N\\signal.ls3   ()")}));
    EXPECT_EQ(Lesen(P("Strecken/C/bahnhof.ls3")), Verweise({"signal.ls3", "Strecken\\N\\signal.ls3"}));
    EXPECT_TRUE(Lesen(P("Strecken/B/fern2.ls3")).contains("<Datei Dateiname=\"Strecken\\N\\signal.ls3\"/>"));
  }
}

// A management script of the given entries in the data folder's test area; its path.
QString SkriptSchreiben(TOrdnerUmgebung& U, const QByteArray& Eintraege, bool MitIndex) {
  return U.Ordner.Schreiben(
      QStringLiteral("s.script.xml"),
      kiro::test::Dokument("<Info DateiTyp=\"VerwaltungsScript\" Version=\"A.2\" MinVersion=\"A.0\"/>",
                           (MitIndex ? QByteArray("<VerwaltungsScript IndexNoetig=\"1\">\r\n")
                                     : QByteArray("<VerwaltungsScript>\r\n")) +
                               Eintraege + "\r\n</VerwaltungsScript>"));
}

// The lines of a script run through the engine, sorted (a walk takes the entries in the order
// the file system lists them).
QStringList SkriptZeilen(TOrdnerUmgebung& U, const QByteArray& Eintraege, bool MitIndex) {
  const QString skript = SkriptSchreiben(U, Eintraege, MitIndex);
  TScript s;
  if (s.LadenDatei(QString(), skript, nullptr) != S_OK) return {QStringLiteral("script not read")};
  TFarbAnsicht ansicht;
  s.Abarbeiten(&ansicht, nullptr, false, false, false);
  ansicht.Zeilen.sort();
  return ansicht.Zeilen;
}

// The expected lines of a script run, sorted, with the engine's two lines around the index.
QStringList Sortiert(QStringList Zeilen, bool MitIndex) {
  if (MitIndex) Zeilen << QStringLiteral("?:Index erstellen...") << QStringLiteral("?:Index erstellt");
  Zeilen.sort();
  return Zeilen;
}

// The same script gives the same tree and the same lines with and without the index, also when
// a second move in the same run moves the file the first one moved, when entries name other
// folders, and when a "NurVerschieben" or a "Loeschen" of the same run moved or removed a
// referring file first.
TEST_F(ScriptVerlinkung, MitUndOhneIndexGleicheBaeume) {
  const QByteArray eintraege =
      "<NurVerschieben><AlterName Dateiname=\"Strecken\\A\\nachbar.ls3\"/>"
      "<NeuerName Dateiname=\"Strecken\\P\\nachbar.ls3\"/></NurVerschieben>\r\n"
      "<Loeschen><Datei Dateiname=\"Strecken\\B\\fern.fpn\"/></Loeschen>\r\n"
      "<Verschieben><AlterName Dateiname=\"Strecken\\A\\x.ls3\"/><NeuerName Dateiname=\"Strecken\\N\\y.ls3\"/>"
      "<BasisPfad/></Verschieben>\r\n"
      "<Verschieben DateiTypen=\".ls3;.xml\"><AlterName Dateiname=\"Strecken\\N\\y.ls3\"/>"
      "<NeuerName Dateiname=\"Strecken\\M\\z.ls3\"/><BasisPfad Dateiname=\"Strecken\"/></Verschieben>\r\n"
      "<NeuerLink><AlterName Dateiname=\"Strecken\\A\\anderes.ls3\"/><NeuerName Dateiname=\"Strecken\\O\\a.ls3\"/>"
      "<BasisPfad Dateiname=\"Strecken\\M\\\"/></NeuerLink>\r\n"
      "<Verschieben><AlterName Dateiname=\"Strecken\\C\\gross.xml\"/><NeuerName Dateiname=\"g.xml\"/>"
      "<BasisPfad Dateiname=\"Strecken\\C\"/></Verschieben>\r\n";
  std::map<QString, QByteArray> baeume[2];
  QStringList zeilen[2];
  for (int mitIndex : {0, 1}) {
    Neu();
    D("Strecken/C/zeigt.ls3", Verweise({"gross.xml", "Strecken\\C\\gross.xml"}));
    // The moved file names itself: its own reference follows it too.
    D("Strecken/A/x.ls3", Verweise({"Strecken\\A\\anderes.ls3", "x.ls3"}));
    const QString skript = SkriptSchreiben(U, eintraege, mitIndex);
    TScript s;
    ASSERT_EQ(s.LadenDatei(QString(), skript, nullptr), S_OK);
    ASSERT_EQ(s.Kommandos.size(), 6u);
    TFarbAnsicht ansicht;
    s.Abarbeiten(&ansicht, nullptr, false, true, true);
    baeume[mitIndex] = Baum();
    for (const QString& z : ansicht.Zeilen)
      if (!z.startsWith(u"S:") && !z.startsWith(u"G:") && !z.startsWith(u"P:") && !z.startsWith(u"?:Index "))
        zeilen[mitIndex] << z;
    zeilen[mitIndex].sort();
  }
  EXPECT_EQ(baeume[0], baeume[1]);
  // Two moves in a row: the first file's references follow the file to its last place, also
  // where the referring file itself moved earlier in the run.
  EXPECT_FALSE(baeume[1].count("Strecken/A/nachbar.ls3"));
  EXPECT_TRUE(baeume[1].at("Strecken/P/nachbar.ls3").contains("\"Strecken\\M\\z.ls3\""));
  EXPECT_FALSE(baeume[1].at("Strecken/P/nachbar.ls3").contains("\"Strecken\\N\\y.ls3\""));
  EXPECT_TRUE(baeume[1].at("Strecken/M/z.ls3").contains("\"Strecken\\O\\a.ls3\""));
  EXPECT_TRUE(baeume[1].at("Strecken/M/z.ls3").contains("<Teil Dateiname=\"Strecken\\M\\z.ls3\"/>"));
  EXPECT_TRUE(baeume[1].at("Strecken/C/zeigt.ls3").contains("<Datei Dateiname=\"g.xml\"/>"));
  EXPECT_EQ(baeume[1].count("g.xml"), 1u);
  // The same files were rewritten, under the names they have at that moment, and no file is
  // said to be unreadable because an earlier entry moved or removed it.
  EXPECT_EQ(zeilen[0], zeilen[1]);
}

// The host's cancel comes while the first file is shown: that file and the rest are left as they
// are, and one line names the folder whose files may still name the old file.
TEST_F(ScriptVerlinkung, AbbruchMittenImLauf) {
  TAbbruchObjekt abbruch;
  AbbruchObjekt = &abbruch;
  Status.BeiText = [&] { abbruch.Abbrechen = true; };
  for (bool mitIndex : {false, true}) {
    SCOPED_TRACE(mitIndex);
    abbruch.Abbrechen = false;
    Status.Texte.clear();
    const auto vorher = Baum();
    auto e = Eintrag("Strecken\\A\\x.ls3", "Strecken\\N\\y.ls3", "Strecken");
    TIndexListe index;
    if (mitIndex) index.Aufbauen(nullptr);
    TFarbAnsicht ansicht;
    e->Abarbeiten(&ansicht, &Status, index, false, false, false);
    EXPECT_EQ(Status.Texte.size(), 1);
    EXPECT_EQ(ansicht.Zeilen, (QStringList{QStringLiteral("G:Strecken\\A\\x.ls3 -> Strecken\\N\\y.ls3   (Strecken)"),
                                           QStringLiteral("F:") + P("Strecken") +
                                               QStringLiteral(": Verweise nicht umgeschrieben (abgebrochen)")}));
    EXPECT_EQ(Baum(), vorher);
  }
}

TEST_F(ScriptVerlinkung, FeindlicheBasispfadeWerdenAbgewiesen) {
  const QString aussen = U.Ordner.Schreiben(QStringLiteral("aussen/d.ls3"), Verweise({"Strecken\\A\\x.ls3"}));
  ASSERT_TRUE(QFile::link(U.Ordner / QStringLiteral("aussen"), P("Strecken/raus")));
  const auto vorher = Baum();
  // A base that names a file, or nothing, searches nothing either: it is said as well.
  for (bool mitIndex : {false, true})
    for (const char* basis : {"..", "..\\..", "Strecken\\..\\..", "/", "\\", "/etc", "C:\\Windows", "Strecken\\raus",
                              "Strecken\\raus\\", "Strecken\\\\A", "Strecken\\C\\gross.xml", "Strecken\\fehlt"}) {
      SCOPED_TRACE(std::string(basis) + (mitIndex ? " with the index" : ""));
      auto e = Eintrag("Strecken\\A\\x.ls3", "Strecken\\N\\y.ls3", basis);
      EXPECT_EQ(Aktualisieren(*e, mitIndex),
                (QStringList{QStringLiteral("G:Strecken\\A\\x.ls3 -> Strecken\\N\\y.ls3   (") + QString::fromUtf8(basis) + u')',
                             QStringLiteral("F:name refused ") + QString::fromUtf8(basis)}));
      EXPECT_EQ(Baum(), vorher);
      EXPECT_EQ(Lesen(aussen), Verweise({"Strecken\\A\\x.ls3"}));
    }
  // A base that is a link to a folder inside the data folder is searched as that folder, under
  // its own name, with and without the index, by a relative link and an absolute one.
  for (const char* basis : {"Strecken\\nachB", "IL", "il\\"})
    for (bool mitIndex : {false, true}) {
      SCOPED_TRACE(std::string(basis) + (mitIndex ? " with the index" : ""));
      Neu();
      ASSERT_TRUE(QFile::link(P("Strecken/B"), P("Strecken/nachB")));
      ASSERT_TRUE(QFile::link(QStringLiteral("Strecken/B"), P("IL")));
      auto innen = Eintrag("Strecken\\A\\x.ls3", "Strecken\\N\\y.ls3", basis);
      EXPECT_EQ(Aktualisieren(*innen, mitIndex),
                (QStringList{QStringLiteral("G:Strecken\\A\\x.ls3 -> Strecken\\N\\y.ls3   (") + QString::fromUtf8(basis) + u')',
                             QStringLiteral("?:1x: ") + P("Strecken/B/fern.fpn")}));
      EXPECT_TRUE(Lesen(P("Strecken/B/fern.fpn")).contains("Strecken\\N\\y.ls3"));
    }
  // An empty data folder is the current folder: not walked from there.
  Datenverzeichnis.clear();
  auto e = Eintrag("Strecken\\A\\x.ls3", "Strecken\\N\\y.ls3");
  EXPECT_EQ(Aktualisieren(*e).size(), 2);
}

// An empty old name would match every empty value, an empty new one would blank references.
TEST_F(ScriptVerlinkung, NamenOhneDateiWerdenAbgewiesen) {
  D("Strecken/A/leer.ls3", Verweise({"", "x.ls3"}));
  const auto vorher = Baum();
  const struct {
    const char* Alt;
    const char* Neu;
    const char* Abgewiesen;
  } faelle[] = {{"", "Strecken\\N\\y.ls3", ""}, {"Strecken\\A\\", "y.ls3", "Strecken\\A\\"},
                {"..\\x.ls3", "y.ls3", "..\\x.ls3"}, {"Strecken\\A\\x.ls3", "", ""}};
  for (const auto& f : faelle) {
    for (bool mitIndex : {false, true}) {
      SCOPED_TRACE(std::string(f.Alt) + " -> " + f.Neu);
      auto e = Eintrag(f.Alt, f.Neu);
      const QStringList z = Aktualisieren(*e, mitIndex);
      ASSERT_EQ(z.size(), 2);
      EXPECT_EQ(z[1], QStringLiteral("F:name refused ") + QString::fromUtf8(f.Abgewiesen));
      EXPECT_EQ(Baum(), vorher);
    }
  }
}

// Links are not followed and other file systems not entered, with and without the index; each
// such place that may hold a reference gets its line, so that the user knows what is left to do.
// A link whose file names nothing of the move, or whose file the walk reaches by its own name,
// needs none.
TEST_F(ScriptVerlinkung, LinksUndFremdeMountsWerdenNichtBetretenAberGenannt) {
  const QByteArray verweis = Verweise({"Strecken\\A\\x.ls3"});
  const QString aussen = U.Ordner.Schreiben(QStringLiteral("aussen/d.ls3"), verweis);
  const QString einzeln = U.Ordner.Schreiben(QStringLiteral("einzeln.ls3"), verweis);
  const QString harmlos = U.Ordner.Schreiben(QStringLiteral("harmlos.ls3"), Verweise({"Strecken\\Q\\q.ls3"}));
  const QString nichtBetreten = QStringLiteral(": Verweise nicht umgeschrieben (anderes Dateisystem, nicht betreten)");
  const QString nichtGefolgt = QStringLiteral(": Verweise nicht umgeschrieben (symbolischer Link, nicht gefolgt)");
  for (bool mitIndex : {false, true}) {
    SCOPED_TRACE(mitIndex);
    Neu();
    ASSERT_TRUE(QFile::link(U.Ordner / QStringLiteral("aussen"), P("Strecken/ordnerlink")));
    ASSERT_TRUE(QFile::link(einzeln, P("Strecken/dateilink.ls3")));
    ASSERT_TRUE(QFile::link(harmlos, P("Strecken/harmlos.ls3")));
    ASSERT_TRUE(QFile::link(P("Strecken/A/nachbar.ls3"), P("Strecken/C/innen.ls3")));
    QDir().mkpath(P("Strecken/gebunden"));
    QDir().mkpath(P("Strecken/tmpfs"));
    // A single file bound over one of the data folder's: a mount point as much as a folder is.
    const QString dateiGebunden = D("Strecken/F/f.ls3", Verweise({}));
    const QByteArray gebundenPfad = QFile::encodeName(P("Strecken/gebunden"));
    const QByteArray tmpfsPfad = QFile::encodeName(P("Strecken/tmpfs"));
    const QByteArray dateiPfad = QFile::encodeName(dateiGebunden);
    const bool gebunden = ::mount(QFile::encodeName(U.Ordner / QStringLiteral("aussen")).constData(),
                                  gebundenPfad.constData(), nullptr, MS_BIND, nullptr) == 0;
    const bool tmpfs = ::mount("tmpfs", tmpfsPfad.constData(), "tmpfs", 0, "size=64k") == 0;
    const bool datei = ::mount(QFile::encodeName(einzeln).constData(), dateiPfad.constData(), nullptr, MS_BIND, nullptr) == 0;
    if (!gebunden || !tmpfs || !datei)
      std::fprintf(stderr, "cannot mount here (%s); those cases are left out\n", std::strerror(errno));
    if (tmpfs) D("Strecken/tmpfs/t.ls3", verweis);

    // A referring file moved onto the tmpfs earlier in the run is on that file system now: the
    // index does not take it in where the walk does not go.
    const QByteArray vorher = tmpfs ? QByteArray("<NurVerschieben><AlterName Dateiname=\"Strecken\\B\\fern.fpn\"/><NeuerName "
                                                 "Dateiname=\"Strecken\\tmpfs\\fern.fpn\"/></NurVerschieben>\r\n")
                                    : QByteArray();
    const QByteArray fernVorher = Lesen(P("Strecken/B/fern.fpn"));
    const QStringList z = SkriptZeilen(U,
                                       vorher + "<Verschieben><AlterName Dateiname=\"Strecken\\A\\x.ls3\"/><NeuerName "
                                                "Dateiname=\"Strecken\\N\\y.ls3\"/><BasisPfad/></Verschieben>",
                                       mitIndex);
    if (tmpfs) {
      EXPECT_EQ(Lesen(P("Strecken/tmpfs/t.ls3")), verweis);
      EXPECT_EQ(Lesen(P("Strecken/tmpfs/fern.fpn")), fernVorher);
      ::umount2(tmpfsPfad.constData(), MNT_DETACH);
    }
    if (gebunden) ::umount2(gebundenPfad.constData(), MNT_DETACH);
    if (datei) ::umount2(dateiPfad.constData(), MNT_DETACH);
    QStringList erwartet{QStringLiteral("?:1x: ") + P("Strecken/C/gross.xml"),
                         QStringLiteral("?:2x: ") + P("Strecken/A/nachbar.ls3"),
                         QStringLiteral("F:") + P("Strecken/dateilink.ls3") + nichtGefolgt,
                         QStringLiteral("F:") + P("Strecken/ordnerlink") + nichtGefolgt,
                         QStringLiteral("G:Strecken\\A\\x.ls3 -> Strecken\\N\\y.ls3"),
                         QStringLiteral("G:Strecken\\A\\x.ls3 -> Strecken\\N\\y.ls3   ()")};
    if (gebunden) erwartet << QStringLiteral("F:") + P("Strecken/gebunden") + nichtBetreten;
    if (tmpfs)
      erwartet << QStringLiteral("F:") + P("Strecken/tmpfs") + nichtBetreten
               << QStringLiteral("G:Strecken\\B\\fern.fpn -> Strecken\\tmpfs\\fern.fpn");
    else
      erwartet << QStringLiteral("?:1x: ") + P("Strecken/B/fern.fpn");
    if (datei) erwartet << QStringLiteral("F:") + dateiGebunden + nichtBetreten;
    EXPECT_EQ(z, Sortiert(erwartet, mitIndex));
    EXPECT_EQ(Lesen(aussen), verweis);
    EXPECT_EQ(Lesen(einzeln), verweis);
    EXPECT_TRUE(QFileInfo(P("Strecken/dateilink.ls3")).isSymLink());
    EXPECT_TRUE(QFileInfo(P("Strecken/C/innen.ls3")).isSymLink());
  }
}

TEST_F(ScriptVerlinkung, VerlustbehafteteDateienBleibenByteFuerByte) {
  const struct {
    const char* Fall;
    QByteArray Inhalt;
    QString Grund;
  } faelle[] = {
      {"ANSI without byte-order mark",
       "<Kiro>\r\n<Info Gr\xF6\xDF" "e=\"1\">\r\n<Datei Dateiname=\"Strecken\\A\\x.ls3\"/>\r\n</Info>\r\n</Kiro>\r\n",
       QStringLiteral("nicht verlustfrei gelesen")},
      {"cut off", "<Kiro>\r\n<Info>\r\n<Datei Dateiname=\"Strecken\\A\\x.ls3\"/>\r\n<Datei Dateiname=\"abc",
       QStringLiteral("nicht verlustfrei gelesen")},
      {"another program's XML", "<Andere>\r\n<Datei Dateiname=\"Strecken\\A\\x.ls3\"/>\r\n</Andere>\r\n",
       QStringLiteral("keine Datei des Produkts")},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.Fall);
    const QString pfad = D("Strecken/V/verlust.ls3", f.Inhalt);
    Log.Zeilen();
    auto e = Eintrag("Strecken\\A\\x.ls3", "Strecken\\N\\y.ls3", "Strecken\\V\\");
    // The user watching the script sees it too.
    EXPECT_EQ(Aktualisieren(*e),
              (QStringList{QStringLiteral("G:Strecken\\A\\x.ls3 -> Strecken\\N\\y.ls3   (Strecken\\V\\)"),
                           QStringLiteral("F:") + pfad + QStringLiteral(": Verweise nicht umgeschrieben (") + f.Grund + u')'}));
    EXPECT_EQ(Lesen(pfad), f.Inhalt);
    EXPECT_TRUE(kiro::test::Temporaere(pfad).isEmpty());
    EXPECT_TRUE(Log.Zeilen().join(u'\n').contains(pfad));
  }
  // A file with comments keeps them where they stood.
  const QString pfad = D("Strecken/V/verlust.ls3",
                         "<?xml version=\"1.0\"?>\r\n<!-- oben -->\r\n<Kiro>\r\n<Info>\r\n<!-- vor der Datei -->\r\n"
                         "<Datei Dateiname=\"Strecken\\A\\x.ls3\"/>\r\n</Info>\r\n<!-- am Ende -->\r\n</Kiro>\r\n");
  auto e = Eintrag("Strecken\\A\\x.ls3", "Strecken\\N\\y.ls3", "Strecken\\V\\");
  EXPECT_EQ(Aktualisieren(*e).size(), 2);
  EXPECT_EQ(Lesen(pfad), QByteArray("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<!-- oben -->\r\n<Kiro>\r\n"
                                    "<Info>\r\n<!-- vor der Datei -->\r\n<Datei Dateiname=\"Strecken\\N\\y.ls3\"/>\r\n"
                                    "</Info>\r\n<!-- am Ende -->\r\n</Kiro>\r\n"));
}

// Names that are no UTF-8, hold a backslash or lie below a folder whose name is no UTF-8 are
// walked, read and written by their bytes; a Windows-1252 file that names a moved file with a
// letter beyond ASCII keeps its bytes and says so, as it does for an ASCII name.
TEST_F(ScriptVerlinkung, KeineDateiBleibtStillZurueck) {
  const QByteArray d = QFile::encodeName(Datenverzeichnis);
  const QByteArray verweis = Verweise({"Strecken\\A\\x.ls3"});
  QDir().mkpath(P("Strecken/B"));
  ASSERT_EQ(::mkdir(d + "Strecken/\xFE", 0755), 0);
  const QByteArray faelle[] = {"Strecken/B/roh\xFF.ls3", "Strecken/B/schr\xC3\xA4g\\strich.ls3", "Strecken/\xFE/unten.ls3"};
  for (const QByteArray& f : faelle) RohSchreiben(d + f, verweis);
  QStringList erwartet{QStringLiteral("?:1x: ") + P("Strecken/B/fern.fpn"), QStringLiteral("?:1x: ") + P("Strecken/C/gross.xml"),
                       QStringLiteral("?:2x: ") + P("Strecken/A/nachbar.ls3"),
                       QStringLiteral("G:Strecken\\A\\x.ls3 -> Strecken\\N\\y.ls3"),
                       QStringLiteral("G:Strecken\\A\\x.ls3 -> Strecken\\N\\y.ls3   ()")};
  for (const QByteArray& f : faelle) erwartet << QStringLiteral("?:1x: ") + QFile::decodeName(d + f);
  erwartet.sort();
  EXPECT_EQ(SkriptZeilen(U,
                         "<Verschieben><AlterName Dateiname=\"Strecken\\A\\x.ls3\"/><NeuerName "
                         "Dateiname=\"Strecken\\N\\y.ls3\"/><BasisPfad/></Verschieben>",
                         false),
            erwartet);
  for (const QByteArray& f : faelle) {
    const QByteArray inhalt = RohLesen(d + f);
    EXPECT_TRUE(inhalt.contains("<Datei Dateiname=\"Strecken\\N\\y.ls3\"/>")) << f.toStdString();
    EXPECT_FALSE(inhalt.contains("x.ls3")) << f.toStdString();
  }
  // Nothing is left beside them.
  for (const QString& n : QDir(P("Strecken/B")).entryList(QDir::Files | QDir::Hidden))
    EXPECT_TRUE(n.endsWith(u".ls3") || n.endsWith(u".fpn")) << n.toStdString();

  // Windows-1252 without a byte-order mark: read with loss, so not written, but said, whether
  // the moved name is ASCII or not.
  for (const char* alt : {"Strecken\\\xC3\x9C" "ber\\z.ls3", "Strecken\\Ueber\\z.ls3"}) {
    SCOPED_TRACE(alt);
    const QByteArray ansi = "<Kiro>\r\n<Info>\r\n<Datei Dateiname=\"" + NachAnsi(QString::fromUtf8(alt)) +
                            "\"/>\r\n<Datei Dateiname=\"Stra\xDF" "e.ls3\"/>\r\n</Info>\r\n</Kiro>\r\n";
    const QString pfad = D("Strecken/W/ansi.ls3", ansi);
    D((QByteArray(alt).replace("\\", "/")).constData(), Verweise({}));
    EXPECT_EQ(SkriptZeilen(U,
                           "<Verschieben><AlterName Dateiname=\"" + QByteArray(alt) +
                               "\"/><NeuerName Dateiname=\"Strecken\\N\\z.ls3\"/><BasisPfad Dateiname=\"Strecken\\W\"/></Verschieben>",
                           false),
              (QStringList{QStringLiteral("F:") + pfad + QStringLiteral(": Verweise nicht umgeschrieben (nicht verlustfrei gelesen)"),
                           QStringLiteral("G:") + QString::fromUtf8(alt) + QStringLiteral(" -> Strecken\\N\\z.ls3"),
                           QStringLiteral("G:") + QString::fromUtf8(alt) + QStringLiteral(" -> Strecken\\N\\z.ls3   (Strecken\\W)")}));
    EXPECT_EQ(Lesen(pfad), ansi);
  }
}

// A folder the user may list but not search (no x), or neither: the files in it are hidden
// from the run, which says so for the folder, with and without the index.
TEST_F(ScriptVerlinkung, NichtBetretbarerOrdnerStehtInDerAnsicht) {
  ASSERT_EQ(::chmod(QFile::encodeName(U.Ordner.Pfad()).constData(), 0755), 0);
  const QString f = P("Strecken/V/F");
  D("Strecken/V/F/r.ls3", Verweise({"Strecken\\A\\x.ls3"}));
  const auto vorher = Baum();
  for (const mode_t modus : {0444, 0644, 0400, 0000, 0311, 0100})
    for (bool mitIndex : {false, true}) {
      SCOPED_TRACE(std::to_string(modus) + (mitIndex ? " with the index" : ""));
      ASSERT_EQ(::chmod(QFile::encodeName(f).constData(), modus), 0);
      QStringList z;
      {
        test::TAlsBenutzer nutzer;
        auto e = Eintrag("Strecken\\A\\x.ls3", "Strecken\\N\\y.ls3", "Strecken\\V");
        z = Aktualisieren(*e, mitIndex);
      }
      ::chmod(QFile::encodeName(f).constData(), 0755);
      EXPECT_EQ(z, (QStringList{QStringLiteral("G:Strecken\\A\\x.ls3 -> Strecken\\N\\y.ls3   (Strecken\\V)"),
                                QStringLiteral("F:") + f + QStringLiteral(": Verweise nicht umgeschrieben (nicht lesbar)")}));
      EXPECT_EQ(Baum(), vorher);
    }
}

// Names as users and the product's writer leave them: a script that writes "/", values with
// "/" or with a line break inside the name (the reader drops line breaks). The one comparison
// finds them all, with and without the index, and the new name is written in the data files'
// own form, with "\\".
TEST_F(ScriptVerlinkung, SchraegstricheUndZeilenumbruecheWieDerLeserSieLiest) {
  const struct {
    const char* Fall;
    const char* Alt;
    const char* Neu;
    const char* Wert;
  } faelle[] = {
      {"the script writes /", "Strecken/A/x.ls3", "Strecken/B/x.ls3", "Strecken\\A\\x.ls3"},
      {"the script mixes both", "Strecken\\A/x.ls3", "Strecken/B\\x.ls3", "Strecken\\A\\x.ls3"},
      {"a value written with /", "Strecken\\A\\x.ls3", "Strecken\\B\\x.ls3", "Strecken/A/x.ls3"},
      {"CR LF inside the name", "Strecken\\A\\x.ls3", "Strecken\\B\\x.ls3", "Strecken\\A\\x\r\n.ls3"},
      {"a line break after a separator", "Strecken\\A\\x.ls3", "Strecken\\B\\x.ls3", "Strecken\\A\\\nx.ls3"},
      {"a bare value with a line break", "Strecken/A/x.ls3", "Strecken/B/x.ls3", "x.l\rs3"},
  };
  for (bool mitIndex : {false, true})
    for (const auto& f : faelle) {
      SCOPED_TRACE(std::string(f.Fall) + (mitIndex ? " with the index" : ""));
      Neu();
      const QString r = D("Strecken/R/r.ls3", Verweise({f.Wert, "Strecken\\Q\\q.ls3"}));
      const QString alt = QString::fromUtf8(f.Alt), neu = QString::fromUtf8(f.Neu);
      const QStringList z = SkriptZeilen(U,
                                         "<Verschieben><AlterName Dateiname=\"" + QByteArray(f.Alt) + "\"/><NeuerName Dateiname=\"" +
                                             QByteArray(f.Neu) + "\"/><BasisPfad Dateiname=\"Strecken\\R\"/></Verschieben>",
                                         mitIndex);
      EXPECT_EQ(z, Sortiert({QStringLiteral("?:1x: ") + r, QStringLiteral("G:") + alt + QStringLiteral(" -> ") + neu,
                             QStringLiteral("G:") + alt + QStringLiteral(" -> ") + neu + QStringLiteral("   (Strecken\\R)")},
                            mitIndex));
      EXPECT_EQ(Werte(QFile::encodeName(r)), (QStringList{QStringLiteral("Strecken\\B\\x.ls3"), QStringLiteral("Strecken\\Q\\q.ls3")}));
      EXPECT_TRUE(Lesen(P("Strecken/B/x.ls3")).contains("Strecken\\A\\anderes.ls3"));
    }
}

// Two files that differ only in letter case, as Linux holds them: a value that names one of them
// exactly is a reference to that one, never to its twin; a value that names neither exactly
// follows the moved file.
TEST_F(ScriptVerlinkung, GrossKleinZwillingeBleibenAuseinander) {
  for (bool mitIndex : {false, true}) {
    SCOPED_TRACE(mitIndex);
    Neu();
    D("Strecken/T/x.ls3", Verweise({"Strecken\\T\\klein.ls3"}));
    D("Strecken/T/X.ls3", Verweise({"Strecken\\T\\gross.ls3"}));
    const QString klein = D("Strecken/R/klein.ls3", Verweise({"Strecken\\T\\x.ls3"}));
    const QString gross = D("Strecken/R/gross.ls3", Verweise({"Strecken\\T\\X.ls3"}));
    const QString anders = D("Strecken/R/anders.ls3", Verweise({"strecken\\t\\X.LS3"}));
    const QByteArray kleinVorher = Lesen(klein);
    const QStringList z = SkriptZeilen(U,
                                       "<Verschieben><AlterName Dateiname=\"Strecken\\T\\X.ls3\"/><NeuerName "
                                       "Dateiname=\"Strecken\\N\\X.ls3\"/><BasisPfad Dateiname=\"Strecken\\R\"/></Verschieben>",
                                       mitIndex);
    // "strecken\\t\\X.LS3" fits both twins and neither exactly: which one it meant is not known.
    EXPECT_EQ(z, Sortiert({QStringLiteral("F:") + anders + QStringLiteral(": Verweise nicht umgeschrieben (mehrdeutig, passt zu ") +
                               P("Strecken/T/X.ls3") + QStringLiteral(" und ") + P("Strecken/T/x.ls3") + u')',
                           QStringLiteral("?:1x: ") + gross,
                           QStringLiteral("G:Strecken\\T\\X.ls3 -> Strecken\\N\\X.ls3"),
                           QStringLiteral("G:Strecken\\T\\X.ls3 -> Strecken\\N\\X.ls3   (Strecken\\R)")},
                          mitIndex));
    EXPECT_TRUE(Lesen(P("Strecken/T/x.ls3")).contains("klein.ls3"));
    EXPECT_TRUE(Lesen(P("Strecken/N/X.ls3")).contains("gross.ls3"));
    EXPECT_FALSE(QFileInfo::exists(P("Strecken/T/X.ls3")));
    EXPECT_EQ(Lesen(klein), kleinVorher);
    EXPECT_EQ(Werte(QFile::encodeName(gross)), QStringList{QStringLiteral("Strecken\\N\\X.ls3")});
    EXPECT_EQ(Werte(QFile::encodeName(anders)), QStringList{QStringLiteral("strecken\\t\\X.LS3")});
  }
}

// Names that fit twins of another letter case, files or folders, and none exactly: the update
// names no file and searches no folder by chance; the entry is refused with a line naming all
// it fits, with and without the index, and nothing is written.
TEST_F(ScriptVerlinkung, MehrdeutigeNamenWerdenAbgewiesen) {
  D("Strecken/T/x.ls3", Verweise({}));
  D("Strecken/T/X.ls3", Verweise({}));
  D("Strecken/b/fern2.fpn", Verweise({"Strecken\\A\\x.ls3"}));
  D("Strecken/R/r.ls3", Verweise({"a/X.LS3", "Strecken\\T\\X.LS3"}));
  const auto vorher = Baum();
  const struct {
    const char* Alt;
    const char* Basis;
    const char* Abgewiesen;
    QStringList Passt;
  } faelle[] = {
      {"Strecken\\T\\X.LS3", "Strecken\\R", "Strecken\\T\\X.LS3", {P("Strecken/T/X.ls3"), P("Strecken/T/x.ls3")}},
      {"strecken\\T\\X.ls3", "", "strecken\\T\\X.ls3", {P("Strecken/T/X.ls3"), P("Strecken/T/x.ls3")}},
      {"Strecken\\A\\x.ls3", "strecken\\B", "strecken\\B", {P("Strecken/B"), P("Strecken/b")}},
  };
  for (const auto& f : faelle)
    for (bool mitIndex : {false, true}) {
      SCOPED_TRACE(std::string(f.Alt) + " in " + f.Basis + (mitIndex ? " with the index" : ""));
      auto e = Eintrag(f.Alt, "Strecken\\N\\y.ls3", f.Basis);
      const QStringList z = Aktualisieren(*e, mitIndex);
      ASSERT_EQ(z.size(), 2) << z.join(u'\n').toStdString();
      EXPECT_EQ(z[1], QStringLiteral("F:name refused ") + QString::fromUtf8(f.Abgewiesen) + QStringLiteral(": fits ") +
                          f.Passt.join(QStringLiteral(" and ")));
      EXPECT_EQ(Baum(), vorher);
    }
}

// A name that ends in a separator names a folder: a file's move with such a name moves nothing
// and rewrites nothing, in either mode, so that no reference is left naming a file that is gone.
TEST_F(ScriptVerlinkung, DateinamenMitTrennerAmEndeVerschiebenNichts) {
  const struct {
    const char* Alt;
    const char* Neu;
    const char* Abgewiesen;
  } faelle[] = {
      {"Strecken\\A\\x.ls3\\", "Strecken\\N\\n.ls3", "Strecken\\A\\x.ls3\\"},
      {"Strecken/A/x.ls3/", "Strecken\\N\\n.ls3", "Strecken/A/x.ls3/"},
      {"Strecken\\A\\x.ls3", "Strecken\\N\\n.ls3\\", "Strecken\\N\\n.ls3\\"},
  };
  for (const auto& f : faelle)
    for (bool mitIndex : {false, true}) {
      SCOPED_TRACE(std::string(f.Alt) + " -> " + f.Neu + (mitIndex ? " with the index" : ""));
      Neu();
      D("Strecken/R/r.ls3", Verweise({"Strecken\\A\\x.ls3"}));
      const auto vorher = Baum();
      const QStringList z = SkriptZeilen(U,
                                         "<Verschieben><AlterName Dateiname=\"" + QByteArray(f.Alt) + "\"/><NeuerName Dateiname=\"" +
                                             QByteArray(f.Neu) + "\"/><BasisPfad/></Verschieben>",
                                         mitIndex);
      EXPECT_EQ(z, Sortiert({QStringLiteral("G:") + QString::fromUtf8(f.Alt) + QStringLiteral(" -> ") + QString::fromUtf8(f.Neu),
                             QStringLiteral("F:name refused ") + QString::fromUtf8(f.Abgewiesen)},
                            mitIndex));
      EXPECT_EQ(Baum(), vorher);
    }
}

// A sparse file of 64 GiB in the walk is looked at piece by piece, not read into memory: one
// that cannot name the old file is passed over, one that does is too large for the tree and gets
// its line; the run goes on and rewrites the file that names the old one.
TEST_F(ScriptVerlinkung, RiesigeDateiBeendetDenLaufNicht) {
  const QString ohne = D("Strecken/G/leer.ls3", "<Kiro>");
  const QString mit = D("Strecken/G/riesig.ls3", "<Kiro>\r\n<Info>\r\n");
  constexpr off_t kGross = off_t(64) << 30;
  ASSERT_EQ(::truncate(QFile::encodeName(ohne).constData(), kGross), 0);
  {
    QFile f(mit);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    // The name runs across the end of the look's first piece of 64 KiB, which starts where the
    // data start after the hole.
    const QByteArray vor = "<Datei Dateiname=\"Strecken\\A\\";
    ASSERT_TRUE(f.seek(kGross - (2 << 16)));
    ASSERT_GT(f.write(QByteArray((1 << 16) - vor.size() - 2, ' ') + vor + "X.LS3\"/>\r\n</Info>\r\n</Kiro>\r\n"), 0);
  }
  // The index, too, reads neither into memory: it leaves them for the update's look.
  for (bool mitIndex : {false, true}) {
    SCOPED_TRACE(mitIndex);
    const QString nennt = D("Strecken/G/nennt.ls3", Verweise({"Strecken\\A\\x.ls3"}));
    rusage vorher{};
    ::getrusage(RUSAGE_SELF, &vorher);
    auto e = Eintrag("Strecken\\A\\x.ls3", "Strecken\\N\\y.ls3", "Strecken\\G\\");
    EXPECT_EQ(Aktualisieren(*e, mitIndex),
              (QStringList{QStringLiteral("G:Strecken\\A\\x.ls3 -> Strecken\\N\\y.ls3   (Strecken\\G\\)"),
                           QStringLiteral("?:1x: ") + nennt,
                           QStringLiteral("F:") + mit + QStringLiteral(": Verweise nicht umgeschrieben (zu gro\u00df zum Lesen)")}));
    EXPECT_TRUE(Lesen(nennt).contains("<Datei Dateiname=\"Strecken\\N\\y.ls3\"/>")) << Lesen(nennt).toStdString();
    rusage nachher{};
    ::getrusage(RUSAGE_SELF, &nachher);
    EXPECT_LT(nachher.ru_maxrss - vorher.ru_maxrss, 64 * 1024) << "KiB more at the peak";
    EXPECT_EQ(QFileInfo(ohne).size(), kGross);
  }
}

// A folder the user may not write: the file stays as it was, and the script's view says so, in
// the user's language.
TEST_F(ScriptVerlinkung, NichtSchreibbarerOrdnerStehtInDerAnsicht) {
  if (test::AlsNutzerWiederholt()) return;
  // Named both ways: the index lists the file twice, the view says it once.
  const QByteArray inhalt = Verweise({"x.ls3", "Strecken\\A\\x.ls3"});
  const QString pfad = D("Strecken/R/fest.ls3", inhalt);
  ASSERT_TRUE(QFile::setPermissions(P("Strecken/R"), QFile::ReadOwner | QFile::ExeOwner));
  TSprachtabelle* tabelle = SprachtabelleErzeugen();
  const QString sprache = tabelle->Sprachordner;
  for (bool mitIndex : {false, true}) {
    for (const char* ordner : {"Deutsch", "English"}) {
      SCOPED_TRACE(std::string(ordner) + (mitIndex ? " with the index" : ""));
      tabelle->Sprachordner = QString::fromLatin1(ordner);
      auto e = Eintrag("Strecken\\A\\x.ls3", "Strecken\\N\\y.ls3", "Strecken\\R");
      const QStringList z = Aktualisieren(*e, mitIndex);
      ASSERT_EQ(z.size(), 2) << z.join(u'\n').toStdString();
      EXPECT_TRUE(z[1].startsWith(QStringLiteral("F:"))) << z[1].toStdString();
      EXPECT_TRUE(z[1].endsWith(QStringLiteral("fest.ls3") +
                                (*ordner == 'D' ? QStringLiteral(": Verweise nicht umgeschrieben (Schreiben fehlgeschlagen: Permission denied)")
                                                : QStringLiteral(": references not rewritten (could not be written: Permission denied)"))))
          << z[1].toStdString();
      EXPECT_EQ(Lesen(pfad), inhalt);
    }
  }
  tabelle->Sprachordner = sprache;
  QFile::setPermissions(P("Strecken/R"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

}  // namespace
