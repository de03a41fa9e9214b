// Device changes as the window meets them: a fixture sysfs tree and mount table read by the
// real drive source, and the watcher's events raised by Pruefen after each change.
#include "components/ComboBoxQV.h"
#include "installer/HttpClient.h"
#include "installer/WebInstallForm.h"
#include "platform/Laufwerksbeobachter.h"
#include "platform/Wechsellaufwerke.h"
#include "support/Fensterumgebung.h"
#include "support/Laufwerksbaum.h"
#include "testsupport/HttpServer.h"

#include <QAction>
#include <QByteArray>
#include <QList>
#include <QPushButton>
#include <QRadioButton>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

using namespace kiro;
using kiro::test::Fensterumgebung;

namespace {

class Geraete : public Fensterumgebung {
 protected:
  // The constructor points the inherited drive source Quelle at this fixture's own tree. The
  // lambda captures this, so every call reads Baum as it is at that moment. A test that builds a
  // local tree instead must point Quelle at it again, as the first test does.
  Geraete() { Quelle = [this] { return Baum.Liste(); }; }

  // A stick edition window, shown (so refreshed once), with drive Name selected when given.
  std::unique_ptr<TFormWebInstall> Bereit(const QString& Name = {}) {
    auto f = Fenster(TEdition{false, false, true, false});
    // Showing the window runs its first refresh. Each refresh asks the test server for
    // /db/servertest.txt once, and Servertests counts exactly those requests.
    f->show();
    if (!Name.isEmpty()) {
      // If Name is not in the picker, findText returns -1 and the selection is cleared.
      // OberflaecheAktualisieren then brings the controls in line with whatever ended up selected.
      f->ComboBoxQVUSBLaufwerk->setCurrentIndex(f->ComboBoxQVUSBLaufwerk->findText(Name));
      f->OberflaecheAktualisieren();
    }
    return f;
  }
  // Tests read this count before and after a step. The difference is the number of window
  // refreshes that step caused, for example vorher + 1 for one arrival.
  int Servertests() const { return Server.Anfragen("/db/servertest.txt"); }
  // Lists the picker's item texts in display order, so they can be compared with
  // FIndexedDriveList, which must hold the same entries in the same order.
  static QStringList Eintraege(const TFormWebInstall& f) {
    QStringList e;
    for (int i = 0; i < f.ComboBoxQVUSBLaufwerk->count(); ++i) e << f.ComboBoxQVUSBLaufwerk->itemText(i);
    return e;
  }

  // The fixture's device and mount tree. Tests change it and then call Beobachter->Pruefen, so the
  // watcher sees the change and raises its events on the window before Pruefen returns.
  test::Laufwerksbaum Baum;
};

TEST_F(Geraete, AnkunftWaehltDenNeuenStickUndMeldetIhn) {
  struct Fall {
    const char* Was;
    const char* Sprache;
    std::function<void(test::Laufwerksbaum&)> Einstecken;
    QString Gewaehlt;
    QStringList Liste;
    QString Zeile;
  };
  // Every case starts from one stick at E, already selected. The expected lists come out sorted,
  // as in D, E, G, even though G was plugged in first. A mount point gets a trailing slash, while
  // an unmounted stick is listed by its bare node, /dev/sdc1.
  const Fall faelle[] = {
      {"one stick", "Deutsch", [](auto& b) { b.Einstecken("sdc", 32, "/media/anna/F"); }, "/media/anna/F/",
       {"/media/anna/E/", "/media/anna/F/"}, "USB-Stick an Laufwerk /media/anna/F/ gefunden"},
      {"two sticks at once: the last by name", "English",
       [](auto& b) {
         b.Einstecken("sdd", 48, "/media/anna/G");
         b.Einstecken("sdc", 32, "/media/anna/D");
       },
       "/media/anna/G/", {"/media/anna/D/", "/media/anna/E/", "/media/anna/G/"},
       "USB stick detected (drive /media/anna/G/)"},
      {"a stick the desktop does not mount", "Deutsch", [](auto& b) { b.Einstecken("sdc", 32); }, "/dev/sdc1",
       {"/dev/sdc1", "/media/anna/E/"}, "USB-Stick an Laufwerk /dev/sdc1 gefunden"},
  };
  for (const Fall& c : faelle) {
    SCOPED_TRACE(c.Was);
    // Each case gets a fresh tree, and Quelle is pointed at it, so devices from one case never
    // appear in the next.
    test::Laufwerksbaum baum;
    Quelle = [&] { return baum.Liste(); };
    baum.Einstecken("sdb", 16, "/media/anna/E");
    auto f = Bereit("/media/anna/E/");
    // The language is switched before the arrival, so the expected log line is in the language
    // active when the stick appears.
    if (QLatin1String(c.Sprache) == QLatin1String("English")) f->ActionEnglish->trigger();
    // Taken after setup and the language switch, so only the refresh caused by the arrival is
    // counted.
    const int vorher = Servertests();
    c.Einstecken(baum);
    Beobachter->Pruefen();
    EXPECT_EQ(f->ComboBoxQVUSBLaufwerk->currentText(), c.Gewaehlt);
    EXPECT_EQ(Eintraege(*f), c.Liste);
    EXPECT_EQ(f->FIndexedDriveList, c.Liste);
    EXPECT_EQ(f->LogZeilen(), QStringList{c.Zeile});
    // Even two sticks found in one Pruefen cause a single refresh, not one per drive.
    EXPECT_EQ(Servertests(), vorher + 1) << "one refresh";
    EXPECT_TRUE(f->ActionFormatieren->isEnabled());
    ASSERT_TRUE(f->GewaehltesLaufwerk());
    EXPECT_EQ(f->GewaehltesLaufwerk()->Name, c.Gewaehlt);
  }
}

TEST_F(Geraete, AndereAenderungAktualisiertNurUndBehaeltDieAuswahl) {
  Baum.Einstecken("sdb", 16, "/media/anna/E");
  Baum.Einstecken("sdc", 32, "/media/anna/F");
  auto f = Bereit("/media/anna/E/");
  const int vorher = Servertests();
  Beobachter->Pruefen();  // a device that is no drive: the list is the same
  EXPECT_EQ(Servertests(), vorher + 1);
  EXPECT_EQ(f->ComboBoxQVUSBLaufwerk->currentText(), "/media/anna/E/");
  EXPECT_TRUE(f->LogZeilen().isEmpty());

  // An arrival that brings no new drive refills the picker, keeps the index and logs nothing.
  const QStringList index = f->FIndexedDriveList;
  // An arrival event with no new drive in the tree still refreshes the window. Because nothing is
  // new, the selection is kept and nothing is logged.
  f->WMDeviceChange(platform::DBT_DEVICEARRIVAL);
  EXPECT_EQ(f->FIndexedDriveList, index);
  EXPECT_EQ(f->ComboBoxQVUSBLaufwerk->currentText(), "/media/anna/E/");
  EXPECT_TRUE(f->LogZeilen().isEmpty());
  // Two refreshes since vorher: one from the earlier Pruefen and one from the direct arrival call.
  EXPECT_EQ(Servertests(), vorher + 2);

  f->WMDeviceChange(0x8006);  // not one of the three: ignored, not even refreshed
  EXPECT_EQ(Servertests(), vorher + 2);
}

TEST_F(Geraete, AusgewaehlterStickGezogen) {
  Baum.Einstecken("sdb", 16, "/media/anna/E");
  Baum.Einstecken("sdc", 32, "/media/anna/F");
  auto f = Bereit("/media/anna/F/");
  ASSERT_TRUE(f->ActionFormatieren->isEnabled());
  ASSERT_TRUE(f->Installationsmodusknopf(0)->isEnabled() && f->Installationsmodusknopf(1)->isEnabled());

  Baum.Ziehen("sdb");  // not the selected one: the selection stays
  Beobachter->Pruefen();
  EXPECT_EQ(f->ComboBoxQVUSBLaufwerk->currentText(), "/media/anna/F/");
  // Removing sdb leaves only F, and F stays selected.
  EXPECT_EQ(f->FIndexedDriveList, QStringList{"/media/anna/F/"});

  Baum.Ziehen("sdc");
  Beobachter->Pruefen();
  // Once the selected drive is gone, nothing is selected. Modes 0 and 1 are disabled because they
  // write to a stick. Mode 2 stays enabled because it installs on the computer only.
  EXPECT_EQ(f->ComboBoxQVUSBLaufwerk->currentIndex(), -1);
  EXPECT_EQ(f->ComboBoxQVUSBLaufwerk->currentText(), "");
  EXPECT_FALSE(f->GewaehltesLaufwerk());
  EXPECT_TRUE(f->FIndexedDriveList.isEmpty());
  EXPECT_FALSE(f->ActionFormatieren->isEnabled());
  EXPECT_FALSE(f->BitBtnFormatieren->isEnabled());
  EXPECT_FALSE(f->Installationsmodusknopf(0)->isEnabled());
  EXPECT_FALSE(f->Installationsmodusknopf(1)->isEnabled());
  EXPECT_TRUE(f->Installationsmodusknopf(2)->isEnabled());
  EXPECT_TRUE(f->LogZeilen().isEmpty()) << "a removal writes no line";
}

TEST_F(Geraete, MountpunktDerWiederkommtIstNeu) {
  Baum.Einstecken("sdb", 16, "/media/anna/E");
  // No drive is chosen here. After the stick leaves and comes back, the returning mount point is
  // selected and logged as new.
  auto f = Bereit();
  Baum.Ziehen("sdb");
  Beobachter->Pruefen();
  Baum.Einstecken("sdb", 16, "/media/anna/E");
  Beobachter->Pruefen();
  EXPECT_EQ(f->ComboBoxQVUSBLaufwerk->currentText(), "/media/anna/E/");
  EXPECT_EQ(f->LogZeilen(), QStringList{"USB-Stick an Laufwerk /media/anna/E/ gefunden"});
}

// The mount comes after the device: the drive changes its name from the node to the mount
// point in one change, which is both a removal and an arrival, of the same stick: it is
// announced once, and the selection follows it to its mount point.
TEST_F(Geraete, EinhaengenNachDemKnotenIstDerselbeStick) {
  auto f = Bereit();
  Baum.Einstecken("sdb", 16);
  Beobachter->Pruefen();
  EXPECT_EQ(f->ComboBoxQVUSBLaufwerk->currentText(), "/dev/sdb1");
  Baum.Einhaengen("sdb", "/media/anna/KIRO3HEIM");
  Beobachter->Pruefen();
  EXPECT_EQ(f->ComboBoxQVUSBLaufwerk->currentText(), "/media/anna/KIRO3HEIM/");
  EXPECT_EQ(f->FIndexedDriveList, QStringList{"/media/anna/KIRO3HEIM/"});
  // The single log line names the node, the drive's name when it first arrived. The move to the
  // mount point does not write a second line.
  EXPECT_EQ(f->LogZeilen(), QStringList{"USB-Stick an Laufwerk /dev/sdb1 gefunden"});
  ASSERT_TRUE(f->GewaehltesLaufwerk());
  // The drive's device node stays the same while its Name moves to the mount point. Eingehaengt
  // now reports it as mounted.
  EXPECT_EQ(f->GewaehltesLaufwerk()->Geraet, "/dev/sdb1");
  EXPECT_TRUE(f->GewaehltesLaufwerk()->Eingehaengt);
}

// A second stick that arrives while the first one moves from node to mount point is still new.
TEST_F(Geraete, NeuerStickNebenDemEinhaengenWirdGemeldet) {
  auto f = Bereit();
  Baum.Einstecken("sdb", 16);
  Beobachter->Pruefen();
  Baum.Einhaengen("sdb", "/media/anna/A");
  Baum.Einstecken("sdc", 32, "/media/anna/B");
  // One Pruefen sees both the mount of sdb and the arrival of sdc. Only sdc gets a new line,
  // because sdb was already announced under its node.
  Beobachter->Pruefen();
  EXPECT_EQ(f->LogZeilen(), (QStringList{"USB-Stick an Laufwerk /dev/sdb1 gefunden",
                                         "USB-Stick an Laufwerk /media/anna/B/ gefunden"}));
  EXPECT_EQ(f->FIndexedDriveList, (QStringList{"/media/anna/A/", "/media/anna/B/"}));
}

TEST_F(Geraete, AenderungWaehrendEinerUebertragungFolgtIhrem) {
  // The archive is 32 KiB served in 4096-byte steps with a 30 ms pause per step. That is eight
  // steps, so the progress callback runs several times during the transfer.
  Server.Setzen("/db/lehr.7z", QByteArray(32 * 1024, 'z'));
  Server.Fehler("/db/lehr.7z", test::TFehlerbild{.BytesProSchritt = 4096, .PauseProSchrittMs = 30});
  auto f = Bereit();
  bool einmal = false;
  QStringList logWaehrend;
  int anfragenWaehrend = -1;
  auto work = f->IdHTTPDateien->Work;
  // Wraps the client's progress callback. The first call passes progress on as before, then plugs
  // in a stick and runs Pruefen while the download is still in progress. Later calls only pass
  // progress on.
  f->IdHTTPDateien->Work = [&, work](qint64 n) {
    work(n);
    if (einmal) return;
    einmal = true;
    Baum.Einstecken("sdb", 16, "/media/anna/E");
    // Read before Pruefen, so it shows that the download itself made no servertest request up to
    // this point.
    anfragenWaehrend = Servertests();
    Beobachter->Pruefen();
    logWaehrend = f->LogZeilen();
  };
  QString pfad;
  const int vorher = Servertests();
  ASSERT_TRUE(f->EditionsarchivLaden(1, pfad));
  EXPECT_EQ(anfragenWaehrend, vorher);
  // The arrival line is held back while the transfer runs. Afterwards the download line gets its
  // result first, and the arrival is logged after it, with a single refresh in total.
  EXPECT_EQ(logWaehrend.size(), 1) << "only the download line while the transfer runs";
  EXPECT_EQ(f->LogZeilen(), (QStringList{"Download abgeschlossen", "USB-Stick an Laufwerk /media/anna/E/ gefunden"}))
      << "the download's line gets its result, not the line added after it";
  EXPECT_EQ(f->ComboBoxQVUSBLaufwerk->currentText(), "/media/anna/E/");
  EXPECT_EQ(Servertests(), vorher + 1);
}

}  // namespace
