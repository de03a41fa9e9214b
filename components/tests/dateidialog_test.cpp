/*
 * Checks the file dialogs. It covers how the 64-bit KiroFilter mask picks rows of
 * DateiTypenTabelle into the filter list and how masks become Qt name filters. With a real
 * QFileDialog whose showing is replaced through AnzeigenSetzen, it covers the start folder, the
 * filters offered, and folder links that reopen the dialog elsewhere. The Ordner fixture points
 * the global data folders at a temporary folder and catches message boxes, restoring both
 * afterwards.
 */
#include "components/DateiDialogQV.h"
#include "foundation/Dateitypen.h"
#include "foundation/Meldung.h"
#include "foundation/Ordner.h"
#include "testsupport/Protokollfaenger.h"
#include "testsupport/TempOrdner.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QList>
#include <QModelIndex>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

using namespace kiro;

namespace {

// Qt's file dialog keeps its history in the user's configuration; this run keeps it in a folder
// of its own. Set before main, ahead of the first settings access that fixes the path.
const QTemporaryDir Konfiguration;
// Runs during static initialisation, before main. The result is asserted in the first test, so a
// failed redirect shows up there.
const bool KonfigurationUmgeleitet = qputenv("XDG_CONFIG_HOME", QFile::encodeName(Konfiguration.path()));

// The entry the dialog is expected to list for one table row: its plain text as the name and its
// dialog text as the mask.
TDateiTypEintrag Eintrag(int Zeile) {
  const TDateiTypensDef& z = DateiTypenTabelle[std::size_t(Zeile)];
  return {z.Klartext, z.Dialogtext};
}

const TDateiTypEintrag AlleDateien{"Alle Dateien", "*.*"};

TEST(DateiDialogQV, FilterListFollowsTheMaskOverTheTable) {
  ASSERT_TRUE(KonfigurationUmgeleitet);
  {
    TOpenDialogQV d;
    // 0x3000000000 is 3 shifted left by 36, so bits 36 and 37 offer rows 36 and 37, plus the
    // all-files entry. The txt start picks the second entry, and FileTypeIndex counts from one,
    // hence 2.
    d.KiroFilter = 0x3000000000;
    d.KiroFilterStart = Datei_txt;
    d.Filtersetzen();
    EXPECT_EQ(d.FileTypes, QList<TDateiTypEintrag>({Eintrag(36), Eintrag(37), AlleDateien}));
    EXPECT_EQ(d.FileTypes[0].Maske, "*.link.txt");
    EXPECT_EQ(d.FileTypes[1].Maske, "*.txt");
    EXPECT_EQ(d.FileTypeIndex, 2);
    EXPECT_EQ(d.DefaultExtension, "txt");
  }
  {
    // Bits 0 to 59: rows 64 and 65 come along with rows 0 and 1, row 43 is in the list.
    TOpenDialogQV d;
    d.KiroFilter = 0x0FFFFFFFFFFFFFFF;
    d.KiroFilterStart = Datei_alle;
    d.Filtersetzen();
    // The 60 rows from the bits, rows 64 and 65 carried along, and the all-files entry make 63.
    // Datei_alle selects row 43, which sits at position 43, so the index is 44.
    ASSERT_EQ(d.FileTypes.size(), 63);
    EXPECT_EQ(d.FileTypes[59], Eintrag(59));
    EXPECT_EQ(d.FileTypes[60], Eintrag(64));
    EXPECT_EQ(d.FileTypes[61], Eintrag(65));
    EXPECT_EQ(d.FileTypes[62], AlleDateien);
    EXPECT_EQ(d.FileTypeIndex, 44);
    EXPECT_EQ(d.FileTypes[43], AlleDateien);
    EXPECT_EQ(d.DefaultExtension, "*");
  }
  {
    TOpenDialogQV d;
    d.Filtersetzen();
    // An empty mask still offers the all-files entry, at index 1.
    EXPECT_EQ(d.FileTypes, QList<TDateiTypEintrag>({AlleDateien}));
    EXPECT_EQ(d.FileTypeIndex, 1);
  }
  {
    TOpenDialogQV d;
    // With AlleFiltern a combined entry comes first, bearing the first row's name and the offered
    // masks joined by "; ". Index 0 selects it.
    d.AlleFiltern = true;
    d.KiroFilter = 0b1100;
    d.Filtersetzen();
    const TDateiTypEintrag alle{Eintrag(2).Name, Eintrag(2).Maske + "; " + Eintrag(3).Maske};
    EXPECT_EQ(d.FileTypes, QList<TDateiTypEintrag>({alle, Eintrag(2), Eintrag(3), AlleDateien}));
    EXPECT_EQ(d.FileTypeIndex, 0);
    // Bit 0 brings row 64 along. The combined entry joins rows 0 and 64 but leaves row 43 out,
    // although row 43 is offered on its own.
    d.KiroFilter = 1 | (std::int64_t(1) << 43);
    d.Filtersetzen();
    const TDateiTypEintrag alle0{Eintrag(0).Name, Eintrag(0).Maske + "; " + Eintrag(64).Maske};
    EXPECT_EQ(d.FileTypes, QList<TDateiTypEintrag>({alle0, Eintrag(0), Eintrag(43), Eintrag(64), AlleDateien}));
  }
  {
    TSaveDialogQV d;
    d.FileTypeIndex = 7;
    d.KiroFilter = 0b110;
    d.KiroFilterStart = Datei_st3;
    d.Filtersetzen();
    // Bits 1 and 2 offer rows 1 and 2. The st3 start replaces the stale index 7 with 1, the first
    // entry.
    EXPECT_EQ(d.FileTypeIndex, 1);
    d.KiroFilterStart = Datei_txt;  // not offered: the index stays
    d.Filtersetzen();
    EXPECT_EQ(d.FileTypeIndex, 1);
    EXPECT_EQ(d.DefaultExtension, "st3");
  }
}

TEST(DateiDialogQV, MasksBecomeQtFilters) {
  // The "; " between masks becomes a space, and both "*.*" and an empty mask become "*".
  EXPECT_EQ(QtMaske("*.rv.fzg; *.link.txt"), "*.rv.fzg *.link.txt");
  EXPECT_EQ(QtMaske("*.*"), "*");
  EXPECT_EQ(QtMaske(""), "*");
  // A folder link is a last path component ending in ".link.txt", in any case, with a name before
  // it. A further suffix, a bare "link.txt" or a link used as a folder is none.
  for (const char* link : {"Route.LINK.txt", "a/b/route.link.txt", "x.link.TXT"}) EXPECT_TRUE(IstOrdnerLink(link)) << link;
  for (const char* kein : {"route.link.txt.bak", "notes.txt", "link.txt", "a.link.txt/b.ls3"})
    EXPECT_FALSE(IstOrdnerLink(kein)) << kein;
}

// Global folders of one test, restored afterwards.
class Ordner : public ::testing::Test {
 protected:
  // Saves both global folders before pointing them at the temporary folder. Every message box text
  // is recorded and answered OK, so no box waits for a user.
  void SetUp() override {
    FVorher = {Datenverzeichnis, DatenverzeichnisOffiziell};
    Datenverzeichnis = Temp / "daten/";
    DatenverzeichnisOffiziell = Temp / "offiziell/";
    QDir().mkpath(Datenverzeichnis);
    QDir().mkpath(DatenverzeichnisOffiziell);
    FAlterHook = MeldungZeigenHookSetzen([this](const TMeldungsBox& b) {
      Meldungen << b.Text;
      return int(mrOk);
    });
  }
  void TearDown() override {
    Datenverzeichnis = FVorher[0];
    DatenverzeichnisOffiziell = FVorher[1];
    MeldungZeigenHookSetzen(FAlterHook);
  }

  test::TempOrdner Temp;
  QStringList Meldungen;

 private:
  QStringList FVorher;
  TMeldungZeigenHook FAlterHook;
};

struct TAnsicht {
  QString ordner;
  QStringList filter;
  QString gewaehlterFilter;
  QString endung;
};

TAnsicht Ansicht(QFileDialog& d) {
  // The folder gets a trailing slash so that it compares directly with the data folder paths,
  // which end in one.
  return {d.directory().absolutePath() + u'/', d.nameFilters(), d.selectedNameFilter(), d.defaultSuffix()};
}

TEST_F(Ordner, ShowsTheFiltersAndOpensWhereTheFileLies) {
  QDir().mkpath(Datenverzeichnis + "Routen/Sued");
  TOpenDialogQV d;
  d.KiroFilter = 0x3000000000;
  d.KiroFilterStart = Datei_txt;
  // The start path is relative to the data folder and written with a backslash; the dialog must
  // open in Datenverzeichnis plus "Routen/".
  d.Startpfad = "Routen\\";
  QList<TAnsicht> gesehen;
  d.AnzeigenSetzen([&](QFileDialog& f) {
    gesehen << Ansicht(f);
    return int(QDialog::Rejected);
  });
  // Returning Rejected from the replacement makes Execute report false.
  EXPECT_FALSE(d.Execute());
  ASSERT_EQ(gesehen.size(), 1);
  EXPECT_EQ(gesehen[0].ordner, Datenverzeichnis + "Routen/");
  // Each filter reads as "name (masks)", and "*.*" is shown as "(*)".
  EXPECT_EQ(gesehen[0].filter, QStringList({Eintrag(36).Name + " (*.link.txt)", Eintrag(37).Name + " (*.txt)",
                                            "Alle Dateien (*)"}));
  EXPECT_EQ(gesehen[0].gewaehlterFilter, Eintrag(37).Name + " (*.txt)");
  EXPECT_EQ(gesehen[0].endung, "txt");

  // A file inside the data folder opens its folder, one elsewhere the start folder.
  d.FileName = Datenverzeichnis + "Routen/Sued/a.txt";
  d.KiroFilterStart = Datei_alle;
  d.KiroFilter |= std::int64_t(1) << 43;
  // The Datei_alle start now selects the all-files entry, and bit 43 adds it as a row of its own.
  EXPECT_FALSE(d.Execute());
  EXPECT_EQ(gesehen[1].ordner, Datenverzeichnis + "Routen/Sued/");
  EXPECT_EQ(gesehen[1].endung, "") << "the all-files row gives no extension to typed names";
  d.FileName = Temp / "anderswo/b.txt";
  EXPECT_FALSE(d.Execute());
  // A file outside the data folder falls back to the start path.
  EXPECT_EQ(gesehen[2].ordner, Datenverzeichnis + "Routen/");

  TSaveDialogQV s;
  // The save dialog keeps the absolute folder as DefaultFolder; the open dialog keeps the part
  // below the data folder, with forward slashes, as Startpfad.
  ASSERT_TRUE(s.PfadundNameSetzen(Datenverzeichnis + "Routen/Sued/neu.st3"));
  EXPECT_EQ(s.DefaultFolder, Datenverzeichnis + "Routen/Sued/");
  TOpenDialogQV o;
  ASSERT_TRUE(o.PfadundNameSetzen(Datenverzeichnis + "Routen/Sued/neu.st3"));
  EXPECT_EQ(o.Startpfad, "Routen/Sued/");
}

// The file names the dialog lists in its folder under its current filter.
QSet<QString> Gelistet(QFileDialog& d, int Anzahl) {
  // The model is polled for up to 20 s, until the folder's file count reaches Anzahl; folders are
  // skipped. On a timeout the set read last is returned, so a mismatch shows in the comparison.
  auto* modell = d.findChild<QFileSystemModel*>();
  EXPECT_NE(modell, nullptr);
  if (!modell) return {};
  QSet<QString> namen;
  // The model reads the folder on a thread of its own.
  const QDeadlineTimer frist(20000);
  do {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    namen.clear();
    const QModelIndex wurzel = modell->index(d.directory().absolutePath());
    for (int i = 0; i < modell->rowCount(wurzel); ++i) {
      const QModelIndex k = modell->index(i, 0, wurzel);
      if (!modell->isDir(k)) namen.insert(modell->fileName(k));
    }
  } while (namen.size() != Anzahl && !frist.hasExpired());
  return namen;
}

TEST_F(Ordner, ARealFolderListsWhatEachFilterOffers) {
  for (const char* n : {"a.txt", "b.link.txt", "c.st3", "ohne"}) Temp.Schreiben(QString("daten/") + n, "x");
  TOpenDialogQV d;
  d.KiroFilter = 0x3000000002;  // rows 1, 36, 37, and row 65 with bit 1
  d.AlleFiltern = true;
  QList<QSet<QString>> listen;
  d.AnzeigenSetzen([&](QFileDialog& f) {
    const QStringList filter = f.nameFilters();
    // With AlleFiltern there are six filters: the combined one, rows 1, 36 and 37, row 65, and all
    // files. The counts are the files each filter is expected to list. Any other filter count
    // returns at once, so listen stays short and its size check fails.
    const int erwartet[] = {3, 1, 1, 2, 0, 4};
    if (filter.size() != 6) return int(QDialog::Rejected);
    for (int i = 0; i < filter.size(); ++i) {
      f.selectNameFilter(filter[i]);
      listen << Gelistet(f, erwartet[i]);
    }
    return int(QDialog::Rejected);
  });
  EXPECT_FALSE(d.Execute());
  ASSERT_EQ(listen.size(), 6);
  EXPECT_EQ(listen[0], QSet<QString>({"a.txt", "b.link.txt", "c.st3"}));
  EXPECT_EQ(listen[1], QSet<QString>({"c.st3"}));
  EXPECT_EQ(listen[2], QSet<QString>({"b.link.txt"}));
  // The txt filter lists b.link.txt too, since "*.txt" matches it as well, hence 2.
  EXPECT_EQ(listen[3], QSet<QString>({"a.txt", "b.link.txt"}));
  // Row 65 lists none of the four files; the all-files filter also shows "ohne", which has no
  // extension.
  EXPECT_EQ(listen[4], QSet<QString>());
  EXPECT_EQ(listen[5], QSet<QString>({"a.txt", "b.link.txt", "c.st3", "ohne"}));
}

TEST_F(Ordner, FolderLinksReopenTheDialogInTheirFolder) {
  QDir().mkpath(DatenverzeichnisOffiziell + "Routen/Nord");
  QDir().mkpath(Datenverzeichnis + "Routen/Nord");
  // The link's first line, written with a backslash and ended by CRLF, names the folder; the
  // second line must not matter.
  const QString link = Temp.Schreiben("daten/Route.link.txt", "Routen\\Nord\r\nzweite Zeile\r\n");
  const QString ziel = Temp.Schreiben("daten/Routen/Nord/strecke.st3", "x");
  for (const bool speichern : {false, true}) {
    SCOPED_TRACE(speichern);
    std::unique_ptr<TKiroDateiDialog> d;
    if (speichern)
      d = std::make_unique<TSaveDialogQV>();
    else
      d = std::make_unique<TOpenDialogQV>();
    // Bit 1 offers st3 files and bit 36 the link row, so both the link and the target can be
    // picked.
    d->KiroFilter = 0b10 | (std::int64_t(1) << 36);
    d->KiroFilterStart = Datei_st3;
    QList<TAnsicht> gesehen;
    int aufruf = 0;
    d->AnzeigenSetzen([&](QFileDialog& f) {
      gesehen << Ansicht(f);
      // The first showing picks the link, which reopens the dialog; the second picks the target,
      // which ends Execute with that file as FileName.
      f.selectFile(++aufruf == 1 ? link : ziel);
      return int(QDialog::Accepted);
    });
    ASSERT_TRUE(d->Execute());
    ASSERT_EQ(gesehen.size(), 2);
    // An open dialog follows the link into the official folder, a save dialog into the data
    // folder. The reopened dialog selects its first filter.
    EXPECT_EQ(gesehen[1].ordner, (speichern ? Datenverzeichnis : DatenverzeichnisOffiziell) + "Routen/Nord/");
    EXPECT_EQ(gesehen[1].gewaehlterFilter, gesehen[1].filter.value(0));
    EXPECT_EQ(d->FileName, ziel);
  }
  EXPECT_EQ(Meldungen, QStringList());
}

TEST_F(Ordner, ABadFolderLinkIsShownAndTheDialogOpensAsBefore) {
  QDir().mkpath(Datenverzeichnis + "Start");
  // Three bad links: one climbing above the data folder, one with an absolute path, and a FIFO,
  // which is no regular file. Each must be reported, and the dialog reopened at the start folder.
  const QString boese = Temp.Schreiben("daten/Boese.link.txt", "..\\..\\etc\r\n");
  const QString absolut = Temp.Schreiben("daten/Absolut.link.txt", "/etc");
  const QString fifo = Temp / "daten/Fifo.link.txt";
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  test::TProtokollFaenger protokoll;
  TOpenDialogQV d;
  d.Startpfad = "Start";
  QStringList reihe{boese, absolut, fifo};
  QStringList ordner;
  d.AnzeigenSetzen([&](QFileDialog& f) {
    ordner << f.directory().absolutePath();
    if (reihe.isEmpty()) return int(QDialog::Rejected);
    f.selectFile(reihe.takeFirst());
    return int(QDialog::Accepted);
  });
  EXPECT_FALSE(d.Execute());
  // Three refused links plus the final showing that cancels make four showings, all at "Start".
  // Each refusal leaves one message and one log line.
  EXPECT_EQ(ordner, QStringList(4, Datenverzeichnis + "Start"));
  ASSERT_EQ(Meldungen.size(), 3);
  EXPECT_TRUE(Meldungen[0].contains("Boese.link.txt")) << Meldungen[0].toStdString();
  EXPECT_TRUE(Meldungen[2].contains("Fifo.link.txt")) << Meldungen[2].toStdString();
  EXPECT_EQ(protokoll.Zeilen().size(), 3);
}

}  // namespace
