// The install-script analysis against a fixture installation: a program folder with a real PE
// "KiroSim.exe" of version 3.5.7.0, program files without version information, data files, a
// local script of what is installed and an offered script of all four kinds.
#include "datafiles/Script.h"

#include "components/Anzeigen.h"
#include "components/Baumansicht.h"
#include "components/BaumansichtQt.h"
#include "foundation/CRC32.h"
#include "foundation/KiroTypen.h"
#include "foundation/Sprachtabelle.h"
#include "platform/Registrierung.h"
#include "platform/Systemdaten.h"

#include "support/Testdatei.h"

#include "testsupport/PeProgramm.h"
#include "testsupport/Protokollfaenger.h"
#include "testsupport/TempOrdner.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QIODevice>
#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <QTime>
#include <QTreeWidget>
#include <QTreeWidgetItem>
#include <QVariant>

#include <sys/stat.h>

#include <array>
#include <cstdint>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

// Readable failures.
inline void PrintTo(const QString& s, std::ostream* o) { *o << '"' << s.toStdString() << '"'; }

using namespace kiro;
using kiro::test::TOrdnerUmgebung;
using kiro::test::TProtokollFaenger;

namespace {

// Script entries built in code: the reading of "DateiInfo" has its own tests.
TScriptDateiInfo& Eintrag(TScript& s, std::uint8_t Art, const QString& Name, const QString& VersionAlt = {}) {
  // Builds a DateiInfo entry with kind, name and old version and appends it to s.
  auto e = std::make_unique<TScriptDateiInfo>();
  e->DateiArt = Art;
  e->Datei.Dateiname = Name;
  e->VersionAlt = VersionAlt;
  // The reference is taken before the move empties e. It stays valid while the entry is in s,
  // since the unique_ptr keeps the object in place when the vector grows.
  TScriptDateiInfo& r = *e;
  s.Kommandos.push_back(std::move(e));
  return r;
}

// Adds a delete entry. Such entries are skipped by the analysis but still take an index in
// Kommandos.
void Loeschbefehl(TScript& s, const QString& Name) {
  auto l = std::make_unique<TScriptLoeschen>();
  l->Datei.Dateiname = Name;
  s.Kommandos.push_back(std::move(l));
}

// Returns the row of the global UpdateDateien list with exactly this file name. Changes made
// through it last until TearDown restores AltListe.
TUpdateDatei& Zeile(const QString& Datei) {
  for (TUpdateDatei& r : UpdateDateien)
    if (r.Datei == Datei) return r;
  // An unknown name ends the test with an exception instead of changing some other row.
  throw std::logic_error("no such row");
}

// The tree as lines: a root "caption [image]", a child "  text [image] #entry index".
QStringList Baumzeilen(const QTreeWidget& Baum) {
  // Only two levels are read; deeper items would not show up in the lines.
  QStringList z;
  // The image index a node was given is stored under BildRolle.
  const auto bild = [](const QTreeWidgetItem* k) { return k->data(0, TBaumAnsichtQt::BildRolle).toInt(); };
  for (int i = 0; i < Baum.topLevelItemCount(); ++i) {
    const QTreeWidgetItem* w = Baum.topLevelItem(i);
    z << QStringLiteral("%1 [%2]").arg(w->text(0)).arg(bild(w));
    for (int j = 0; j < w->childCount(); ++j) {
      const QTreeWidgetItem* k = w->child(j);
      // DatenRolle holds the entry's index in Kommandos, so "#6" means the seventh entry of the
      // offered script.
      z << QStringLiteral("  %1 [%2] #%3").arg(k->text(0)).arg(bild(k)).arg(k->data(0, TBaumAnsichtQt::DatenRolle).toInt());
    }
  }
  return z;
}

// Roots without children do not count, so empty categories may stay collapsed.
bool AllesAufgeklappt(const QTreeWidget& Baum) {
  for (int i = 0; i < Baum.topLevelItemCount(); ++i)
    if (Baum.topLevelItem(i)->childCount() > 0 && !Baum.topLevelItem(i)->isExpanded()) return false;
  return true;
}

// Records each warning page the analysis asks to show, in order.
class TWarnseitenSchreiber : public IWarnseite {
 public:
  QStringList Seiten;
  void Zeigen(const QString& Adresse) override { Seiten << Adresse; }
};

// Collects the written texts and drops the line colours.
class TZeilenSchreiber : public IProtokollAnsicht {
 public:
  QStringList Zeilen;
  void Grundzustand() override {}
  void Fehler() override {}
  void NeuesThema() override {}
  void Eintrag(const QString& Text) override { Zeilen << Text; }
  void Eintrag(const QString& Text, TZeilenFarbe) override { Zeilen << Text; }
};

// The fixture installation below the three global folders, fixed system facts (64 bit, no
// administrator, no Windows version), the built-in texts, and the program-file list's CRCs put
// back afterwards.
class Analyse : public ::testing::Test {
 protected:
  // The PE program is built once per suite, since every test copies it into its program folder.
  static void SetUpTestSuite() {
    PeOrdner = std::make_unique<test::TempOrdner>();
    PeFehler.clear();
    // Build errors go to PeFehler instead of failing here, and SetUp reports them in each test.
    test::PeProgrammBauen(*PeOrdner / QStringLiteral("KiroSim.exe"), 3, 5, 7, 0, &PeFehler);
  }
  static void TearDownTestSuite() { PeOrdner.reset(); }

  void SetUp() override {
    // Every test stops at once with the build message if the PE program could not be made.
    ASSERT_TRUE(PeFehler.isEmpty()) << PeFehler.toStdString();
    // Tests change System directly, for example Administrator or WindowsNummer, and the analysis
    // reads those values.
    platform::SystemdatenSetzen(&System);
    // The global list is copied before any row is changed, so TearDown can restore it.
    AltListe = UpdateDateien;
    SprachtabelleErzeugen()->Laden();
    QDir().mkpath(Umgebung.Ordner / QStringLiteral("programm"));
    ASSERT_TRUE(QFile::copy(*PeOrdner / QStringLiteral("KiroSim.exe"), Programm(QStringLiteral("KiroSim.exe"))));
    // Program files without version information: one the list knows by its CRC, one it does not.
    Umgebung.Ordner.Schreiben(QStringLiteral("programm/KiroKern.dll"), "kern");
    Umgebung.Ordner.Schreiben(QStringLiteral("programm/KiroNetz.dll"), "netz");
    // Only the list's CRC is set: offer entry 2 carries the same value and matches, while KiroNetz
    // keeps its row's CRC and does not.
    Zeile(QStringLiteral("KiroKern.dll")).Hashwert = 0xCAFE0001;
    // A file in the own-data folder and one in the official data folder, for accessory conditions
    // with other prefixes.
    Umgebung.Daten(QStringLiteral("Profil.xml"), "<Profil/>");
    Umgebung.Offiziell(QStringLiteral("Strecken/Nord.st3"), "nord");
  }
  // Restores the list and clears the system and registry hooks, so the next test's SetUp starts
  // from the same state.
  void TearDown() override {
    UpdateDateien = AltListe;
    platform::SystemdatenSetzen(nullptr);
    platform::RegistrierungSetzen(nullptr);
  }

  QString Programm(const QString& Name) const { return Umgebung.Ordner / (QStringLiteral("programm/") + Name); }

  // What is installed: add-on level 2.0, one accessory.
  void LokalFuellen() {
    // The highest installed add-on version, 2.0, is the level that offered add-ons' old versions
    // are matched against.
    Eintrag(Lokal, 2, QStringLiteral("AddOn_1.7z")).Version = QStringLiteral("1.0");
    Eintrag(Lokal, 2, QStringLiteral("AddOn_2.7z")).Version = QStringLiteral("2.0");
    // Already installed, so offer entry 10 of the same name counts as not installable.
    Eintrag(Lokal, 3, QStringLiteral("Zubehoer_Fahrzeuge.7z")).Version = QStringLiteral("1.0");
  }

  // What the server offers; the comments give each entry's index.
  void AngebotFuellen() {
    Eintrag(Angebot, 1, QStringLiteral("upd\\Update_KiroSim_exe_3.5.8.7z"), QStringLiteral("3.5.7.0")).Groesse = 3072;  // 0
    Eintrag(Angebot, 1, QStringLiteral("Update_KiroSim_exe_3.5.6.7z"), QStringLiteral("3.5.5.0"));                   // 1
    TScriptDateiInfo& kern = Eintrag(Angebot, 1, QStringLiteral("Update_KiroKern_dll.7z"), QStringLiteral("9.9"));  // 2
    kern.Hashwert = 0xCAFE0001;
    // Needs administrator rights: image 3 without them, image 2 with them.
    kern.AdminNoetig = true;
    Eintrag(Angebot, 1, QStringLiteral("Update_KiroNetz_dll.7z"), QStringLiteral("1.0"));       // 3
    Eintrag(Angebot, 1, QStringLiteral("Update_KiroAuswertung_exe.7z"), QStringLiteral("1.0"));  // 4 (not installed)
    Loeschbefehl(Angebot, QStringLiteral("alt.txt"));                                             // 5
    // Old version 2.0 equals the add-on level, so it applies; 1000 bytes are shown as "(1000
    // bytes)".
    Eintrag(Angebot, 2, QStringLiteral("AddOn_3.7z"), QStringLiteral("2.0")).Groesse = 1000;     // 6
    Eintrag(Angebot, 2, QStringLiteral("AddOn_2b.7z"), QStringLiteral("1.0"));                   // 7
    // The condition file is matched regardless of letter case, and 3.5 is not above the installed
    // 3.5.7.0.
    Eintrag(Angebot, 3, QStringLiteral("Zubehoer_Strecke.7z"), QStringLiteral("3.5")).Dateibedingung =
        QStringLiteral("INST\\kirosim.EXE");  // 8
    Eintrag(Angebot, 3, QStringLiteral("Zubehoer_Neu.7z"), QStringLiteral("3.6")).Dateibedingung =
        QStringLiteral("inst\\KiroSim.exe");  // 9: too old
    Eintrag(Angebot, 3, QStringLiteral("Zubehoer_Fahrzeuge.7z")).Dateibedingung = QStringLiteral("inst\\KiroSim.exe");  // 10
    Eintrag(Angebot, 3, QStringLiteral("Zubehoer_Profil.7z")).Dateibedingung = QStringLiteral("owndata\\Profil.xml");   // 11
    Eintrag(Angebot, 3, QStringLiteral("Zubehoer_Nord.7z")).Dateibedingung = QStringLiteral("data\\strecken\\NORD.st3");  // 12
    Eintrag(Angebot, 3, QStringLiteral("Zubehoer_Ohne.7z"));                                                             // 13
    Eintrag(Angebot, 4, QStringLiteral("Beta_KiroSim_exe_3.6.7z"), QStringLiteral("3.5.7.0"));                          // 14
    Eintrag(Angebot, 4, QStringLiteral("Beta_KiroSim_exe_3.4.7z"), QStringLiteral("3.3.0.0"));                          // 15
    Eintrag(Angebot, 0, QStringLiteral("Update_KiroSim_exe_Art0.7z"), QStringLiteral("3.5.7.0"));                       // 16
  }

  // Fills a fresh tree each call, so repeated calls in one test do not add up.
  QStringList Fuellen(bool NurSinnvolle, bool Betas, IWarnseite* Warnseite = nullptr) {
    QTreeWidget baum;
    TBaumAnsichtQt ansicht(baum);
    Angebot.TreeViewFuellen(ansicht, NurSinnvolle, Betas, Lokal, Warnseite);
    // Every category that has children must come out expanded.
    EXPECT_TRUE(AllesAufgeklappt(baum));
    return Baumzeilen(baum);
  }

  // Shared by the whole suite and freed in TearDownTestSuite.
  static inline std::unique_ptr<test::TempOrdner> PeOrdner;
  static inline QString PeFehler;
  TOrdnerUmgebung Umgebung;
  platform::TFesteSystemdaten System;
  // Same type as UpdateDateien, so the plain assignments in SetUp and TearDown copy the whole
  // list.
  std::array<TUpdateDatei, 81> AltListe;
  TScript Lokal;
  TScript Angebot;
};

TEST_F(Analyse, VierAnzahlen) {
  LokalFuellen();
  AngebotFuellen();
  int upd = -1, add = -1, beta = -1, zub = -1;
  // Worked counts: updates 0 and 2, add-on 6, beta 14, and accessories 8, 11 and 12; entry 16 of
  // kind 0 counts nowhere.
  EXPECT_TRUE(Angebot.AnzahlInstallierbar(upd, add, beta, zub, Lokal));
  // Updates: KiroSim by its version, KiroKern by the list's CRC; add-on 3 on level 2.0; the
  // accessories whose condition file is there (by any letter case) in a sufficient version.
  EXPECT_EQ(upd, 2);
  EXPECT_EQ(add, 1);
  EXPECT_EQ(beta, 1);
  EXPECT_EQ(zub, 3);

  TScript leer;
  EXPECT_FALSE(leer.AnzahlInstallierbar(upd, add, beta, zub, Lokal));
  // An empty offer returns false and sets all four counts to 0 instead of leaving the -1 starting
  // values.
  EXPECT_EQ(upd + add + beta + zub, 0);
}

TEST_F(Analyse, BaumNurSinnvolleMitBetas) {
  LokalFuellen();
  AngebotFuellen();
  // Only applicable entries remain, with images 2, 3 or 4. KiroNetz stays while the uninstalled
  // entry 4 does not, the delete entry and kind 0 never appear, and the beta category is added
  // because betas are asked for.
  EXPECT_EQ(Fuellen(true, true), (QStringList{
                                     QStringLiteral("Updates [0]"),
                                     QStringLiteral("  Update_KiroSim_exe_3.5.8.7z  (3 KB) [2] #0"),
                                     QStringLiteral("  Update_KiroKern_dll.7z [3] #2"),
                                     QStringLiteral("  Update_KiroNetz_dll.7z [4] #3"),
                                     QStringLiteral("Add-Ons [0]"),
                                     QStringLiteral("  AddOn_3.7z  (1000 bytes) [2] #6"),
                                     QStringLiteral("Weiteres Zubehör [0]"),
                                     QStringLiteral("  Zubehoer_Strecke.7z [2] #8"),
                                     QStringLiteral("  Zubehoer_Profil.7z [2] #11"),
                                     QStringLiteral("  Zubehoer_Nord.7z [2] #12"),
                                     QStringLiteral("Beta [0]"),
                                     QStringLiteral("  Beta_KiroSim_exe_3.6.7z [2] #14"),
                                 }));
}

TEST_F(Analyse, BaumAlleOhneBetas) {
  LokalFuellen();
  AngebotFuellen();
  System.Administrator = true;
  // With all entries, the non-applicable ones appear with image 1. As administrator KiroKern gets
  // image 2, and without betas there is no beta category.
  EXPECT_EQ(Fuellen(false, false), (QStringList{
                                       QStringLiteral("Updates [0]"),
                                       QStringLiteral("  Update_KiroSim_exe_3.5.8.7z  (3 KB) [2] #0"),
                                       QStringLiteral("  Update_KiroSim_exe_3.5.6.7z [1] #1"),
                                       QStringLiteral("  Update_KiroKern_dll.7z [2] #2"),
                                       QStringLiteral("  Update_KiroNetz_dll.7z [4] #3"),
                                       QStringLiteral("  Update_KiroAuswertung_exe.7z [4] #4"),
                                       QStringLiteral("Add-Ons [0]"),
                                       QStringLiteral("  AddOn_3.7z  (1000 bytes) [2] #6"),
                                       QStringLiteral("  AddOn_2b.7z [1] #7"),
                                       QStringLiteral("Weiteres Zubehör [0]"),
                                       QStringLiteral("  Zubehoer_Strecke.7z [2] #8"),
                                       QStringLiteral("  Zubehoer_Neu.7z [1] #9"),
                                       QStringLiteral("  Zubehoer_Fahrzeuge.7z [1] #10"),
                                       QStringLiteral("  Zubehoer_Profil.7z [2] #11"),
                                       QStringLiteral("  Zubehoer_Nord.7z [2] #12"),
                                       QStringLiteral("  Zubehoer_Ohne.7z [1] #13"),
                                   }));
}

TEST_F(Analyse, LeeresScriptUndVorhandeneWurzeln) {
  QTreeWidget baum;
  baum.addTopLevelItem(new QTreeWidgetItem(QStringList{QStringLiteral("Vorher")}));
  TBaumAnsichtQt ansicht(baum);
  Angebot.TreeViewFuellen(ansicht, true, false, Lokal, nullptr);
  // New categories are placed before the item that was already there, and without betas there are
  // three of them.
  EXPECT_EQ(Baumzeilen(baum), (QStringList{QStringLiteral("Updates [0]"), QStringLiteral("Add-Ons [0]"),
                                           QStringLiteral("Weiteres Zubehör [0]"), QStringLiteral("Vorher [0]")}));

  // Texts come from the catalogue: a language file's text wins, a missing key gives "".
  Sprachtabelle->Leeren();
  // An emptied catalogue marked as loaded makes every category caption empty.
  Sprachtabelle->Geladen = true;
  QTreeWidget ohneTexte;
  TBaumAnsichtQt ansicht2(ohneTexte);
  Angebot.TreeViewFuellen(ansicht2, true, true, Lokal, nullptr);
  EXPECT_EQ(Baumzeilen(ohneTexte), QStringList(4, QStringLiteral(" [0]")));
  // Restores the built-in texts for the rest of this test.
  Sprachtabelle->Laden();
}

TEST_F(Analyse, AddOnStufeOhneLokaleAddOns) {
  // Without add-ons installed the level is "": add-ons with no old version apply.
  Eintrag(Angebot, 2, QStringLiteral("AddOn_1.7z"));
  Eintrag(Angebot, 2, QStringLiteral("AddOn_2.7z"), QStringLiteral("1.0"));
  int upd, add, beta, zub;
  Angebot.AnzahlInstallierbar(upd, add, beta, zub, Lokal);
  EXPECT_EQ(add, 1);
  // mid skips the updates category and keeps the add-on category and its single child.
  EXPECT_EQ(Fuellen(true, false).mid(1, 2), (QStringList{QStringLiteral("Add-Ons [0]"), QStringLiteral("  AddOn_1.7z [2] #0")}));
}

TEST_F(Analyse, MarkeImPaketnamen) {
  struct Fall {
    const char* Name;
    bool Passt;
  };
  // The package name must contain "kirosim_exe" in any letter case, path included; "KiroSim.exe"
  // with a dot does not match.
  for (const Fall& f : {Fall{"Update_KiroSim_exe_2.7z", true}, Fall{"kirosim_exe.zip", true},
                        Fall{"sub\\KIROSIM_EXE", true}, Fall{"KiroSim.exe.zip", false}, Fall{"KiroSim.exe", false},
                        Fall{"Update_setup_exe.7z", false}}) {
    SCOPED_TRACE(f.Name);
    TScript s;
    Eintrag(s, 1, QString::fromLatin1(f.Name), QStringLiteral("3.5.7.0"));
    int upd, add, beta, zub;
    s.AnzahlInstallierbar(upd, add, beta, zub, Lokal);
    EXPECT_EQ(upd, f.Passt ? 1 : 0);
  }
  // A row outside the updated set never counts, even when its file is there and its CRC matches.
  Umgebung.Ordner.Schreiben(QStringLiteral("programm/setup.exe"), "setup");
  Zeile(QStringLiteral("setup.exe")).Hashwert = 7;
  TScript s;
  Eintrag(s, 1, QStringLiteral("Update_setup_exe.7z")).Hashwert = 7;
  int upd, add, beta, zub;
  s.AnzahlInstallierbar(upd, add, beta, zub, Lokal);
  EXPECT_EQ(upd, 0);
}

TEST_F(Analyse, VersionOderCrcDesProgramms) {
  struct Fall {
    const char* Name;
    const char* VersionAlt;
    std::uint32_t Hashwert;
    bool Passt;
  };
  // KiroSim has a version: the CRC plays no part. KiroKern has none: only the list's CRC decides.
  const Fall faelle[] = {
      {"Update_KiroSim_exe.7z", "3.5.7.0", 0, true},    {"Update_KiroSim_exe.7z", "3.5.7", 0, false},
      {"Update_KiroSim_exe.7z", "", 0, false},          {"Update_KiroSim_exe.7z", "3.5.6.0", 0xCAFE0001, false},
      {"Update_KiroKern_dll.7z", "", 0xCAFE0001, true}, {"Update_KiroKern_dll.7z", "", 0xCAFE0002, false},
      {"Update_KiroNetz_dll.7z", "", 0, false},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(std::string(f.Name) + " " + f.VersionAlt);
    TScript s;
    Eintrag(s, 4, QString::fromLatin1(f.Name), QString::fromLatin1(f.VersionAlt)).Hashwert = f.Hashwert;
    int upd, add, beta, zub;
    s.AnzahlInstallierbar(upd, add, beta, zub, Lokal);
    EXPECT_EQ(beta, f.Passt ? 1 : 0);
  }
}

TEST_F(Analyse, WindowsVersionUndBitbreite) {
  struct Fall {
    const char* Name;
    const char* Windows;  // the system's version; "" as on this system
    bool Bit64;
    const char* MinWindows;
    const char* MaxWindows;
    bool Nur32, Nur64;
    bool Gezeigt;
  };
  // An empty system version skips both Windows limits, and the maximum is inclusive (6.1.7601
  // against 6.1.7601 is shown). Win32bit shows only on a 32-bit system and Win64bit only on a
  // 64-bit one.
  const Fall faelle[] = {
      {"ohne Windows Min", "", true, "99.0", "", false, false, true},
      {"ohne Windows Max", "", true, "", "1.0", false, false, true},
      {"Min erfuellt", "10.0.19045", true, "6.1", "", false, false, true},
      {"Min nicht erfuellt", "6.1.7601", true, "10.0", "", false, false, false},
      {"Max erfuellt", "6.1.7601", true, "", "6.1.7601", false, false, true},
      {"Max nicht erfuellt", "10.0.19045", true, "", "6.3", false, false, false},
      {"32 Bit auf 64", "", true, "", "", true, false, false},
      {"32 Bit auf 32", "", false, "", "", true, false, true},
      {"64 Bit auf 32", "", false, "", "", false, true, false},
      {"64 Bit auf 64", "", true, "", "", false, true, true},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.Name);
    System.WindowsNummer = QString::fromLatin1(f.Windows);
    System.Bit64 = f.Bit64;
    TScript s;
    TScriptDateiInfo& e = Eintrag(s, 1, QStringLiteral("Update_KiroSim_exe.7z"), QStringLiteral("3.5.7.0"));
    e.MinWindows = QString::fromLatin1(f.MinWindows);
    e.MaxWindows = QString::fromLatin1(f.MaxWindows);
    e.Win32bit = f.Nur32;
    e.Win64bit = f.Nur64;
    for (bool nurSinnvolle : {true, false}) {
      QTreeWidget baum;
      TBaumAnsichtQt ansicht(baum);
      s.TreeViewFuellen(ansicht, nurSinnvolle, false, Lokal, nullptr);
      // A failed system condition hides the entry even when all entries are listed.
      EXPECT_EQ(baum.topLevelItem(0)->childCount(), f.Gezeigt ? 1 : 0);
    }
    // Counting applies no system condition.
    int upd, add, beta, zub;
    s.AnzahlInstallierbar(upd, add, beta, zub, Lokal);
    EXPECT_EQ(upd, 1);
  }
}

TEST_F(Analyse, AdministratorBildAuchBeiAddOnsUndZubehoer) {
  Eintrag(Angebot, 2, QStringLiteral("AddOn.7z")).AdminNoetig = true;
  TScriptDateiInfo& z = Eintrag(Angebot, 3, QStringLiteral("Zubehoer.7z"));
  z.Dateibedingung = QStringLiteral("inst\\KiroSim.exe");
  z.AdminNoetig = true;
  Eintrag(Angebot, 3, QStringLiteral("Zubehoer_Nicht.7z")).AdminNoetig = true;
  for (bool admin : {false, true}) {
    System.Administrator = admin;
    // Image 3 without administrator rights, image 2 with them, for add-ons and accessories alike.
    const QString b = admin ? QStringLiteral("2") : QStringLiteral("3");
    EXPECT_EQ(Fuellen(false, false).mid(1), (QStringList{QStringLiteral("Add-Ons [0]"),
                                                        QStringLiteral("  AddOn.7z [%1] #0").arg(b),
                                                        QStringLiteral("Weiteres Zubehör [0]"),
                                                        QStringLiteral("  Zubehoer.7z [%1] #1").arg(b),
                                                        QStringLiteral("  Zubehoer_Nicht.7z [1] #2")}));
  }
}

TEST_F(Analyse, BedingungsdateiNieAusserhalbIhresOrdners) {
  // A file beside the program folder that ".." would reach, and one by absolute path.
  Umgebung.Ordner.Schreiben(QStringLiteral("draussen.exe"), "x");
  // A "..", an absolute path after or instead of the prefix, a bare prefix, an unknown prefix and
  // a prefix without separator all fail.
  for (const QString& b : {QStringLiteral("inst\\..\\draussen.exe"), QStringLiteral("inst\\") + Umgebung.Ordner.Pfad() +
                                                                         QStringLiteral("draussen.exe"),
                           Umgebung.Ordner.Pfad() + QStringLiteral("draussen.exe"), QStringLiteral("inst\\"),
                           QStringLiteral("prog\\KiroSim.exe"), QStringLiteral("instKiroSim.exe")}) {
    SCOPED_TRACE(b.toStdString());
    TScript s;
    Eintrag(s, 3, QStringLiteral("Zubehoer.7z")).Dateibedingung = b;
    int upd, add, beta, zub;
    s.AnzahlInstallierbar(upd, add, beta, zub, Lokal);
    EXPECT_EQ(zub, 0);
  }
  // The same file by a name that stays inside counts.
  TScript s;
  // Forward slashes and another letter case still find the installed program inside its folder.
  Eintrag(s, 3, QStringLiteral("Zubehoer.7z")).Dateibedingung = QStringLiteral("inst/kirosim.exe");
  int upd, add, beta, zub;
  s.AnzahlInstallierbar(upd, add, beta, zub, Lokal);
  EXPECT_EQ(zub, 1);
}

// Registry conditions against a Wine prefix written by the test.
class Registerbedingung : public Analyse {
 protected:
  void SetUp() override {
    Analyse::SetUp();
    // Machine keys with a text value, a dword value and a default value under Classes.
    Umgebung.Ordner.Schreiben(QStringLiteral("wine/system.reg"),
                              "WINE REGISTRY Version 2\n;; All keys relative to \\\\Machine\n\n"
                              "[Software\\\\Microsoft\\\\DirectX] 1733820000\n\"Version\"=\"4.09.00.0904\"\n"
                              "\"Zahl\"=dword:00000001\n\n"
                              "[Software\\\\Classes\\\\.kiro] 1733820000\n@=\"5.0\"\n");
    // A user key whose default value is the installed version.
    Umgebung.Ordner.Schreiben(QStringLiteral("wine/user.reg"),
                              "WINE REGISTRY Version 2\n;; All keys relative to \\\\User\\\\S-1-5-21-0-0-0-1000\n\n"
                              "[Software\\\\Kiro\\\\Simulator] 1733820000\n@=\"3.5.7.0\"\n");
    Reg = std::make_unique<platform::TWineRegistrierung>(Umgebung.Ordner / QStringLiteral("wine"));
    // Base TearDown clears the hook before Reg is destroyed, since TearDown runs before the
    // fixture's members are freed.
    platform::RegistrierungSetzen(Reg.get());
  }
  // An update that applies but for its registry conditions.
  TScriptDateiInfo& Update(TScript& s, const QString& Wert, const QString& Version = {}) {
    TScriptDateiInfo& e = Eintrag(s, 1, QStringLiteral("Update_KiroSim_exe.7z"), QStringLiteral("3.5.7.0"));
    e.MinRegWert = Wert;
    e.MinRegVersion = Version;
    return e;
  }
  std::unique_ptr<platform::TWineRegistrierung> Reg;
};

TEST_F(Registerbedingung, WurzelnUndWerte) {
  struct Fall {
    const char* Wert;
    const char* Version;
    bool Erfuellt;
  };
  // A trailing backslash reads the key's default value. Versions compare part by part as numbers:
  // "4.09.00.0904" is at least 4.9 but below 4.10.
  const Fall faelle[] = {
      {"HKEY_LOCAL_MACHINE\\Software\\Microsoft\\DirectX\\Version", "", true},
      {"HKEY_LOCAL_MACHINE\\Software\\Microsoft\\DirectX\\Version", "4.9", true},
      {"HKEY_LOCAL_MACHINE\\Software\\Microsoft\\DirectX\\Version", "4.10", false},
      {"HKEY_LOCAL_MACHINE\\Software\\Microsoft\\DirectX\\Fehlt", "", false},
      {"HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Fehlt\\Version", "", false},
      {"HKEY_CLASSES_ROOT\\.kiro\\", "5.0", true},
      {"HKEY_CURRENT_USER\\Software\\Kiro\\Simulator\\", "3.5", true},
      // Any other root name, a wrong letter case included, reads the current user's keys.
      {"HKCU\\Software\\Kiro\\Simulator\\", "", true},
      {"hkey_current_user\\Software\\Kiro\\Simulator\\", "", true},
      {"hkey_local_machine\\Software\\Microsoft\\DirectX\\Version", "", false},
      {"HKEY_USERS\\Software\\Kiro\\Simulator\\", "", false},
      {"HKEY_PERFORMANCE_DATA\\Software\\Kiro\\Simulator\\", "", false},
      {"HKEY_CURRENT_CONFIG\\Software\\Kiro\\Simulator\\", "", false},
      {"HKEY_DYN_DATA\\Software\\Kiro\\Simulator\\", "", false},
      {"OhneSchluessel", "", false},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.Wert);
    TScript s;
    Update(s, QString::fromLatin1(f.Wert), QString::fromLatin1(f.Version));
    QTreeWidget baum;
    TBaumAnsichtQt ansicht(baum);
    s.TreeViewFuellen(ansicht, false, false, Lokal, nullptr);
    EXPECT_EQ(baum.topLevelItem(0)->childCount(), f.Erfuellt ? 1 : 0);
  }
}

TEST_F(Registerbedingung, HoechstensEineWarnseite) {
  const QString fehlt = QStringLiteral("HKEY_LOCAL_MACHINE\\Software\\Fehlt\\Wert");
  const QString da = QStringLiteral("HKEY_LOCAL_MACHINE\\Software\\Microsoft\\DirectX\\Version");
  Update(Angebot, fehlt).URLWarnung = QStringLiteral("http://127.0.0.1/eins");
  // Both entries fail the same condition and carry different pages.
  Update(Angebot, fehlt).URLWarnung = QStringLiteral("http://127.0.0.1/zwei");
  TWarnseitenSchreiber seite;
  EXPECT_EQ(Fuellen(false, false, &seite).mid(0, 2), (QStringList{QStringLiteral("Updates [0]"), QStringLiteral("Add-Ons [0]")}));
  // Only the first page is shown during one fill, however many entries fail.
  EXPECT_EQ(seite.Seiten, QStringList{QStringLiteral("http://127.0.0.1/eins")});
  // Without a page the entries are still left out.
  EXPECT_EQ(Fuellen(false, false, nullptr).mid(0, 2), (QStringList{QStringLiteral("Updates [0]"), QStringLiteral("Add-Ons [0]")}));

  struct Fall {
    const char* Name;
    const char* Zweiter;  // second condition
    const char* Url;
    const char* Url2;
    const char* Seite;  // "": none
  };
  // With the first condition met, a failing second condition shows URLWarnung2, or URLWarnung when
  // it is empty; if both hold, no page is shown and the entry stays.
  const Fall faelle[] = {
      {"zweite mit eigener Seite", "HKEY_CURRENT_USER\\Fehlt\\x", "http://h/1", "http://h/2", "http://h/2"},
      {"zweite ohne eigene Seite", "HKEY_CURRENT_USER\\Fehlt\\x", "http://h/1", "", "http://h/1"},
      {"zweite erfuellt", "HKEY_CURRENT_USER\\Software\\Kiro\\Simulator\\", "http://h/1", "http://h/2", ""},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.Name);
    TScript s;
    TScriptDateiInfo& e = Update(s, da);
    e.MinRegWert2 = QString::fromLatin1(f.Zweiter);
    e.URLWarnung = QString::fromLatin1(f.Url);
    e.URLWarnung2 = QString::fromLatin1(f.Url2);
    TWarnseitenSchreiber w;
    QTreeWidget baum;
    TBaumAnsichtQt ansicht(baum);
    s.TreeViewFuellen(ansicht, false, false, Lokal, &w);
    const QString erwartet = QString::fromLatin1(f.Seite);
    EXPECT_EQ(w.Seiten, erwartet.isEmpty() ? QStringList() : QStringList{erwartet});
    EXPECT_EQ(baum.topLevelItem(0)->childCount(), erwartet.isEmpty() ? 1 : 0);
  }
}

TEST_F(Registerbedingung, UnlesbarerWertFehltMitEinerZeile) {
  TProtokollFaenger log;
  Update(Angebot, QStringLiteral("HKEY_LOCAL_MACHINE\\Software\\Microsoft\\DirectX\\Zahl"));
  Update(Angebot, QStringLiteral("HKEY_LOCAL_MACHINE\\Software\\Microsoft\\DirectX\\Version"));
  Eintrag(Angebot, 2, QStringLiteral("AddOn.7z"));
  // The dword value makes its entry fail while the other entries are unaffected; indices #1 and #2
  // keep their Kommandos positions.
  EXPECT_EQ(Fuellen(false, false), (QStringList{QStringLiteral("Updates [0]"),
                                                QStringLiteral("  Update_KiroSim_exe.7z [2] #1"),
                                                QStringLiteral("Add-Ons [0]"), QStringLiteral("  AddOn.7z [2] #2"),
                                                QStringLiteral("Weiteres Zubehör [0]")}));
  // One line of type 2 names the value and its registry type.
  EXPECT_EQ(log.Zeilen(), QStringList{QStringLiteral(
                              "2 Registrierungswert \"HKEY_LOCAL_MACHINE\\Software\\Microsoft\\DirectX\\Zahl\" ist kein "
                              "Text (dword)")});
}

TEST_F(Analyse, KnotenUeberlebenDasScript) {
  QTreeWidget baum;
  {
    TScript s;
    Eintrag(s, 2, QStringLiteral("AddOn.7z"));
    TBaumAnsichtQt ansicht(baum);
    s.TreeViewFuellen(ansicht, true, false, Lokal, nullptr);
  }
  // The node holds the entry's index, nothing that pointed into the freed script.
  EXPECT_EQ(baum.topLevelItem(1)->child(0)->data(0, TBaumAnsichtQt::DatenRolle), QVariant(0));
}

TEST_F(Analyse, InstVersionsinfoLetzteWerteEinzeln) {
  TScriptDateiInfo& a = Eintrag(Lokal, 3, QStringLiteral("data\\Zub.7z"), QStringLiteral("1.0"));
  a.Version = QStringLiteral("2.0");
  a.Hashwert = 11;
  Eintrag(Lokal, 3, QStringLiteral("DATA\\zub.7z"), QStringLiteral("1.5")).Version = QStringLiteral("3.0");
  Eintrag(Lokal, 3, QStringLiteral("data\\Zub.7z"));
  Eintrag(Lokal, 2, QStringLiteral("data\\Zub.7z"), QStringLiteral("9")).Version = QStringLiteral("9");
  Eintrag(Lokal, 3, QStringLiteral("Anderes.7z")).Hashwert = 99;
  QString alt;
  std::uint32_t crc = 1;
  // Among kind-3 entries of this name in any case, each output is the last non-empty value:
  // version 3.0 and old version 1.5 from the second entry, CRC 11 from the first. The kind-2 entry
  // is ignored.
  EXPECT_EQ(Lokal.InstVersionsinfo(QStringLiteral("data\\ZUB.7z"), 3, alt, crc), QStringLiteral("3.0"));
  EXPECT_EQ(alt, QStringLiteral("1.5"));
  EXPECT_EQ(crc, 11u);
  // An empty name matches every entry of the kind, so the last non-zero CRC is 99 from Anderes.7z.
  EXPECT_EQ(Lokal.InstVersionsinfo(QString(), 3, alt, crc), QStringLiteral("3.0"));
  EXPECT_EQ(crc, 99u);
  // A bare name does not match an entry stored with a folder; the outputs are reset to empty and
  // 0.
  EXPECT_EQ(Lokal.InstVersionsinfo(QStringLiteral("Zub.7z"), 3, alt, crc), QString());
  EXPECT_EQ(alt, QString());
  EXPECT_EQ(crc, 0u);
}

TEST_F(Analyse, VersionsinfoZeilen) {
  const QLocale altesGebiet;
  // The German locale gives short dates like "10.12.26", and the old locale is restored before the
  // checks so a failure cannot leak it.
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  TScriptDateiInfo& a = Eintrag(Angebot, 1, QStringLiteral("upd\\A.7z"));
  a.Version = QStringLiteral("3.5.8.0");
  a.Datum = TDateTime::AusQDateTime(QDateTime(QDate(2026, 12, 10), QTime(14, 5, 7)));
  Loeschbefehl(Angebot, QStringLiteral("x"));
  TScriptDateiInfo& b = Eintrag(Angebot, 7, QStringLiteral("B.7z"));
  b.Datum = TDateTime::AusDatum(QDate(2025, 1, 2));
  TZeilenSchreiber ansicht;
  Angebot.Versionsinfo(ansicht);
  QLocale::setDefault(altesGebiet);
  // Lines follow entry order, and the delete entry is skipped. The format is "date time: version,
  // name"; an entry made from a date alone shows no time.
  EXPECT_EQ(ansicht.Zeilen, (QStringList{QStringLiteral("10.12.26 14:05:07: 3.5.8.0,  upd\\A.7z"),
                                        QStringLiteral("02.01.25: ,  B.7z")}));
}

TEST_F(Analyse, DateinameVorhanden) {
  Eintrag(Lokal, 1, QStringLiteral("data\\a\\Teil.7z")).Hashwert = 5;
  Eintrag(Lokal, 1, QStringLiteral("data\\b\\teil.7z")).Hashwert = 6;
  Eintrag(Lokal, 1, QStringLiteral("Ohne.7z"));
  struct Fall {
    const char* Name;
    bool MitPfad;
    std::uint32_t Hashwert;
    std::uint8_t Ergebnis;
    std::uint32_t ScriptHashwert;
  };
  // Results: 0 for no entry, 1 for a found entry with an equal or zero CRC, 2 for a differing CRC.
  // The first match in any case wins and sh gets its CRC; without a path only file names are
  // compared.
  const Fall faelle[] = {
      {"data\\a\\TEIL.7z", true, 5, 1, 5},  {"data\\a\\Teil.7z", true, 6, 2, 5},
      {"data\\b\\Teil.7z", true, 6, 1, 6},  {"data\\b\\Teil.7z", true, 0, 1, 6},
      {"anders\\teil.7z", false, 6, 2, 5},  {"teil.7z", false, 5, 1, 5},
      {"teil.7z", true, 5, 0, 0},           {"Fehlt.7z", false, 0, 0, 0},
      {"Ohne.7z", true, 8, 2, 0},           {"Ohne.7z", true, 0, 1, 0},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.Name);
    std::uint32_t sh = 77;
    EXPECT_EQ(Lokal.DateinameVorhanden(QString::fromLatin1(f.Name), f.MitPfad, f.Hashwert, sh), f.Ergebnis);
    // On no match sh is set to 0, not left at 77.
    EXPECT_EQ(sh, f.ScriptHashwert);
  }
}

TEST_F(Analyse, DateiInfoErgaenzen) {
  const QString a = Umgebung.Ordner.Schreiben(QStringLiteral("neu/Teil.7z"), "inhalt");
  const QString gleich = Umgebung.Ordner.Schreiben(QStringLiteral("neu/Kopie.7z"), "inhalt");
  const QString anders = Umgebung.Ordner.Schreiben(QStringLiteral("neu2/TEIL.7z"), "anders");
  std::int32_t groesse = 0;
  const std::uint32_t crc = DateiCRC32(a, groesse);

  const QDateTime vorher = QDateTime::currentDateTime().addSecs(-1);
  // The entry keeps the file name without its folder, the version, the kind, the CRC, the size and
  // the current time.
  ASSERT_TRUE(Lokal.DateiInfoErgaenzen(a, QStringLiteral("1.2"), 3));
  ASSERT_EQ(Lokal.Kommandos.size(), 1u);
  const auto* e = dynamic_cast<TScriptDateiInfo*>(Lokal.Kommandos[0].get());
  ASSERT_TRUE(e);
  EXPECT_EQ(e->Datei.Dateiname, QStringLiteral("Teil.7z"));
  EXPECT_EQ(e->Version, QStringLiteral("1.2"));
  EXPECT_EQ(e->DateiArt, 3);
  EXPECT_EQ(e->Hashwert, crc);
  EXPECT_EQ(e->Groesse, 6);
  EXPECT_GE(e->Datum.AlsQDateTime(), vorher);
  EXPECT_LE(e->Datum.AlsQDateTime(), QDateTime::currentDateTime().addSecs(1));

  // The same file again: the earlier entry stays, the list is as before.
  EXPECT_TRUE(Lokal.DateiInfoErgaenzen(a, QStringLiteral("1.3"), 1));
  EXPECT_EQ(Lokal.Kommandos.size(), 1u);
  // Same content under another name, and the same name with other content: both are kept.
  EXPECT_TRUE(Lokal.DateiInfoErgaenzen(gleich, QString(), 3));
  EXPECT_TRUE(Lokal.DateiInfoErgaenzen(anders, QString(), 3));
  EXPECT_EQ(Lokal.Kommandos.size(), 3u);

  // A file that cannot be read is refused with one line; nothing is added or removed.
  TProtokollFaenger log;
  // A missing file and a folder are each refused with one log line.
  EXPECT_FALSE(Lokal.DateiInfoErgaenzen(Umgebung.Ordner / QStringLiteral("fehlt.7z"), QString(), 3));
  EXPECT_FALSE(Lokal.DateiInfoErgaenzen(Umgebung.Ordner / QStringLiteral("neu"), QString(), 3));
  EXPECT_EQ(log.Zeilen().size(), 2);
  EXPECT_EQ(Lokal.Kommandos.size(), 3u);
}

// The size field holds 32 signed bits: a larger file is recorded with size unknown (0) and one
// line, never with a wrapped size. Sparse files: no disk space is needed.
TEST_F(Analyse, DateiInfoErgaenzenGrosseDatei) {
  const struct {
    qint64 Bytes;
    std::int32_t Groesse;
    int Zeilen;
  } faelle[] = {{(qint64{1} << 31) - 1, INT32_MAX, 0}, {qint64{3} << 30, 0, 1}, {qint64{5} << 30, 0, 1}};
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.Bytes);
    const QString pfad = Umgebung.Ordner / QStringLiteral("gross/Riesig.7z");
    QDir().mkpath(Umgebung.Ordner / QStringLiteral("gross"));
    QFile datei(pfad);
    ASSERT_TRUE(datei.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // resize grows the file without writing data.
    ASSERT_TRUE(datei.resize(f.Bytes));
    datei.close();
    TScript lokal;
    TProtokollFaenger log;
    ASSERT_TRUE(lokal.DateiInfoErgaenzen(pfad, QStringLiteral("1.0"), 3));
    const auto* e = dynamic_cast<TScriptDateiInfo*>(lokal.Kommandos.at(0).get());
    ASSERT_TRUE(e);
    EXPECT_EQ(e->Groesse, f.Groesse);
    const QStringList zeilen = log.Zeilen();
    ASSERT_EQ(zeilen.size(), f.Zeilen);
    if (f.Zeilen) {
      EXPECT_EQ(zeilen[0], QStringLiteral("5 Datei \"%1\" ist %2 Bytes groß, als Größe unbekannt (0) aufgenommen")
                               .arg(pfad)
                               .arg(f.Bytes));
    }
    QFile::remove(pfad);
  }
}

TEST_F(Analyse, DateiInfoErgaenzenRaeumtVorhandeneDoppelAuf) {
  Eintrag(Lokal, 1, QStringLiteral("X.7z")).Hashwert = 1;
  Loeschbefehl(Lokal, QStringLiteral("X.7z"));
  // Same name in any case and same CRC as the first entry, even with another kind, so it is
  // removed; the delete entry between them stays.
  Eintrag(Lokal, 2, QStringLiteral("x.7Z")).Hashwert = 1;   // repeats the first: removed
  Eintrag(Lokal, 1, QStringLiteral("Y.7z"));                // CRC 0
  Eintrag(Lokal, 1, QStringLiteral("Y.7z"));                // repeats it: removed
  Eintrag(Lokal, 1, QStringLiteral("Z.7z")).Hashwert = 1;   // same CRC, other name: kept
  const QString neu = Umgebung.Ordner.Schreiben(QStringLiteral("W.7z"), "w");
  // Adding a new file also removes earlier duplicates and appends the new entry last.
  ASSERT_TRUE(Lokal.DateiInfoErgaenzen(neu, QString(), 1));
  QStringList namen;
  for (const auto& k : Lokal.Kommandos)
    namen << (dynamic_cast<TScriptDateiInfo*>(k.get()) ? QStringLiteral("D ") : QStringLiteral("L ")) +
                 static_cast<TScriptEineDatei*>(k.get())->Datei.Dateiname;
  EXPECT_EQ(namen, (QStringList{QStringLiteral("D X.7z"), QStringLiteral("L X.7z"), QStringLiteral("D Y.7z"),
                                QStringLiteral("D Z.7z"), QStringLiteral("D W.7z")}));
}

TEST_F(Analyse, NichtImBestand) {
  std::int32_t g = 0;
  const std::uint32_t nord = DateiCRC32(Umgebung.Ordner / QStringLiteral("offiziell/Strecken/Nord.st3"), g);
  Umgebung.Offiziell(QStringLiteral("Leer.txt"), "");
  QDir().mkpath(Umgebung.Ordner / QStringLiteral("offiziell/Ordner.st3"));
  // A FIFO that DateiCRC32 would not read as a file; mkfifo must succeed for the case to mean
  // anything.
  ASSERT_EQ(::mkfifo(QFile::encodeName(Umgebung.Ordner / QStringLiteral("offiziell/Rohr.st3")).constData(), 0600), 0);
  Umgebung.Ordner.Schreiben(QStringLiteral("Draussen.st3"), "x");

  Eintrag(Angebot, 1, QStringLiteral("Strecken\\NORD.st3")).Hashwert = nord;   // there, equal
  Eintrag(Angebot, 1, QStringLiteral("Strecken\\Nord.st3")).Hashwert = 1;      // there, differs
  Eintrag(Angebot, 1, QStringLiteral("Strecken\\Sued.st3"));                   // missing, CRC 0
  Eintrag(Angebot, 1, QStringLiteral("Leer.txt"));                            // empty file, CRC 0: equal
  Eintrag(Angebot, 1, QStringLiteral("Ordner.st3"));                          // a folder, CRC 0
  Eintrag(Angebot, 1, QStringLiteral("Rohr.st3"));                            // a FIFO, CRC 0
  Eintrag(Angebot, 1, QStringLiteral("..\\Draussen.st3"));                    // outside the folder
  Loeschbefehl(Angebot, QStringLiteral("Strecken\\Sued2.st3"));
  QStringList nichtDrin{QStringLiteral("vorher")};
  QStringList andere;
  // Entries missing in the official folder, as a folder, as a FIFO or outside it go to nichtDrin;
  // a differing CRC goes to andere. Both lists are appended to, and delete entries are skipped.
  Angebot.NichtImBestand(nichtDrin, andere);
  EXPECT_EQ(nichtDrin, (QStringList{QStringLiteral("vorher"), QStringLiteral("Strecken\\Sued.st3"),
                                    QStringLiteral("Ordner.st3"), QStringLiteral("Rohr.st3"),
                                    QStringLiteral("..\\Draussen.st3")}));
  // The NORD.st3 entry matches the file's CRC and the empty file matches CRC 0, so neither is
  // listed.
  EXPECT_EQ(andere, QStringList{QStringLiteral("Strecken\\Nord.st3")});
}

}  // namespace
