// The README's demo: the local update server comes up, Paketstarter starts Paketlader against
// it, and the demo ends (server stopped) once Paketlader's window is gone.
#include "support/Demo.h"
#include "testsupport/TempOrdner.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <unistd.h>

namespace {

// The demo on the offscreen platform; Plattform "xcb" with a display that does not exist makes
// Paketlader fail to start.
void DemoAufPlattformStarten(QProcess& Demo, const kiro::test::TempOrdner& T, const QStringList& Argumente,
                             const QString& Plattform = "offscreen", const QString& Anzeige = ":97") {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", Plattform);
  env.insert("DISPLAY", Anzeige);
  env.remove("WAYLAND_DISPLAY");
  kiro::test::DemoStarten(Demo, T, Argumente, env);
}

TEST(Demo, ServesTheUpdateServerUntilTheWindowCloses) {
  kiro::test::TempOrdner t;
  QProcess demo;
  DemoAufPlattformStarten(demo, t, {});
  ASSERT_TRUE(demo.waitForStarted(10000));

  const pid_t pid = kiro::test::DemoPaketlader(t);
  ASSERT_NE(pid, 0) << demo.readAllStandardOutput().toStdString() << demo.readAllStandardError().toStdString();
  EXPECT_FALSE(demo.waitForFinished(500)) << "the demo waits for the window";

  ::kill(pid, SIGTERM);
  ASSERT_TRUE(demo.waitForFinished(30000));
  EXPECT_EQ(demo.exitCode(), 0);
  const QString aus = QString::fromUtf8(demo.readAllStandardOutput());
  EXPECT_TRUE(aus.contains("demo: update server on http://127.0.0.1:")) << aus.toStdString();
  EXPECT_TRUE(aus.contains("Starting Paketlader")) << aus.toStdString();
  EXPECT_TRUE(aus.endsWith("demo: window closed, update server stopped\n")) << aus.toStdString();
}

// A Paketlader that cannot start (here: a display that does not exist) ends the demo with a
// failure that shows the last lines of Paketlader's log.
TEST(Demo, EndetMitFehlerUndDemLogWennPaketladerNichtStartet) {
  kiro::test::TempOrdner t;
  QProcess demo;
  DemoAufPlattformStarten(demo, t, {}, "xcb");
  ASSERT_TRUE(demo.waitForFinished(60000));
  const QString aus = QString::fromUtf8(demo.readAllStandardOutput()) + QString::fromUtf8(demo.readAllStandardError());
  EXPECT_NE(demo.exitCode(), 0) << aus.toStdString();
  const QString log = t.Pfad() + "kiro-" + QString::number(::getuid()) + "/Paketlader.log";
  EXPECT_TRUE(aus.contains("demo: Paketlader did not start; the last lines of " + log + ":")) << aus.toStdString();
  EXPECT_TRUE(aus.contains(":97")) << "the log's own words: " << aus.toStdString();
}

// Without a display the demo drives the window itself and ends with the stick build's status.
TEST(Demo, OhneAnzeigeBautDenStickUndMachtBildschirmfotos) {
  kiro::test::TempOrdner t;
  QProcess demo;
  DemoAufPlattformStarten(demo, t, {"--ohne-anzeige", t / "demo"});
  ASSERT_TRUE(demo.waitForFinished(240000));
  const QString aus = QString::fromUtf8(demo.readAllStandardOutput());
  EXPECT_EQ(demo.exitCode(), 0) << aus.toStdString() << demo.readAllStandardError().toStdString();
  EXPECT_TRUE(aus.contains("log: Download vollständig\n")) << aus.toStdString();
  EXPECT_TRUE(aus.contains("log: Neue Daten liegen im Verzeichnis " + t / "demo/Kiro3_0001/\n")) << aus.toStdString();
  EXPECT_TRUE(aus.endsWith("demo: stick build complete\n")) << aus.toStdString();
  for (const char* bild : {"paketlader-Deutsch.png", "paketlader-English.png"}) {
    EXPECT_TRUE(aus.contains("demo: screenshot " + t / "demo/screenshots/" + bild)) << bild;
    EXPECT_GT(QFileInfo(t / "demo/screenshots/" + bild).size(), 1000) << bild;
  }
}

// The display ends (its X server is killed) inside a part download of the window the demo
// drives: the program ends as a stop signal ends it, with status 0, the run's line for a stop,
// and without the part it had begun.
TEST(Demo, EndeDerAnzeigeEndetDenLaufWieEinStoppsignal) {
  if (!QFileInfo("/usr/bin/Xvfb").isExecutable()) GTEST_SKIP() << "Xvfb is not installed";
  kiro::test::TempOrdner t;
  QProcess x;
  x.start("/usr/bin/Xvfb", {"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "800x600x24"});
  ASSERT_TRUE(x.waitForStarted(10000));
  QByteArray nummer;
  for (const QDeadlineTimer frist(30000); !nummer.contains('\n') && !frist.hasExpired();) {
    x.waitForReadyRead(200);
    nummer += x.readAllStandardOutput();
  }
  ASSERT_TRUE(nummer.contains('\n')) << "Xvfb did not come up";

  QProcess demo;
  DemoAufPlattformStarten(demo, t, {"--ohne-anzeige", t / "demo", "--langsam"}, "xcb", ":" + QString(nummer.trimmed()));
  ASSERT_TRUE(demo.waitForStarted(10000));
  // The first part has begun to arrive: a file of the work folder that is not a script grows.
  const QString arbeit = t / "demo/Kiro3_0001/KiroStick35/";
  QString teil;
  QByteArray aus;
  for (const QDeadlineTimer frist(120000); teil.isEmpty() && !frist.hasExpired() && demo.state() == QProcess::Running;) {
    demo.waitForReadyRead(20);
    aus += demo.readAllStandardOutput();
    if (!aus.contains("log: Download 1/")) continue;
    for (const QFileInfo& f : QDir(arbeit).entryInfoList(QDir::Files | QDir::Hidden))
      if (!f.fileName().endsWith(".script.xml") && !f.fileName().startsWith('.') && f.size() > 0) teil = f.fileName();
  }
  ASSERT_FALSE(teil.isEmpty()) << "no part download was reached: " << aus.toStdString();

  x.kill();
  x.waitForFinished(10000);
  ASSERT_TRUE(demo.waitForFinished(30000));
  aus += demo.readAllStandardOutput();
  const QString fehler = QString::fromUtf8(demo.readAllStandardError());
  EXPECT_TRUE(fehler.contains("The X11 connection broke")) << "the display's end was not what ended it: "
                                                           << fehler.toStdString();
  EXPECT_EQ(demo.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(demo.exitCode(), 0) << fehler.toStdString();
  EXPECT_TRUE(aus.endsWith("log: Download noch nicht komplett\n")) << aus.toStdString();
  EXPECT_FALSE(QFileInfo::exists(arbeit + teil)) << "half part left: " << teil.toStdString();
}

}  // namespace

