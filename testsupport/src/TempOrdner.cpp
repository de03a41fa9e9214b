/*
 * File helpers for tests: a per-test folder under the system temp path, reading and writing files,
 * permission bits, sorted tree listings, finding leftover ".~kiro" files, a process id that has
 * already ended, and the temp file name this process would use for another id. FPfad ends in a
 * slash, so names are joined to it directly.
 */
#include "testsupport/TempOrdner.h"

#include "foundation/Kern.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QList>
#include <QString>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kiro::test {

TempOrdner::TempOrdner() : FOrdner(QDir::tempPath() + QStringLiteral("/kirotest-XXXXXX")) {
  FPfad = FOrdner.path() + u'/';
}

// Parent folders are created as needed; the path is returned even when opening or writing fails.
QString TempOrdner::Schreiben(const QString& Name, const QByteArray& Inhalt) const {
  const QString pfad = FPfad + Name;
  QDir().mkpath(QFileInfo(pfad).absolutePath());
  QFile f(pfad);
  if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(Inhalt);
  return pfad;
}

QByteArray Lesen(const QString& Pfad) {
  QFile f(Pfad);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

int Modus(const QString& Pfad) {
  struct stat st {};
  // Keeps the permission bits together with setuid, setgid and sticky; stat follows symlinks, and
  // -1 means stat failed.
  return ::stat(QFile::encodeName(Pfad).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

QStringList Baum(const QString& Ordner) {
  QStringList namen;
  QDirIterator it(Ordner, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    it.next();
    const QString rel = QDir(Ordner).relativeFilePath(it.filePath());
    // Folders get a trailing slash, but symlinks to folders are listed without one.
    namen.append(it.fileInfo().isDir() && !it.fileInfo().isSymLink() ? rel + u'/' : rel);
  }
  namen.sort();
  return namen;
}

QStringList Temporaere(const QString& Datei) {
  return QDir(QFileInfo(Datei).absolutePath())
      .entryList({QStringLiteral(".~kiro*")}, QDir::AllEntries | QDir::Hidden | QDir::System);
}

// The child leaves at once through _exit, so it runs no exit handlers of the copied test process,
// and the parent reaps it; the result is the id of a process that has ended, or -1 when fork
// fails.
long BeendeterProzess() {
  const pid_t kind = ::fork();
  if (kind == 0) ::_exit(0);
  if (kind > 0) ::waitpid(kind, nullptr, 0);
  return kind;
}

QString Tempdatei(long Pid, int Nummer) {
  // This process's own name up to its process id: "<program>-<host>-<boot>-<namespace>-".
  const QString eigen = QString::fromStdString(TempdateiName());
  // Example: an own name "prog-host-b-n-4711" with Pid 99 and Nummer 3 gives "prog-host-b-n-99.3".
  return eigen.left(eigen.lastIndexOf(u'-') + 1) + QString::number(Pid) + u'.' + QString::number(Nummer);
}

}  // namespace kiro::test
