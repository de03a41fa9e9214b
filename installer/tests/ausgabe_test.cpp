// Paketlader's output is information only: with its output going to a pipe whose reader has
// gone ("Paketlader 2>&1 | true"), the real program still comes up, asks the server, and ends
// normally on a stop signal.
#include "support/Programmumgebung.h"

#include "testsupport/HttpServer.h"
#include "testsupport/OhneLeser.h"
#include "testsupport/TempOrdner.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QString>
#include <QThread>

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>

namespace {

TEST(GeschlosseneAusgabe, PaketladerKommtHochUndEndetNormal) {
  const QString programm = QCoreApplication::applicationDirPath() + "/Paketlader";
  ASSERT_TRUE(QFileInfo(programm).isExecutable()) << programm.toStdString();
  kiro::test::HttpServer server;
  server.Setzen("/db/servertest.txt", "ok");
  kiro::test::TempOrdner t;
  QProcessEnvironment env = kiro::test::PaketladerUmgebung(t, server.BasisUrl());
  // Qt writes its debug lines from the first moment, so the closed pipe is met at once.
  env.insert("QT_LOGGING_RULES", "*.debug=true");
  env.insert("QT_FORCE_STDERR_LOGGING", "1");
  const pid_t pid = kiro::test::OhneLeserStarten(programm, env);
  ASSERT_GT(pid, 0);

  // Its window is up once its first refresh asks the server.
  const QDeadlineTimer frist(60000);
  int status = -1;
  while (server.Anfragen("/db/servertest.txt") == 0 && !frist.hasExpired()) {
    status = kiro::test::EndeAbwarten(pid, 0);
    if (status != -1) break;
    QThread::msleep(20);
  }
  if (status == -1) {
    EXPECT_GE(server.Anfragen("/db/servertest.txt"), 1) << "no server test within a minute";
    ::kill(pid, SIGTERM);
    status = kiro::test::EndeAbwarten(pid, 30000);
    if (status == -1) {
      ::kill(pid, SIGKILL);
      kiro::test::EndeAbwarten(pid, 30000);
      FAIL() << "still running after SIGTERM";
    }
  }
  EXPECT_FALSE(WIFSIGNALED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}

}  // namespace
