// The install-script entries that act on files: move ("NurVerschieben"), delete ("Loeschen") and
// open ("Ausfuehren"). Every name passes the checked join below its base folder first; in the
// versioned mode single files go through the "svn" client so that the working copy records it.
#include "components/Anzeigen.h"
#include "datafiles/IndexListe.h"
#include "datafiles/Script.h"
#include "Datenbaum.h"
#include "KiroXMLObjektIntern.h"

#include "datafiles/Abbruch.h"

#include "foundation/Dateifunktionen.h"
#include "foundation/Kern.h"
#include "foundation/KiroTypen.h"
#include "foundation/Startbar.h"
#include "foundation/Ereignisse.h"
#include "foundation/Formatieren.h"
#include "foundation/Meldung.h"
#include "foundation/Ordner.h"
#include "foundation/Pfade.h"
#include "foundation/Programmlauf.h"

#include <QByteArray>
#include <QChar>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <cerrno>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kiro {

namespace {

TDesktopOeffner& Oeffner() {
  static TDesktopOeffner oeffner;
  return oeffner;
}

void Zeile(IProtokollAnsicht* UpdInfo, const QString& Text, TZeilenFarbe Farbe) {
  if (UpdInfo) UpdInfo->Eintrag(Text, Farbe);
}

QString Zitiert(const QString& Pfad) { return u'"' + Pfad + u'"'; }

// The path without a trailing separator, as the client and the log lines take it.
QString OhneTrenner(QString Pfad) {
  while (Pfad.size() > 1 && Pfad.endsWith(u'/')) Pfad.chop(1);
  return Pfad;
}

QByteArray Nativ(const QString& Pfad) { return QFile::encodeName(Pfad); }

std::optional<struct stat> Status(const QString& Pfad) {
  struct stat st{};
  if (::lstat(Nativ(Pfad).constData(), &st) != 0) return std::nullopt;
  return st;
}

// The client's path arguments are absolute: its working folder then plays no part.
QString Absolut(const QString& Pfad) { return OhneTrenner(QFileInfo(Pfad).absoluteFilePath()); }

// The client reads what follows the last "@" of a path it looks up as a revision ("Zug@2.ls");
// an "@" at the end makes it take the path as written.
QString Woertlich(const QString& Pfad) { return Pfad + u'@'; }
// The target of a move is never looked up, so a final "@" would stay in its name; but an "@"
// that begins the last component still makes the client join what follows to the folder above
// ("A/@x" became "A@x"). The client looks for the revision only behind the last "/": a final
// "/", which it drops, keeps every "@" of the name as written.
QString WoertlichZiel(const QString& Pfad) { return Pfad.section(u'/', -1).contains(u'@') ? Pfad + u'/' : Pfad; }

// One client run; the engine's window stays alive meanwhile. The user's cancel does not end a
// run that has started: the client, ended midway, leaves the working copy half changed (folders
// added without their file, a file scheduled that is not there). A run on a working copy is
// short; the cancel is taken before the next one, and the time-out still ends a client that hangs.
TProgrammErgebnis Svn(const QString& Verzeichnis, const QStringList& Parameter, bool FehlschlagMelden = true) {
  TProgrammOptionen o;
  o.FehlschlagMelden = FehlschlagMelden;
  o.Abbrechen = [] {
    EreignisseVerarbeiten();
    return false;
  };
  QStringList p{Parameter.first(), QStringLiteral("--non-interactive")};
  p += Parameter.mid(1);
  return ProgrammAusfuehren(Verzeichnis, QStringLiteral("svn"), p, o);
}

// The client failed: the runner has logged its words; the user is told once per failure.
void SvnFehlerZeigen() { MeldungZeigen(QStringLiteral("SVN-Fehler"), TMsgDlgType::mtWarning, mbOK, 0); }

// A place of a move: the folder that holds the name, held open, and the name in it.
struct TStelle {
  int Ordner = -1;
  std::string Name;
  TStelle() = default;
  TStelle(const TStelle&) = delete;
  TStelle& operator=(const TStelle&) = delete;
  TStelle(TStelle&& B) noexcept : Ordner(std::exchange(B.Ordner, -1)), Name(std::move(B.Name)) {}
  TStelle& operator=(TStelle&& B) noexcept {
    std::swap(Ordner, B.Ordner);
    std::swap(Name, B.Name);
    return *this;
  }
  ~TStelle() {
    if (Ordner >= 0) ::close(Ordner);
  }
};

// The folders a move makes for its new place. A move that fails removes them again (each one
// that is still empty), through the folders they were made in.
class TNeueOrdner {
 public:
  TNeueOrdner() = default;
  TNeueOrdner(const TNeueOrdner&) = delete;
  TNeueOrdner& operator=(const TNeueOrdner&) = delete;
  // Opens the folder Name of the folder open as In, making it (the owner's of In, where the
  // process may set that) when it is missing. -1 with errno set.
  int Oeffnen(int In, const std::string& Name) {
    struct stat st {};
    const bool fehlt = ::fstatat(In, Name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT;
    const int fd = OrdnerOeffnenIn(In, Name, true);
    if (fd >= 0 && fehlt) {
      TStelle neu;
      neu.Ordner = ::fcntl(In, F_DUPFD_CLOEXEC, 0);
      neu.Name = Name;
      if (neu.Ordner >= 0) FOrdner.push_back(std::move(neu));
    }
    return fd;
  }
  void Entfernen() {
    for (auto o = FOrdner.rbegin(); o != FOrdner.rend(); ++o) ::unlinkat(o->Ordner, o->Name.c_str(), AT_REMOVEDIR);
    FOrdner.clear();
  }

 private:
  std::vector<TStelle> FOrdner;  // in the order they were made, the deepest last
};

// The place of the checked name Pfad below Basis (as PfadPruefen gives it), reached from the
// base folder one level at a time. Every level must still lie below the base: a folder swapped
// for a link to elsewhere since the name was checked fails with kAnderswoGeaendert, so nothing
// is moved, copied or removed there. With Neue the missing levels are made. Fehler gets the
// reason when there is no place.
std::optional<TStelle> Halten(const QString& Basis, const QString& Pfad, TNeueOrdner* Neue, int& Fehler) {
  QString rest = Pfad.mid(Basis.size());
  while (rest.startsWith(u'/')) rest.remove(0, 1);
  const QStringList teile = rest.split(u'/', Qt::SkipEmptyParts);
  TStelle stelle;
  stelle.Ordner = OrdnerOeffnen(Nativ(Basis).toStdString(), false);
  if (teile.isEmpty() || stelle.Ordner < 0) {
    Fehler = teile.isEmpty() ? EINVAL : errno;
    return std::nullopt;
  }
  const QByteArray wurzel = intern::EchterPfad(stelle.Ordner);
  for (qsizetype i = 0; i + 1 < teile.size(); ++i) {
    const std::string name = Nativ(teile[i]).toStdString();
    const int naechster = Neue ? Neue->Oeffnen(stelle.Ordner, name) : OrdnerOeffnenIn(stelle.Ordner, name, false);
    if (naechster < 0) {
      Fehler = errno;
      return std::nullopt;
    }
    ::close(stelle.Ordner);
    stelle.Ordner = naechster;
    const QByteArray echt = intern::EchterPfad(naechster);
    if (echt.isEmpty() || wurzel.isEmpty() || !(echt == wurzel || intern::Unterhalb(echt, wurzel))) {
      Fehler = kAnderswoGeaendert;
      return std::nullopt;
    }
  }
  stelle.Name = Nativ(teile.last()).toStdString();
  return stelle;
}

// Copies the file at Quelle to a new file that takes Ziel's place in one step, through the one
// replace routine, as "mv" copies across file systems: the bytes with their holes, the mode,
// owner, group, ACL, extended attributes and modification time. Only a regular file is copied,
// and it is opened without blocking, so that a FIFO cannot hold the run. Just before the rename
// the source must still be the file that was copied, or another program's change would go with
// it. Then the source goes, through the folder held from the start, and that folder is synced.
// 0, or the reason; Ziel is then as it was. QuelleEntfernt tells whether the source went.
int KopierenUndErsetzen(const TStelle& Quelle, const TStelle& Ziel, bool& QuelleEntfernt) {
  QuelleEntfernt = false;
  const char* quellName = Quelle.Name.c_str();
  const int ein = ::openat(Quelle.Ordner, quellName, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  int fehler = ein >= 0 ? 0 : errno == ELOOP ? kKeineRegulaereDatei : errno;
  struct stat st{};
  if (fehler == 0 && ::fstat(ein, &st) != 0) fehler = errno;
  if (fehler == 0 && !S_ISREG(st.st_mode)) fehler = S_ISDIR(st.st_mode) ? EISDIR : kKeineRegulaereDatei;
  // The source as it was copied, still at its name.
  const auto unveraendert = [&] {
    struct stat jetzt{};
    return ::fstatat(Quelle.Ordner, quellName, &jetzt, AT_SYMLINK_NOFOLLOW) == 0 &&
           TDateiStand::Aus(jetzt) == TDateiStand::Aus(st);
  };
  {
    TErsetzung ersetzung;
    if (fehler == 0) fehler = ersetzung.Beginnen(Ziel.Ordner, Ziel.Name, ein);
    if (fehler == 0) fehler = InhaltKopieren(ein, ersetzung.Fd());
    const timespec zeiten[2] = {st.st_atim, st.st_mtim};
    if (fehler == 0 && ::futimens(ersetzung.Fd(), zeiten) != 0) fehler = errno;
    if (fehler == 0) fehler = ersetzung.Abschliessen(nullptr, [&] { return unveraendert() ? 0 : kAnderswoGeaendert; });
  }
  QuelleEntfernt = fehler == 0 && unveraendert() && ::unlinkat(Quelle.Ordner, quellName, 0) == 0;
  if (QuelleEntfernt) OrdnerSynchronisieren(Quelle.Ordner);
  if (ein >= 0) ::close(ein);
  return fehler;
}

// Whether Basis + the rest of Pfad stays below Basis when every link on the way is followed: the
// commands act on the last component itself (a link there is deleted or moved as the link), so
// only the folders above it count, and the last one too where the command follows it (a run).
// A component that does not exist yet ends the walk: what is created there is a real folder.
bool InnerhalbDerBasis(const QString& Basis, const QString& Pfad, bool ZielFolgen) {
  // No base folder yet: nothing below it to lead out.
  if (QFileInfo(Basis.isEmpty() ? QStringLiteral(".") : Basis).canonicalFilePath().isEmpty()) return true;
  QString rest = Pfad.mid(Basis.size());
  while (rest.startsWith(u'/')) rest.remove(0, 1);
  const QStringList teile = rest.split(u'/', Qt::SkipEmptyParts);
  QString weg = Basis.isEmpty() || Basis.endsWith(u'/') ? Basis : Basis + u'/';
  for (qsizetype i = 0; i < teile.size() - (ZielFolgen ? 0 : 1); ++i) {
    weg += teile[i];
    const auto st = Status(weg);
    if (!st) return true;
    if (S_ISLNK(st->st_mode) && !intern::LiegtIn(weg, Basis)) return false;
    weg += u'/';
  }
  return true;
}

// Whether the link at Pfad names the same thing from the folder Ziel: an absolute link does,
// a relative one only in its own folder.
bool RelativerLinkBleibtGueltig(const QString& Pfad, const QString& Ziel) {
  char ziel[2];
  const ssize_t n = ::readlink(Nativ(Pfad).constData(), ziel, sizeof ziel);
  if (n > 0 && ziel[0] == '/') return true;
  struct stat von{}, nach{};
  return ::stat(Nativ(QFileInfo(Pfad).path()).constData(), &von) == 0 &&
         ::stat(Nativ(Ziel).constData(), &nach) == 0 && von.st_dev == nach.st_dev && von.st_ino == nach.st_ino;
}

bool StandardOeffnen(const QString& Pfad) {
  return QProcess::startDetached(QStringLiteral("xdg-open"), {Pfad}, QFileInfo(Pfad).absolutePath());
}

}  // namespace

TDesktopOeffner DesktopOeffnerSetzen(TDesktopOeffner Neu) {
  TDesktopOeffner alt = std::move(Oeffner());
  Oeffner() = std::move(Neu);
  return alt;
}

// --- TScriptBasis ---

void TScriptBasis::NameAbweisen(IProtokollAnsicht* UpdInfo, const QString& Name, const QStringList& Zwillinge) {
  QString zeile = QStringLiteral("name refused ") + Name;
  if (!Zwillinge.isEmpty()) zeile += QStringLiteral(": fits ") + Zwillinge.join(QStringLiteral(" and "));
  Zeile(UpdInfo, zeile, TZeilenFarbe::Fehler);
}

bool TScriptBasis::DateinameZulaessig(const QString& Name) {
  return SichereKomponenten(Name) && !Name.endsWith(u'\\') && !Name.endsWith(u'/');
}

std::optional<QString> TScriptBasis::PfadPruefen(const TDatei& Datei, IProtokollAnsicht* UpdInfo, TNamensArt Art) {
  // A file's name that ends in a separator would move the file here but name a folder to the
  // update that follows: refused here, before anything moves.
  if (Art == TNamensArt::Datei && !DateinameZulaessig(Datei.Dateiname)) {
    NameAbweisen(UpdInfo, Datei.Dateiname);
    return std::nullopt;
  }
  // The folder itself (a bare "\" for instance) is refused too: deleting it would empty it.
  const QString basis = BasisVerzeichnis(Datei);
  QStringList zwillinge;
  std::optional<QString> pfad = SicherVerbindenOhneGrossKlein(basis, Datei.Dateiname, &zwillinge);
  if (pfad && (OhneTrenner(*pfad) == OhneTrenner(basis) ||
               !InnerhalbDerBasis(basis, *pfad, Art == TNamensArt::Programm)))
    pfad.reset();
  if (!pfad) NameAbweisen(UpdInfo, Datei.Dateiname, zwillinge);
  return pfad;
}

bool TScriptBasis::DateiLoeschen(const QString& Pfad, IProtokollAnsicht* UpdInfo, bool SVNModus, bool Papierkorb,
                                 const QString& Basis) {
  const auto st = Status(Pfad);
  if (!st || S_ISDIR(st->st_mode)) return true;

  if (SVNModus) {
    // After the user's cancel no client run starts.
    if (AbbruchVerlangt()) return false;
    const QString pfad = Absolut(Pfad);
    Zeile(UpdInfo, QStringLiteral("delete ") + Zitiert(pfad), TZeilenFarbe::Petrol);
    if (Svn(QFileInfo(pfad).path(), {QStringLiteral("delete"), Woertlich(pfad)}).Erfolg) return true;
    SvnFehlerZeigen();
    return false;
  }
  // Below a base, the file is reached from it one level at a time: a folder swapped for a link
  // since the name was checked leads nowhere.
  int fehler = 0;
  std::optional<TStelle> stelle;
  if (!Basis.isNull()) stelle = Halten(Basis, Pfad, nullptr, fehler);
  bool ok = Basis.isNull() || stelle;
  // A link goes for good, never what it names (a folder, a file, or nothing): the trash holds
  // nothing of value for a link.
  if (ok && Papierkorb && !S_ISLNK(st->st_mode))
    ok = stelle ? InDenPapierkorb(stelle->Ordner, QByteArray::fromStdString(stelle->Name),
                                  Nativ(QFileInfo(Absolut(Pfad)).path()))
                : InDenPapierkorb(Pfad);
  else if (ok)
    ok = stelle ? ::unlinkat(stelle->Ordner, stelle->Name.c_str(), 0) == 0 && OrdnerSynchronisieren(stelle->Ordner) == 0
                : ::unlink(Nativ(Pfad).constData()) == 0;
  if (!ok) Zeile(UpdInfo, QStringLiteral("delete failed ") + Pfad, TZeilenFarbe::Fehler);
  return ok;
}

// --- TScriptNurVerschieben ---

void TScriptNurVerschieben::Abarbeiten(IProtokollAnsicht* UpdInfo, IStatusAnzeige* StBar, TIndexListe& Indexliste,
                                       bool SVNModus, bool, bool) {
  DateiVerschieben(UpdInfo, StBar, Indexliste, SVNModus);
}

bool TScriptNurVerschieben::DateiVerschieben(IProtokollAnsicht* UpdInfo, IStatusAnzeige*, TIndexListe& Indexliste,
                                             bool SVNModus) {
  Zeile(UpdInfo, AlteDatei.Dateiname + QStringLiteral(" -> ") + NeueDatei.Dateiname, TZeilenFarbe::Grau);
  const std::optional<QString> alt = PfadPruefen(AlteDatei, UpdInfo, TNamensArt::Datei);
  const std::optional<QString> neu = PfadPruefen(NeueDatei, UpdInfo, TNamensArt::Datei);
  if (!alt || !neu) return false;

  const QString ordner = QFileInfo(*neu).path();
  const auto stAlt = Status(*alt);
  const auto stNeu = Status(*neu);
  // The index follows every move of the run, so that a later entry finds the file where it is.
  const QString altImIndex = Indexliste.IndexPfad(*alt);
  const auto verschoben = [&] {
    Indexliste.Verschoben(altImIndex, Indexliste.IndexPfad(*neu));
    return true;
  };
  // The folders made for the new place, where the move gets that far; a failed move removes them.
  std::optional<TNeueOrdner> neueOrdner;
  const auto kopieFehlgeschlagen = [&](const QString& Grund = QString()) {
    if (neueOrdner) neueOrdner->Entfernen();
    Zeile(UpdInfo,
          QStringLiteral("copy failed ") + AlteDatei.Dateiname + QStringLiteral(" -> ") + NeueDatei.Dateiname +
              (Grund.isEmpty() ? QString() : QStringLiteral(": ") + Grund),
          TZeilenFarbe::Fehler);
    return false;
  };

  // Onto itself (the checked join finds the existing file in any letter case): nothing to do,
  // and a copy would empty the file it reads.
  const bool gleicheDatei = stAlt && stNeu && stAlt->st_dev == stNeu->st_dev && stAlt->st_ino == stNeu->st_ino;
  if (gleicheDatei && OhneTrenner(*alt) == OhneTrenner(*neu)) return true;
  // Two names of one file: as "mv" does, the old name goes and the target keeps the content
  // (a rename would keep both names and do nothing). The version control is asked instead: it
  // refuses an existing target and says so.
  if (gleicheDatei && !SVNModus) {
    if (::unlink(Nativ(*alt).constData()) == 0) return verschoben();
    Zeile(UpdInfo, QStringLiteral("delete failed ") + *alt, TZeilenFarbe::Fehler);
    return false;
  }
  // A run ended after the move: the file is at its new place, and a run again goes on from
  // there. But the target may be another file that merely bears the name: the user is told.
  if (!stAlt && stNeu && S_ISREG(stNeu->st_mode)) {
    Zeile(UpdInfo,
          QStringLiteral("old file missing, existing target taken as moved: ") + AlteDatei.Dateiname +
              QStringLiteral(" -> ") + NeueDatei.Dateiname,
          TZeilenFarbe::Fehler);
    return true;
  }
  // A folder at the target would take the file in (a rename refuses it, the client moves into it).
  if (stNeu && S_ISDIR(stNeu->st_mode) && !gleicheDatei) return kopieFehlgeschlagen(SystemFehlertext(EISDIR));

  if (SVNModus) {
    // The version control takes no existing target; asked with the folders it must add, the
    // client would schedule the target for addition before it refused. Said here instead.
    if (stNeu) return kopieFehlgeschlagen(SystemFehlertext(EEXIST));
    // The user's cancel is taken before the client runs: then no run starts and the working copy
    // stays as it was. One run adds the missing folders and moves, so that no cancel can come
    // between an add and its move.
    EreignisseVerarbeiten();
    if (AbbruchVerlangt()) return false;
    if (stAlt && S_ISLNK(stAlt->st_mode) && !RelativerLinkBleibtGueltig(*alt, ordner)) return kopieFehlgeschlagen();
    const QString ordnerAbs = Absolut(ordner), altAbs = Absolut(*alt), neuAbs = Absolut(*neu);
    Zeile(UpdInfo, QStringLiteral("add --parents ") + Zitiert(ordnerAbs), TZeilenFarbe::Petrol);
    Zeile(UpdInfo, QStringLiteral("move ") + Zitiert(altAbs) + u' ' + Zitiert(neuAbs), TZeilenFarbe::Petrol);
    if (Svn(Datenverzeichnis,
            {QStringLiteral("move"), QStringLiteral("--parents"), Woertlich(altAbs), WoertlichZiel(neuAbs)})
            .Erfolg)
      return verschoben();
    SvnFehlerZeigen();
    return false;
  }

  // A relative link names its target from its own folder: in another folder it would name
  // something else or nothing. Such a move is refused here as the copy across file systems
  // refuses every link.
  if (stAlt && S_ISLNK(stAlt->st_mode) && !RelativerLinkBleibtGueltig(*alt, ordner)) return kopieFehlgeschlagen();
  if (!stAlt || S_ISDIR(stAlt->st_mode)) return kopieFehlgeschlagen(SystemFehlertext(stAlt ? EISDIR : ENOENT));
  // Both places are held from their base folders down, the new one's missing folders made on
  // the way: a folder swapped for a link since the names were checked leads nowhere.
  neueOrdner.emplace();
  int fehler = 0;
  std::optional<TStelle> von = Halten(BasisVerzeichnis(AlteDatei), *alt, nullptr, fehler);
  std::optional<TStelle> nach;
  if (von) nach = Halten(BasisVerzeichnis(NeueDatei), *neu, &*neueOrdner, fehler);
  if (!nach) return kopieFehlgeschlagen(SystemFehlertext(fehler));
  // Only a regular file (or a link) at the new place is replaced, as a save replaces only a
  // regular file: a FIFO, socket or device there is somebody's, not an old copy.
  struct stat da {};
  if (::fstatat(nach->Ordner, nach->Name.c_str(), &da, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(da.st_mode) &&
      !S_ISLNK(da.st_mode))
    return kopieFehlgeschlagen(SystemFehlertext(S_ISDIR(da.st_mode) ? EISDIR : kKeineRegulaereDatei));
  // One file system: one rename, which replaces the target in one step.
  struct stat vonSt {}, nachSt {};
  const bool einDateisystem = ::fstat(von->Ordner, &vonSt) != 0 || ::fstat(nach->Ordner, &nachSt) != 0 ||
                              vonSt.st_dev == nachSt.st_dev;
  fehler = einDateisystem ? UmbenennenIn(von->Ordner, von->Name, nach->Ordner, nach->Name) : EXDEV;
  if (fehler == 0) return verschoben();
  if (fehler != EXDEV) return kopieFehlgeschlagen(SystemFehlertext(fehler));
  // To another file system only a regular file is copied (a link, a FIFO, a socket or a device
  // is not: the copy refuses it again on the file it opens).
  if (!S_ISREG(stAlt->st_mode)) return kopieFehlgeschlagen(SystemFehlertext(kKeineRegulaereDatei));
  bool entfernt = false;
  if ((fehler = KopierenUndErsetzen(*von, *nach, entfernt)) != 0) return kopieFehlgeschlagen(SystemFehlertext(fehler));
  // The file is at its new place; a source that could not be removed is said by its own line.
  if (!entfernt) Zeile(UpdInfo, QStringLiteral("delete failed ") + *alt, TZeilenFarbe::Fehler);
  return verschoben();
}

// --- TScriptLoeschen ---

void TScriptLoeschen::Abarbeiten(IProtokollAnsicht* UpdInfo, IStatusAnzeige*, TIndexListe& Indexliste, bool SVNModus,
                                 bool KeinPapierkorb, bool VerzDirekt) {
  if (Datei.Dateiname.isEmpty()) return;
  Zeile(UpdInfo, QStringLiteral(" X> ") + Datei.Dateiname, TZeilenFarbe::Standard);
  const std::optional<QString> pfad = PfadPruefen(Datei, UpdInfo);
  if (!pfad) return;
  const auto st = Status(*pfad);
  if (!st) return;
  // What is gone is gone from the index too, so that no later entry of the run looks for it.
  const QString imIndex = Indexliste.IndexPfad(*pfad);
  if (S_ISDIR(st->st_mode)) {
    if (!VerzDirekt &&
        MeldungZeigen(Formatieren(QStringLiteral("Verzeichnis %s löschen?"), {Datei.Dateiname}),
                      TMsgDlgType::mtConfirmation, mbYes | mbNo, 0) != mrYes)
      return;
    // Reached from the base folder, as a file is: a folder swapped for a link meanwhile leads nowhere.
    int fehler = 0;
    const std::optional<TStelle> stelle = Halten(BasisVerzeichnis(Datei), *pfad, nullptr, fehler);
    if (!stelle || !VerzeichnisLoeschen(stelle->Ordner, QByteArray::fromStdString(stelle->Name),
                                        Nativ(QFileInfo(Absolut(*pfad)).path()), !KeinPapierkorb))
      Zeile(UpdInfo, QStringLiteral("delete failed ") + *pfad, TZeilenFarbe::Fehler);
  } else {
    DateiLoeschen(*pfad, UpdInfo, SVNModus, !KeinPapierkorb, BasisVerzeichnis(Datei));
  }
  Indexliste.Entfernt(imIndex);
}

// --- TScriptAusfuehren ---

void TScriptAusfuehren::Abarbeiten(IProtokollAnsicht* UpdInfo, IStatusAnzeige*, TIndexListe&, bool, bool, bool) {
  if (Datei.Dateiname.isEmpty() || Datei.Dateiname.contains(QStringLiteral(".."))) return;
  Zeile(UpdInfo, QStringLiteral(" X> ") + Datei.Dateiname, TZeilenFarbe::Standard);
  const std::optional<QString> pfad = PfadPruefen(Datei, UpdInfo, TNamensArt::Programm);
  if (!pfad) return;
  const QFileInfo info(*pfad);
  bool ok;
  if (SystemStartbar(Nativ(info.absoluteFilePath()).toStdString())) {
    QProcess prozess;
    prozess.setProgram(info.absoluteFilePath());
    prozess.setArguments(QProcess::splitCommand(Fparam));
    prozess.setWorkingDirectory(info.absolutePath());
    prozess.setStandardInputFile(QProcess::nullDevice());
    ok = prozess.startDetached();
  } else {
    ok = info.exists() && (Oeffner() ? Oeffner() : StandardOeffnen)(info.absoluteFilePath());
    if (!Fparam.isEmpty())
      Zeile(UpdInfo, QStringLiteral("parameters not passed ") + Fparam, TZeilenFarbe::Fehler);
  }
  if (!ok) Zeile(UpdInfo, QStringLiteral("start failed ") + *pfad, TZeilenFarbe::Fehler);
}

}  // namespace kiro
