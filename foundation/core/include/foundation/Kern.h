#pragma once
// Qt-free routines that both programs share (Paketstarter links no Qt).
#include <cstddef>
#include <functional>
#include <string>

#include <sys/stat.h>
#include <sys/types.h>
#include <time.h>

namespace kiro {

// Creates every missing folder of Pfad, level by level from the top. Returns 0 when Pfad is a
// folder afterwards, else the reason (an errno value) the first missing level was refused;
// a caller that ignores it notices a missing folder only when it uses it. With BesitzVomOberen
// each new folder gets the owner and group of the folder it is made in where the process may
// set them (run as root), so that a folder made in a user's tree stays the user's.
int VerzeichnisAnlegen(const std::string& Pfad, bool BesitzVomOberen = false);

// The user's own temp folder: "$TMPDIR" when set and absolute, else "/tmp", and below it
// "kiro-<uid>", created with mode 0700. The folder must be a real folder (no symbolic link)
// owned by this user with no access for others; it ends with "/".
// Returns "" and sets *Fehler when the folder cannot be made safe.
std::string BenutzerTempVerzeichnis(std::string* Fehler = nullptr);

// Writes all Laenge bytes to Fd, continuing short and interrupted writes, so that a full disk
// ends in its own error. False with errno set when a write failed.
bool AllesSchreiben(int Fd, const char* Daten, std::size_t Laenge);

// A name for a temporary file of this program that says whose it is: the program, the host,
// the boot, the pid namespace and the process ("~kiro-<host>-<boot>-<namespace>-<pid>.<number>"
// behind a dot). It is short, so it fits beside any name, and a user's "name~" is never one.
std::string TempdateiName();

// Whether Name (a bare name) is a temporary file of this program that is proven dead: made on
// this host, in this boot and in this process's pid namespace by a process that is gone. What
// a run cannot judge (another host, another boot, a container's namespace, an older name
// without them) stays, and so does one whose process id runs again (maybe another program).
bool VerwaisteTempdatei(const char* Name);

// Removes the dead temporaries of this program (regular files only) in the folder: what a killed
// run left there goes with the next run that writes there.
void VerwaisteTempdateienEntfernen(const std::string& Ordner);
// The same in the folder held open as OrdnerFd.
void VerwaisteTempdateienEntfernen(int OrdnerFd);

// Creates a new file under a fresh TempdateiName() in the folder OrdnerFd (AT_FDCWD: the current
// one), exclusively and without following a link; Vorne, a folder path with its final "/" or
// empty, is put before the name. A taken name is someone's (a link planted there) and stays; the
// next number is tried. Returns the open descriptor and sets Name to Vorne + the name; -1 with
// errno set when no name could be created.
int TempdateiAnlegen(int OrdnerFd, const std::string& Vorne, mode_t Modus, std::string& Name);

// Creates the temporary file of a replacement beside Ziel, exclusively and without following a
// link, under a fresh TempdateiName(); dead temporaries of this program in that folder are
// removed first. Returns the open descriptor and sets Temp to the path; -1 with errno set when
// no name could be created.
int FrischeTempdatei(const std::string& Ziel, mode_t Modus, std::string& Temp);

// Opens the folder Pfad ("" is the current folder) to work in it by descriptor; the path is the
// caller's and may lead through links. With Anlegen every missing level is created first, each
// new one without following a link, with the owner and group of the folder it is made in where
// the process may set them (run as root, so that a folder made in a user's tree stays the
// user's), and its name synced into that folder. The folder is opened for reading where it
// allows that (so it can be synced), else for the path alone. -1 with errno set (the reason the
// first level was refused).
int OrdnerOeffnen(const std::string& Pfad, bool Anlegen);
// The same for a relative Pfad below the folder open as Von ("" opens Von again).
int OrdnerOeffnenIn(int Von, const std::string& Pfad, bool Anlegen);

// Syncs the folder OrdnerFd, so that the names a rename or a creation put in it survive a power
// loss. A folder that may only be searched, or a file system that cannot sync folders, counts
// as synced. 0, or the reason.
int OrdnerSynchronisieren(int OrdnerFd);

// Reasons a replace fails that are no error number of the system (SystemFehlertext words them).
inline constexpr int kKeineRegulaereDatei = 0x10001;  // a FIFO, device, socket or link stands at the name
inline constexpr int kAnderswoGeaendert = 0x10002;    // another program changed the file meanwhile

// A file as it was seen: a replace checks just before its rename that the name still holds this
// file, unchanged. A write, a change of mode, owner, ACL or attribute, and a new file put in its
// place all change it.
struct TDateiStand {
  dev_t Geraet = 0;
  ino_t Inode = 0;
  off_t Groesse = 0;
  struct timespec Aenderung {};  // the change time (ctime)
  static TDateiStand Aus(const struct stat& St);
  bool operator==(const TDateiStand& B) const;
};

// Gives the new file Fd what the file Vorbild (open, its status St) holds beside its bytes: the
// owner and group where the process may set them (the group alone where only that may be set),
// the ACL, the extended attributes and the mode. Nothing is widened: permission bits meant for
// an owner or a group the file could not keep are dropped. 0, or the reason (an attribute or ACL
// the target cannot hold included).
int MetadatenUebernehmen(int Fd, int Vorbild, const struct stat& St);

// The one replace of a file in a folder the caller holds open: a new file beside the old one,
// written by the caller, synced and renamed over the old one in one step, then the folder synced.
// Only a regular file (or nothing) is replaced. The new file takes what the old one holds beside
// its bytes, or the model's (a copied file's), or for a new name the owner and group of the
// folder. A replacement that is not finished leaves the old file and no temporary.
class TErsetzung {
 public:
  TErsetzung() = default;
  ~TErsetzung();
  TErsetzung(const TErsetzung&) = delete;
  TErsetzung& operator=(const TErsetzung&) = delete;

  // Creates the new file for the entry Name of OrdnerFd (dead temporaries of this program there
  // are removed first). Vorbild: the open file whose owner, group, mode, ACL and attributes the
  // new file takes; -1 for the old file at Name. Gelesen: the state in which the caller read the
  // old file; it must still be so, here and just before the rename. 0, or the reason.
  int Beginnen(int OrdnerFd, const std::string& Name, int Vorbild = -1, const TDateiStand* Gelesen = nullptr);
  // The new file, for the caller to write.
  int Fd() const { return FFd; }
  // Syncs the new file and, if the name still holds the file seen at the start (or still none)
  // and Pruefen (the caller's own last check) answers 0, renames the new file over it and syncs
  // the folder. Neu receives the new file's state. 0, or the reason; unless the rename was done,
  // the old file is then as it was.
  int Abschliessen(TDateiStand* Neu = nullptr, const std::function<int()>& Pruefen = {});

 private:
  void Verwerfen();
  int FOrdner = -1;  // the caller's
  int FFd = -1;
  std::string FName;
  std::string FTemp;
  bool FAltDa = false;
  TDateiStand FAlt;
};

// Copies the bytes of Von from its start to Nach (both open regular files), keeping holes as
// holes: a sparse file takes no more room than it had. 0, or the reason.
int InhaltKopieren(int Von, int Nach);

// Called by every replace just before it puts its new file in place of Name in the folder
// OrdnerFd: the moment another program's change to the old file would be lost. Tests do another
// program's work here; the program leaves it empty. Returns the observer it replaces.
using TVorDemUmbenennen = std::function<void(int OrdnerFd, const std::string& Name)>;
TVorDemUmbenennen VorDemUmbenennenSetzen(TVorDemUmbenennen Neu);

// Moves the entry Name of the folder open as Von to the name Neu in the folder open as Nach, in
// one step (replacing what Neu held), and syncs both folders so that a power loss cannot undo
// it; observed just before, as a replace is. 0 once renamed, or the reason it was not (EXDEV
// across file systems).
int UmbenennenIn(int Von, const std::string& Name, int Nach, const std::string& Neu);

// A closed output (a pipe whose reader has gone, as in "Paketstarter | head -n1") stops neither
// program: a write to it then fails with EPIPE instead of ending the process, since both write
// only information there. A handler, not SIG_IGN, so that every program started later gets the
// default back when it executes.
void GeschlosseneAusgabeHinnehmen();

}  // namespace kiro
