// The drive format through the window: the question, the device check just before, the log
// lines, and a real FAT32 format of an image file.
#include "components/ComboBoxQV.h"
#include "installer/WebInstallForm.h"
#include "platform/Formatierer.h"
#include "platform/Laufwerksbeobachter.h"
#include "platform/Wechsellaufwerke.h"
#include "support/Fensterumgebung.h"
#include "support/Laufwerksbaum.h"
#include "testsupport/HttpServer.h"
#include "testsupport/TempOrdner.h"

#include "foundation/Meldung.h"

#include <QAction>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QIODevice>
#include <QList>
#include <QObject>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

using namespace kiro;
using kiro::test::Fensterumgebung;

namespace {

// The expected confirmation text, which stays German even after switching to English.
const QString kFrage = QStringLiteral(
    "Soll das Laufwerk /media/anna/KIRO formatiert werden? Das ist nur nötig, wenn der Stick nicht korrekt "
    "arbeitet. Alle Daten auf dem Datenträger werden dabei gelöscht.");

// Answers the message box and keeps what it was asked; Waehrend runs while the box is open.
class Antwort {
 public:
  // Installs a message-box hook that records each box, runs Waehrend while the box counts as open,
  // and answers every box with Ergebnis.
  explicit Antwort(int Ergebnis) {
    MeldungZeigenHookSetzen([this, Ergebnis](const TMeldungsBox& b) {
      Boxen.push_back(b);
      if (Waehrend) Waehrend();
      return Ergebnis;
    });
  }
  // Clears the hook so that no box shown after this object is gone calls into it.
  ~Antwort() { MeldungZeigenHookSetzen({}); }
  std::vector<TMeldungsBox> Boxen;
  std::function<void()> Waehrend;
};

// Records its calls and answers from the event loop, as a real format would.
class TFalscherFormatierer : public platform::TFormatierer {
 public:
  // Default equality lets whole call lists be compared with EXPECT_EQ.
  struct Aufruf {
    QString Geraet, Einhaengepunkt;
    bool operator==(const Aufruf&) const = default;
  };
  // Set by Falsch before any call, so Starten can record into the test's list.
  std::vector<Aufruf>* Aufrufe = nullptr;
  bool StartGelingt = true;
  bool Erfolg = true;
  QString Fehler;
  std::function<void()> Waehrend;

  // A failed start writes Fehler to F and returns false without ever emitting Fertig.
  bool Starten(const QString& Geraet, const QString& Einhaengepunkt, QString* F) override {
    Aufrufe->push_back({Geraet, Einhaengepunkt});
    if (!StartGelingt) {
      *F = Fehler;
      return false;
    }
    // A successful start answers later from the event loop, after Starten has returned. Waehrend
    // runs first, while the window still considers the format running.
    QTimer::singleShot(0, this, [this] {
      if (Waehrend) Waehrend();
      emit Fertig(Erfolg, Fehler);
    });
    return true;
  }
};

// Lets gtest print a call in failure messages.
void PrintTo(const TFalscherFormatierer::Aufruf& a, std::ostream* os) {
  *os << '{' << a.Geraet.toStdString() << ", " << a.Einhaengepunkt.toStdString() << '}';
}

class Format : public Fensterumgebung {
 protected:
  Format() {
    // The window's drive list is read from the fixture's tree, which starts with one 16-sized
    // stick sdb mounted at the KIRO mount point.
    Quelle = [this] { return Baum.Liste(); };
    Baum.Einstecken("sdb", 16, "/media/anna/KIRO");
  }

  // A stick edition window with the drive Name selected, so Format is enabled.
  std::unique_ptr<TFormWebInstall> Bereit(const QString& Name = QStringLiteral("/media/anna/KIRO/")) {
    auto f = Fenster(TEdition{false, false, true, false});
    f->show();
    // Selects the drive by its text, because the index depends on the list.
    f->ComboBoxQVUSBLaufwerk->setCurrentIndex(f->ComboBoxQVUSBLaufwerk->findText(Name));
    f->OberflaecheAktualisieren();
    // Guards the tests that follow: all of them need an enabled Format.
    EXPECT_TRUE(f->ActionFormatieren->isEnabled());
    return f;
  }
  // The formatter the window asks for: a fake that reports to this test.
  TFalscherFormatierer& Falsch() {
    // The factory copies Vorlage's settings each time the window asks for a formatter. Changes
    // made to the returned Vorlage therefore count as long as they happen before the format
    // starts.
    Formatierer = [this]() -> std::unique_ptr<platform::TFormatierer> {
      // Counts the formatters created, so a test can prove that none was.
      ++Erzeugt;
      auto f = std::make_unique<TFalscherFormatierer>();
      f->Aufrufe = &Aufrufe;
      f->StartGelingt = Vorlage.StartGelingt;
      f->Erfolg = Vorlage.Erfolg;
      f->Fehler = Vorlage.Fehler;
      f->Waehrend = Vorlage.Waehrend;
      return f;
    };
    return Vorlage;
  }

  test::Laufwerksbaum Baum;
  TFalscherFormatierer Vorlage;
  std::vector<TFalscherFormatierer::Aufruf> Aufrufe;
  int Erzeugt = 0;
};

TEST_F(Format, NeinStartetNichts) {
  Falsch();
  auto f = Bereit();
  // Switching to English shows that the question text does not follow the language.
  f->ActionEnglish->trigger();  // the question exists in German only
  const int anfragen = Server.Anfragen("/db/servertest.txt");
  Antwort antwort(mrNo);
  f->BitBtnFormatieren->click();
  ASSERT_EQ(antwort.Boxen.size(), 1u);
  const TMeldungsBox& b = antwort.Boxen[0];
  EXPECT_EQ(b.Text, kFrage);
  EXPECT_EQ(b.Typ, TMsgDlgType::mtInformation);
  EXPECT_EQ(b.Knoepfe, unsigned(mbYes | mbNo));
  // No is the default button.
  EXPECT_EQ(b.Vorgabe, unsigned(mbNo)) << "No is the default button";
  EXPECT_EQ(b.Hilfe, 0);
  EXPECT_EQ(Erzeugt, 0);
  EXPECT_TRUE(f->LogZeilen().isEmpty());
  // Answering No creates no formatter, writes no log line and runs no refresh.
  EXPECT_EQ(Server.Anfragen("/db/servertest.txt"), anfragen) << "nothing at all happens";
}

TEST_F(Format, JaFormatiertDasGeraetUndSchreibtDasErgebnis) {
  struct Fall {
    const char* Sprache;
    bool Erfolg;
    QString Warten, Ende;
  };
  // The cases are both languages, each with a success and a failure. A multi-line error appears in
  // the log joined with spaces.
  const Fall faelle[] = {
      {"Deutsch", true, "1/2...bitte warten", "1/2...fertig"},
      {"English", true, "1/2...wait please", "1/2...ready"},
      {"Deutsch", false, "1/2...bitte warten", "1/2...Formatieren fehlgeschlagen: mkfs.fat 4.2 (2021-01-31) mkfs.fat: unable to open /dev/sdb1"},
      {"English", false, "1/2...wait please", "1/2...format failed: mkfs.fat 4.2 (2021-01-31) mkfs.fat: unable to open /dev/sdb1"},
  };
  for (const Fall& c : faelle) {
    SCOPED_TRACE(testing::Message() << c.Sprache << " " << c.Erfolg);
    // A fresh tree per case, and Quelle is pointed at it, so the second stick from a previous case
    // is not carried over.
    test::Laufwerksbaum baum;
    Quelle = [&] { return baum.Liste(); };
    baum.Einstecken("sdb", 16, "/media/anna/KIRO");
    Aufrufe.clear();
    TFalscherFormatierer& v = Falsch();
    v.Erfolg = c.Erfolg;
    // Two lines separated by a newline, expected below as one line with a space between the parts.
    v.Fehler = c.Erfolg ? QString() : QStringLiteral("mkfs.fat 4.2 (2021-01-31)\nmkfs.fat: unable to open /dev/sdb1");
    std::unique_ptr<TFormWebInstall> f = Bereit();
    if (QLatin1String(c.Sprache) == QLatin1String("English")) f->ActionEnglish->trigger();
    QStringList logWaehrend;
    bool gesperrt = false, sprachknoepfeFrei = false;
    // Runs while the fake format is still in progress. It records the log, checks that the lock
    // holds, then plugs in a second stick and lets the watcher notice it.
    v.Waehrend = [&] {
      logWaehrend = f->LogZeilen();
      gesperrt = !f->ActionFormatieren->isEnabled() && !f->ActionInstallieren->isEnabled() &&
                 !f->ComboBoxQVUSBLaufwerk->isEnabled() && !f->RadioGroupInstallationsmodus->isEnabled();
      sprachknoepfeFrei = f->ActionDeutsch->isEnabled() && f->ActionEnglish->isEnabled();
      // A stick that arrives meanwhile gets its line below the waiting one.
      baum.Einstecken("sdc", 32, "/media/anna/ZWEI");
      Beobachter->Pruefen();
    };
    Antwort antwort(mrYes);
    f->ActionFormatieren->trigger();
    // The formatter is handed partition 1 of the chosen device and the mount point with its
    // trailing separator.
    EXPECT_EQ(Aufrufe, (std::vector<TFalscherFormatierer::Aufruf>{{"/dev/sdb1", "/media/anna/KIRO/"}}));
    EXPECT_EQ(logWaehrend, QStringList{c.Warten});
    EXPECT_TRUE(gesperrt);
    EXPECT_TRUE(sprachknoepfeFrei);
    ASSERT_EQ(f->LogZeilen().size(), 2);
    // The waiting line is rewritten in place with the result.
    EXPECT_EQ(f->LogZeilen()[0], c.Ende) << "the waiting line becomes the result";
    // The arrival of the second stick is logged below the result line.
    EXPECT_TRUE(f->LogZeilen()[1].contains("/media/anna/ZWEI/"));
    EXPECT_TRUE(f->ActionFormatieren->isEnabled()) << "restored by the refresh at the end";
    EXPECT_TRUE(f->ComboBoxQVUSBLaufwerk->isEnabled());
  }
}

TEST_F(Format, StartOhneErfolgHatSeineEigeneZeile) {
  struct Fall {
    const char* Was;
    bool OhneFormatierer;
    QString Zeile;
  };
  for (const Fall& c : {Fall{"the program does not start", false, "1/2...Formatieren fehlgeschlagen: umount: busy"},
                        Fall{"no formatter at all", true, "1/2...Formatieren fehlgeschlagen: kein Formatierprogramm"}}) {
    SCOPED_TRACE(c.Was);
    TFalscherFormatierer& v = Falsch();
    v.StartGelingt = false;
    v.Fehler = "umount: busy";
    if (c.OhneFormatierer) Formatierer = nullptr;
    auto f = Bereit();
    Antwort antwort(mrYes);
    f->ActionFormatieren->trigger();
    EXPECT_EQ(f->LogZeilen(), QStringList{c.Zeile});
    EXPECT_TRUE(f->ActionFormatieren->isEnabled());
  }
}

// The stick leaves (unmounted, or its partition made anew) and comes back during its own
// format: no arrival line under the waiting line; a different stick is still announced.
TEST_F(Format, WiederkehrDesFormatiertenSticksIstNichtNeu) {
  // In the first case an empty mount point unmounts sdb; in the second the stick is pulled. Both
  // then come back under a new mount point.
  struct Fall {
    const char* Was;
    std::function<void(test::Laufwerksbaum&)> Waehrend;
    QStringList Log;
  };
  const Fall faelle[] = {
      {"unmounted, then mounted again", [](auto& b) { b.Einhaengen("sdb", ""); }, {"1/2...fertig"}},
      {"gone and back", [](auto& b) { b.Ziehen("sdb"); }, {"1/2...fertig"}},
  };
  for (const Fall& c : faelle) {
    SCOPED_TRACE(c.Was);
    test::Laufwerksbaum baum;
    Quelle = [&] { return baum.Liste(); };
    baum.Einstecken("sdb", 16, "/media/anna/KIRO");
    TFalscherFormatierer& v = Falsch();
    // The stick leaves, the watcher checks, the same device returns mounted elsewhere, and the
    // watcher checks again.
    v.Waehrend = [&] {
      c.Waehrend(baum);
      Beobachter->Pruefen();
      baum.Einstecken("sdb", 16, "/media/anna/KIRO3HEIM");
      Beobachter->Pruefen();
    };
    auto f = Bereit();
    Antwort antwort(mrYes);
    f->ActionFormatieren->trigger();
    // Only the result line is logged: the returning device is not announced as new.
    EXPECT_EQ(f->LogZeilen(), c.Log);
    EXPECT_EQ(f->ComboBoxQVUSBLaufwerk->currentText(), "/media/anna/KIRO3HEIM/") << "the selection follows the stick";
  }
}

// Between the question and the format the stick may go, lose its removable flag, or another
// device may take its mount point; only the device chosen is ever formatted.
TEST_F(Format, KurzVorherWirdDasGeraetGeprueft) {
  // Each case changes the tree while the question box is still open, before the device is checked
  // again.
  struct Fall {
    const char* Was;
    std::function<void(test::Laufwerksbaum&)> Aendern;
    std::vector<TFalscherFormatierer::Aufruf> Aufrufe;
  };
  const Fall faelle[] = {
      {"pulled", [](auto& b) { b.Ziehen("sdb"); }, {}},
      {"no longer removable", [](auto& b) { b.NichtWechselbar("sdb"); }, {}},
      {"another stick at the same mount point",
       [](auto& b) {
         b.Ziehen("sdb");
         b.Einstecken("sdc", 32, "/media/anna/KIRO");
       },
       {}},
      {"unmounted meanwhile: the same device, nothing to unmount", [](auto& b) { b.Einhaengen("sdb", ""); },
       {{"/dev/sdb1", ""}}},
  };
  for (const Fall& c : faelle) {
    SCOPED_TRACE(c.Was);
    test::Laufwerksbaum baum;
    Quelle = [&] { return baum.Liste(); };
    baum.Einstecken("sdb", 16, "/media/anna/KIRO");
    Aufrufe.clear();
    Falsch();
    auto f = Bereit();
    Antwort antwort(mrYes);
    // Runs inside the message-box hook, so the change lands between the question and the start of
    // the format.
    antwort.Waehrend = [&] { c.Aendern(baum); };
    f->ActionFormatieren->trigger();
    // Only the case that keeps the same device reaches the formatter, and it passes an empty mount
    // point since there is nothing to unmount.
    EXPECT_EQ(Aufrufe, c.Aufrufe);
    if (c.Aufrufe.empty())
      EXPECT_EQ(f->LogZeilen(), QStringList{"Formatieren fehlgeschlagen: /media/anna/KIRO/ ist kein "
                                            "angeschlossenes Wechsellaufwerk mehr"})
          << "no step began: no step number";
    else
      EXPECT_EQ(f->LogZeilen(), QStringList{"1/2...fertig"});
  }
}

// ---------------------------------------------------------------------------------------------
// The real formatter on an image file that stands in for an unmounted stick.

class EchtesFormatieren : public Fensterumgebung {
 protected:
  // Skips when the formatting program is not at this path, and uses the real formatter otherwise.
  void SetUp() override {
    if (!QFile::exists("/usr/sbin/mkfs.fat")) GTEST_SKIP() << "dosfstools is not installed";
    Formatierer = [] { return std::make_unique<platform::TMkfsFormatierer>(); };
  }
  std::unique_ptr<TFormWebInstall> MitGeraet(const QString& Geraet) {
    // One drive entry built from the given path; the window selects it at index 0.
    Quelle = [Geraet] { return QList<platform::TWechsellaufwerk>{{Geraet, Geraet, "7:0", false}}; };
    auto f = Fenster(TEdition{false, false, true, false});
    f->show();
    f->ComboBoxQVUSBLaufwerk->setCurrentIndex(0);
    f->OberflaecheAktualisieren();
    return f;
  }
  test::TempOrdner T;
};

TEST_F(EchtesFormatieren, AbbildWirdFat32MitDerBezeichnung) {
  const QString bild = T / "stick.img";
  {
    QFile d(bild);
    ASSERT_TRUE(d.open(QIODevice::WriteOnly));
    // A 64 MiB file to format.
    ASSERT_TRUE(d.resize(64 * 1024 * 1024));
  }
  auto f = MitGeraet(bild);
  // A 1 ms timer counts ticks while trigger() runs; any tick proves the event loop kept running
  // during the real format.
  int takte = 0;
  QTimer uhr;
  QObject::connect(&uhr, &QTimer::timeout, [&] { ++takte; });
  uhr.start(1);
  Antwort antwort(mrYes);
  f->ActionFormatieren->trigger();
  uhr.stop();
  EXPECT_EQ(f->LogZeilen(), QStringList{"1/2...fertig"});
  EXPECT_GT(takte, 0) << "the window goes on handling events while mkfs.fat runs";
  // The first 512 bytes are the FAT32 boot sector.
  const QByteArray boot = test::Lesen(bild).left(512);
  ASSERT_EQ(boot.size(), 512);
  // In a FAT32 boot sector the volume label sits at offset 71 padded to 11 bytes, the type string
  // at 82 padded to 8, and the sector ends with the bytes 0x55 and 0xAA.
  EXPECT_EQ(boot.mid(71, 11), QByteArray("KIRO3HEIM  "));
  EXPECT_EQ(boot.mid(82, 8), QByteArray("FAT32   "));
  EXPECT_EQ(quint8(boot[510]), 0x55);
  EXPECT_EQ(quint8(boot[511]), 0xAA);
}

TEST_F(EchtesFormatieren, SchlechtesGeraetGibtDieFehlerzeile) {
  // A path that does not exist makes the real formatter fail.
  auto f = MitGeraet(T / "gibt-es-nicht");
  f->ActionEnglish->trigger();
  Antwort antwort(mrYes);
  f->ActionFormatieren->trigger();
  ASSERT_EQ(f->LogZeilen().size(), 1);
  // The failure line carries the step number and the English prefix, and no success word.
  EXPECT_TRUE(f->LogZeilen()[0].startsWith("1/2...format failed: ")) << f->LogZeilen()[0].toStdString();
  EXPECT_FALSE(f->LogZeilen()[0].contains("ready"));
}

// A mounted stick whose format cannot run: mkfs.fat missing leaves the stick mounted and says
// which program is missing; a program that is there but does not start names itself and says
// that the drive is now unmounted.
TEST_F(EchtesFormatieren, FehlendesOderNichtStartendesProgrammSagtWasMitDemLaufwerkIst) {
  // Mounting needs root, so other users skip the test.
  if (::geteuid() != 0) GTEST_SKIP() << "mounting a file system needs root";
  const QString fehlt = T / "fehlt/mkfs.fat";
  const QString startetNicht = T / "startet-nicht/mkfs.fat";
  // An executable whose interpreter does not exist, so the program is found but cannot start.
  T.Schreiben("startet-nicht/mkfs.fat", "#!/gibt/es/nicht\n");
  ASSERT_TRUE(QFile::setPermissions(startetNicht, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
  struct Fall {
    const char* Was;
    QString Programm;
    bool Englisch;
    bool BleibtEingehaengt;
    QString Anfang, Ende;
  };
  const Fall faelle[] = {
      {"missing", fehlt, false, true, "1/2...Formatieren fehlgeschlagen: " + fehlt + ": ", ""},
      {"missing", fehlt, true, true, "1/2...format failed: " + fehlt + ": ", ""},
      {"does not start", startetNicht, false, false, "1/2...Formatieren fehlgeschlagen: " + startetNicht + ": ",
       "; das Laufwerk wurde ausgehängt"},
      {"does not start", startetNicht, true, false, "1/2...format failed: " + startetNicht + ": ",
       "; the drive was unmounted"},
  };
  for (const Fall& c : faelle) {
    SCOPED_TRACE(std::string(c.Was) + (c.Englisch ? ", English" : ", German"));
    const QString stick = T / "stick";
    QDir().mkpath(stick);
    const QByteArray punkt = QFile::encodeName(stick);
    // Mounts a 1 MiB tmpfs on the stick folder, so the formatter has something to unmount.
    ASSERT_EQ(::mount("tmpfs", punkt.constData(), "tmpfs", MS_NOSUID | MS_NODEV, "size=1m"), 0) << std::strerror(errno);
    // A different st_dev on the mount point than on its parent folder means that a file system is
    // mounted there.
    auto eingehaengt = [&] {
      struct stat oben {}, unten {};
      return ::stat(QFile::encodeName(T.Pfad()).constData(), &oben) == 0 && ::stat(punkt.constData(), &unten) == 0 &&
             oben.st_dev != unten.st_dev;
    };
    ASSERT_TRUE(eingehaengt());
    // The real formatter, pointed at the program under test for this case.
    Formatierer = [&c] { return std::make_unique<platform::TMkfsFormatierer>(c.Programm); };
    Quelle = [&] { return QList<platform::TWechsellaufwerk>{{stick + "/", T / "stick.img", "7:0", true}}; };
    auto f = Fenster(TEdition{false, false, true, false});
    f->show();
    f->ComboBoxQVUSBLaufwerk->setCurrentIndex(0);
    f->OberflaecheAktualisieren();
    if (c.Englisch) f->ActionEnglish->trigger();
    Antwort antwort(mrYes);
    f->ActionFormatieren->trigger();
    const bool nochEingehaengt = eingehaengt();
    // A lazy unmount clears the mount point so that the next case can mount it again.
    if (nochEingehaengt) ::umount2(punkt.constData(), MNT_DETACH);
    // A missing program leaves the stick mounted; a program that fails to start has already
    // unmounted it.
    EXPECT_EQ(nochEingehaengt, c.BleibtEingehaengt);
    ASSERT_EQ(f->LogZeilen().size(), 1) << f->LogZeilen().join(" | ").toStdString();
    const QString zeile = f->LogZeilen()[0];
    EXPECT_TRUE(zeile.startsWith(c.Anfang)) << zeile.toStdString();
    if (c.Ende.isEmpty())
      EXPECT_FALSE(zeile.contains(c.Englisch ? "unmounted" : "ausgehängt")) << zeile.toStdString();
    else
      EXPECT_TRUE(zeile.endsWith(c.Ende)) << zeile.toStdString();
  }
}

}  // namespace
