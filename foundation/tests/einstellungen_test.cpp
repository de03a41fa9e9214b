/*
 * Tests TEinstellungen's temp-folder resolution, its author copy and the default of the global
 * Einstellungen pointer. The fixture switches the current folder to a fresh temporary root before
 * each test and restores it afterwards. It also clears the global Datenverzeichnis, because
 * TempVerzeichnis resolves and creates folders against both. The table test empties the root
 * between cases, so each check of a created folder sees only that case's work.
 */
#include "foundation/Einstellungen.h"
#include "foundation/KiroTypen.h"
#include "foundation/Ordner.h"
#include "testsupport/TempOrdner.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileInfoList>
#include <QList>
#include <QString>

#include <gtest/gtest.h>

#include <string>

using namespace kiro;

namespace {

bool IstOrdner(const QString& p) { return QFileInfo(p).isDir(); }

// Empties the folder but keeps it, as it is the current folder.
void Leeren(const QString& Ordner) {
  // NoDotAndDotDot keeps "." and ".." out of the list, so removeRecursively never reaches the
  // folder itself or its parent. Hidden makes dot files go too.
  for (const QFileInfo& i : QDir(Ordner).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
    i.isDir() ? void(QDir(i.filePath()).removeRecursively()) : void(QFile::remove(i.filePath()));
}

// Runs in a temporary current folder, so relative folders land there and can be checked.
class EinstellungenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FAlt = QDir::currentPath();
    // The cases append "daten/" straight to Pfad(), so the root path ends in a slash.
    QDir::setCurrent(Wurzel.Pfad());
  }
  void TearDown() override {
    QDir::setCurrent(FAlt);
    // Datenverzeichnis is global, and clearing it stops one test's data folder from leaking into
    // the next.
    Datenverzeichnis.clear();
  }
  test::TempOrdner Wurzel;
  QString FAlt;
};

// This holds only while nothing earlier in the test binary assigns the global pointer.
TEST_F(EinstellungenTest, NoSettingsObjectByDefault) { EXPECT_EQ(Einstellungen, nullptr); }

TEST_F(EinstellungenTest, TempVerzeichnisTable) {
  const QString w = Wurzel.Pfad();
  struct Fall {
    QString daten;
    bool aktiv;
    QString absolut;
    QString relativ;
    QString ergebnisAbsolut;  // TempVerzeichnis(true)
    QString ergebnisRelativ;  // TempVerzeichnis(false)
    QString angelegt;         // the folder that must exist afterwards
  };
  // Example from the fourth case: the data folder is w+"daten/kiro/" and the absolute folder
  // w+"andere/tmp/". The relative form goes up two levels to w and then down, giving
  // "../../andere/tmp/". When the absolute folder equals the data folder, the relative form is
  // empty.
  const Fall faelle[] = {
      {w + "daten/", false, w + "egal/", "temp/", w + "daten/temp/", "temp/", w + "daten/temp/"},
      {w + "daten/", false, "", "a/b/", w + "daten/a/b/", "a/b/", w + "daten/a/b/"},
      {w + "daten/", true, w + "daten/x/tmp/", "temp/", w + "daten/x/tmp/", "x/tmp/", w + "daten/x/tmp/"},
      {w + "daten/kiro/", true, w + "andere/tmp/", "temp/", w + "andere/tmp/", "../../andere/tmp/", w + "andere/tmp/"},
      {w + "daten/", true, w + "daten/", "temp/", w + "daten/", "", w + "daten/"},
      // No common root (relative data folder): the absolute folder comes back as it is and is
      // created there, not below the data folder.
      {"daten/", true, w + "abs/tmp/", "temp/", w + "abs/tmp/", w + "abs/tmp/", w + "abs/tmp/"},
      {"", false, "", "temp/", "temp/", "temp/", w + "temp/"},
  };
  for (const Fall& f : faelle) {
    for (const bool absolut : {true, false}) {
      SCOPED_TRACE(testing::Message() << f.daten.toStdString() << " aktiv " << f.aktiv << " "
                                      << f.absolut.toStdString() << " Absolut " << absolut);
      // The root is emptied for each combination, so the check that a folder exists cannot be met
      // by an earlier pass.
      Leeren(w);
      Datenverzeichnis = f.daten;
      TEinstellungen e;
      e.TempVerzeichnisAbsolutAktiv = f.aktiv;
      e.TempVerzeichnisAbsolut = f.absolut;
      e.TempVerzeichnisRelativ = f.relativ;
      EXPECT_EQ(e.TempVerzeichnis(absolut), absolut ? f.ergebnisAbsolut : f.ergebnisRelativ);
      EXPECT_TRUE(IstOrdner(f.angelegt));
      // Nothing strays below the data folder when the absolute folder lies elsewhere.
      if (!f.daten.isEmpty() && !f.daten.startsWith(u'/')) {
        EXPECT_FALSE(QFileInfo::exists(w + f.daten));
      }
    }
  }
}

// A file named "datei" blocks the folder, yet TempVerzeichnis still returns the computed path
// without creating it or signalling an error.
TEST_F(EinstellungenTest, TempVerzeichnisCannotBeCreatedIsNotAnError) {
  Wurzel.Schreiben("datei", "x");
  Datenverzeichnis = Wurzel.Pfad();
  TEinstellungen e;
  e.TempVerzeichnisRelativ = "datei/temp/";
  EXPECT_EQ(e.TempVerzeichnis(true), Wurzel / "datei/temp/");
  EXPECT_FALSE(IstOrdner(Wurzel / "datei/temp/"));
}

// AutorLesen copies only AutorID, AutorName and AutorEMail into the TAutor. The effort values,
// remark and licence must keep their earlier values.
TEST_F(EinstellungenTest, AutorLesenFillsOnlyIdNameAndMail) {
  TEinstellungen e;
  e.AutorID = 4711;
  e.AutorName = QString::fromUtf8("Jörg Muster");
  e.AutorEMail = "j@example.org";
  TAutor a;
  a.AutorID = 1;
  a.Name = "alt";
  a.eMail = "alt@example.org";
  a.AufwandAlt = 1.5f;
  a.AufwandPunkte = 2.5f;
  a.AufwandStunden = 3.5f;
  a.Bemerkung = "Bemerkung";
  a.Lizenz = Liz_Privat;
  e.AutorLesen(a);
  EXPECT_EQ(a.AutorID, 4711);
  EXPECT_EQ(a.Name, QString::fromUtf8("Jörg Muster"));
  EXPECT_EQ(a.eMail, "j@example.org");
  EXPECT_EQ(a.AufwandAlt, 1.5f);
  EXPECT_EQ(a.AufwandPunkte, 2.5f);
  EXPECT_EQ(a.AufwandStunden, 3.5f);
  EXPECT_EQ(a.Bemerkung, "Bemerkung");
  EXPECT_EQ(a.Lizenz, Liz_Privat);
}

}  // namespace
