/*
 * Tests the external-program runner through small shell scripts written into a per-test folder.
 * Each test runs a script with ProgrammAusfuehren or ProgrammAusfuehrenMitAusgabe. It then checks
 * the result fields, the captured output, and the lines the log catcher collected. For each test
 * the fixture points TMPDIR at a second, empty folder, and TearDown checks that nothing was left
 * there. Output lines are expected to end in CR LF, and the successful runs shown here log
 * nothing. The last tests check that a time-out or cancel also ends grandchildren, and that huge
 * output is held to a bounded tail.
 */
#include "foundation/Programmlauf.h"
#include "testsupport/Protokollfaenger.h"
#include "testsupport/TempOrdner.h"

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDevice>
#include <QIODevice>
#include <QList>
#include <QString>
#include <QStringList>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>

#include <signal.h>
#include <sys/resource.h>

using namespace kiro;

namespace {

class ProgrammlaufTest : public ::testing::Test {
 protected:
  // The caller's TMPDIR is saved first so that TearDown can put it back.
  void SetUp() override {
    // The runner must leave nothing in the temp folder: give it one of its own to look at.
    FAlterTmp = qgetenv("TMPDIR");
    // The runner and its child find their temporary folder through TMPDIR, so anything they leave
    // ends up in Tmp, where TearDown can see it.
    qputenv("TMPDIR", Tmp.Pfad().toLocal8Bit());
  }
  void TearDown() override {
    // This check runs before TMPDIR is restored, so a leftover fails the test that caused it.
    EXPECT_TRUE(QDir(Tmp.Pfad()).isEmpty()) << "left in the temp folder";
    qputenv("TMPDIR", FAlterTmp);
  }

  // An executable shell script in the test's folder.
  QString Skript(const QString& Name, const QByteArray& Rumpf) {
    // The shebang lets the file be started directly by its path, with no shell named in the call.
    const QString pfad = Ordner.Schreiben(Name, "#!/bin/sh\n" + Rumpf);
    // Only the owner's execute bit is added to the existing permissions; without it the start
    // fails.
    QFile::setPermissions(pfad, QFile::permissions(pfad) | QFile::ExeOwner);
    return pfad;
  }

  // Ordner holds the scripts and working folders, Tmp is the watched TMPDIR, Log gathers the
  // runner's log lines, and FAlterTmp keeps the old TMPDIR.
  test::TempOrdner Ordner;
  test::TempOrdner Tmp;
  test::TProtokollFaenger Log;
  QByteArray FAlterTmp;
};

// printf leaves "zwei" without a newline, yet the output ends in CR LF, so a last unterminated
// line is completed. The stderr text "kaputt" appears only in parentheses in the single log line,
// which starts with type 2 and the program path.
TEST_F(ProgrammlaufTest, OutputLinesEndInCrLfAndStderrOnlyInTheFailureLine) {
  const QString p = Skript("zwei.sh", "printf 'eins\\nzwei'\necho kaputt >&2\nexit 3\n");
  const TProgrammErgebnis erg = ProgrammAusfuehren(Ordner.Pfad(), p, {});
  EXPECT_TRUE(erg.Gestartet);
  EXPECT_FALSE(erg.Erfolg);
  EXPECT_EQ(erg.Exitstatus, 3);
  EXPECT_EQ(erg.Ausgabe, "eins\r\nzwei\r\n");
  const QStringList zeilen = Log.Zeilen();
  ASSERT_EQ(zeilen.size(), 1);
  EXPECT_TRUE(zeilen[0].startsWith("2 " + p)) << zeilen[0].toStdString();
  EXPECT_TRUE(zeilen[0].endsWith("endete mit Status 3 (kaputt)")) << zeilen[0].toStdString();
}

// Exit status 0 with text only on stderr gives Erfolg, an empty Ausgabe, Fehlerausgabe without its
// trailing newline, and no log line.
TEST_F(ProgrammlaufTest, SuccessWithoutOutputIsEmptyAndSilent) {
  const QString p = Skript("still.sh", "echo nur-fehlerkanal >&2\n");
  const TProgrammErgebnis erg = ProgrammAusfuehren(Ordner.Pfad(), p, {});
  EXPECT_TRUE(erg.Erfolg);
  EXPECT_EQ(erg.Ausgabe, "");
  EXPECT_EQ(erg.Fehlerausgabe, "nur-fehlerkanal");
  EXPECT_TRUE(Log.Zeilen().isEmpty());
}

// Spaces, quotes, $(...), a glob and a semicolon each come back in brackets unchanged. This shows
// every argument arrives as one argv entry, with no splitting, expansion or command run.
TEST_F(ProgrammlaufTest, ArgumentsArriveWholeNoShellInBetween) {
  const QString p = Skript("args.sh", "for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done\n");
  const QString text = ProgrammAusfuehrenMitAusgabe(Ordner.Pfad(), p,
                                                    {"a b", "\"q\" 'r'", "$(echo no)", "*", "; rm -rf x"});
  EXPECT_EQ(text, "[a b]\r\n[\"q\" 'r']\r\n[$(echo no)]\r\n[*]\r\n[; rm -rf x]\r\n");
}

// pwd is compared with the canonical path because the temp path may hold symlinks. nice prints 19,
// the lowest priority. cat returning at once shows that stdin gives no input, and "ende" proves
// cat did not block.
TEST_F(ProgrammlaufTest, ChildSeesItsWorkingFolderLowestPriorityAndNoInput) {
  QDir(Ordner.Pfad()).mkpath("arbeit");
  const QString p = Skript("umgebung.sh", "pwd\nnice\ncat\necho ende\n");
  const QString text = ProgrammAusfuehrenMitAusgabe(Ordner / "arbeit", p, {});
  EXPECT_EQ(text, QDir(Ordner / "arbeit").canonicalPath() + "\r\n19\r\nende\r\n");
}

// A path that does not exist yields empty text and one type-2 line: "nicht gestartet (" followed
// by the system's error text.
TEST_F(ProgrammlaufTest, MissingProgramGivesEmptyTextAndOneLineWithTheReason) {
  const QString p = Ordner / "gibtsnicht";
  EXPECT_EQ(ProgrammAusfuehrenMitAusgabe(Ordner.Pfad(), p, {}), "");
  const QStringList zeilen = Log.Zeilen();
  ASSERT_EQ(zeilen.size(), 1);
  EXPECT_TRUE(zeilen[0].startsWith("2 " + p + " nicht gestartet (")) << zeilen[0].toStdString();
  EXPECT_TRUE(zeilen[0].contains("No such file or directory")) << zeilen[0].toStdString();
}

// exec makes sleep the child itself. With a 300 ms limit the run must end well before 600 s,
// keeping the "los" line written before the stop. Abbrechen returns true on its third poll;
// gefragt staying 3 shows polling ends once the cancel is seen.
TEST_F(ProgrammlaufTest, ChildThatNeverEndsIsStoppedByTheTimeOutOrTheCancel) {
  const QString p = Skript("ewig.sh", "echo los\nexec sleep 600\n");
  {
    TProgrammOptionen o;
    o.ZeitlimitMs = 300;
    QElapsedTimer uhr;
    uhr.start();
    const TProgrammErgebnis erg = ProgrammAusfuehren(Ordner.Pfad(), p, {}, o);
    EXPECT_LT(uhr.elapsed(), 60000);
    EXPECT_FALSE(erg.Erfolg);
    EXPECT_EQ(erg.Ausgabe, "los\r\n");
    const QStringList zeilen = Log.Zeilen();
    ASSERT_EQ(zeilen.size(), 1);
    EXPECT_TRUE(zeilen[0].contains("nach 300 ms beendet")) << zeilen[0].toStdString();
  }
  {
    TProgrammOptionen o;
    int gefragt = 0;
    o.Abbrechen = [&] { return ++gefragt >= 3; };
    const TProgrammErgebnis erg = ProgrammAusfuehren(Ordner.Pfad(), p, {}, o);
    EXPECT_FALSE(erg.Erfolg);
    EXPECT_EQ(gefragt, 3);
    const QStringList zeilen = Log.Zeilen();
    ASSERT_EQ(zeilen.size(), 1);
    EXPECT_TRUE(zeilen[0].endsWith("abgebrochen")) << zeilen[0].toStdString();
  }
}

// Whether the process is gone: no longer there, or only a zombie its new parent has not reaped.
bool Beendet(const QByteArray& Pid) {
  // The process state letter follows the command name, which sits in parentheses and may itself
  // contain ')'. So the last ')' is searched, and the letter sits two bytes later: in "123 (sleep)
  // Z …" the ')' is at index 10 and 'Z' is at 12.
  QFile stat(QStringLiteral("/proc/") + QString::fromLatin1(Pid.trimmed()) + QStringLiteral("/stat"));
  // No readable stat file means the process no longer exists, so it counts as ended.
  if (!stat.open(QIODevice::ReadOnly)) return true;
  const QByteArray zeile = stat.readAll();
  const qsizetype klammer = zeile.lastIndexOf(')');
  return klammer >= 0 && zeile.mid(klammer + 2, 1) == "Z";
}

// What the program started itself (svn's ssh, a shell's background job) ends with it: the
// time-out and the cancel end the whole process group.
TEST_F(ProgrammlaufTest, TimeOutAndCancelEndTheGrandchildrenToo) {
  // The background sleep is the grandchild; its pid goes to enkel.pid in the working folder before
  // the script replaces itself with another sleep.
  const QString p = Skript("enkel.sh", "sleep 30 &\necho $! > enkel.pid\nexec sleep 30\n");
  for (const bool zeitlimit : {true, false}) {
    SCOPED_TRACE(zeitlimit ? "time-out" : "cancel");
    // The old pid file is removed so the pid read below comes from this run.
    QFile::remove(Ordner / "enkel.pid");
    TProgrammOptionen o;
    int gefragt = 0;
    if (zeitlimit)
      o.ZeitlimitMs = 500;
    else
      o.Abbrechen = [&] { return ++gefragt >= 10; };
    EXPECT_FALSE(ProgrammAusfuehren(Ordner.Pfad(), p, {}, o).Erfolg);
    // The stop's log line is taken here but not checked.
    Log.Zeilen();
    QFile datei(Ordner / "enkel.pid");
    ASSERT_TRUE(datei.open(QIODevice::ReadOnly));
    const QByteArray pid = datei.readAll();
    ASSERT_FALSE(pid.trimmed().isEmpty());
    // The grandchild may take a moment to die after the group is ended, so this polls for up to 5
    // s in 20 ms steps.
    QElapsedTimer uhr;
    uhr.start();
    while (!Beendet(pid) && uhr.elapsed() < 5000) QThread::msleep(20);
    EXPECT_TRUE(Beendet(pid)) << "grandchild " << pid.trimmed().toStdString() << " still runs";
    // A grandchild that survived is killed so it does not outlive the test.
    if (!Beendet(pid)) ::kill(pid.trimmed().toInt(), SIGKILL);
  }
}

// The peak memory of this process so far, in KiB.
long Spitzenspeicher() {
  rusage r{};
  ::getrusage(RUSAGE_SELF, &r);
  // ru_maxrss is the peak resident size so far, and it can only grow. The difference taken
  // afterwards is how far the run raised that peak.
  return r.ru_maxrss;
}

TEST_F(ProgrammlaufTest, HugeOutputKeepsABoundedTailAndSaysHowMuchWasDropped) {
  // About 214 MB of numbered lines: every line "k\n" for k from 1 to 25,000,000.
  constexpr qint64 kLetzte = 25000000;
  qint64 gesamt = 0;
  // Bytes that seq writes, by digit count: each group's count of numbers times (digits + 1). For
  // example, 1..9 gives 9×2=18 and 10..99 gives 90×3=270. The last group, 10,000,000..25,000,000,
  // gives 15,000,001×9.
  for (qint64 stellen = 1, von = 1; von <= kLetzte; ++stellen, von *= 10)
    gesamt += (std::min(von * 10 - 1, kLetzte) - von + 1) * (stellen + 1);
  const QString p = Skript("viel.sh", "exec seq 1 25000000\n");
  const long vorher = Spitzenspeicher();
  const TProgrammErgebnis erg = ProgrammAusfuehren(Ordner.Pfad(), p, {});
  EXPECT_TRUE(erg.Erfolg);
  // Bounded also while the child was writing: holding it all took more than 2 GB here, and a
  // sanitizer's quarantine of freed pieces is a few hundred MB at most.
  EXPECT_LT(Spitzenspeicher() - vorher, 1024 * 1024);
  // 8 << 20 is 8,388,608 characters at most.
  EXPECT_LE(erg.Ausgabe.size(), 8 << 20);
  ASSERT_TRUE(erg.Ausgabe.endsWith("\r\n24999999\r\n25000000\r\n"));
  // The tail starts at a whole line.
  const QStringList zeilen = erg.Ausgabe.split("\r\n", Qt::SkipEmptyParts);
  ASSERT_GT(zeilen.size(), 1000);
  // The first kept number equals kLetzte minus the line count plus one, so the kept lines are
  // consecutive and the first is whole.
  EXPECT_EQ(zeilen.first().toLongLong(), kLetzte - zeilen.size() + 1);
  const qint64 behalten = erg.Ausgabe.size() - zeilen.size();  // as written: "\n" for each "\r\n"
  const QStringList log = Log.Zeilen();
  ASSERT_EQ(log.size(), 1);
  // Type 5 line; dropped bytes are the total written minus the kept ones, both counted with "\n"
  // line ends.
  EXPECT_EQ(log[0], QStringLiteral("5 %1: die ersten %2 Bytes der Ausgabe verworfen, die letzten %3 behalten")
                        .arg(p)
                        .arg(gesamt - behalten)
                        .arg(behalten));
}

}  // namespace
