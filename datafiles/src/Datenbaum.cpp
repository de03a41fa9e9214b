#include "Datenbaum.h"

#include "foundation/Dateifunktionen.h"
#include "foundation/Konvertierung.h"

#include <QFile>
#include <QString>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <optional>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kiro::intern {

std::int64_t GroessterBaum() {
  constexpr std::int64_t kObergrenze = std::int64_t(1) << 30;
  const long seiten = ::sysconf(_SC_PHYS_PAGES), seite = ::sysconf(_SC_PAGESIZE);
  if (seiten <= 0 || seite <= 0) return kObergrenze;
  return std::min(kObergrenze, std::int64_t(seiten) * seite / 8);
}

QByteArray EchterPfad(int Fd) {
  char echt[PATH_MAX + 1];
  const ssize_t n = ::readlink(("/proc/self/fd/" + std::to_string(Fd)).c_str(), echt, PATH_MAX);
  return n > 0 ? QByteArray(echt, n) : QByteArray();
}

bool Unterhalb(const QByteArray& Echt, const QByteArray& Wurzel) {
  return !Echt.isEmpty() && !Wurzel.isEmpty() && Echt.startsWith(Wurzel == "/" ? Wurzel : Wurzel + '/');
}

TLinkZiel LinkAnsehen(int OrdnerFd, const char* Name, const QByteArray& Wurzel, std::uint64_t Mount) {
  TLinkZiel ziel;
  // A path handle opens nothing: a device behind the link (a watchdog, a tape) is never opened.
  const int pfad = ::openat(OrdnerFd, Name, O_PATH | O_CLOEXEC);
  struct stat st {};
  if (pfad < 0 || ::fstat(pfad, &st) != 0) {
    if (pfad >= 0) ::close(pfad);
    return ziel;
  }
  ziel.Echt = EchterPfad(pfad);
  const bool aufDemMount = MountKennung(pfad, "") == Mount && Unterhalb(ziel.Echt, Wurzel);
  if (S_ISDIR(st.st_mode)) {
    ziel.Art = TLinkZiel::TArt::Ordner;
    ziel.ImBaum = aufDemMount;
  } else if (S_ISREG(st.st_mode)) {
    ziel.Art = TLinkZiel::TArt::Datei;
    ziel.ImBaum = aufDemMount && BekannterDateityp(QFile::decodeName(ziel.Echt), true);
    // The same file again, now to read it; a file we may not read is looked at as not there.
    ziel.Fd = ::open(("/proc/self/fd/" + std::to_string(pfad)).c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (ziel.Fd < 0) ziel.Art = TLinkZiel::TArt::Nichts;
  } else {
    ziel.Art = TLinkZiel::TArt::Anderes;
  }
  ::close(pfad);
  return ziel;
}

}  // namespace kiro::intern
