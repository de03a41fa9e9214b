#include "launcher/Starter.h"

#include "foundation/Kern.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <fcntl.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

extern char** environ;

namespace kiro::launcher {

namespace {

std::string Systemtext(int fehler) { return std::strerror(fehler); }

bool GleichOhneGrossKlein(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto klein = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
    if (klein(a[i]) != klein(b[i])) return false;
  }
  return true;
}

// Writes the resource to a temporary of this launcher's own beside the target and renames it
// over the target only when every byte is there: a full temp folder leaves the old file (or
// none), never a half-written one, and a second launcher running at the same time writes a
// temporary of its own. The mode, with the execute bit of the program, comes last, so no
// partial file is ever executable.
void ErsetzendSpeichern(const TRessource& r, const std::string& pfad, mode_t modus) {
  std::string temp;
  const int fd = FrischeTempdatei(pfad, 0600, temp);
  if (fd < 0) throw EFCreateError("Cannot create file \"" + pfad + "\". " + Systemtext(errno));
  auto fehlschlag = [&](const std::string& text, int fehler) {
    ::close(fd);
    ::unlink(temp.c_str());
    throw EWriteError(text + Systemtext(fehler));
  };
  if (!AllesSchreiben(fd, reinterpret_cast<const char*>(r.Anfang), r.Groesse))
    fehlschlag("Error writing file \"" + pfad + "\". ", errno);
  if (::fchmod(fd, modus) != 0) fehlschlag("Error writing file \"" + pfad + "\". ", errno);
  if (::close(fd) != 0) {
    const int e = errno;
    ::unlink(temp.c_str());
    throw EWriteError("Error writing file \"" + pfad + "\". " + Systemtext(e));
  }
  if (::rename(temp.c_str(), pfad.c_str()) != 0) {
    const int e = errno;
    ::unlink(temp.c_str());
    throw EFCreateError("Cannot create file \"" + pfad + "\". " + Systemtext(e));
  }
}

// A program that runs cannot be opened for writing (ETXTBSY): that is how a second launcher
// learns that Paketlader already runs from this folder. Replacing it by a rename would work,
// but would start a second Paketlader beside the first.
void NichtLaufendPruefen(const std::string& pfad, const std::string& ordner) {
  const int fd = ::open(pfad.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd >= 0) {
    ::close(fd);
    return;
  }
  if (errno == ETXTBSY)
    throw EFCreateError("Cannot create file \"" + pfad + "\". " + Systemtext(ETXTBSY) + ": " +
                        std::string(ProgrammName) + " is already running from " + ordner);
}

// Held while the launcher writes the folder and starts the program, so that a second launcher
// started at the same moment finds the program running, not half replaced.
class TOrdnerSperre {
 public:
  explicit TOrdnerSperre(const std::string& Ordner)
      : fd_(::open(Ordner.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    if (fd_ >= 0)
      while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
      }
  }
  ~TOrdnerSperre() {
    if (fd_ >= 0) ::close(fd_);
  }
  TOrdnerSperre(const TOrdnerSperre&) = delete;
  TOrdnerSperre& operator=(const TOrdnerSperre&) = delete;

 private:
  int fd_;
};

}  // namespace

const TRessource* RessourceFinden(std::span<const TRessource> Ressourcen, std::string_view Name) {
  for (const TRessource& r : Ressourcen)
    if (GleichOhneGrossKlein(r.Name, Name)) return &r;
  return nullptr;
}

void LoesgeloestStarten(const std::string& Pfad) {
  // The program outlives the launcher: it must not hold the launcher's streams open (a pipe
  // reader such as "Paketstarter | tee" would wait for its window to close). Its input is the
  // null device, its output a log file beside it.
  const std::string protokoll = Pfad + std::string(ProtokollEndung);
  posix_spawn_file_actions_t aktionen;
  posix_spawn_file_actions_init(&aktionen);
  posix_spawn_file_actions_addopen(&aktionen, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&aktionen, 1, protokoll.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW, 0600);
  posix_spawn_file_actions_adddup2(&aktionen, 1, 2);
  posix_spawn_file_actions_addclosefrom_np(&aktionen, 3);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // A session of its own: closing the launcher's terminal must not end Paketlader.
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
  char* argv[] = {const_cast<char*>(Pfad.c_str()), nullptr};
  pid_t pid = 0;
  const int e = ::posix_spawn(&pid, Pfad.c_str(), &aktionen, &attr, argv, environ);
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&aktionen);
  if (e != 0) throw EStartError("Cannot start \"" + Pfad + "\". " + Systemtext(e));
}

int Ausfuehren(std::span<const TRessource> Ressourcen, std::ostream& Ausgabe, const TStarter& Starten) {
  try {
    std::string fehler;
    const std::string temp = BenutzerTempVerzeichnis(&fehler);
    if (temp.empty()) throw ETempFolderError(fehler);

    const TOrdnerSperre sperre(temp);
    const std::string programm = temp + std::string(ProgrammName);

    if (const TRessource* r = RessourceFinden(Ressourcen, "7za")) {
      Ausgabe << "Extracting " << BibliothekPfad << '\n' << std::flush;
      VerzeichnisAnlegen(temp + "_InstSetup/lib/sevenzip");
      // A running Paketlader keeps the library it has mapped; the new one serves the next start.
      ErsetzendSpeichern(*r, temp + std::string(BibliothekPfad), 0644);
    }
    if (const TRessource* r = RessourceFinden(Ressourcen, "Paketlader")) {
      Ausgabe << "Extracting " << ProgrammName << '\n' << std::flush;
      NichtLaufendPruefen(programm, temp);
      ErsetzendSpeichern(*r, programm, 0755);
    }
    // The started program's own output goes to its log; the line names it, so a program that
    // ends at once (no display, say) can be looked after.
    Ausgabe << "Starting " << ProgrammName << " (log: " << temp << ProgrammName << ProtokollEndung << ")\n"
            << std::flush;
    Starten(programm);
    return 0;
  } catch (const Exception& e) {
    Ausgabe << e.KlassenName() << ": " << e.what() << '\n' << std::flush;
  } catch (const std::exception& e) {
    Ausgabe << "Exception: " << e.what() << '\n' << std::flush;
  }
  return 1;
}

}  // namespace kiro::launcher
