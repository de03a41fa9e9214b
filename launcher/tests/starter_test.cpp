/*
 * Runs the built launcher as a child process with TMPDIR pointed at a fresh folder and a test
 * payload standing in for Paketlader, then checks its output lines, its exit code, the files it
 * leaves in the per-user folder kiro-<uid>, and the marker the started payload writes. Starter
 * runs one launcher and collects its result, Warten polls for a file the detached payload writes
 * later, and Eigen builds the per-user folder path that every expectation compares against. The
 * closing test instead calls RessourceFinden and Ausfuehren in-process, with a recording starter
 * in place of a real start.
 */
#include "launcher/Starter.h"
#include "testsupport/OhneLeser.h"
#include "testsupport/TempOrdner.h"

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QThread>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <sstream>
#include <string>

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ostream>

// PrintTo sits in Qt's namespace so argument-dependent lookup finds it, and gtest then prints a
// QString in a failure as quoted text.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

using namespace kiro::launcher;

namespace {

// One launcher run: its exit code and its standard output split into lines.
struct Lauf {
  int code = -1;
  QStringList zeilen;
};

// Runs the launcher for at most 30 s. A non-zero schlafMs keeps the payload running that long, so
// its executable stays busy. Empty parts are skipped, so the final newline adds no empty line.
Lauf Starter(const QString& tmpdir, const QString& marker, int schlafMs = 0) {
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("TMPDIR", tmpdir);
  env.insert("KIRO_TEST_MARKER", marker);
  if (schlafMs) env.insert("KIRO_TEST_SLEEP", QString::number(schlafMs));
  p.setProcessEnvironment(env);
  p.start(KIRO_TESTSTARTER, {});
  p.waitForFinished(30000);
  Lauf l;
  l.code = p.exitCode();
  l.zeilen = QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
  return l;
}

// Polls every 20 ms, ms/20 times, then checks once more: 10000 ms gives 500 polls and a last
// check.
bool Warten(const QString& pfad, int ms) {
  for (int i = 0; i < ms / 20; ++i) {
    if (QFileInfo::exists(pfad)) return true;
    QThread::msleep(20);
  }
  return QFileInfo::exists(pfad);
}

// The per-user folder the launcher writes to, e.g. "/tmp/x/" becomes "/tmp/x/kiro-1000/". No slash
// is added, so tmp must end with one.
QString Eigen(const QString& tmp) { return tmp + "kiro-" + QString::number(::getuid()) + "/"; }

// A normal run prints three lines, writes both files byte for byte, leaves the program executable
// and no ".new" library, and the payload is started with its full path as argv[0].
TEST(Paketstarter, WritesBothFilesAndStartsTheInstaller) {
  kiro::test::TempOrdner t;
  const QString marker = t / "gestartet";
  const Lauf l = Starter(t.Pfad(), marker);
  EXPECT_EQ(l.code, 0);
  const QString ziel = Eigen(t.Pfad());
  // The start line names the log that holds what the started program writes.
  EXPECT_EQ(l.zeilen, (QStringList{"Extracting _InstSetup/lib/sevenzip/7z.so", "Extracting Paketlader",
                                   "Starting Paketlader (log: " + ziel + "Paketlader.log)"}));
  EXPECT_EQ(kiro::test::Lesen(ziel + "Paketlader"), kiro::test::Lesen(KIRO_TESTPAYLOAD));
  EXPECT_EQ(kiro::test::Lesen(ziel + "_InstSetup/lib/sevenzip/7z.so"), kiro::test::Lesen(KIRO_SEVENZIP));
  EXPECT_TRUE(QFileInfo(ziel + "Paketlader").isExecutable());
  EXPECT_FALSE(QFileInfo::exists(ziel + "_InstSetup/lib/sevenzip/7z.so.new"));
  // The program is detached, so its marker may appear only after the launcher has ended.
  ASSERT_TRUE(Warten(marker, 10000));
  EXPECT_EQ(kiro::test::Lesen(marker).trimmed(), (ziel + "Paketlader").toUtf8());
}

// A reader of the launcher's output through a pipe ends with the launcher, not with the
// program it started: that one reads the null device and writes to its log file.
TEST(Paketstarter, APipeReaderEndsWithTheLauncher) {
  // cat ends only when every writer of the pipe has closed it. The payload sleeps 6 s, so an
  // elapsed time under 4 s shows it held no end of the launcher's output.
  kiro::test::TempOrdner t;
  const QString marker = t / "gestartet";
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("TMPDIR", t.Pfad());
  env.insert("KIRO_TEST_MARKER", marker);
  env.insert("KIRO_TEST_SLEEP", "6000");
  p.setProcessEnvironment(env);
  QElapsedTimer uhr;
  uhr.start();
  // The launcher's output reaches the test only through cat.
  p.start("/bin/sh", {"-c", QString("\"%1\" | cat").arg(KIRO_TESTSTARTER)});
  ASSERT_TRUE(p.waitForFinished(30000));
  const qint64 dauer = uhr.elapsed();
  EXPECT_EQ(p.exitCode(), 0);
  EXPECT_EQ(QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts),
            (QStringList{"Extracting _InstSetup/lib/sevenzip/7z.so", "Extracting Paketlader",
                         "Starting Paketlader (log: " + Eigen(t.Pfad()) + "Paketlader.log)"}));
  EXPECT_LT(dauer, 4000) << "the pipe stayed open while the program ran";
  ASSERT_TRUE(Warten(marker, 10000));
  const QString log = Eigen(t.Pfad()) + "Paketlader.log";
  // The marker is written before either output line, so the log is polled for up to 100 × 20 ms
  // until the stderr line is there.
  for (int i = 0; i < 100 && !kiro::test::Lesen(log).contains("payload stderr"); ++i) QThread::msleep(20);
  // Both streams land in one file in write order, because stderr is a duplicate of the log's
  // descriptor.
  EXPECT_EQ(kiro::test::Lesen(log), "payload stdout\npayload stderr\n");
}

// A plain file named kiro-<uid> takes the place of the per-user folder, so the launcher cannot use
// it.
TEST(Paketstarter, UnusableTempFolderGivesOneLineAndStartsNothing) {
  kiro::test::TempOrdner t;
  t.Schreiben("kiro-" + QString::number(::getuid()), "a file where the folder must be");
  const Lauf l = Starter(t.Pfad(), t / "gestartet");
  EXPECT_NE(l.code, 0);
  ASSERT_EQ(l.zeilen.size(), 1);
  EXPECT_TRUE(l.zeilen[0].startsWith("ETempFolderError: ")) << l.zeilen[0].toStdString();
  // Gives a program that was started anyway time to leave its marker.
  QThread::msleep(300);
  EXPECT_FALSE(QFileInfo::exists(t / "gestartet"));
}

// The first payload sleeps 4 s after writing its marker, so its executable is still busy when the
// second launcher runs.
TEST(Paketstarter, ASecondStartWhileTheInstallerRunsSaysItRuns) {
  kiro::test::TempOrdner t;
  const Lauf erster = Starter(t.Pfad(), t / "erster", 4000);
  ASSERT_EQ(erster.code, 0);
  ASSERT_TRUE(Warten(t / "erster", 10000));

  const Lauf zweiter = Starter(t.Pfad(), t / "zweiter");
  EXPECT_NE(zweiter.code, 0);
  ASSERT_EQ(zweiter.zeilen.size(), 3);
  EXPECT_EQ(zweiter.zeilen[0], "Extracting _InstSetup/lib/sevenzip/7z.so");
  EXPECT_EQ(zweiter.zeilen[1], "Extracting Paketlader");
  EXPECT_EQ(zweiter.zeilen[2], "EFCreateError: Cannot create file \"" + Eigen(t.Pfad()) +
                                   "Paketlader\". Text file busy: Paketlader is already running from " +
                                   Eigen(t.Pfad()));
  // Gives a wrongly started second payload time to write its own marker.
  QThread::msleep(500);
  EXPECT_FALSE(QFileInfo::exists(t / "zweiter"));
  EXPECT_EQ(kiro::test::Lesen(Eigen(t.Pfad()) + "Paketlader"), kiro::test::Lesen(KIRO_TESTPAYLOAD))
      << "the running copy stays intact";
  // The refused launcher leaves no temporary beside the running program.
  EXPECT_EQ(kiro::test::Temporaere(Eigen(t.Pfad()) + "Paketlader"), QStringList());
}

// Two launchers started at the same moment: each writes a temporary of its own, one starts
// the program, the other says that it already runs from that folder. Nothing half-written or
// temporary stays, and the library is whole.
TEST(Paketstarter, TwoLaunchersAtOnceStartOneProgram) {
  // Eight rounds, because which launcher wins the folder lock differs from run to run.
  for (int runde = 0; runde < 8; ++runde) {
    SCOPED_TRACE(runde);
    kiro::test::TempOrdner t;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TMPDIR", t.Pfad());
    env.insert("KIRO_TEST_MARKER", t / "gestartet");
    // Each payload start appends one line to this file, so a count of 1 means exactly one start.
    env.insert("KIRO_TEST_STARTS", t / "starts");
    env.insert("KIRO_TEST_SLEEP", "5000");
    QProcess a, b;
    for (QProcess* p : {&a, &b}) p->setProcessEnvironment(env);
    a.start(KIRO_TESTSTARTER, {});
    b.start(KIRO_TESTSTARTER, {});
    ASSERT_TRUE(a.waitForFinished(30000));
    ASSERT_TRUE(b.waitForFinished(30000));
    const QString ausgaben[] = {QString::fromUtf8(a.readAllStandardOutput()), QString::fromUtf8(b.readAllStandardOutput())};
    const QString ordner = Eigen(t.Pfad());
    int gestartet = 0, laeuftSchon = 0;
    for (const QString& aus : ausgaben) {
      gestartet += aus.contains("Starting Paketlader");
      laeuftSchon += aus.contains("Text file busy: Paketlader is already running from " + ordner);
    }
    EXPECT_EQ(gestartet, 1) << ausgaben[0].toStdString() << "|" << ausgaben[1].toStdString();
    EXPECT_EQ(laeuftSchon, 1) << ausgaben[0].toStdString() << "|" << ausgaben[1].toStdString();
    // One launcher exits with 0 and the other with 1, so the sum is 1.
    EXPECT_EQ(a.exitCode() + b.exitCode(), 1);
    ASSERT_TRUE(Warten(t / "gestartet", 10000));
    EXPECT_EQ(kiro::test::Lesen(t / "starts").count('\n'), 1);
    EXPECT_EQ(kiro::test::Lesen(ordner + "_InstSetup/lib/sevenzip/7z.so"), kiro::test::Lesen(KIRO_SEVENZIP));
    EXPECT_EQ(kiro::test::Lesen(ordner + "Paketlader"), kiro::test::Lesen(KIRO_TESTPAYLOAD));
    EXPECT_EQ(kiro::test::Temporaere(ordner + "Paketlader"), QStringList());
    EXPECT_EQ(kiro::test::Temporaere(ordner + "_InstSetup/lib/sevenzip/7z.so"), QStringList());
  }
}

// Its lines are information only: a reader that has gone away stops neither the launcher nor
// the start of the program.
TEST(Paketstarter, AClosedOutputPipeStopsNothing) {
  kiro::test::TempOrdner t;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("TMPDIR", t.Pfad());
  env.insert("KIRO_TEST_MARKER", t / "gestartet");
  const pid_t pid = kiro::test::OhneLeserStarten(KIRO_TESTSTARTER, env);
  ASSERT_GT(pid, 0);
  const int status = kiro::test::EndeAbwarten(pid, 30000);
  ASSERT_NE(status, -1);
  EXPECT_FALSE(WIFSIGNALED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ASSERT_TRUE(Warten(t / "gestartet", 10000));
  EXPECT_EQ(kiro::test::Lesen(t / "gestartet").trimmed(), (Eigen(t.Pfad()) + "Paketlader").toUtf8());
}

// A temp folder that fills up while the library is written (here: the process's file-size
// limit, as a full disk would) leaves no half-written new library behind.
TEST(Paketstarter, AFullTempFolderLeavesNoPartialLibrary) {
  kiro::test::TempOrdner t;
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("TMPDIR", t.Pfad());
  env.insert("KIRO_TEST_MARKER", t / "gestartet");
  p.setProcessEnvironment(env);
  // 128 blocks of 512 bytes: far less than the library; the write fails instead of killing.
  p.start("/bin/sh", {"-c", "trap '' XFSZ; ulimit -f 128; exec \"$0\"", KIRO_TESTSTARTER});
  ASSERT_TRUE(p.waitForFinished(30000));
  const QStringList zeilen = QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
  EXPECT_NE(p.exitCode(), 0);
  // The "Extracting" line for the library, then the write error. The program is never reached.
  ASSERT_EQ(zeilen.size(), 2) << zeilen.join('|').toStdString();
  EXPECT_TRUE(zeilen[1].startsWith("EWriteError: ")) << zeilen[1].toStdString();
  const QString ordner = Eigen(t.Pfad()) + "_InstSetup/lib/sevenzip/";
  // The library folder holds neither a partial library nor its temporary.
  EXPECT_EQ(kiro::test::Baum(ordner), QStringList());
}

// A real small file system that has room for the library but not for the program: the program
// that was not written whole does not stay, nor does its temporary, and an earlier whole copy
// keeps its bytes.
TEST(Paketstarter, AFullTmpfsLeavesNoPartialProgram) {
  // Needs root. The test first enters a mount namespace of its own and makes / recursively
  // private, so the tmpfs mount stays inside this process.
  if (::geteuid() != 0 || ::unshare(CLONE_NEWNS) != 0 ||
      ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
    GTEST_SKIP() << "mounting a tmpfs needs root";
  const qint64 seite = 4096;
  // The library size rounded up to whole pages, e.g. 10000 bytes gives (10000 + 4095) / 4096 ×
  // 4096 = 12288.
  const qint64 bibliothek = (QFileInfo(KIRO_SEVENZIP).size() + seite - 1) / seite * seite;
  // The payload must be larger than the two spare pages, so it cannot fit once the library is
  // written.
  ASSERT_GT(QFileInfo(KIRO_TESTPAYLOAD).size(), 2 * seite);
  // Runs once with no program in the folder and once with a small earlier one.
  for (const bool frueher : {false, true}) {
    SCOPED_TRACE(frueher ? "an earlier program there" : "no program there");
    kiro::test::TempOrdner t;
    const QByteArray wurzel = QFile::encodeName(t / "tmp");
    ASSERT_TRUE(QDir().mkpath(t / "tmp"));
    // Room for the library plus two pages.
    const QByteArray optionen = "size=" + QByteArray::number(bibliothek + 2 * seite);
    ASSERT_EQ(::mount("kirotest", wurzel.constData(), "tmpfs", 0, optionen.constData()), 0) << std::strerror(errno);
    const QString ordner = Eigen(t / "tmp/");
    if (frueher) {
      ASSERT_TRUE(QDir().mkpath(ordner));
      // The folder is made ahead, owner-only, before the earlier program is placed in it.
      ASSERT_EQ(::chmod(QFile::encodeName(ordner).constData(), 0700), 0);
      // A small script that is not running, so the launcher's busy check lets the replacement go
      // ahead.
      t.Schreiben("tmp/kiro-" + QString::number(::getuid()) + "/Paketlader", "#!/bin/sh\nexit 0\n");
      ASSERT_TRUE(QFile::setPermissions(ordner + "Paketlader", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }
    const Lauf l = Starter(t / "tmp/", t / "gestartet");
    EXPECT_NE(l.code, 0);
    ASSERT_EQ(l.zeilen.size(), 3) << l.zeilen.join('|').toStdString();
    // The third line is the ENOSPC text of the failed program write.
    EXPECT_EQ(l.zeilen[2], "EWriteError: Error writing file \"" + ordner + "Paketlader\". No space left on device");
    EXPECT_EQ(kiro::test::Lesen(ordner + "_InstSetup/lib/sevenzip/7z.so"), kiro::test::Lesen(KIRO_SEVENZIP));
    // The rename never happened, so an earlier program keeps its bytes and a new one never
    // appears.
    if (frueher)
      EXPECT_EQ(kiro::test::Lesen(ordner + "Paketlader"), "#!/bin/sh\nexit 0\n");
    else
      EXPECT_FALSE(QFileInfo::exists(ordner + "Paketlader"));
    EXPECT_EQ(kiro::test::Temporaere(ordner + "Paketlader"), QStringList());
    ::umount2(wurzel.constData(), MNT_DETACH);
  }
}

// Resource names match without regard to case, and a missing resource skips its "Extracting" step.
TEST(Paketstarter, MissingResourcesSkipTheirStepsAndResourceNamesIgnoreCase) {
  static const unsigned char daten[] = {'x'};
  const TRessource res[] = {{"PAKETLADER", daten, 1}};
  EXPECT_EQ(RessourceFinden(res, "Paketlader"), &res[0]);
  EXPECT_EQ(RessourceFinden(res, "7za"), nullptr);

  kiro::test::TempOrdner t;
  // Ausfuehren runs in this process, so the environment here decides the per-user folder.
  qputenv("TMPDIR", t.Pfad().toUtf8());
  std::ostringstream aus;
  std::string gestartet;
  // With no resources nothing is written, yet the program path is still handed to the starter.
  EXPECT_EQ(Ausfuehren({}, aus, [&](const std::string& p) { gestartet = p; }), 0);
  EXPECT_EQ(aus.str(), "Starting Paketlader (log: " + Eigen(t.Pfad()).toStdString() + "Paketlader.log)\n");
  EXPECT_EQ(QString::fromStdString(gestartet), Eigen(t.Pfad()) + "Paketlader");

  std::ostringstream aus2;
  // A starter that throws gives exit code 1 and a line with the exception's class name after the
  // "Starting" line.
  EXPECT_EQ(Ausfuehren(res, aus2, [](const std::string& p) { throw EStartError("Cannot start \"" + p + "\". x"); }), 1);
  EXPECT_EQ(aus2.str(), "Extracting Paketlader\nStarting Paketlader (log: " + Eigen(t.Pfad()).toStdString() +
                            "Paketlader.log)\nEStartError: Cannot start \"" + Eigen(t.Pfad()).toStdString() +
                            "Paketlader\". x\n");
  // Restores the environment for later tests.
  qunsetenv("TMPDIR");
}

}  // namespace
