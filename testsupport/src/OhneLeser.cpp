/*
 * Starts a program whose standard output and error have no reader, and waits for it to end. The
 * child's stdin is /dev/null, and its fds 1 and 2 point to a pipe whose read end is already
 * closed, so each write fails and, with SIGPIPE set back to its default action, ends the child.
 */
#include "testsupport/OhneLeser.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QThread>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

namespace kiro::test {

pid_t OhneLeserStarten(const QString& Programm, const QProcessEnvironment& Umgebung) {
  int rohr[2];
  // O_CLOEXEC keeps the pipe out of the child except for the copies that dup2 makes on fds 1 and
  // 2.
  if (::pipe2(rohr, O_CLOEXEC) != 0) return -1;
  ::close(rohr[0]);
  posix_spawn_file_actions_t aktionen;
  posix_spawn_file_actions_init(&aktionen);
  posix_spawn_file_actions_addopen(&aktionen, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&aktionen, rohr[1], 1);
  posix_spawn_file_actions_adddup2(&aktionen, rohr[1], 2);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t standard;
  sigemptyset(&standard);
  sigaddset(&standard, SIGPIPE);
  sigset_t keine;
  sigemptyset(&keine);
  // Resetting SIGPIPE and clearing the mask undoes any ignore or block setting the child would
  // otherwise inherit from the tests.
  posix_spawnattr_setsigdefault(&attr, &standard);
  posix_spawnattr_setsigmask(&attr, &keine);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  const QByteArray pfad = QFile::encodeName(Programm);
  // The byte arrays keep the environment strings alive until posix_spawn has copied them.
  std::vector<QByteArray> eintraege;
  for (const QString& e : Umgebung.toStringList()) eintraege.push_back(e.toLocal8Bit());
  std::vector<char*> env;
  for (QByteArray& e : eintraege) env.push_back(e.data());
  env.push_back(nullptr);
  char* argv[] = {const_cast<char*>(pfad.constData()), nullptr};
  pid_t pid = -1;
  const int fehler = ::posix_spawn(&pid, pfad.constData(), &aktionen, &attr, argv, env.data());
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&aktionen);
  ::close(rohr[1]);
  return fehler == 0 ? pid : -1;
}

// Gives the raw waitpid status for the W* macros, or -1 on error or time-out; a child still
// running at the deadline is left running and not reaped.
int EndeAbwarten(pid_t Pid, int FristMs) {
  const QDeadlineTimer frist(FristMs);
  while (true) {
    int status = 0;
    const pid_t r = ::waitpid(Pid, &status, WNOHANG);
    if (r == Pid) return status;
    if (r < 0 || frist.hasExpired()) return -1;
    QThread::msleep(10);
  }
}

}  // namespace kiro::test
