// A stop signal (a logout, kill, Ctrl+C) ends Paketlader wherever it is: in the server test with
// a device change waiting behind it, in a download, while the master file is joined, unpacked or
// checked, while a drive is formatted. The real program is started against a loopback server that misbehaves; the points
// inside a stick build, which only a click on Install reaches, are met by the real window in
// this process with the real signal sent to it.
#include "components/ComboBoxQV.h"
#include "platform/Formatierer.h"
#include "platform/Laufwerksbeobachter.h"
#include "platform/Wechsellaufwerke.h"
#include "support/AufzeichnendeShell.h"
#include "support/Fensterumgebung.h"
#include "support/Programmumgebung.h"

#include "foundation/Meldung.h"
#include "installer/HttpClient.h"
#include "installer/Stoppsignale.h"
#include "installer/WebInstallForm.h"
#include "testsupport/Aktualisierungsserver.h"
#include "testsupport/HttpServer.h"
#include "testsupport/TempOrdner.h"

#include <QAction>
#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRandomGenerator>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QTimer>
#include <QtGlobal>

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/mount.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include <ostream>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

using namespace kiro;
using kiro::test::TFehlerbild;

namespace {

constexpr int kSignale[] = {SIGTERM, SIGINT, SIGHUP};
// After the signal the program has this long to be gone.
constexpr int kFristMs = 5000;
// The longest script the program takes from the server.
constexpr qsizetype kScriptGrenze = qsizetype(64) << 20;

// The three ways the server misbehaves at the point where the signal comes. Each holds the
// transfer there for longer than the program has to end: the stall outlasts the deadline, the
// endless body and the cut one trickle in (1 KiB each 50 ms) until their end.
struct TStoerung {
  const char* Name;
  TFehlerbild Fehler;
};
const TStoerung kStoerungen[] = {
    {"stalls", TFehlerbild{.StauNachKopfMs = 8000}},
    {"never ends its body", TFehlerbild{.BytesProSchritt = 1024, .PauseProSchrittMs = 50, .Endlos = true}},
    {"closes mid-answer", TFehlerbild{.Abgeschnitten = true, .BytesProSchritt = 1024, .PauseProSchrittMs = 50}},
};

// A second script of about Bytes, whose entries are Eintraege over and over: the program's own
// writer makes the entries once, and their bytes are repeated, so a script near the size limit
// is made in a moment. Every entry names a file of the stick, so each one is checked.
QByteArray ScriptMitGroesse(const QList<test::TStickEintrag>& Eintraege, qsizetype Bytes) {
  const QByteArray einmal = test::StickScript(QList(Eintraege) << Eintraege.first());
  const qsizetype anfang = einmal.indexOf("<DateiInfo");
  qsizetype ende = anfang;
  for (qsizetype k = 0; k < Eintraege.size() && ende >= 0; ++k) ende = einmal.indexOf("<DateiInfo", ende + 1);
  if (anfang < 0 || ende < 0) return {};
  const QByteArray block = einmal.mid(anfang, ende - anfang);
  const qsizetype wiederholungen = std::max<qsizetype>(1, (Bytes - einmal.size()) / block.size());
  return einmal.left(anfang) + block.repeated(wiederholungen) + einmal.mid(ende);
}

// A mount that comes and goes: the device change the program sees in its mount table. "" when
// done, else why it could not be made.
std::string EinhaengenUndAushaengen(const QString& Ordner) {
  QDir().mkpath(Ordner);
  const QByteArray pfad = QFile::encodeName(Ordner);
  if (::mount("tmpfs", pfad.constData(), "tmpfs", MS_NOSUID | MS_NODEV, "size=1m") != 0) return std::strerror(errno);
  QThread::msleep(300);
  ::umount2(pfad.constData(), MNT_DETACH);
  QThread::msleep(300);
  return {};
}

// ---------------------------------------------------------------------------------------------
// The real program: its first refresh's server test hangs, a device change waits behind it.

TEST(StoppsignalProgramm, EndetImServertestAuchMitWartenderGeraeteaenderung) {
  const QString programm = QCoreApplication::applicationDirPath() + "/Paketlader";
  ASSERT_TRUE(QFileInfo(programm).isExecutable()) << programm.toStdString();
  const bool root = ::geteuid() == 0;
  int k = 0;
  for (const bool aenderung : {false, true}) {
    for (const int signal : kSignale) {
      {
        // The faults take turns, so each meets a signal with and without a change.
        const TStoerung& s = kStoerungen[k++ % 3];
        SCOPED_TRACE(std::string(s.Name) + (aenderung ? ", change waiting" : "") + ", " + strsignal(signal));
        if (aenderung && !root) {
          std::cout << "device change skipped: making a mount needs root\n";
          continue;
        }
        test::HttpServer server;
        server.Setzen("/db/servertest.txt", QByteArray(64 << 10, 'o'));
        server.Fehler("/db/servertest.txt", s.Fehler);
        test::TempOrdner t;
        QProcess p;
        p.setProcessEnvironment(test::PaketladerUmgebung(t, server.BasisUrl()));
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start(programm, {});
        ASSERT_TRUE(p.waitForStarted(10000));
        for (int i = 0; i < 600 && server.Anfragen("/db/servertest.txt") == 0; ++i) QThread::msleep(50);
        ASSERT_EQ(server.Anfragen("/db/servertest.txt"), 1);
        if (aenderung) {
          const std::string fehler = EinhaengenUndAushaengen(t / "einhaengen");
          if (!fehler.empty()) GTEST_SKIP() << "cannot mount a tmpfs: " << fehler;
        }
        QElapsedTimer uhr;
        uhr.start();
        ::kill(pid_t(p.processId()), signal);
        const bool beendet = p.waitForFinished(kFristMs);
        const qint64 dauer = uhr.elapsed();
        if (!beendet) {
          p.kill();
          p.waitForFinished();
        }
        EXPECT_TRUE(beendet) << "still running " << dauer << " ms after the signal";
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), 0);
        EXPECT_EQ(server.Anfragen("/db/servertest.txt"), 1) << "no second server test once the program is ending";
      }
    }
  }
}

// A stop signal while the program is still starting (its temp folder is made, the window is
// not built yet) ends it the normal way too, not by the signal's default action.
TEST(StoppsignalProgramm, EndetAuchWaehrendDesStarts) {
  const QString programm = QCoreApplication::applicationDirPath() + "/Paketlader";
  ASSERT_TRUE(QFileInfo(programm).isExecutable()) << programm.toStdString();
  for (const int signal : kSignale) {
    SCOPED_TRACE(strsignal(signal));
    test::HttpServer server;
    server.Setzen("/db/servertest.txt", "ok");
    test::TempOrdner t;
    const QString tempOrdner = t / QStringLiteral("kiro-%1").arg(::getuid());
    QProcess p;
    p.setProcessEnvironment(test::PaketladerUmgebung(t, server.BasisUrl()));
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(programm, {});
    ASSERT_TRUE(p.waitForStarted(10000));
    // The first sign of the program's own start: it makes its temp folder.
    QElapsedTimer warten;
    warten.start();
    while (!QFileInfo::exists(tempOrdner) && p.state() == QProcess::Running && warten.elapsed() < 30000) QThread::usleep(200);
    ASSERT_TRUE(QFileInfo::exists(tempOrdner));
    ::kill(pid_t(p.processId()), signal);
    const bool beendet = p.waitForFinished(kFristMs);
    if (!beendet) {
      p.kill();
      p.waitForFinished();
    }
    EXPECT_TRUE(beendet);
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << "ended by the signal itself";
    EXPECT_EQ(p.exitCode(), 0);
  }
}

// ---------------------------------------------------------------------------------------------
// The real window in this process, the real signal to this process.

// The processes of group Gruppe that have not ended (zombies do not count).
int LebendInGruppe(pid_t Gruppe) {
  int n = 0;
  for (const QString& eintrag : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    const QByteArray stat = test::Lesen("/proc/" + eintrag + "/stat");
    // "pid (comm) state ppid pgrp ...": the name may hold spaces and brackets, its end is the last ')'.
    const QList<QByteArray> felder = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    if (felder.size() > 2 && felder[2].toInt() == Gruppe && felder[0] != "Z") ++n;
  }
  return n;
}

// A stop signal while a drive is formatted: mkfs.fat (here a wrapper that sleeps first, as a
// large stick makes it take long) is ended with whatever it started, the log says that the
// drive needs a new format, and the window closes within the deadline, not when mkfs would end.
class StoppsignalFormat : public test::Fensterumgebung {
 protected:
  StoppsignalFormat() {
    MeldungZeigenHookSetzen([](const TMeldungsBox&) { return int(mrYes); });
  }
  ~StoppsignalFormat() override {
    StoppsignaleZuruecksetzen();
    MeldungZeigenHookSetzen({});
  }
  test::TempOrdner T;
};

TEST_F(StoppsignalFormat, BeendetDasLangsameMkfsUndSagtWasDasLaufwerkBraucht) {
  if (!QFile::exists("/usr/sbin/mkfs.fat")) GTEST_SKIP() << "dosfstools is not installed";
  const QString programm = T.Schreiben("mkfs.fat", "#!/bin/sh\necho $$ > \"$0.pid\"\nsleep 20\nexec /usr/sbin/mkfs.fat \"$@\"\n");
  ASSERT_TRUE(QFile::setPermissions(programm, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
  Formatierer = [programm] { return std::make_unique<platform::TMkfsFormatierer>(programm); };
  const QString bild = T / "stick.img";
  Quelle = [bild] { return QList<platform::TWechsellaufwerk>{{bild, bild, "7:0", false}}; };
  struct Fall {
    int Signal;
    bool Englisch;
    QString Zeile;
  };
  const Fall faelle[] = {
      {SIGTERM, false, "1/2...Formatieren abgebrochen, das Programm wird beendet; das Laufwerk muss neu formatiert werden"},
      {SIGINT, true, "1/2...format ended, the program is ending; the drive needs a new format"},
      {SIGHUP, false, "1/2...Formatieren abgebrochen, das Programm wird beendet; das Laufwerk muss neu formatiert werden"},
  };
  for (const Fall& c : faelle) {
    SCOPED_TRACE(std::string(strsignal(c.Signal)) + (c.Englisch ? ", English" : ", German"));
    QFile::remove(programm + ".pid");
    {
      QFile d(bild);
      ASSERT_TRUE(d.open(QIODevice::WriteOnly | QIODevice::Truncate));
      ASSERT_TRUE(d.resize(64 * 1024 * 1024));
    }
    auto f = Fenster(TEdition{.LehrStick = true});
    f->show();
    f->ComboBoxQVUSBLaufwerk->setCurrentIndex(0);
    f->OberflaecheAktualisieren();
    ASSERT_TRUE(f->ActionFormatieren->isEnabled());
    if (c.Englisch) f->ActionEnglish->trigger();
    StoppsignaleUmleiten([w = f.get()] { w->ProgrammBeenden(); });
    // The signal comes once the slow program runs.
    pid_t mkfs = 0;
    QElapsedTimer uhr;
    QTimer wache;
    wache.setInterval(0);
    QObject::connect(&wache, &QTimer::timeout, f.get(), [&] {
      if (uhr.isValid() || test::Lesen(programm + ".pid").trimmed().isEmpty()) return;
      mkfs = pid_t(test::Lesen(programm + ".pid").trimmed().toInt());
      uhr.start();
      ::kill(::getpid(), c.Signal);
    });
    wache.start();
    f->ActionFormatieren->trigger();
    wache.stop();
    ASSERT_TRUE(uhr.isValid()) << "the format ended before the signal: " << f->LogZeilen().join(" | ").toStdString();
    while (f->isVisible() && uhr.elapsed() < kFristMs) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_LT(uhr.elapsed(), kFristMs);
    EXPECT_FALSE(f->isVisible());
    EXPECT_EQ(f->LogZeilen(), QStringList{c.Zeile});
    // Nothing of the format runs on: neither the wrapper nor the program it started (a killed
    // process is gone once the kernel has delivered the signal; it may stay a zombie meanwhile).
    QElapsedTimer nachher;
    nachher.start();
    while (LebendInGruppe(mkfs) > 0 && nachher.elapsed() < kFristMs) QThread::msleep(10);
    EXPECT_EQ(LebendInGruppe(mkfs), 0);
    StoppsignaleZuruecksetzen();
  }
}

class Stoppsignal : public test::Fensterumgebung {
 protected:
  Stoppsignal() : Aktualisierung(Server) {
    Bereit = Aktualisierung.Editionen(&Fehler) && Aktualisierung.Stick(&Fehler);
    MeldungZeigenHookSetzen([this](const TMeldungsBox& b) {
      Boxen << b.Text;
      return int(mrOk);
    });
  }
  ~Stoppsignal() override {
    StoppsignaleZuruecksetzen();
    MeldungZeigenHookSetzen({});
  }
  void SetUp() override { ASSERT_TRUE(Bereit) << Fehler.toStdString(); }

  QString Ziel() const { return Heim / "Kiro3_0001/"; }
  QString Arbeit() const { return Ziel() + "KiroStick35/"; }
  const test::TStick& St() const { return Aktualisierung.StickDaten(); }
  std::string TeilPfad(int i) const { return "/stick3/" + St().Teile[i].Name.toStdString(); }

  std::unique_ptr<TFormWebInstall> Fenster(TEdition Edition) {
    TWebInstallUmgebung u = Umgebung(Edition);
    u.Shell = Shell;
    auto f = std::make_unique<TFormWebInstall>(u);
    // Only the signal may end a stall within the deadline, not the read time-out.
    f->IdHTTPDateien->LeseZeitlimitMs = 60000;
    f->FVerzRechnerInst = Ziel();
    StoppsignaleUmleiten([w = f.get()] { w->ProgrammBeenden(); });
    return f;
  }

  // What this program may leave behind after a stop: whole files only. Every name in the work
  // folder is a script or part as the server has it, or the whole master file, beside the list
  // of the build's own files; no temporary file of an unpack anywhere in the target; no part of
  // an edition archive in the temp folder.
  std::string HalbeDateien() const {
    std::string halbe;
    const QMap<QString, QByteArray> ganz{
        {"StickDateien.script.xml", test::StickScript(St().Teile)},
        {"masterdateien35.script.xml",
         ZweitesScript.isEmpty() ? test::StickScript(St().Masterdateien) : ZweitesScript},
        {"stick35.7z", test::Lesen(St().Masterarchiv)},
    };
    for (const QString& name : test::Baum(Ziel())) {
      if (QFileInfo(name).fileName().startsWith(".~kiro")) halbe += name.toStdString() + " ";
      if (!name.startsWith("KiroStick35/") || name.endsWith('/') || name == "KiroStick35/.kiro-eigene-dateien") continue;
      const QString datei = name.mid(12);
      QByteArray soll = ganz.value(datei);
      for (int i = 0; i < St().Teile.size(); ++i)
        if (St().Teile[i].Name == datei) soll = test::Lesen(St().TeilDateien[i]);
      if (test::Lesen(Arbeit() + datei) != soll) halbe += name.toStdString() + " ";
    }
    for (const QString& name : test::Baum(Temp.Pfad()))
      if (name.endsWith(".part")) halbe += name.toStdString() + " ";
    return halbe;
  }

  // Serves Script as the second script, in place of the stick's own.
  void ZweitesScriptSetzen(const QByteArray& Script) {
    ZweitesScript = Script;
    Server.Setzen("/stick3/masterdateien35.script.xml", Script);
  }

  test::TAktualisierungsserver Aktualisierung;
  QByteArray ZweitesScript;  // "": the stick's own
  bool Bereit = false;
  QString Fehler;
  std::shared_ptr<test::TAufzeichnendeShell> Shell = std::make_shared<test::TAufzeichnendeShell>();
  QStringList Boxen;
};

// Whether a line of the log starts with Anfang.
bool ImLog(const TFormWebInstall& f, const QString& Anfang) {
  for (const QString& z : f.LogZeilen())
    if (z.startsWith(Anfang)) return true;
  return false;
}

// SIGTERM while the parts are joined: the join stops, nothing is unpacked, the second script is
// not fetched, the half master file is gone, and the window closes at once.
TEST_F(Stoppsignal, WaehrendDesZusammenfuegens) {
  auto f = Fenster(TEdition{.HeimStick = true});
  f->show();
  ASSERT_TRUE(f->ActionInstallieren->isEnabled());
  QElapsedTimer uhr;
  QTimer wache;
  wache.setInterval(0);
  QObject::connect(&wache, &QTimer::timeout, f.get(), [&] {
    if (uhr.isValid() || !ImLog(*f, "Masterdatei erstellen")) return;
    uhr.start();
    ::kill(::getpid(), SIGTERM);
  });
  wache.start();
  f->ActionInstallieren->trigger();
  const qint64 dauer = uhr.isValid() ? uhr.elapsed() : -1;
  wache.stop();
  QCoreApplication::processEvents();
  ASSERT_GE(dauer, 0) << "the join was never reached";
  EXPECT_LT(dauer, kFristMs);
  const QStringList log = f->LogZeilen();
  EXPECT_FALSE(log.contains("Masterdatei erstellt")) << log.join(" | ").toStdString();
  EXPECT_FALSE(log.contains("Masterdatei entpacken")) << log.join(" | ").toStdString();
  EXPECT_EQ(Server.Anfragen("/stick3/masterdateien35.script.xml"), 0);
  EXPECT_FALSE(QFileInfo::exists(Arbeit() + "stick35.7z"));
  EXPECT_NE(Aktualisierung.Baum("/stick3/").Unterschiede(Ziel()), "") << "nothing was unpacked";
  EXPECT_TRUE(Shell->Geoeffnet.empty());
  EXPECT_FALSE(f->isVisible());
  EXPECT_TRUE(Boxen.isEmpty()) << Boxen.join(" | ").toStdString();
}

// A script download fails (the server closes mid-answer, or has no such file) and a stop
// signal arrives as it ends: the script that did not arrive is not read, no box appears, and no
// line names a path that exists only inside the program.
TEST_F(Stoppsignal, ScriptDasNichtGanzKamWirdNichtGelesen) {
  const TFehlerbild abgeschnitten{.Abgeschnitten = true, .BytesProSchritt = 64, .PauseProSchrittMs = 5};
  struct Fall {
    const char* Name;
    std::string Pfad;
    bool Signal;
  };
  const Fall faelle[] = {
      {"first script cut off, signal", "/stick3/StickDateien.script.xml", true},
      {"first script cut off", "/stick3/StickDateien.script.xml", false},
      {"second script cut off, signal", "/stick3/masterdateien35.script.xml", true},
      {"second script cut off", "/stick3/masterdateien35.script.xml", false},
  };
  for (const Fall& c : faelle) {
    SCOPED_TRACE(c.Name);
    QDir(Ziel()).removeRecursively();
    Server.Fehler(c.Pfad, abgeschnitten);
    auto f = Fenster(TEdition{.HeimStick = true});
    bool gesendet = false;
    auto workEnd = f->IdHTTPDateien->WorkEnd;
    f->IdHTTPDateien->WorkEnd = [&, workEnd] {
      workEnd();
      if (!c.Signal || gesendet || Server.Anfragen(c.Pfad) == 0) return;
      gesendet = true;
      ::kill(::getpid(), SIGTERM);
    };
    f->show();
    ASSERT_TRUE(f->ActionInstallieren->isEnabled());
    f->ActionInstallieren->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(gesendet, c.Signal);
    EXPECT_EQ(Boxen, QStringList());
    Boxen.clear();
    for (const QString& z : f->LogZeilen()) EXPECT_FALSE(z.contains("/proc/")) << z.toStdString();
    EXPECT_EQ(f->isVisible(), !c.Signal);
    Server.Fehler(c.Pfad, TFehlerbild{});
    StoppsignaleZuruecksetzen();
  }
}

// The property: a stop signal at any point of a run, against a server that misbehaves there,
// with or without a device change waiting, ends the run within 5 s, closes the window, leaves
// no half file of this program's own, shows no box and names no path that exists only inside
// the program. The points include the inside of the long steps: a script near the size limit
// being read, the check of many files, the join of a large master file.
TEST_F(Stoppsignal, AnJederStelleEndetDerLaufOhneHalbeDateien) {
  struct TStelle {
    const char* Name;
    TEdition Edition;
    std::string Pfad;  // the request the signal meets, or "" ...
    QString Zeile;     // ... the log line that marks the point, or "" ...
    std::string Ende = {};  // ... the request whose end it meets: the step after it is under way
    // What the point needs served, made once before its runs.
    std::function<void()> Vorbereiten = {};
  };
  // Parts of this size are joined in several pieces each.
  constexpr qsizetype kGrosserTeil = qsizetype(16) << 20;
  const QList<TStelle> stellen{
      {"server test", {.HeimStick = true}, "/db/servertest.txt", {}},
      {"first script", {.HeimStick = true}, "/stick3/StickDateien.script.xml", {}},
      {"part 1", {.HeimStick = true}, TeilPfad(0), {}},
      {"part 2", {.HeimStick = true}, TeilPfad(1), {}},
      {"part 3", {.HeimStick = true}, TeilPfad(2), {}},
      {"join", {.HeimStick = true}, {}, "Masterdatei erstellen"},
      {"unpack", {.HeimStick = true}, {}, "Masterdatei entpacken"},
      {"second script", {.HeimStick = true}, "/stick3/masterdateien35.script.xml", {}},
      {"check", {.HeimStick = true}, {}, "Dateien für neuen Stick prüfen"},
      {"edition archive", {.Lehr = true}, "/db/lehr.7z", {}},
      {"reading a second script near the size limit", {.HeimStick = true}, {}, {},
       "/stick3/masterdateien35.script.xml",
       [&] { ZweitesScriptSetzen(ScriptMitGroesse(St().Masterdateien, kScriptGrenze - (qsizetype(2) << 20))); }},
      {"check of many files", {.HeimStick = true}, {}, "Dateien für neuen Stick prüfen 1", {},
       [&] { ZweitesScriptSetzen(ScriptMitGroesse(St().Masterdateien, qsizetype(2) << 20)); }},
      // Last: it serves a stick of its own.
      {"join of a large master file", {.HeimStick = true}, {}, "Masterdatei erstellen 2/", {},
       [&] {
         ZweitesScript.clear();
         test::TempOrdner quelle;
         QFile gross(quelle / "gross.bin");
         ASSERT_TRUE(gross.open(QIODevice::WriteOnly));
         QByteArray zufall(3 * kGrosserTeil, Qt::Uninitialized);
         QRandomGenerator(46).fillRange(reinterpret_cast<quint32*>(zufall.data()), zufall.size() / 4);
         ASSERT_EQ(gross.write(zufall), zufall.size());
         gross.close();
         ASSERT_TRUE(Aktualisierung.StickAusOrdner(quelle.Pfad(), 3, {"-m0=Copy"}, &Fehler)) << Fehler.toStdString();
       }},
  };
  int k = 0;
  for (const TStelle& stelle : stellen) {
    if (stelle.Vorbereiten) stelle.Vorbereiten();
    ASSERT_FALSE(HasFatalFailure()) << stelle.Name;
    for (const bool aenderung : {false, true}) {
      for (const int signal : kSignale) {
        const TStoerung& s = kStoerungen[k++ % 3];
        SCOPED_TRACE(std::string(stelle.Name) + ", server " + s.Name + (aenderung ? ", change waiting" : "") + ", " +
                     strsignal(signal));
        QDir(Ziel()).removeRecursively();
        QDir(Temp.Pfad()).removeRecursively();
        QDir().mkpath(Temp.Pfad());
        const bool imTransfer = !stelle.Pfad.empty();
        Server.Setzen("/db/servertest.txt", QByteArray(64 << 10, 'o'));
        if (imTransfer) Server.Fehler(stelle.Pfad, s.Fehler);
        Server.ProtokollLeeren();
        // What a run before opened is not this run's.
        Shell->Geoeffnet.clear();

        auto f = Fenster(stelle.Edition);
        QElapsedTimer uhr;
        // During a transfer the change waits behind it. Elsewhere it is handled at once, before
        // the signal is taken, and its refresh's server test meets the fault.
        auto senden = [&] {
          if (aenderung && imTransfer) Beobachter->Pruefen();
          uhr.start();
          ::kill(::getpid(), signal);
          if (aenderung && !imTransfer) {
            Server.Fehler("/db/servertest.txt", s.Fehler);
            Beobachter->Pruefen();
          }
        };
        QTimer wache;
        wache.setInterval(0);
        QObject::connect(&wache, &QTimer::timeout, f.get(), [&] {
          if (uhr.isValid()) return;
          if (imTransfer ? Server.Anfragen(stelle.Pfad) > 0 : !stelle.Zeile.isEmpty() && ImLog(*f, stelle.Zeile))
            senden();
        });
        wache.start();
        if (!stelle.Ende.empty()) {
          // As the transfer ends, before the step after it has returned to the window's events.
          auto workEnd = f->IdHTTPDateien->WorkEnd;
          f->IdHTTPDateien->WorkEnd = [&, workEnd] {
            workEnd();
            if (!uhr.isValid() && Server.Anfragen(stelle.Ende) > 0) senden();
          };
        }
        f->show();
        if (!uhr.isValid() && f->ActionInstallieren->isEnabled()) f->ActionInstallieren->trigger();
        wache.stop();
        // Reached too late (the run ended before): the signal meets the window at rest.
        const bool getroffen = uhr.isValid();
        if (!getroffen) senden();
        for (int i = 0; i < 100 && f->isVisible() && uhr.elapsed() < kFristMs; ++i) {
          QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
          QThread::msleep(1);
        }
        const qint64 dauer = uhr.elapsed();
        EXPECT_TRUE(getroffen) << "the point was passed before the signal";
        EXPECT_LT(dauer, kFristMs);
        EXPECT_FALSE(f->isVisible()) << f->LogZeilen().join(" | ").toStdString();
        EXPECT_EQ(HalbeDateien(), "");
        // A change that met no transfer (the point passed, or none runs there) has had its refresh.
        EXPECT_LE(Server.Anfragen("/db/servertest.txt"), aenderung && (!imTransfer || !getroffen) ? 2 : 1)
            << "no refresh once the program is ending";
        EXPECT_TRUE(Shell->Geoeffnet.empty() || stelle.Name == std::string("check"));
        // A stop is no failure: it shows no box.
        EXPECT_EQ(Boxen, QStringList());
        Boxen.clear();
        for (const QString& z : f->LogZeilen()) EXPECT_FALSE(z.contains("/proc/")) << z.toStdString();
        if (imTransfer) Server.Fehler(stelle.Pfad, TFehlerbild{});
        Server.Fehler("/db/servertest.txt", TFehlerbild{});
        StoppsignaleZuruecksetzen();
      }
    }
  }
}

}  // namespace
