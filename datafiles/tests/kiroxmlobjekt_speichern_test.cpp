/*
 * Tests how a Kiro XML object is saved, using the test document type TTestdatei. The checks cover
 * byte-exact output, load–save–load round trips, failed saves, and the author list rules. Saving
 * writes the data file into the given folder. When authors carry effort values, it also writes a
 * side file named after the data file plus ".expense.xml" into Datenverzeichnis; when no effort
 * values are left, it deletes that side file. Loading merges the side file back into the authors.
 * Each test builds a fresh TOrdnerUmgebung and, where logged lines matter, a TLog. Each line it
 * returns starts with a type digit: 5 for "Saving", 2 for errors.
 */
#include "datafiles/Autorendatei.h"
#include "datafiles/KiroXMLObjekt.h"
#include "support/Testdatei.h"
#include "support/Golden.h"
#include "testsupport/AlsNutzer.h"
#include "testsupport/TempOrdner.h"

#include "foundation/Dateifunktionen.h"
#include "foundation/Einstellungen.h"
#include "foundation/KiroTypen.h"
#include "foundation/Ordner.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTime>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <sys/mount.h>
#include <sys/stat.h>

using namespace kiro;
using kiro::test::Golden;
using kiro::test::TLog;
using kiro::test::TOrdnerUmgebung;
using kiro::test::TTestdatei;

namespace {

// Only ID, name and two effort values are set; every other field keeps TAutor's defaults. Autor(0,
// "") yields an author with no ID, name or e-mail, which the save leaves out.
TAutor Autor(std::int32_t Id, const char* Name, float Alt = 0, float Punkte = 0) {
  TAutor a;
  a.AutorID = Id;
  a.Name = QString::fromUtf8(Name);
  a.AufwandAlt = Alt;
  a.AufwandPunkte = Punkte;
  return a;
}

// Everything the header and the test content can hold.
void VollerInhalt(TTestdatei& d) {
  TInfo& i = d.Kopf();
  // The save replaces these three with the type's own values ("VerwaltungsScript", "A.2", "A.0"),
  // as the first test checks after saving.
  i.DateiTyp = QStringLiteral("alt");
  i.Version = QStringLiteral("A.1");
  i.MinVersion = QStringLiteral("@.0");
  i.AufwandAlgo = 1.5f;
  i.ObjektID = 42;
  // Holds &, <, > and a quote, so the golden file also covers how attribute text is escaped.
  i.Beschreibung = QStringLiteral("a & b <c> \"d\"");
  i.EinsatzAb = TDateTime::AusQDateTime(QDateTime(QDate(2024, 3, 1), QTime(12, 30, 15)));
  i.EinsatzBis = TDateTime::AusDatum(QDate(2025, 1, 2));
  i.Kategorie = QStringLiteral("\\Strecke\\Nord");
  TAutor anna = Autor(7, "Anna", 2.5f, 3.0f);
  anna.eMail = QStringLiteral("a@x.de");
  anna.AufwandStunden = 4.25f;
  anna.Lizenz = Liz_Kommerziell;
  anna.Bemerkung = QStringLiteral("Bem");
  // Three kinds of author: a full one, an empty one that the save drops, and one whose only effort
  // value is AufwandPunkte.
  i.Autoren = {anna, Autor(0, ""), Autor(0, "Bert", 0, 1.25f)};
  // The first entry has a backslash path, inst 2 and NurInfo set; the second has all three at
  // their zero values, so both states of each attribute reach the output.
  i.Dateien = {TDatei{QStringLiteral("data\\a.ls3"), 2, true}, TDatei{QStringLiteral("b.ls3"), 0, false}};
  d.Wert = QStringLiteral("w");
  // NeuerTeil returns a reference to the new part, so the comment can be set on the part that
  // stays in Teile.
  d.NeuerTeil(QStringLiteral("eins")).Kommentar = QStringLiteral("k");
  d.NeuerTeil(QStringLiteral("zwei"));
  d.Inhaltsdateien = {TDatei{QStringLiteral("c"), 1, false}};
}

// Each field gets its own EXPECT, so a mismatch names the field. The floats are compared exactly;
// the test values (2.5, 4.25, 1.25) are exact binary fractions.
void ErwarteGleich(const TAutor& a, const TAutor& b) {
  EXPECT_EQ(a.AutorID, b.AutorID);
  EXPECT_EQ(a.Name, b.Name);
  EXPECT_EQ(a.eMail, b.eMail);
  EXPECT_EQ(a.AufwandAlt, b.AufwandAlt);
  EXPECT_EQ(a.AufwandPunkte, b.AufwandPunkte);
  EXPECT_EQ(a.AufwandStunden, b.AufwandStunden);
  EXPECT_EQ(a.Lizenz, b.Lizenz);
  EXPECT_EQ(a.Bemerkung, b.Bemerkung);
}

// Saves the full content and compares both files with golden copies. The side file lands in
// Datenverzeichnis, not in the save folder, and each file gets one "5 Saving" line, data file
// first.
TEST(KiroXMLObjektSpeichern, VollerKopfUndSeitendateiByteFuerByte) {
  TOrdnerUmgebung u;
  TLog log;
  TTestdatei d;
  VollerInhalt(d);
  ASSERT_EQ(d.SpeichernDatei(u.Ordner.Pfad(), QStringLiteral("kopf.script.xml"), nullptr), S_OK);
  EXPECT_EQ(kiro::test::Lesen(u.Ordner / QStringLiteral("kopf.script.xml")), Golden("kopf.golden"));
  EXPECT_EQ(kiro::test::Lesen(Datenverzeichnis + QStringLiteral("kopf.script.xml.expense.xml")),
            Golden("kopf.expense.golden"));
  EXPECT_EQ(log.Zeilen(), (QStringList{QStringLiteral("5 Saving ") + u.Ordner.Pfad() + QStringLiteral("kopf.script.xml"),
                                       QStringLiteral("5 Saving ") + Datenverzeichnis +
                                           QStringLiteral("kopf.script.xml.expense.xml")}));
  // The object now carries the type's current format and the saved name.
  EXPECT_EQ(d.DateiInfo().Version, QStringLiteral("A.2"));
  EXPECT_EQ(d.DateiInfo().MinVersion, QStringLiteral("A.0"));
  EXPECT_EQ(d.DateiInfo().DateiTyp, QStringLiteral("VerwaltungsScript"));
  EXPECT_EQ(d.DateiInfo().Dateiname, QStringLiteral("kopf.script.xml"));
  // A successful save clears the modified flag on the document and on each of its parts.
  EXPECT_FALSE(d.Geaendert());
  EXPECT_FALSE(d.Teile[0]->Geaendert());
}

TEST(KiroXMLObjektSpeichern, LadenSpeichernLadenBehaeltAlles) {
  TOrdnerUmgebung u;
  TLog log;
  TTestdatei d;
  VollerInhalt(d);
  ASSERT_EQ(d.SpeichernDatei(u.Ordner.Pfad(), QStringLiteral("r.script.xml"), nullptr), S_OK);

  // A fresh object, so every compared value has to come from the two files on disk.
  TTestdatei zurueck;
  ASSERT_EQ(zurueck.LadenDatei(u.Ordner.Pfad(), QStringLiteral("r.script.xml"), nullptr), S_OK);
  EXPECT_TRUE(zurueck.LadenVollstaendig());
  const TInfo& a = d.DateiInfo();
  const TInfo& b = zurueck.DateiInfo();
  EXPECT_EQ(b.DateiTyp, a.DateiTyp);
  EXPECT_EQ(b.Version, a.Version);
  EXPECT_EQ(b.MinVersion, a.MinVersion);
  EXPECT_EQ(b.AufwandAlgo, a.AufwandAlgo);  // only the side file carries it
  EXPECT_EQ(b.ObjektID, a.ObjektID);
  EXPECT_EQ(b.Beschreibung, a.Beschreibung);
  EXPECT_EQ(b.EinsatzAb, a.EinsatzAb);
  EXPECT_EQ(b.EinsatzBis, a.EinsatzBis);
  EXPECT_EQ(b.Kategorie, a.Kategorie);
  // The author without ID, name and e-mail is not saved; the others come back whole, their
  // effort values from the side file.
  ASSERT_EQ(b.Autoren.size(), 2);
  ErwarteGleich(b.Autoren[0], a.Autoren[0]);
  // Index 2 on the original side, because the empty author at index 1 was dropped by the save.
  ErwarteGleich(b.Autoren[1], a.Autoren[2]);
  ASSERT_EQ(b.Dateien.size(), a.Dateien.size());
  for (qsizetype k = 0; k < a.Dateien.size(); ++k) {
    EXPECT_EQ(b.Dateien[k].Dateiname, a.Dateien[k].Dateiname);
    EXPECT_EQ(b.Dateien[k].InstVerzeichnis, a.Dateien[k].InstVerzeichnis);
    EXPECT_EQ(b.Dateien[k].NurInfo, a.Dateien[k].NurInfo);
  }
  EXPECT_EQ(zurueck.Wert, d.Wert);
  ASSERT_EQ(zurueck.Teile.size(), 2u);
  EXPECT_EQ(zurueck.Teile[0]->Name, QStringLiteral("eins"));
  EXPECT_EQ(zurueck.Teile[0]->Kommentar, QStringLiteral("k"));
  EXPECT_EQ(zurueck.Teile[1]->Name, QStringLiteral("zwei"));
  ASSERT_EQ(zurueck.Inhaltsdateien.size(), 1);
  EXPECT_EQ(zurueck.Inhaltsdateien[0].InstVerzeichnis, 1);
  // Neither the save nor the load logged a line of type 2 or 3.
  EXPECT_TRUE(log.Zeilen().filter(QRegularExpression(QStringLiteral("^[23] "))).isEmpty());

  // Saving the loaded object again gives the same two files.
  const QByteArray datei = kiro::test::Lesen(u.Ordner / QStringLiteral("r.script.xml"));
  // Both files are read before the second save, so the comparison has the first save's bytes to
  // check against.
  const QByteArray seite = kiro::test::Lesen(Datenverzeichnis + QStringLiteral("r.script.xml.expense.xml"));
  ASSERT_EQ(zurueck.SpeichernDatei(u.Ordner.Pfad(), QStringLiteral("r.script.xml"), nullptr), S_OK);
  EXPECT_EQ(kiro::test::Lesen(u.Ordner / QStringLiteral("r.script.xml")), datei);
  EXPECT_EQ(kiro::test::Lesen(Datenverzeichnis + QStringLiteral("r.script.xml.expense.xml")), seite);
}

// --- authors sharing an ID: side-file entries pair with authors from the end ---

struct TPaarungsfall {
  const char* Name;
  std::vector<std::int32_t> Autoren;                  // the data file's authors, by ID
  std::vector<std::pair<std::int32_t, float>> Seite;  // the side file's entries: ID, AufwandAlt
  std::vector<float> Erwartet;                        // AufwandAlt of each author after the load
};

// Each case writes its own data file and side file, so no state is shared between instances.
class Paarung : public ::testing::TestWithParam<TPaarungsfall> {};

// Data-file authors carry only IDs, and side-file entries carry an ID and AutorAufwand. After the
// load, each author's AufwandAlt shows which entry it received.
TEST_P(Paarung, KterLetzterEintragGehtAnDenKtenLetztenAutor) {
  const TPaarungsfall& f = GetParam();
  TOrdnerUmgebung u;
  QByteArray autoren, seite;
  for (std::int32_t id : f.Autoren) autoren += "<AutorEintrag AutorID=\"" + QByteArray::number(id) + "\"/>";
  for (const auto& [id, wert] : f.Seite)
    seite += "<AutorEintrag AutorID=\"" + QByteArray::number(id) + "\" AutorAufwand=\"" + QByteArray::number(wert) + "\"/>";
  // Version A.2 matches the type's current format, so the load passes its version check and merges
  // the side file.
  u.Ordner.Schreiben(QStringLiteral("p.script.xml"), kiro::test::Dokument("<Info Version=\"A.2\">" + autoren + "</Info>"));
  // The side file's header uses the values the expense type writes itself: expense, A.1, A.0.
  u.Daten(QStringLiteral("p.script.xml.expense.xml"),
          "<Kiro><Info DateiTyp=\"expense\" Version=\"A.1\" MinVersion=\"A.0\">" + seite + "</Info><expense/></Kiro>");
  TTestdatei d;
  ASSERT_EQ(d.LadenDatei(u.Ordner.Pfad(), QStringLiteral("p.script.xml"), nullptr), S_OK);
  std::vector<float> werte;
  for (const TAutor& a : d.DateiInfo().Autoren) werte.push_back(a.AufwandAlt);
  EXPECT_EQ(werte, f.Erwartet);
}

// Traced for AndereIdsDazwischen: the authors are 7,8,7,7. ID 7's entries 1.0 and 2.0 pair from
// the end with the authors at positions 3 and 2, so position 0 stays 0. ID 8's entry 5.0 goes to
// position 1, giving {0,5,1,2}. With more entries than authors, the earlier surplus entry is
// ignored. An entry of 0 still takes its slot.
const TPaarungsfall PAARUNGSFAELLE[] = {
    {"EinEintragGehtAnDenSpaeterenAutor", {7, 7}, {{7, 3.5f}}, {0.0f, 3.5f}},
    {"JederAutorSeinEintrag", {7, 7}, {{7, 1.0f}, {7, 2.0f}}, {1.0f, 2.0f}},
    {"AndereIdsDazwischen", {7, 8, 7, 7}, {{8, 5.0f}, {7, 1.0f}, {7, 2.0f}}, {0.0f, 5.0f, 1.0f, 2.0f}},
    {"MehrEintraegeAlsAutoren", {7}, {{7, 1.0f}, {7, 2.0f}}, {2.0f}},
    {"EintragOhneWertZaehltMit", {7, 7}, {{7, 1.0f}, {7, 0.0f}}, {1.0f, 0.0f}},
};

// The case's Name becomes the gtest test name, so the names must be unique and contain only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(KiroXMLObjekt, Paarung, ::testing::ValuesIn(PAARUNGSFAELLE),
                         [](const ::testing::TestParamInfo<TPaarungsfall>& i) { return std::string(i.param.Name); });

// Two authors with the same ID keep their own AufwandAlt and AufwandPunkte. The save writes side
// entries in the same order that the load pairs them back from the end.
TEST(KiroXMLObjektSpeichern, AutorenMitGleicherIdBehaltenIhreWerte) {
  TOrdnerUmgebung u;
  TTestdatei d;
  d.Kopf().Autoren = {Autor(7, "a", 1.0f, 3.0f), Autor(7, "b", 2.0f, 4.0f)};
  ASSERT_EQ(d.SpeichernDatei(u.Ordner.Pfad(), QStringLiteral("g.script.xml"), nullptr), S_OK);
  TTestdatei zurueck;
  ASSERT_EQ(zurueck.LadenDatei(u.Ordner.Pfad(), QStringLiteral("g.script.xml"), nullptr), S_OK);
  const TAutoren& a = zurueck.DateiInfo().Autoren;
  ASSERT_EQ(a.size(), 2);
  EXPECT_EQ(a[0].AufwandAlt, 1.0f);
  EXPECT_EQ(a[0].AufwandPunkte, 3.0f);
  EXPECT_EQ(a[1].AufwandAlt, 2.0f);
  EXPECT_EQ(a[1].AufwandPunkte, 4.0f);
}

// A data file whose version check fails is read without its side file; saving it must not
// throw the side file's values away.
TEST(KiroXMLObjektSpeichern, UngeleseneSeitendateiUeberlebtDasSpeichern) {
  // The same scenario runs twice: once unchanged, once with author 8 edited between the load and
  // the save.
  for (bool neuerWert : {false, true}) {
    SCOPED_TRACE(neuerWert ? "with a value entered after the load" : "saved as loaded");
    TOrdnerUmgebung u;
    // Unlike the other tests' data files, this Info element has no Version attribute.
    u.Ordner.Schreiben(QStringLiteral("v.script.xml"),
                       kiro::test::Dokument("<Info><AutorEintrag AutorID=\"7\"/><AutorEintrag AutorID=\"8\"/></Info>"));
    u.Daten(QStringLiteral("v.script.xml.expense.xml"),
            "<Kiro><Info DateiTyp=\"expense\" Version=\"A.1\" MinVersion=\"A.0\" Aufwand=\"9.5\">"
            "<AutorEintrag AutorID=\"7\" AutorAufwand=\"3.5\"/><AutorEintrag AutorID=\"8\" AutorAufwand=\"1.5\"/>"
            "</Info><expense/></Kiro>");
    TTestdatei d;
    ASSERT_EQ(d.LadenDatei(u.Ordner.Pfad(), QStringLiteral("v.script.xml"), nullptr), S_OK);
    // value(0) returns a default author rather than failing if the list is empty.
    ASSERT_EQ(d.DateiInfo().Autoren.value(0).AufwandAlt, 0.0f) << "no merge after a version error";
    if (neuerWert) d.Kopf().Autoren[1].AufwandAlt = 6.0f;
    ASSERT_EQ(d.SpeichernDatei(u.Ordner.Pfad(), QStringLiteral("v.script.xml"), nullptr), S_OK);

    TTestdatei zurueck;
    ASSERT_EQ(zurueck.LadenDatei(u.Ordner.Pfad(), QStringLiteral("v.script.xml"), nullptr), S_OK);
    const TAutoren& a = zurueck.DateiInfo().Autoren;
    ASSERT_EQ(a.size(), 2);
    // Author 7 was never edited, yet after the resave and reload it again holds the old side
    // file's 3.5; the same holds for the file-level 9.5 below.
    EXPECT_EQ(a[0].AufwandAlt, 3.5f);
    EXPECT_EQ(a[1].AufwandAlt, neuerWert ? 6.0f : 1.5f) << "what the user entered wins";
    EXPECT_EQ(zurueck.DateiInfo().AufwandAlgo, 9.5f);
  }
}

// A failed save must leave both old files byte-identical and keep the modified flags, so a later
// save can still write everything.
TEST(KiroXMLObjektSpeichern, FehlschlagBehaeltAlteDateienUndDasGeaendertKennzeichen) {
  TOrdnerUmgebung u;
  // Schreiben returns the full path of the written file, which is later compared against the log
  // line.
  const QString ziel = u.Ordner.Schreiben(QStringLiteral("alt.script.xml"), "ALT");
  const QString seite = u.Daten(QStringLiteral("alt.script.xml.expense.xml"), "ALTE SEITE");
  TLog log;
  TTestdatei d;
  d.Kopf().Autoren = {Autor(3, "A")};  // no effort values: a successful save would delete the side file
  kiro::test::TTeil* teil = &d.NeuerTeil(QStringLiteral("t"));
  // NeuerTeil alone marks the document as modified.
  ASSERT_TRUE(d.Geaendert());

  // The saving user may not write the folder: the file cannot be written.
  ASSERT_EQ(::chmod(QFile::encodeName(u.Ordner.Pfad()).constData(), 0555), 0);
  {
    kiro::test::TAlsBenutzer benutzer;
    EXPECT_EQ(d.SpeichernDatei(u.Ordner.Pfad(), QStringLiteral("alt.script.xml"), nullptr), E_FAIL);
  }
  // Write access is restored before the later saves in this test, which need it.
  ASSERT_EQ(::chmod(QFile::encodeName(u.Ordner.Pfad()).constData(), 0755), 0);
  EXPECT_EQ(kiro::test::Lesen(ziel), QByteArray("ALT"));
  EXPECT_EQ(kiro::test::Lesen(seite), QByteArray("ALTE SEITE"));
  EXPECT_TRUE(d.Geaendert());
  EXPECT_TRUE(teil->Geaendert());
  // The error line has type 2 and carries the target path and the system's text for the failure in
  // parentheses.
  EXPECT_EQ(log.Zeilen().last(),
            QStringLiteral("2 Datei \"") + ziel + QStringLiteral("\" konnte nicht gespeichert werden (Permission denied)"));

  // A content writer that throws fails the save the same way.
  d.WurfBeimSchreiben = true;
  EXPECT_EQ(d.SpeichernDatei(u.Ordner.Pfad(), QStringLiteral("alt.script.xml"), nullptr), E_FAIL);
  EXPECT_EQ(kiro::test::Lesen(ziel), QByteArray("ALT"));
  EXPECT_TRUE(d.Geaendert());

  d.WurfBeimSchreiben = false;
  // Once the writer no longer throws, the save succeeds. Because author 3 has no effort values,
  // the old side file is deleted.
  EXPECT_EQ(d.SpeichernDatei(u.Ordner.Pfad(), QStringLiteral("alt.script.xml"), nullptr), S_OK);
  EXPECT_FALSE(d.Geaendert());
  EXPECT_FALSE(teil->Geaendert());
  EXPECT_FALSE(QFileInfo::exists(seite));
}

// The effort values reach no disk: the save says so, the object stays modified, and a line
// names the side file with the system's reason. Once the obstacle is gone, the same object
// saves what the user entered.
TEST(KiroXMLObjektSpeichern, AufwandswerteOhneSeitendateiGeltenNichtAlsGespeichert) {
  enum TAlt { KeineSeite, AlteSeite, OrdnerAnIhrerStelle };
  // Grund is the errno whose system text must appear in the side file's log line. In the 0200 case
  // the load cannot read the old side file, so the 6.0 entered afterwards is the only value. In
  // the cleared case the load merges 3.5, and the user's 0 then requires deleting the side file,
  // which the 0555 folder forbids.
  const struct {
    const char* Fall;
    TAlt Alt;             // what stands at the side file's place
    unsigned SeitenModus; // of an old side file; 0200 binds its owner too
    bool DatenordnerZu;   // the saving user may not write the data folder (0555)
    bool Voll;            // the data folder is a file system without free space
    bool Laden;           // the data file is loaded first, merging the side file where it can be read
    float Eingabe;        // the author's AufwandAlt when saved; 0: the user cleared it
    int Grund;
  } faelle[] = {
      {"data folder not writable, values entered", KeineSeite, 0, true, false, false, 2.0f, EACCES},
      {"a folder in the side file's place, values entered", OrdnerAnIhrerStelle, 0, false, false, false, 2.0f, EISDIR},
      {"values cleared, old side file cannot be removed", AlteSeite, 0644, true, false, true, 0.0f, EACCES},
      {"old side file unreadable, values entered", AlteSeite, 0200, false, false, true, 6.0f, EACCES},
      // Last: it needs the right to mount.
      {"full disk, values entered", KeineSeite, 0, false, true, false, 2.0f, ENOSPC},
  };
  // An old side file giving author 7 the value 3.5, which differs from every Eingabe.
  const QByteArray seitenInhalt =
      "<Kiro><Info DateiTyp=\"expense\" Version=\"A.1\" MinVersion=\"A.0\">"
      "<AutorEintrag AutorID=\"7\" AutorAufwand=\"3.5\"/></Info><expense/></Kiro>";
  // A failed ASSERT inside the lambda ends only the lambda, not the surrounding test case.
  auto modus = [](const QString& Pfad, unsigned Modus) {
    ASSERT_EQ(::chmod(QFile::encodeName(Pfad).constData(), Modus), 0) << Pfad.toStdString();
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.Fall);
    TOrdnerUmgebung u;
    // The data folder must exist before it can take a mount or a chmod.
    ASSERT_TRUE(QDir().mkpath(Datenverzeichnis));
    // The destructor detaches the tmpfs on every exit from the iteration, including early returns
    // from a failed ASSERT or GTEST_SKIP. MNT_DETACH unmounts even while files are still open.
    struct TMount {
      QByteArray Ziel;
      ~TMount() {
        if (!Ziel.isEmpty()) ::umount2(Ziel.constData(), MNT_DETACH);
      }
    } mount;
    const QString fuellung = Datenverzeichnis + QStringLiteral("fuellung");
    // A 64k tmpfs is mounted over the data folder and filled in 4096-byte blocks until a write or
    // a flush falls short, leaving no free space for the side file.
    if (f.Voll) {
      const QByteArray ziel = QFile::encodeName(Datenverzeichnis);
      // GTEST_SKIP leaves the whole test, not just this case, so this case must stay last in the
      // table.
      if (::mount("tmpfs", ziel.constData(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "cannot mount a tmpfs: " << std::strerror(errno);
      mount.Ziel = ziel;
      QFile fueller(fuellung);
      ASSERT_TRUE(fueller.open(QIODevice::WriteOnly));
      const QByteArray block(4096, 'x');
      while (fueller.write(block) == block.size() && fueller.flush()) {
      }
    }
    const QString datei = u.Ordner.Schreiben(
        QStringLiteral("v.script.xml"), kiro::test::Dokument("<Info Version=\"A.2\"><AutorEintrag AutorID=\"7\"/></Info>"));
    const QString seite = Datenverzeichnis + QStringLiteral("v.script.xml.expense.xml");
    if (f.Alt == AlteSeite) {
      u.Daten(QStringLiteral("v.script.xml.expense.xml"), seitenInhalt);
      // Mode 0200 lets the owner write but not read, so a load cannot merge this side file.
      modus(seite, f.SeitenModus);
    }
    if (f.Alt == OrdnerAnIhrerStelle) {
      ASSERT_TRUE(QDir().mkdir(seite));
    }
    // The folder and the data file are opened to everyone, so only the data folder or the side
    // file stands in the saving user's way.
    modus(u.Ordner.Pfad(), 0777);
    modus(datei, 0666);
    modus(Datenverzeichnis, f.DatenordnerZu ? 0555 : 0777);

    TTestdatei d;
    TLog log;
    {
      kiro::test::TAlsBenutzer benutzer;
      if (f.Laden) {
        ASSERT_EQ(d.LadenDatei(u.Ordner.Pfad(), QStringLiteral("v.script.xml"), nullptr), S_OK);
        ASSERT_EQ(d.DateiInfo().Autoren.size(), 1);
      } else {
        // Without a load, the single author 7 is built directly with an empty name.
        d.Kopf().Autoren = {Autor(7, "")};
      }
      d.Kopf().Autoren[0].AufwandAlt = f.Eingabe;
      d.SetGeaendert(true);  // as the editor does after a change
      log.Zeilen();  // only the save's lines count
      // Any result other than S_OK counts as failure here.
      EXPECT_NE(d.SpeichernDatei(u.Ordner.Pfad(), QStringLiteral("v.script.xml"), nullptr), S_OK);
    }
    // Because the effort values reached no disk, the object stays modified even though the data
    // file itself may have been written.
    EXPECT_TRUE(d.Geaendert());
    const QStringList zeilen = log.Zeilen();
    // The side file's own save line names the reason too, where the write failed.
    EXPECT_FALSE(zeilen.filter(seite).filter(QStringLiteral("(") + SystemFehlertext(f.Grund) + u')').isEmpty())
        << zeilen.join(u'\n').toStdString();

    // The obstacle goes; the object still holds what the user entered and saves it.
    modus(Datenverzeichnis, 0755);
    // The file is made readable again first, so its bytes can be compared.
    if (f.Alt == AlteSeite) {
      modus(seite, 0644);
      EXPECT_EQ(kiro::test::Lesen(seite), seitenInhalt) << "the old side file keeps its bytes";
    }
    if (f.Alt == OrdnerAnIhrerStelle) {
      ASSERT_TRUE(QDir().rmdir(seite));
    }
    // Removing the filler frees the tmpfs space for the retry.
    if (f.Voll) {
      ASSERT_TRUE(QFile::remove(fuellung));
    }
    ASSERT_EQ(d.SpeichernDatei(u.Ordner.Pfad(), QStringLiteral("v.script.xml"), nullptr), S_OK);
    EXPECT_FALSE(d.Geaendert());
    // After the retry, the side file exists exactly when the entered value is nonzero; in the
    // cleared case the old side file is gone.
    EXPECT_EQ(QFileInfo::exists(seite), f.Eingabe != 0.0f);
    TTestdatei zurueck;
    ASSERT_EQ(zurueck.LadenDatei(u.Ordner.Pfad(), QStringLiteral("v.script.xml"), nullptr), S_OK);
    ASSERT_EQ(zurueck.DateiInfo().Autoren.size(), 1);
    EXPECT_EQ(zurueck.DateiInfo().Autoren[0].AufwandAlt, f.Eingabe);
  }
}

// The minimal layout: a UTF-8 BOM, the XML declaration, CRLF line ends, and an Info element that
// closes itself when nothing is written inside it.
TEST(KiroXMLObjektSpeichern, InfoSchliesstSichSelbstOhneKinder) {
  TOrdnerUmgebung u;
  TLog log;
  TTestdatei d;
  ASSERT_EQ(d.SpeichernDatei(u.Ordner.Pfad(), QStringLiteral("l.script.xml"), nullptr), S_OK);
  EXPECT_EQ(kiro::test::Lesen(u.Ordner / QStringLiteral("l.script.xml")),
            QByteArray("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Kiro>\r\n"
                       "<Info DateiTyp=\"VerwaltungsScript\" Version=\"A.2\" MinVersion=\"A.0\"/>\r\n"
                       "<VerwaltungsScript/>\r\n</Kiro>\r\n"));
  // An author without ID, name and e-mail is left out, yet "Info" gets its own end tag.
  d.Kopf().Autoren = {Autor(0, "")};
  // The dropped author still switches Info from the self-closing form to an explicit end tag.
  ASSERT_EQ(d.SpeichernDatei(u.Ordner.Pfad(), QStringLiteral("l.script.xml"), nullptr), S_OK);
  EXPECT_EQ(kiro::test::Lesen(u.Ordner / QStringLiteral("l.script.xml")),
            QByteArray("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Kiro>\r\n"
                       "<Info DateiTyp=\"VerwaltungsScript\" Version=\"A.2\" MinVersion=\"A.0\">\r\n</Info>\r\n"
                       "<VerwaltungsScript/>\r\n</Kiro>\r\n"));
}

// A subclass may write a nested object that lives only while its element is written; the save
// must not touch it once it is gone (the address sanitizer sees such a write), while a nested
// object that outlives the save loses its modified flag with the outer document's.
class TMitZwischenteil : public TTestdatei {
 public:
  // Lives as long as the document, unlike the part created inside InhaltSchreiben.
  kiro::test::TTeil Bleibend;

 protected:
  // Writes two parts into the open save, each with this document as the outer object and the same
  // pDaten. The first part is destroyed at the end of the inner block, before the save finishes.
  bool InhaltSchreiben(void* pDaten) override {
    {
      kiro::test::TTeil zwischen;
      zwischen.Name = QStringLiteral("kurz");
      zwischen.SpeichernOffeneDatei(QStringLiteral("Teil"), this, pDaten);
    }
    Bleibend.Name = QStringLiteral("lang");
    Bleibend.SpeichernOffeneDatei(QStringLiteral("Teil"), this, pDaten);
    // Returning true lets the save finish with S_OK.
    return true;
  }
};

// Both parts must appear in the file. Only the lasting part, marked modified beforehand, is
// checked for a cleared flag after the save.
TEST(KiroXMLObjektSpeichern, KurzlebigerTeilWirdNachDemSpeichernNichtMehrAngefasst) {
  TOrdnerUmgebung u;
  TMitZwischenteil d;
  d.Bleibend.SetGeaendert(true);
  ASSERT_EQ(d.SpeichernDatei(u.Ordner.Pfad(), QStringLiteral("z.script.xml"), nullptr), S_OK);
  const QByteArray datei = kiro::test::Lesen(u.Ordner / QStringLiteral("z.script.xml"));
  EXPECT_TRUE(datei.contains("<Teil Name=\"kurz\"")) << datei.constData();
  EXPECT_TRUE(datei.contains("<Teil Name=\"lang\"")) << datei.constData();
  EXPECT_FALSE(d.Bleibend.Geaendert());
}

// The side file appears when an author has effort values and is deleted when they are all cleared.
// The values never appear in the data file.
TEST(KiroXMLObjektSpeichern, SeitendateiKommtUndGehtMitDenAufwandswerten) {
  TOrdnerUmgebung u;
  TLog log;
  TTestdatei d;
  d.Kopf().Autoren = {Autor(5, "A", 2.5f)};
  const QString seite = Datenverzeichnis + QStringLiteral("e.script.xml.expense.xml");
  ASSERT_EQ(d.SpeichernDatei(u.Ordner.Pfad(), QStringLiteral("e.script.xml"), nullptr), S_OK);
  EXPECT_FALSE(kiro::test::Lesen(u.Ordner / QStringLiteral("e.script.xml")).contains("AutorAufwand"));
  EXPECT_TRUE(kiro::test::Lesen(seite).contains("AutorAufwand=\"2.5\""));
  // The side file's own effort values stay, and it has no side file of its own.
  TExpensedatei e;
  ASSERT_EQ(e.LadenDatei(Datenverzeichnis, QStringLiteral("e.script.xml.expense.xml"), nullptr), S_OK);
  EXPECT_EQ(e.DateiInfo().Autoren.value(0).AufwandAlt, 2.5f);
  EXPECT_EQ(e.SpeichernDatei(Datenverzeichnis, QStringLiteral("e.script.xml.expense.xml"), nullptr), S_OK);
  EXPECT_TRUE(kiro::test::Lesen(seite).contains("AutorAufwand=\"2.5\""));
  // Saving an expense file keeps its values inside itself and produces no further ".expense.xml"
  // of its own.
  EXPECT_FALSE(QFileInfo::exists(seite + QStringLiteral(".expense.xml")));

  // Clearing the only effort value means the next save deletes the side file.
  d.Kopf().Autoren[0].AufwandAlt = 0;
  ASSERT_EQ(d.SpeichernDatei(u.Ordner.Pfad(), QStringLiteral("e.script.xml"), nullptr), S_OK);
  EXPECT_FALSE(QFileInfo::exists(seite));
  // Nothing to delete is no error either.
  ASSERT_EQ(d.SpeichernDatei(u.Ordner.Pfad(), QStringLiteral("e.script.xml"), nullptr), S_OK);
  // None of the three saves, including the one with nothing to delete, logged a type-2 line.
  EXPECT_TRUE(log.Zeilen().filter(QRegularExpression(QStringLiteral("^2 "))).isEmpty());
}

// Traced: "Größe (1)" becomes "Groesse1": ö turns into oe, ß into ss, and the space and
// parentheses are dropped. The side file's name is built from the cleaned name, not the requested
// one.
TEST(KiroXMLObjektSpeichern, BereinigterNameGiltFuerKopfUndSeitendatei) {
  TOrdnerUmgebung u;
  TLog log;
  TTestdatei d;
  d.Kopf().Autoren = {Autor(5, "A", 1.0f)};
  ASSERT_EQ(d.SpeichernDatei(u.Ordner.Pfad(), QStringLiteral("Größe (1).script.xml"), nullptr), S_OK);
  EXPECT_EQ(d.DateiInfo().Dateiname, QStringLiteral("Groesse1.script.xml"));
  EXPECT_TRUE(QFileInfo::exists(u.Ordner / QStringLiteral("Groesse1.script.xml")));
  EXPECT_TRUE(QFileInfo::exists(Datenverzeichnis + QStringLiteral("Groesse1.script.xml.expense.xml")));
}

// With DokuModus on, the save writes a schema under Programmverzeichnis with a name built from the
// type ("docu_a.2"), ignoring the requested path.
TEST(KiroXMLObjektSpeichern, DokuModusSchreibtDasSchemaUnterDemDokuNamen) {
  TOrdnerUmgebung u;
  TEinstellungen e;
  e.DokuModus = true;
  // Einstellungen is pointed at the local settings object, so this test's save reads DokuModus
  // from it.
  Einstellungen = &e;
  TLog log;
  TTestdatei d;
  d.Kopf().Autoren = {Autor(5, "A", 1.0f)};
  ASSERT_EQ(d.SpeichernDatei(u.Ordner.Pfad(), QStringLiteral("sub\\abc.script.xml"), nullptr), S_OK);
  EXPECT_EQ(d.DateiInfo().Dateiname, QStringLiteral("docu_a.2.script.xml"));
  const QByteArray schema = kiro::test::Lesen(Programmverzeichnis + QStringLiteral("_Docu/xml/docu_a.2.script.xml.schema.xml"));
  EXPECT_TRUE(schema.contains("<AutorEintrag AutorID=\"integer\" AutorName=\"string\""));
  EXPECT_TRUE(schema.contains("<Datei Dateiname=\"string\" inst=\"integer\" NurInfo=\"bool\"/>"));
  EXPECT_FALSE(QDir(Datenverzeichnis).exists());  // no side file
  // The data file itself was not saved.
  EXPECT_TRUE(d.Geaendert());
}

// Saved alone, an expense file writes its own header values, expense, A.1 and A.0, with no Info
// children and an empty expense element.
TEST(KiroXMLObjektSpeichern, AufwandsdateiSchreibtIhrenEigenenKopf) {
  TOrdnerUmgebung u;
  TLog log;
  TExpensedatei e;
  ASSERT_EQ(e.SpeichernDatei(u.Ordner.Pfad(), QStringLiteral("x.expense.xml"), nullptr), S_OK);
  EXPECT_EQ(kiro::test::Lesen(u.Ordner / QStringLiteral("x.expense.xml")),
            QByteArray("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Kiro>\r\n"
                       "<Info DateiTyp=\"expense\" Version=\"A.1\" MinVersion=\"A.0\"/>\r\n<expense/>\r\n</Kiro>\r\n"));
}

// Outside a running save there is no writer, so the call returns E_FAIL and the part keeps its
// modified flag.
TEST(KiroXMLObjektSpeichern, TeilOhneLaufendesSpeichernSchreibtNichts) {
  TLog log;
  TTestdatei aussen;
  kiro::test::TTeil teil;
  EXPECT_EQ(teil.SpeichernOffeneDatei(QStringLiteral("Teil"), &aussen, nullptr), E_FAIL);
  EXPECT_TRUE(teil.Geaendert());
  EXPECT_TRUE(log.Zeilen().isEmpty());  // the line about the missing writer is type 0
}

// --- the author list ---

struct TAutorenfall {
  const char* Name;
  std::vector<TAutor> Vorher;
  TAutor Neu;
  std::vector<std::pair<int, QString>> Nachher;
};

class Autorenliste : public ::testing::TestWithParam<TAutorenfall> {};

// Each case seeds the author list directly, adds one author through AutorHinzufuegen, and compares
// the resulting (ID, name) pairs.
TEST_P(Autorenliste, HinzufuegenEntferntDieOhneId) {
  const TAutorenfall& f = GetParam();
  TOrdnerUmgebung u;
  TTestdatei d;
  // The flag is cleared first, so the final check shows that AutorHinzufuegen itself does not mark
  // the document as modified.
  d.SetGeaendert(false);
  for (const TAutor& a : f.Vorher) d.Kopf().Autoren.append(a);
  d.AutorHinzufuegen(f.Neu);
  std::vector<std::pair<int, QString>> ist;
  for (const TAutor& a : d.DateiInfo().Autoren) ist.emplace_back(a.AutorID, a.Name);
  EXPECT_EQ(ist, f.Nachher);
  EXPECT_FALSE(d.Geaendert());
}

// Traced: a new author without an ID is kept only when the list holds no author with an ID and the
// new one has a name. Older authors without IDs are removed, so "A" gives way to "B" and two
// unnamed ones give way to C. Authors with IDs all stay, even without names.
const TAutorenfall AUTORENFAELLE[] = {
    {"OhneIdZuEinemRegistrierten", {Autor(5, "R")}, Autor(0, "N"), {{5, QStringLiteral("R")}}},
    {"OhneIdInLeereListe", {}, Autor(0, "N"), {{0, QStringLiteral("N")}}},
    {"OhneIdOhneNamen", {}, Autor(0, ""), {}},
    {"ZweiOhneIdDerLetzteBleibt", {Autor(0, "A")}, Autor(0, "B"), {{0, QStringLiteral("B")}}},
    {"UnbenannteVorEinemMitId", {Autor(0, ""), Autor(0, "")}, Autor(3, "C"), {{3, QStringLiteral("C")}}},
    {"MitIdBleibenAlle", {Autor(1, ""), Autor(2, "")}, Autor(3, ""), {{1, QString()}, {2, QString()}, {3, QString()}}},
};

// The case's Name becomes the gtest test name, as in the pairing suite.
INSTANTIATE_TEST_SUITE_P(KiroXMLObjekt, Autorenliste, ::testing::ValuesIn(AUTORENFAELLE),
                         [](const ::testing::TestParamInfo<TAutorenfall>& i) { return std::string(i.param.Name); });

}  // namespace
