#include "Arbeitsordner.h"

#include "foundation/Pfade.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QStringList>

#include "foundation/Kern.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <filesystem>
#include <system_error>
#include <optional>

namespace kiro {

TArbeitsordner::TArbeitsordner(const QString& Ziel, const QString& Name)
    : FZielPfad(Ziel), FPfad(Ziel + Name + u'/'), FName(Name) {
  // The reason a folder could not be created is the one to tell; the open after it would only
  // say that the folder is missing.
  QString ziel = Ziel;
  while (ziel.size() > 1 && ziel.endsWith(u'/')) ziel.chop(1);
  std::error_code anlegen;
  std::filesystem::create_directories(std::filesystem::path(QFile::encodeName(ziel).toStdString()), anlegen);
  FZiel = ::open(QFile::encodeName(Ziel).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (FZiel < 0) {
    FFehler = errno == ENOENT && anlegen ? anlegen.value() : errno;
    return;
  }
  const QByteArray name = QFile::encodeName(Name);
  const int angelegt = ::mkdirat(FZiel, name.constData(), 0777) == 0 || errno == EEXIST ? 0 : errno;
  FOrdner = ::openat(FZiel, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (FOrdner >= 0) {
    // Released with the descriptor, also when the program ends in any other way.
    if (::flock(FOrdner, LOCK_EX | LOCK_NB) == 0) return;
    FFehler = errno;
    FBelegt = errno == EWOULDBLOCK;
    ::close(FOrdner);
    FOrdner = -1;
    return;
  }
  FFehler = errno == ENOENT && angelegt ? angelegt : errno;
  struct stat st {};
  FVerweis = ::fstatat(FZiel, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
}

TArbeitsordner::~TArbeitsordner() {
  if (FOrdner >= 0) ::close(FOrdner);
  if (FZiel >= 0) ::close(FZiel);
}

bool TArbeitsordner::ZielUnveraendert() const {
  struct stat offen {}, jetzt {};
  return FZiel >= 0 && ::fstat(FZiel, &offen) == 0 && ::stat(QFile::encodeName(FZielPfad).constData(), &jetzt) == 0 &&
         offen.st_dev == jetzt.st_dev && offen.st_ino == jetzt.st_ino;
}

QString TArbeitsordner::Zugang() const { return QStringLiteral("/proc/self/fd/%1/").arg(FOrdner); }

namespace {

// Appends Name and a line break to the list of own files in the folder Ordner.
bool Vermerken(int Ordner, const QString& Name) {
  const QByteArray liste = QFile::encodeName(kEigeneDateien);
  const int fd = ::openat(Ordner, liste.constData(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK,
                          0666);
  if (fd < 0) return false;
  struct stat st {};
  const QByteArray zeile = Name.toUtf8() + '\n';
  const bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && AllesSchreiben(fd, zeile.constData(), std::size_t(zeile.size()));
  const int fehler = errno;
  ::close(fd);
  errno = ok ? 0 : (fehler ? fehler : EEXIST);
  return ok;
}

}  // namespace

int TArbeitsordner::DateiOeffnen(const QString& Name, int Flags, mode_t Modus) const {
  const std::optional<QStringList> teile = SichereKomponenten(Name);
  // A line break would split the name in the list of own files.
  if (!teile || Name.endsWith(u'/') || Name.endsWith(u'\\') || Name.contains(u'\n') || Name.contains(u'\r') ||
      teile->first().compare(kEigeneDateien, Qt::CaseInsensitive) == 0) {
    errno = EINVAL;
    return -1;
  }
  if (FOrdner < 0) {
    errno = FFehler ? FFehler : EBADF;
    return -1;
  }
  // Noted before it exists: a run that is killed right after still leaves a known file.
  if ((Flags & O_CREAT) && !Vermerken(FOrdner, Name)) return -1;
  const int eltern = ElternOeffnen(FOrdner, *teile);
  if (eltern < 0) return -1;
  // O_NONBLOCK: a fifo in the way must not hold the build; it is refused below.
  int fd = ::openat(eltern, QFile::encodeName(teile->last()).constData(),
                    Flags | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, Modus);
  int fehler = errno;
  if (eltern != FOrdner) ::close(eltern);
  struct stat st {};
  if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
    ::close(fd);
    fd = -1;
    fehler = S_ISDIR(st.st_mode) ? EISDIR : EEXIST;
  }
  if (fd >= 0) {
    // Reads and writes of the build wait for the disk as usual.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
  }
  errno = fehler;
  return -1;
}

QStringList TArbeitsordner::EigeneDateien() const {
  QStringList namen;
  if (FOrdner < 0) return namen;
  const int fd = ::openat(FOrdner, QFile::encodeName(kEigeneDateien).constData(),
                          O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return namen;
  struct stat st {};
  QByteArray inhalt;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    char puffer[65536];
    for (ssize_t n; (n = ::read(fd, puffer, sizeof puffer)) > 0;) inhalt.append(puffer, n);
  }
  ::close(fd);
  for (const QByteArray& zeile : inhalt.split('\n'))
    if (!zeile.isEmpty()) namen << QString::fromUtf8(zeile);
  namen.removeDuplicates();
  return namen;
}

QStringList TArbeitsordner::Eintraege() const {
  QStringList namen;
  if (FOrdner < 0) return namen;
  const int fd = ::openat(FOrdner, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* ordner = fd >= 0 ? ::fdopendir(fd) : nullptr;
  if (!ordner) {
    if (fd >= 0) ::close(fd);
    return namen;
  }
  while (const dirent* e = ::readdir(ordner)) {
    const QString name = QFile::decodeName(e->d_name);
    if (name != QLatin1String(".") && name != QLatin1String("..") && name != kEigeneDateien) namen << name;
  }
  ::closedir(ordner);
  namen.sort();
  return namen;
}

bool TArbeitsordner::DateiEntfernen(const QString& Name) const {
  const std::optional<QStringList> teile = SichereKomponenten(Name);
  if (!teile || FOrdner < 0) return false;
  const int eltern = ElternOeffnen(FOrdner, *teile);
  if (eltern < 0) return false;
  // unlinkat removes a link itself, never what it points to.
  const bool ok = ::unlinkat(eltern, QFile::encodeName(teile->last()).constData(), 0) == 0;
  if (eltern != FOrdner) ::close(eltern);
  return ok;
}

bool TArbeitsordner::OrdnerEntfernen() const {
  if (FOrdner < 0) return false;
  struct stat offen {}, jetzt {};
  const QByteArray name = QFile::encodeName(FName);
  if (::fstat(FOrdner, &offen) != 0 || ::fstatat(FZiel, name.constData(), &jetzt, AT_SYMLINK_NOFOLLOW) != 0 ||
      offen.st_dev != jetzt.st_dev || offen.st_ino != jetzt.st_ino)
    return false;
  return ::unlinkat(FZiel, name.constData(), AT_REMOVEDIR) == 0;
}

}  // namespace kiro
