// The file index: the walk over the official data folder and the lookup for a move.
#include "datafiles/IndexListe.h"
#include "datafiles/KiroXMLKnoten.h"

#include "datafiles/Abbruch.h"
#include "datafiles/KiroXMLDatei.h"

#include "foundation/Dateifunktionen.h"
#include "foundation/Ereignisse.h"
#include "foundation/Formatieren.h"
#include "foundation/KiroTypen.h"
#include "foundation/Konvertierung.h"
#include "foundation/Ordner.h"
#include "foundation/Pfade.h"
#include "foundation/Protokoll.h"

#include "foundation/Sprachtabelle.h"

#include "Datenbaum.h"
#include "KiroXMLObjektIntern.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kiro {

namespace {

// The index keeps names in the one comparison's form (NamensSchluessel), as the reference update
// compares them.
bool KleinerOhneGrossKlein(const QString& a, const QString& b) { return NamensSchluessel(a) < NamensSchluessel(b); }
bool GleichOhneGrossKlein(const QString& a, const QString& b) { return NamenGleich(a, b); }

qsizetype LetzterTrenner(const QString& Name) { return std::max(Name.lastIndexOf(u'\\'), Name.lastIndexOf(u'/')); }

QString Namensteil(const QString& Name) { return Name.mid(LetzterTrenner(Name) + 1); }

// An absolute, cleaned form for comparing paths; "" stands for the current folder.
QString Absolut(const QString& Pfad) {
  return QDir::cleanPath(QDir::current().absoluteFilePath(Pfad.isEmpty() ? QStringLiteral(".") : Pfad));
}

}  // namespace

std::optional<QString> Suchordner(const QString& Name, QStringList* Zwillinge) {
  // No data folder: a search would start at the current folder.
  if (Datenverzeichnis.isEmpty()) return std::nullopt;
  const std::optional<QString> pfad =
      Name.isEmpty() ? std::optional<QString>(Datenverzeichnis) : SicherVerbindenOhneGrossKlein(Datenverzeichnis, Name, Zwillinge);
  if (!pfad) return std::nullopt;
  const QString absolut = Absolut(*pfad), wurzel = Absolut(Datenverzeichnis);
  const QString echt = QFileInfo(absolut).canonicalFilePath(), echteWurzel = QFileInfo(wurzel).canonicalFilePath();
  // Not there, or leading out of the data folder: the caller judges it by this path.
  if (echt.isEmpty() || echteWurzel.isEmpty()) return absolut;
  if (echt == echteWurzel) return wurzel;
  if (echt.startsWith(echteWurzel == u'/' ? echteWurzel : echteWurzel + u'/'))
    return wurzel + u'/' + echt.mid(echteWurzel.size()).remove(0, echteWurzel == u'/' ? 0 : 1);
  return absolut;
}

bool TVerknuepfte::Hinzufuegen(const QString& Name) {
  const auto stelle = std::lower_bound(FNamen.begin(), FNamen.end(), Name, KleinerOhneGrossKlein);
  if (stelle != FNamen.end() && GleichOhneGrossKlein(*stelle, Name)) return false;
  FNamen.insert(stelle, Name);
  return true;
}

qsizetype TVerknuepfte::Suchen(const QString& Name) const {
  const auto stelle = std::lower_bound(FNamen.cbegin(), FNamen.cend(), Name, KleinerOhneGrossKlein);
  if (stelle == FNamen.cend() || !GleichOhneGrossKlein(*stelle, Name)) return -1;
  return stelle - FNamen.cbegin();
}

void TIndexListe::Aufbauen(IStatusAnzeige* StBar) {
  // A second build (every script run builds again) must not list every file twice.
  Dateien.clear();
  FWurzel.clear();
  QString ordner = DatenverzeichnisOffiziell;
  while (ordner.size() > 1 && ordner.endsWith(u'/')) ordner.chop(1);
  // Without a folder the walk would start at the current folder or the root of everything.
  if (ordner.isEmpty() || ordner == u'/' || QFileInfo(ordner).canonicalFilePath() == u'/') {
    Protokollieren(QString(), Formatieren(QStringLiteral("Ordner \"%s\" wird nicht indiziert"), {ordner}), 2);
  } else {
    FOrdner = ordner;
    // The start may be reached through a link; below it the walk goes by open folders.
    const int fd = ::open(QFile::encodeName(ordner).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    FMount = fd >= 0 ? MountKennung(fd, "") : std::nullopt;
    if (fd >= 0) FWurzel = intern::EchterPfad(fd);
    if (!FWurzel.isEmpty() && FMount) VerzeichnisIndizieren(fd, ordner, StBar);
    if (fd >= 0) ::close(fd);
  }
  Erstellt = true;
}

void TIndexListe::FremdAuslassen(const QString& Pfad) {
  for (const TDateilisteEintrag& e : std::as_const(Dateien))
    if (e.Ausgelassen == TAuslassung::FremderMount &&
        (Pfad == e.DateinameAbsolut || Pfad.startsWith(e.DateinameAbsolut + u'/')))
      return;
  Auslassen(Pfad, TAuslassung::FremderMount);
}

void TIndexListe::Auslassen(const QString& Pfad, TAuslassung Grund) {
  TDateilisteEintrag eintrag;
  eintrag.DateinameAbsolut = Pfad;
  eintrag.Ausgelassen = Grund;
  eintrag.Ungewiss = true;
  Dateien.append(std::move(eintrag));
}

// Every entry is taken by the bytes of its name, which a path text cannot always hold (a name
// that is no UTF-8) or would read differently (a backslash is a separator in data files).
void TIndexListe::VerzeichnisIndizieren(int OrdnerFd, const QString& Ordner, IStatusAnzeige* StBar) {
  std::vector<std::string> namen;
  const int kopie = ::fcntl(OrdnerFd, F_DUPFD_CLOEXEC, 0);
  DIR* d = kopie >= 0 ? ::fdopendir(kopie) : nullptr;
  if (!d) {
    if (kopie >= 0) ::close(kopie);
    Auslassen(Ordner, TAuslassung::Unlesbar);
    return;
  }
  while (const dirent* e = ::readdir(d)) {
    const char* n = e->d_name;
    if (!(n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0)))) namen.emplace_back(n);
  }
  ::closedir(d);
  for (const std::string& name : namen) {
    struct stat st {};
    if (::fstatat(OrdnerFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      // A folder that may be read but not searched lists names it hides: every one of them.
      if (errno == ENOENT) continue;
      Auslassen(Ordner, TAuslassung::Unlesbar);
      return;
    }
    const QString pfad = Ordner + u'/' + QFile::decodeName(QByteArray::fromStdString(name));
    if (S_ISDIR(st.st_mode)) {
      // Only real folders on the start's mount are walked; a mount inside is named instead.
      if (MountKennung(OrdnerFd, name.c_str()) != FMount) {
        Auslassen(pfad, TAuslassung::FremderMount);
        continue;
      }
      const int unterFd = ::openat(OrdnerFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (unterFd < 0) {
        Auslassen(pfad, TAuslassung::Unlesbar);
        continue;
      }
      VerzeichnisIndizieren(unterFd, pfad, StBar);
      ::close(unterFd);
    } else if (S_ISLNK(st.st_mode)) {
      LinkIndizieren(OrdnerFd, name, pfad);
    } else if (S_ISREG(st.st_mode)) {  // devices and pipes are no data files
      DateiIndizieren(OrdnerFd, name, pfad, StBar);
    }
  }
}

// Whether the opened file belongs to the data tree: a regular file on the start folder's mount
// (a bind mount keeps the device number, so the mount id decides).
bool TIndexListe::Enthalten(int DateiFd) const {
  struct stat st {};
  return ::fstat(DateiFd, &st) == 0 && S_ISREG(st.st_mode) && MountKennung(DateiFd, "") == FMount;
}

namespace {

// The references of the file open as Fd into Eintrag; a file read with loss, or one too large for
// the tree, names what is not known.
void AusDateiSammeln(int Fd, TDateilisteEintrag& Eintrag) {
  struct stat st {};
  if (::fstat(Fd, &st) != 0 || st.st_size > intern::GroessterBaum()) {
    Eintrag.Ungewiss = true;
    return;
  }
  TKiroXMLDatei baum;
  baum.LadenOffen(Fd, Eintrag.DateinameAbsolut);
  TIndexListe::VerknuepfungenSammeln(*baum.Basisknoten(), Eintrag);
  Eintrag.Ungewiss = baum.Verlustbehaftet() || baum.Abgeschnitten();
}

}  // namespace

void TIndexListe::DateiIndizieren(int OrdnerFd, const std::string& Name, const QString& Datei, IStatusAnzeige* StBar) {
  if (!BekannterDateityp(Datei, true)) return;
  // A file that is a mount point (a bind mount of a single file) is another file system: not
  // entered, and named, as a folder mount is.
  if (MountKennung(OrdnerFd, Name.c_str()) != FMount) {
    FremdAuslassen(Datei);
    return;
  }
  const int fd = ::openat(OrdnerFd, Name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC);
  const int fehler = errno;
  if (fd >= 0 && !Enthalten(fd)) {
    ::close(fd);
    return;
  }
  if (AbbruchVerlangt()) {
    if (fd >= 0) ::close(fd);
    return;
  }
  TDateilisteEintrag eintrag;
  eintrag.DateinameAbsolut = Datei;
  if (StBar) StBar->SimpleTextSetzen(Datei);
  EreignisseVerarbeiten();
  if (fd < 0) {
    // Listed all the same, without references, so the walk shows every data file.
    ProtokollierenFehler(fehler, Formatieren(Text(QStringLiteral("KiroXML.DateiLesen")), {Datei}), 2);
    eintrag.Ungewiss = true;
  } else {
    AusDateiSammeln(fd, eintrag);
    ::close(fd);
  }
  Dateien.append(std::move(eintrag));
}

// A link is not followed: the update does not write through it. What it leads to is read only to
// know whether it may name a moved file; a folder it leads to, or a file the index does not list
// by its own name, is recorded so that the update can name the link.
void TIndexListe::LinkIndizieren(int OrdnerFd, const std::string& Name, const QString& Datei) {
  if (AbbruchVerlangt()) return;
  intern::TLinkZiel ziel = intern::LinkAnsehen(OrdnerFd, Name.c_str(), FWurzel, *FMount);
  const bool datei = ziel.Art == intern::TLinkZiel::TArt::Datei;
  if (!datei && ziel.Art != intern::TLinkZiel::TArt::Ordner) return;
  if (ziel.Art == intern::TLinkZiel::TArt::Ordner && ziel.ImBaum) return;
  if (datei && !BekannterDateityp(Datei, true)) {
    if (ziel.Fd >= 0) ::close(ziel.Fd);
    return;
  }
  TDateilisteEintrag eintrag;
  eintrag.DateinameAbsolut = Datei;
  eintrag.Ausgelassen = datei ? TAuslassung::Link : TAuslassung::OrdnerLink;
  eintrag.Ungewiss = true;
  if (datei && ziel.ImBaum)
    eintrag.Ziel = FOrdner + QFile::decodeName(ziel.Echt.mid(FWurzel == "/" ? 0 : FWurzel.size()));
  if (ziel.Fd >= 0) {
    AusDateiSammeln(ziel.Fd, eintrag);
    ::close(ziel.Fd);
  }
  Dateien.append(std::move(eintrag));
}

void TIndexListe::VerknuepfungenSammeln(const TKiroXMLKnoten& Knoten, TDateilisteEintrag& Eintrag) {
  for (const TParse& a : Knoten.Attribute)
    if (a.Kennung == u"Dateiname") Eintrag.Verknuepfte.Hinzufuegen(NamensSchluessel(a.Wert));
  for (const auto& kind : Knoten.Unterknoten) VerknuepfungenSammeln(*kind, Eintrag);
}

void TIndexListe::VerknuepfteSuchen(const QString& VerknDateiname, const QString& Basispfad, QStringList& Ergebnis,
                                    QList<qsizetype>* Stellen) const {
  const std::optional<QString> bereich = Suchordner(Basispfad);
  if (!bereich) {
    Protokollieren(QString(), Formatieren(QStringLiteral("Pfad \"%s\" liegt nicht im Datenverzeichnis"), {Basispfad}),
                   2);
    return;
  }
  const QString altPfad = NamensSchluessel(VerknDateiname);
  const QString altName = NamensSchluessel(Namensteil(VerknDateiname));
  const QDir bereichsOrdner(*bereich);
  // Out of scope is what lies outside the folder; a name that merely holds ".." is inside.
  const auto imBereich = [&](const QString& Pfad) {
    return !bereichsOrdner.relativeFilePath(Absolut(Pfad)).split(u'/').contains(QStringLiteral(".."));
  };
  for (qsizetype i = 0; i < Dateien.size(); ++i) {
    const TDateilisteEintrag& e = Dateien[i];
    // A file whose names are not known may name the old file: the update looks at it itself.
    if (!e.Ungewiss && e.Verknuepfte.Suchen(altPfad) < 0 && e.Verknuepfte.Suchen(altName) < 0) continue;
    if (!imBereich(e.DateinameAbsolut)) continue;
    // A link to a file in scope that the index lists by its own name: that file answers for it.
    if (e.Ausgelassen == TAuslassung::Link && !e.Ziel.isEmpty() && imBereich(e.Ziel)) continue;
    Ergebnis << e.DateinameAbsolut;
    if (Stellen) *Stellen << i;
  }
}

QString TIndexListe::IndexPfad(const QString& Pfad) const {
  if (FWurzel.isEmpty() || Pfad.isEmpty()) return {};
  const QFileInfo info(Pfad);
  const QByteArray ordner = QFile::encodeName(QFileInfo(info.absolutePath()).canonicalFilePath());
  if (ordner == FWurzel) return FOrdner + u'/' + info.fileName();
  if (!intern::Unterhalb(ordner, FWurzel)) return {};
  return FOrdner + QFile::decodeName(ordner.mid(FWurzel == "/" ? 0 : FWurzel.size())) + u'/' + info.fileName();
}

namespace {

bool GleichOderDarunter(const QString& Pfad, const QString& Ordner) {
  return Pfad == Ordner || (Pfad.startsWith(Ordner) && Pfad.at(Ordner.size()) == u'/');
}

}  // namespace

void TIndexListe::Entfernt(const QString& Pfad) {
  if (Pfad.isEmpty()) return;
  // A folder deleted in part keeps what is left, and the index keeps it too.
  Dateien.removeIf([&](const TDateilisteEintrag& e) {
    return GleichOderDarunter(e.DateinameAbsolut, Pfad) && intern::Fehlt(e.DateinameAbsolut);
  });
}

void TIndexListe::Verschoben(const QString& Alt, const QString& Neu) {
  if (!Erstellt || Alt == Neu) return;
  // What stood at the target was replaced.
  if (!Neu.isEmpty())
    Dateien.removeIf([&](const TDateilisteEintrag& e) { return GleichOderDarunter(e.DateinameAbsolut, Neu); });
  bool gefunden = false;
  if (!Alt.isEmpty()) {
    for (TDateilisteEintrag& e : Dateien) {
      // A link that led to the moved file now leads nowhere.
      if (!e.Ziel.isEmpty() && GleichOderDarunter(e.Ziel, Alt)) {
        e.Ziel.clear();
        e.Verknuepfte = TVerknuepfte();
        e.Ungewiss = false;
      }
    }
    // Moved out of the walked folder: no longer in the index's care.
    if (Neu.isEmpty()) {
      Dateien.removeIf([&](const TDateilisteEintrag& e) { return GleichOderDarunter(e.DateinameAbsolut, Alt); });
      return;
    }
    for (TDateilisteEintrag& e : Dateien) {
      if (!GleichOderDarunter(e.DateinameAbsolut, Alt)) continue;
      e.DateinameAbsolut = Neu + e.DateinameAbsolut.mid(Alt.size());
      gefunden = true;
    }
    // Moved onto a file system mounted inside: the walk does not enter it, so the index takes
    // in nothing there either; the mount is named instead.
    if (gefunden && FMount && MountKennung(Neu) != FMount) {
      Dateien.removeIf([&](const TDateilisteEintrag& e) { return GleichOderDarunter(e.DateinameAbsolut, Neu); });
      FremdAuslassen(Neu);
      return;
    }
  }
  if (gefunden || Neu.isEmpty() || !FMount) return;
  // A data file (or a link) that came in from elsewhere, or from a name the index did not list,
  // is read now.
  const QFileInfo info(Neu);
  const int ordner = ::open(QFile::encodeName(info.path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (ordner < 0) return;
  struct stat st {};
  const std::string name = QFile::encodeName(info.fileName()).toStdString();
  if (::fstatat(ordner, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
    if (S_ISREG(st.st_mode)) DateiIndizieren(ordner, name, Neu, nullptr);
    if (S_ISLNK(st.st_mode)) LinkIndizieren(ordner, name, Neu);
  }
  ::close(ordner);
}

void TIndexListe::Erneuern(qsizetype Stelle, const TKiroXMLKnoten& Basis) {
  if (Stelle < 0 || Stelle >= Dateien.size()) return;
  TDateilisteEintrag& e = Dateien[Stelle];
  e.Verknuepfte = TVerknuepfte();
  VerknuepfungenSammeln(Basis, e);
  e.Ungewiss = false;
}

}  // namespace kiro
