/*
 * As root, runs the current test again in a child process as user kNutzerKennung and checks that
 * it passed; as any other user, it returns false at once. The child is a copy of this program in a
 * temporary folder owned by that user, which also serves as its HOME, TMPDIR and working folder.
 */
#include "testsupport/AlsNutzer.h"

#include "testsupport/TempOrdner.h"

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace kiro::test {

bool AlsNutzerWiederholt() {
  if (::geteuid() != 0) return false;
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  // The filter names only this test, so the child runs exactly one case.
  const QString filter = QString::fromUtf8(test->test_suite_name()) + u'.' + QString::fromUtf8(test->name());

  // The build folder may be closed to that user: the child runs from a copy in its own folder.
  TempOrdner t;
  const QByteArray ordner = QFile::encodeName(t.Pfad());
  // The user must own the folder to write HOME and TMPDIR files there.
  EXPECT_EQ(::chown(ordner.constData(), kNutzerKennung, kNutzerKennung), 0);
  EXPECT_EQ(::chmod(ordner.constData(), 0755), 0);
  const QString kopie = t / QStringLiteral("kind");
  EXPECT_TRUE(QFile::copy(QStringLiteral("/proc/self/exe"), kopie));
  EXPECT_EQ(::chmod(QFile::encodeName(kopie).constData(), 0755), 0);

  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("HOME"), t.Pfad());
  env.insert(QStringLiteral("TMPDIR"), t.Pfad());
  // Unset, these fall back to folders below the new HOME instead of root's folders.
  for (const char* v : {"XDG_RUNTIME_DIR", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
    env.remove(QString::fromLatin1(v));
  p.setProcessEnvironment(env);
  p.setWorkingDirectory(t.Pfad());
  p.setProcessChannelMode(QProcess::MergedChannels);
  const QString nutzer = QString::number(kNutzerKennung);
  // setpriv sets the real and effective ids and drops root's extra groups before it starts the
  // copy.
  p.start(QStringLiteral("setpriv"), {QStringLiteral("--reuid=") + nutzer, QStringLiteral("--regid=") + nutzer,
                                      QStringLiteral("--clear-groups"), kopie, QStringLiteral("--gtest_filter=") + filter});
  // Waits up to five minutes.
  EXPECT_TRUE(p.waitForFinished(300000));
  const QString ausgabe = QString::fromLocal8Bit(p.readAll());
  EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(p.exitCode(), 0) << ausgabe.toStdString();
  // A skip in the child would hide the case again.
  EXPECT_TRUE(ausgabe.contains(QStringLiteral("[  PASSED  ] 1 test.")) && !ausgabe.contains(QStringLiteral("SKIPPED")))
      << ausgabe.toStdString();
  // Returns true even when the child failed; the failed expectations above already mark the test.
  return true;
}

}  // namespace kiro::test
