#include "foundation/Kern.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/utsname.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace kiro {

namespace {

// One level of a folder path below In, opened for reading, or only for the path where it may only
// be searched.
int StufeOeffnen(int In, const char* Name, int Extra) {
  const int fd = ::openat(In, Name, O_RDONLY | O_DIRECTORY | O_CLOEXEC | Extra);
  if (fd >= 0 || errno != EACCES) return fd;
  return ::openat(In, Name, O_PATH | O_DIRECTORY | O_CLOEXEC | Extra);
}

// Walks the folder path level by level from the top (or from the folder open as Von, for a
// relative path), creating each missing one (see OrdnerOeffnen); the last level's descriptor,
// or -1 with errno set.
int OrdnerGehen(const std::string& Pfad, bool Anlegen, bool BesitzVomOberen, int Von = -1) {
  int fd = Von >= 0 && (Pfad.empty() || Pfad[0] != '/')
               ? ::fcntl(Von, F_DUPFD_CLOEXEC, 0)
               : StufeOeffnen(AT_FDCWD, !Pfad.empty() && Pfad[0] == '/' ? "/" : ".", 0);
  for (std::size_t anfang = 0; fd >= 0 && anfang < Pfad.size();) {
    const std::size_t ende = std::min(Pfad.find('/', anfang), Pfad.size());
    const std::string teil = Pfad.substr(anfang, ende - anfang);
    anfang = ende + 1;
    if (teil.empty()) continue;
    int naechster = StufeOeffnen(fd, teil.c_str(), 0);
    int fehler = errno;
    if (naechster < 0 && fehler == ENOENT && Anlegen) {
      if (::mkdirat(fd, teil.c_str(), 0777) == 0) {
        // Made here, so nothing it could lead to through a link is ours to open.
        naechster = StufeOeffnen(fd, teil.c_str(), O_NOFOLLOW);
        fehler = errno;
        struct stat oben {};
        if (naechster >= 0 && BesitzVomOberen && ::fstat(fd, &oben) == 0 &&
            ::fchownat(naechster, "", oben.st_uid, oben.st_gid, AT_EMPTY_PATH) != 0) {
          // An ordinary user may not give a folder away; the folder is then its own.
        }
        if (naechster >= 0 && (fehler = OrdnerSynchronisieren(fd)) != 0) {
          ::close(naechster);
          naechster = -1;
        }
      } else {
        fehler = errno;
        // Made by someone else meanwhile: it is there now.
        if (fehler == EEXIST) {
          naechster = StufeOeffnen(fd, teil.c_str(), 0);
          fehler = errno;
        }
      }
    }
    ::close(fd);
    fd = naechster;
    errno = fehler;
  }
  return fd;
}

}  // namespace

int VerzeichnisAnlegen(const std::string& Pfad, bool BesitzVomOberen) {
  if (Pfad.empty()) return 0;
  const int fd = OrdnerGehen(Pfad, true, BesitzVomOberen);
  if (fd < 0) return errno;
  ::close(fd);
  return 0;
}

int OrdnerOeffnen(const std::string& Pfad, bool Anlegen) { return OrdnerGehen(Pfad, Anlegen, true); }

int OrdnerOeffnenIn(int Von, const std::string& Pfad, bool Anlegen) { return OrdnerGehen(Pfad, Anlegen, true, Von); }

int OrdnerSynchronisieren(int OrdnerFd) {
  if (::fsync(OrdnerFd) == 0) return 0;
  // A file system that cannot sync a folder keeps its names as it can.
  if (errno == EINVAL) return 0;
  if (errno != EBADF) return errno;
  // A descriptor that only names the folder (or the current folder): the folder opened to read.
  const int fd = ::openat(OrdnerFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno == EACCES ? 0 : errno;
  const int fehler = ::fsync(fd) == 0 || errno == EINVAL ? 0 : errno;
  ::close(fd);
  return fehler;
}

std::string BenutzerTempVerzeichnis(std::string* Fehler) {
  auto fehler = [&](const std::string& text) {
    if (Fehler) *Fehler = text;
    return std::string();
  };
  std::string basis = "/tmp";
  if (const char* t = std::getenv("TMPDIR"); t && t[0] == '/') basis = t;
  while (basis.size() > 1 && basis.back() == '/') basis.pop_back();
  const std::string ordner = basis + (basis == "/" ? "" : "/") + "kiro-" + std::to_string(::getuid());
  if (::mkdir(ordner.c_str(), 0700) != 0 && errno != EEXIST)
    return fehler("Cannot create " + ordner + ": " + std::strerror(errno));
  struct stat st {};
  if (::lstat(ordner.c_str(), &st) != 0) return fehler("Cannot read " + ordner + ": " + std::strerror(errno));
  if (!S_ISDIR(st.st_mode)) return fehler(ordner + " is not a folder");
  if (st.st_uid != ::getuid()) return fehler(ordner + " belongs to another user");
  if ((st.st_mode & 077) != 0) return fehler(ordner + " is open to other users");
  return ordner + "/";
}

bool AllesSchreiben(int Fd, const char* Daten, std::size_t Laenge) {
  while (Laenge > 0) {
    const ssize_t n = ::write(Fd, Daten, Laenge);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return false;
    }
    Daten += n;
    Laenge -= std::size_t(n);
  }
  return true;
}

namespace {

constexpr char kTempAnfang[] = ".~kiro-";
std::atomic<std::uint64_t> gTempZaehler{0};

// The host, as eight hex digits of its name (a name may hold any byte, a file name not).
std::string HostKennung() {
  struct utsname u {};
  if (::uname(&u) != 0) return "0";
  std::uint32_t h = 2166136261u;
  for (const char* c = u.nodename; *c; ++c) h = (h ^ std::uint8_t(*c)) * 16777619u;
  char text[9];
  std::snprintf(text, sizeof text, "%08x", h);
  return text;
}

// The boot, as the first 16 hex digits of the kernel's boot id; "0" where it cannot be read.
std::string BootKennung() {
  static const std::string boot = [] {
    std::string hex;
    const int fd = ::open("/proc/sys/kernel/random/boot_id", O_RDONLY | O_CLOEXEC);
    char text[64] = {};
    const ssize_t n = fd >= 0 ? ::read(fd, text, sizeof text - 1) : -1;
    if (fd >= 0) ::close(fd);
    for (ssize_t i = 0; i < n && hex.size() < 16; ++i)
      if (std::isxdigit(static_cast<unsigned char>(text[i]))) hex += text[i];
    return hex.size() == 16 ? hex : std::string("0");
  }();
  return boot;
}

// The pid namespace, whose process ids a run can ask about; "0" where it cannot be read.
std::string NamensraumKennung() {
  struct stat st {};
  if (::stat("/proc/self/ns/pid", &st) != 0) return "0";
  return std::to_string(st.st_ino);
}

bool NurZiffern(const std::string& Text, bool Hex) {
  if (Text.empty()) return false;
  for (const char c : Text)
    if (!(Hex ? std::isxdigit(static_cast<unsigned char>(c)) : c >= '0' && c <= '9')) return false;
  return true;
}

}  // namespace

std::string TempdateiName() {
  return kTempAnfang + HostKennung() + '-' + BootKennung() + '-' + NamensraumKennung() + '-' +
         std::to_string(::getpid()) + '.' + std::to_string(gTempZaehler.fetch_add(1));
}

bool VerwaisteTempdatei(const char* Name) {
  const std::size_t anfang = sizeof kTempAnfang - 1;
  if (std::strncmp(Name, kTempAnfang, anfang) != 0) return false;
  // "<host>-<boot>-<namespace>-<pid>.<number>" and nothing else.
  std::string teile[4];
  std::size_t n = 0;
  for (const char* p = Name + anfang; *p; ++p) {
    if (*p == '-' && ++n == 4) return false;
    if (*p != '-') teile[n] += *p;
  }
  const std::size_t punkt = teile[3].find('.');
  if (n != 3 || punkt == std::string::npos || !NurZiffern(teile[3].substr(0, punkt), false) ||
      !NurZiffern(teile[3].substr(punkt + 1), false) || !NurZiffern(teile[0], true) || !NurZiffern(teile[1], true) ||
      !NurZiffern(teile[2], false))
    return false;
  // Only where its process id means what it means here can its process be asked about.
  const std::string boot = BootKennung(), raum = NamensraumKennung();
  if (boot == "0" || raum == "0" || teile[0] != HostKennung() || teile[1] != boot || teile[2] != raum) return false;
  if (punkt > 10) return false;
  const long long pid = std::stoll(teile[3].substr(0, punkt));
  if (pid <= 0 || pid > INT_MAX || pid == ::getpid()) return false;
  return ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
}

void VerwaisteTempdateienEntfernen(int OrdnerFd) {
  const int fd = ::openat(OrdnerFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  DIR* d = ::fdopendir(fd);
  if (!d) {
    ::close(fd);
    return;
  }
  while (const dirent* e = ::readdir(d)) {
    struct stat datei {};
    if (VerwaisteTempdatei(e->d_name) && ::fstatat(fd, e->d_name, &datei, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(datei.st_mode))
      ::unlinkat(fd, e->d_name, 0);
  }
  ::closedir(d);
}

void VerwaisteTempdateienEntfernen(const std::string& Ordner) {
  const int fd = ::open(Ordner.empty() ? "." : Ordner.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  VerwaisteTempdateienEntfernen(fd);
  ::close(fd);
}

int TempdateiAnlegen(int OrdnerFd, const std::string& Vorne, mode_t Modus, std::string& Name) {
  constexpr int kMaxVersuche = 100;
  for (int i = 0; i < kMaxVersuche; ++i) {
    Name = Vorne + TempdateiName();
    const int fd = ::openat(OrdnerFd, Name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, Modus);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

int FrischeTempdatei(const std::string& Ziel, mode_t Modus, std::string& Temp) {
  const std::size_t trenner = Ziel.find_last_of('/');
  const std::string ordner = trenner == std::string::npos ? std::string() : Ziel.substr(0, trenner + 1);
  VerwaisteTempdateienEntfernen(ordner);
  return TempdateiAnlegen(AT_FDCWD, ordner, Modus, Temp);
}

// --- what a file holds beside its bytes ---

TDateiStand TDateiStand::Aus(const struct stat& St) { return {St.st_dev, St.st_ino, St.st_size, St.st_ctim}; }

bool TDateiStand::operator==(const TDateiStand& B) const {
  return Geraet == B.Geraet && Inode == B.Inode && Groesse == B.Groesse && Aenderung.tv_sec == B.Aenderung.tv_sec &&
         Aenderung.tv_nsec == B.Aenderung.tv_nsec;
}

namespace {

constexpr char kAcl[] = "system.posix_acl_access";

// The attributes of an open file: through the descriptor, or, for one that only names the file
// (O_PATH: a file that may not be read still lends its ACL), through its path below /proc.
class TAttributQuelle {
 public:
  explicit TAttributQuelle(int Fd) : FFd(Fd) {
    const int flags = ::fcntl(Fd, F_GETFL);
    if (flags >= 0 && (flags & O_PATH)) FPfad = "/proc/self/fd/" + std::to_string(Fd);
  }
  ssize_t Namen(char* Puffer, std::size_t Groesse) const {
    return FPfad.empty() ? ::flistxattr(FFd, Puffer, Groesse) : ::listxattr(FPfad.c_str(), Puffer, Groesse);
  }
  ssize_t Wert(const char* Name, char* Puffer, std::size_t Groesse) const {
    return FPfad.empty() ? ::fgetxattr(FFd, Name, Puffer, Groesse) : ::getxattr(FPfad.c_str(), Name, Puffer, Groesse);
  }

 private:
  int FFd;
  std::string FPfad;
};

// Reads a list or value whose size may change between asking for it and reading it. 0 or errno.
int GanzLesen(const std::function<ssize_t(char*, std::size_t)>& Lesen, std::vector<char>& Puffer) {
  for (int versuch = 0; versuch < 8; ++versuch) {
    const ssize_t groesse = Lesen(nullptr, 0);
    if (groesse < 0) return errno;
    Puffer.resize(std::size_t(groesse) + 1);
    const ssize_t n = Lesen(Puffer.data(), Puffer.size());
    if (n >= 0) {
      Puffer.resize(std::size_t(n));
      return 0;
    }
    if (errno != ERANGE) return errno;
  }
  return ERANGE;
}

// The ACL's entry for the owning group gets no permission: the file's group is no longer the one
// it was meant for. Entries are 8 bytes (tag, permission, id; little-endian) after a 4-byte header.
void GruppeOhneRechte(std::vector<char>& Acl) {
  constexpr std::uint16_t kGruppenEintrag = 0x04;
  for (std::size_t i = 4; i + 8 <= Acl.size(); i += 8) {
    const std::uint16_t art = std::uint16_t(std::uint8_t(Acl[i]) | std::uint8_t(Acl[i + 1]) << 8);
    if (art == kGruppenEintrag) Acl[i + 2] = Acl[i + 3] = 0;
  }
}

// A new file made in a user's tree is the user's: the owner and group of the folder, where the
// process may set them.
void BesitzVomOrdner(int Fd, int OrdnerFd) {
  struct stat ordner {};
  if (::fstatat(OrdnerFd, "", &ordner, AT_EMPTY_PATH) == 0 && ::fchown(Fd, ordner.st_uid, ordner.st_gid) != 0) {
    // An ordinary user may not give a file away; it is then its own.
  }
}

// The security module's label: the system gives a new file its own.
bool IstSicherheitsetikett(const char* Name) { return std::strcmp(Name, "security.selinux") == 0; }

}  // namespace

int MetadatenUebernehmen(int Fd, int Vorbild, const struct stat& St) {
  // Owner first: a change of owner clears the setuid and setgid bits that the mode then sets.
  // Where the owner may not be set (an ordinary user), the group alone may be.
  if (::fchown(Fd, St.st_uid, St.st_gid) != 0 && (errno != EPERM || ::fchown(Fd, uid_t(-1), St.st_gid) != 0) &&
      errno != EPERM)
    return errno;
  struct stat jetzt {};
  if (::fstat(Fd, &jetzt) != 0) return errno;
  const bool besitzer = jetzt.st_uid == St.st_uid, gruppe = jetzt.st_gid == St.st_gid;

  const TAttributQuelle quelle(Vorbild);
  std::vector<char> namen;
  int fehler = GanzLesen([&](char* p, std::size_t n) { return quelle.Namen(p, n); }, namen);
  if (fehler == ENOTSUP)
    namen.clear();
  else if (fehler != 0)
    return fehler;
  bool acl = false;
  for (std::size_t i = 0; i < namen.size(); i += std::strlen(namen.data() + i) + 1) {
    const char* name = namen.data() + i;
    std::vector<char> wert;
    fehler = GanzLesen([&](char* p, std::size_t n) { return quelle.Wert(name, p, n); }, wert);
    if (fehler == ENODATA) continue;
    if (fehler != 0) return fehler;
    if (std::strcmp(name, kAcl) == 0) {
      acl = true;
      if (!gruppe) GruppeOhneRechte(wert);
    }
    // A label the system will not copy is none of the user's data.
    if (::fsetxattr(Fd, name, wert.data(), wert.size(), 0) != 0 && !IstSicherheitsetikett(name)) return errno;
  }
  // A folder's default ACL may have given the new file entries the old one had not.
  if (!acl && ::fremovexattr(Fd, kAcl) != 0 && errno != ENODATA && errno != ENOTSUP) return errno;

  // Nothing widens: the owner's bits now serve this user, who may replace the file anyway, but no
  // set-user-id; the group's bits were meant for the old group (with an ACL they are its mask,
  // and the group's own entry is emptied above). The new group's members had what others have,
  // so they keep that much of it, and never more than the old group had.
  mode_t modus = St.st_mode & 07777;
  if (!besitzer) modus &= ~mode_t(S_ISUID);
  if (!gruppe) {
    modus &= ~mode_t(S_ISGID);
    if (!acl) modus &= ~mode_t(S_IRWXG) | ((modus & S_IRWXO) << 3);
  }
  return ::fchmod(Fd, modus) == 0 ? 0 : errno;
}

// --- the replace ---

TErsetzung::~TErsetzung() { Verwerfen(); }

void TErsetzung::Verwerfen() {
  if (FFd >= 0) ::close(FFd);
  if (!FTemp.empty()) ::unlinkat(FOrdner, FTemp.c_str(), 0);
  FFd = -1;
  FTemp.clear();
}

int TErsetzung::Beginnen(int OrdnerFd, const std::string& Name, int Vorbild, const TDateiStand* Gelesen) {
  Verwerfen();
  FOrdner = OrdnerFd;
  FName = Name;
  FAltDa = false;
  struct stat alt {};
  if (::fstatat(OrdnerFd, Name.c_str(), &alt, AT_SYMLINK_NOFOLLOW) == 0) {
    if (S_ISDIR(alt.st_mode)) return EISDIR;
    if (!S_ISREG(alt.st_mode)) return kKeineRegulaereDatei;
    FAltDa = true;
    FAlt = TDateiStand::Aus(alt);
  } else if (errno != ENOENT) {
    return errno;
  }
  if (Gelesen && !(FAltDa && FAlt == *Gelesen)) return kAnderswoGeaendert;

  // The old file lends what it holds beside its bytes. It is opened without blocking and looked
  // at again: it may have been swapped meanwhile.
  int alte = -1;
  if (Vorbild < 0 && FAltDa) {
    alte = ::openat(OrdnerFd, Name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (alte < 0 && errno == EACCES) alte = ::openat(OrdnerFd, Name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (alte < 0) return errno == ENOENT || errno == ELOOP ? kAnderswoGeaendert : errno;
    if (::fstat(alte, &alt) != 0 || !(TDateiStand::Aus(alt) == FAlt)) {
      ::close(alte);
      return kAnderswoGeaendert;
    }
  }
  VerwaisteTempdateienEntfernen(OrdnerFd);
  // Private until it has its permissions; under a new name it is made as any new file is (the
  // process's umask, the folder's default ACL).
  FFd = TempdateiAnlegen(OrdnerFd, {}, Vorbild >= 0 || FAltDa ? 0600 : 0666, FTemp);
  int fehler = 0;
  if (FFd < 0) {
    fehler = errno;
    FTemp.clear();  // a name that was not made here, maybe someone's
  } else if (Vorbild >= 0) {
    struct stat vorbild {};
    fehler = ::fstat(Vorbild, &vorbild) == 0 ? MetadatenUebernehmen(FFd, Vorbild, vorbild) : errno;
  } else if (FAltDa) {
    fehler = MetadatenUebernehmen(FFd, alte, alt);
  } else {
    BesitzVomOrdner(FFd, OrdnerFd);
  }
  if (alte >= 0) ::close(alte);
  if (fehler != 0) Verwerfen();
  return fehler;
}

namespace {
TVorDemUmbenennen& Beobachter() {
  static TVorDemUmbenennen beobachter;
  return beobachter;
}
}  // namespace

TVorDemUmbenennen VorDemUmbenennenSetzen(TVorDemUmbenennen Neu) { return std::exchange(Beobachter(), std::move(Neu)); }

int UmbenennenIn(int Von, const std::string& Name, int Nach, const std::string& Neu) {
  if (Beobachter()) Beobachter()(Von, Name);
  if (::renameat(Von, Name.c_str(), Nach, Neu.c_str()) != 0) return errno;
  // Done: a folder that cannot be synced keeps the names as its file system can.
  OrdnerSynchronisieren(Nach);
  OrdnerSynchronisieren(Von);
  return 0;
}

int TErsetzung::Abschliessen(TDateiStand* Neu, const std::function<int()>& Pruefen) {
  if (FFd < 0) return EBADF;
  int fehler = ::fsync(FFd) == 0 ? 0 : errno;
  if (fehler == 0) {
    if (Beobachter()) Beobachter()(FOrdner, FName);
    // The name must still hold the file seen at the start, unchanged, or still nothing.
    struct stat jetzt {};
    if (::fstatat(FOrdner, FName.c_str(), &jetzt, AT_SYMLINK_NOFOLLOW) == 0)
      fehler = FAltDa && TDateiStand::Aus(jetzt) == FAlt ? 0 : kAnderswoGeaendert;
    else
      fehler = errno != ENOENT ? errno : FAltDa ? kAnderswoGeaendert : 0;
  }
  if (fehler == 0 && Pruefen) fehler = Pruefen();
  if (fehler == 0) {
    // A new name stays free for us alone: what another program put there meanwhile is its own.
    int r = FAltDa ? ::renameat(FOrdner, FTemp.c_str(), FOrdner, FName.c_str())
                   : ::renameat2(FOrdner, FTemp.c_str(), FOrdner, FName.c_str(), RENAME_NOREPLACE);
    if (r != 0 && !FAltDa && errno == EINVAL) r = ::renameat(FOrdner, FTemp.c_str(), FOrdner, FName.c_str());
    if (r != 0) fehler = errno == EEXIST ? kAnderswoGeaendert : errno;
  }
  if (fehler != 0) {
    Verwerfen();
    return fehler;
  }
  FTemp.clear();
  // Taken after the rename, which counts as a change of the file on some file systems.
  struct stat neu {};
  if (Neu && ::fstat(FFd, &neu) == 0) *Neu = TDateiStand::Aus(neu);
  fehler = ::close(FFd) == 0 ? 0 : errno;
  FFd = -1;
  const int sync = OrdnerSynchronisieren(FOrdner);
  return fehler != 0 ? fehler : sync;
}

// --- copying ---

int InhaltKopieren(int Von, int Nach) {
  struct stat st {};
  if (::fstat(Von, &st) != 0) return errno;
  std::vector<char> puffer(std::size_t(1) << 16);
  for (off_t stelle = 0; stelle < st.st_size;) {
    // From one hole to the next: only the data between them is read and written.
    off_t daten = ::lseek(Von, stelle, SEEK_DATA);
    off_t loch = daten >= 0 ? ::lseek(Von, daten, SEEK_HOLE) : -1;
    if (daten < 0 && errno == ENXIO) break;
    if (daten < 0 || loch < 0) {
      // A file system that cannot tell holes: all of it is data.
      if (errno != EINVAL && errno != ENOTSUP) return errno;
      daten = stelle;
      loch = st.st_size;
    }
    loch = std::min(loch, st.st_size);
    // The writes follow each other from the start of the data; the hole before it stays unwritten.
    if (::lseek(Nach, daten, SEEK_SET) < 0) return errno;
    for (off_t p = daten; p < loch;) {
      const ssize_t n = ::pread(Von, puffer.data(), std::size_t(std::min<off_t>(loch - p, off_t(puffer.size()))), p);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return errno;
      if (n == 0) {
        loch = p;  // shorter than it was: the check before the rename sees it
        break;
      }
      if (!AllesSchreiben(Nach, puffer.data(), std::size_t(n))) return errno;
      p += n;
    }
    stelle = std::max(loch, stelle + 1);
  }
  // The length, and the hole at the end that no write made.
  return ::ftruncate(Nach, st.st_size) == 0 ? 0 : errno;
}

namespace {
void RohrBruchHinnehmen(int) {}
}  // namespace

void GeschlosseneAusgabeHinnehmen() {
  struct sigaction aktion {};
  aktion.sa_handler = &RohrBruchHinnehmen;
  aktion.sa_flags = SA_RESTART;
  sigemptyset(&aktion.sa_mask);
  ::sigaction(SIGPIPE, &aktion, nullptr);
}

}  // namespace kiro
