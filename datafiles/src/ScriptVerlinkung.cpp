// The reference update of "Verschieben" and "NeuerLink": every data file that names the old file
// by its relative name (or by its bare name) gets the new relative name. The files come from the
// script's index when it was built, else from a walk below the own data folder's BasisPfad.
#include "components/Anzeigen.h"
#include "datafiles/IndexListe.h"
#include "datafiles/KiroXML.h"
#include "datafiles/KiroXMLKnoten.h"
#include "datafiles/Script.h"
#include "Datenbaum.h"
#include "KiroXMLObjektIntern.h"

#include "datafiles/Abbruch.h"
#include "datafiles/KiroXMLDatei.h"

#include "foundation/Ansi.h"
#include "foundation/Dateifunktionen.h"
#include "foundation/Ereignisse.h"
#include "foundation/Formatieren.h"
#include "foundation/Kern.h"
#include "foundation/KiroTypen.h"
#include "foundation/Konvertierung.h"
#include "foundation/Ordner.h"
#include "foundation/Pfade.h"

#include <QByteArray>
#include <QChar>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kiro {

namespace {

// The folder part of a name, up to and including its last separator ("" when there is none).
QString Ordnerteil(const QString& Name) {
  return Name.left(std::max(Name.lastIndexOf(u'\\'), Name.lastIndexOf(u'/')) + 1);
}

QString OhneTrenner(QString Pfad) {
  while (Pfad.size() > 1 && Pfad.endsWith(u'/')) Pfad.chop(1);
  return Pfad;
}

// The old file's bare name as the raw bytes of a data file may show it: in UTF-8, and in
// Windows-1252 (the product's older files, read without a byte-order mark), a to z in lower case
// as the quick look folds them; the letters beyond z keep their case, as the comparison of
// names does. Empty when the quick look could miss a match: when the name holds one of the
// characters an entity may stand for, or the decoder's replacement character.
QList<QByteArray> Suchmuster(const QString& Name) {
  const QString bar = Name.mid(std::max(Name.lastIndexOf(u'\\'), Name.lastIndexOf(u'/')) + 1);
  for (QChar c : bar)
    if (c == u'&' || c == u'<' || c == u'>' || c == u'"' || c == u'\'' || c == QChar(0xFFFD)) return {};
  const auto klein = [](QByteArray b) {
    for (char& c : b)
      if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return b;
  };
  QList<QByteArray> muster{klein(bar.toUtf8())};
  // Only where the code page holds every character, and where its bytes differ.
  const QByteArray ansi = NachAnsi(bar);
  if (AusAnsi(ansi) == bar && klein(ansi) != muster.front()) muster.append(klein(ansi));
  return muster;
}

enum class TBlick { Laden, Ueberspringen, KeineDatei, ZuGross, Unlesbar };

// A look at the file before it is parsed: no regular file (a link above all: the save would put a
// file in its place, and the file it names may lie anywhere) is left alone; with patterns, a file
// whose bytes can hold no value that names the old file is skipped. Every match ends with the
// old bare name; the reader drops line breaks, so they are dropped here too, and a to z compare
// in either case. The bytes are read piece by piece (holes of a sparse file, zeros that no name
// holds, are passed over), never by the file's length; a file too large for the tree, or one
// that cannot be read, is said by the caller. A UTF-16 file is loaded. Fd is the file, opened
// without blocking; it is read by position, so a load from it afterwards starts at its start.
TBlick Ansehen(int Fd, const QList<QByteArray>& Muster, int& Fehler) {
  struct stat st{};
  if (::fstat(Fd, &st) != 0 || !S_ISREG(st.st_mode)) return TBlick::KeineDatei;
  const TBlick laden = st.st_size > intern::GroessterBaum() ? TBlick::ZuGross : TBlick::Laden;
  qsizetype laengstes = 0;
  for (const QByteArray& m : Muster) laengstes = std::max(laengstes, m.size());
  if (Muster.isEmpty() || laengstes == 0) return laden;
  constexpr std::size_t kStueck = 1 << 16;
  // The end of the last piece, as far as a match could reach back from the next one.
  QByteArray puffer(qsizetype(kStueck) + laengstes, Qt::Uninitialized);
  qsizetype uebertrag = 0;
  char roh[kStueck];
  const auto fertig = [&](TBlick Blick, int Nummer = 0) {
    Fehler = Nummer;
    return Blick;
  };
  off_t pos = 0;
  bool anfang = true;
  for (;;) {
    // A hole reads as zeros: no name lies in it, and none runs across it.
    const off_t daten = ::lseek(Fd, pos, SEEK_DATA);
    if (daten < 0 && errno == ENXIO) break;
    if (daten > pos) uebertrag = 0;
    if (daten >= 0) pos = daten;
    const ssize_t r = ::pread(Fd, roh, kStueck, pos);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return fertig(TBlick::Unlesbar, errno);
    if (r == 0) break;
    pos += r;
    if (anfang && r >= 2 && (std::memcmp(roh, "\xFF\xFE", 2) == 0 || std::memcmp(roh, "\xFE\xFF", 2) == 0))
      return fertig(laden);
    anfang = false;
    char* aus = puffer.data() + uebertrag;
    for (ssize_t i = 0; i < r; ++i) {
      const char c = roh[i];
      if (c == '\r' || c == '\n') continue;
      *aus++ = c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
    }
    const qsizetype laenge = aus - puffer.constData();
    for (const QByteArray& m : Muster)
      if (!m.isEmpty() && ::memmem(puffer.constData(), std::size_t(laenge), m.constData(), std::size_t(m.size())))
        return fertig(laden);
    uebertrag = std::min(laenge, laengstes - 1);
    std::memmove(puffer.data(), puffer.constData() + laenge - uebertrag, std::size_t(uebertrag));
  }
  return fertig(TBlick::Ueberspringen);
}

// The folder of a file the index names, reached from the data folder it lies in (the official
// one, or the own one where a move of this run put it) one level at a time without following a
// link, as the index itself never follows one: a folder swapped for a link since the index was
// built leads nowhere else. -1 when it cannot be reached so, or lies in neither.
int IndexOrdnerOeffnen(const QString& Ordner) {
  for (QString wurzel : {DatenverzeichnisOffiziell, Datenverzeichnis}) {
    while (wurzel.size() > 1 && wurzel.endsWith(u'/')) wurzel.chop(1);
    if (wurzel.isEmpty() || !(Ordner == wurzel || Ordner.startsWith(wurzel + u'/'))) continue;
    const int start = ::open(QFile::encodeName(wurzel).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (start < 0) return -1;
    // ElternOeffnen opens the folders above the last part.
    const QStringList teile = Ordner.mid(wurzel.size()).split(u'/', Qt::SkipEmptyParts) << QString();
    const int fd = ElternOeffnen(start, teile);
    if (fd != start) ::close(start);
    return fd;
  }
  errno = ENOENT;
  return -1;
}

// Whether a file named by the bare Name lies in Ordner (any letter case, as Windows finds it; two
// that differ only in case lie there too).
bool LiegtDaneben(const QString& Ordner, const QString& Name) {
  QStringList zwillinge;
  const std::optional<QString> pfad = SicherVerbindenOhneGrossKlein(Ordner, Name, &zwillinge);
  return pfad ? QFileInfo(*pfad).isFile() : !zwillinge.isEmpty();
}

// The one line in the script's view for a file that may still name the old file, in the user's
// language with the reason: the tree's own line reaches only the program's log.
void NichtUmgeschriebenMelden(IProtokollAnsicht* UpdInfo, const QString& Pfad, const QString& Grund,
                              const QString& Reason) {
  if (!UpdInfo) return;
  const bool englisch = GrossAZ(intern::Sprachordner()) == u"ENGLISH";
  UpdInfo->Eintrag(Formatieren(englisch ? QStringLiteral("%s: references not rewritten (%s)")
                                        : QStringLiteral("%s: Verweise nicht umgeschrieben (%s)"),
                               {Pfad, englisch ? Reason : Grund}),
                   TZeilenFarbe::Fehler);
}

void NichtUmgeschriebenMelden(IProtokollAnsicht* UpdInfo, const QString& Pfad, const TKiroXMLDatei& Baum) {
  const auto& oben = Baum.Basisknoten()->Unterknoten;
  if (Baum.Verlustbehaftet() || Baum.Abgeschnitten() || Baum.TextVerworfen())
    NichtUmgeschriebenMelden(UpdInfo, Pfad, QStringLiteral("nicht verlustfrei gelesen"),
                             QStringLiteral("not read without loss"));
  else if (oben.size() != 1 || oben.front()->Name != u"Kiro")
    NichtUmgeschriebenMelden(UpdInfo, Pfad, QStringLiteral("keine Datei des Produkts"),
                             QStringLiteral("no data file of the product"));
  else if (Baum.Fehlergrund().isEmpty())
    NichtUmgeschriebenMelden(UpdInfo, Pfad, QStringLiteral("Schreiben fehlgeschlagen"),
                             QStringLiteral("could not be written"));
  else
    NichtUmgeschriebenMelden(UpdInfo, Pfad, QStringLiteral("Schreiben fehlgeschlagen: ") + Baum.Fehlergrund(),
                             QStringLiteral("could not be written: ") + Baum.Fehlergrund());
}

void NichtLesbarMelden(IProtokollAnsicht* UpdInfo, const QString& Pfad) {
  NichtUmgeschriebenMelden(UpdInfo, Pfad, QStringLiteral("nicht lesbar"), QStringLiteral("could not be read"));
}

// A place the run did not enter: a link it did not follow, or a file system mounted inside.
void NichtBetretenMelden(IProtokollAnsicht* UpdInfo, const QString& Pfad, TAuslassung Grund) {
  if (Grund == TAuslassung::Link || Grund == TAuslassung::OrdnerLink)
    NichtUmgeschriebenMelden(UpdInfo, Pfad, QStringLiteral("symbolischer Link, nicht gefolgt"),
                             QStringLiteral("symbolic link, not followed"));
  else if (Grund == TAuslassung::FremderMount)
    NichtUmgeschriebenMelden(UpdInfo, Pfad, QStringLiteral("anderes Dateisystem, nicht betreten"),
                             QStringLiteral("another file system, not entered"));
  else
    NichtLesbarMelden(UpdInfo, Pfad);
}

// A file the quick look could not examine: too large for the tree, or a read that failed.
void NichtAngesehenMelden(IProtokollAnsicht* UpdInfo, const QString& Pfad, TBlick Blick, int Fehler) {
  if (Blick == TBlick::ZuGross)
    NichtUmgeschriebenMelden(UpdInfo, Pfad, QStringLiteral("zu gro\u00df zum Lesen"), QStringLiteral("too large to read"));
  else
    NichtUmgeschriebenMelden(UpdInfo, Pfad, QStringLiteral("nicht lesbar: ") + SystemFehlertext(Fehler),
                             QStringLiteral("could not be read: ") + SystemFehlertext(Fehler));
}

// The folder Ordner, open as Fd, as a path the text routines can take, with a final "/": its own
// path where its bytes survive as text without a backslash (which they would take for a
// separator), else through the folder's handle, which holds whatever bytes its path has.
QString OrdnerAlsText(int Fd, const QByteArray& Ordner) {
  const QString ordner = QFile::decodeName(Ordner);
  if (QFile::encodeName(ordner) == Ordner && !ordner.contains(u'\\')) return ordner + u'/';
  return QStringLiteral("/proc/self/fd/") + QString::number(Fd) + u'/';
}

}  // namespace

// What one update carries from file to file.
struct TScriptVerlinkungBasis::TLauf {
  IProtokollAnsicht* UpdInfo = nullptr;
  IStatusAnzeige* StBar = nullptr;
  QString AltForm;         // AlteDatei's name in the one comparison's form, letter case kept
  QString AltSchluessel;   // the same, compared (NamensSchluessel)
  QString AltOrdner;       // its folder part, "\" form
  std::optional<QString> AltPfad;  // where the old file was found (nullopt: nowhere)
  QStringList AltPassende;  // every file the old name fitted, in any letter case
  QString NeuForm;         // the value written instead: the new name in the data files' form
  QString DateiOrdner;     // folder of the examined file relative to the official data folder, "\" form
  QString DateiOrdnerPfad;  // the same folder as a native path, with "/"
  int Anzahl = 0;          // values replaced in the examined file
  bool Mehrdeutig = false;  // a value of the examined file fits twins of the old file and none exactly
  std::uint64_t Mount = 0;  // the start folder's mount
  QByteArray Wurzel;        // the start folder's real path
  QList<QByteArray> Muster;  // for the quick look at a file's bytes before it is parsed; empty: none
  TIndexListe* Index = nullptr;  // with the index: the entry of the examined file follows what is written
  qsizetype Stelle = -1;
  bool Abgebrochen = false;  // the host's cancel left files unexamined
};

void TScriptVerlinkungBasis::VerlinkungenAktualisieren(IProtokollAnsicht* UpdInfo, IStatusAnzeige* StBar,
                                                       TIndexListe& Indexliste, const TAlterFund* Alt) {
  if (UpdInfo)
    UpdInfo->Eintrag(AlteDatei.Dateiname + QStringLiteral(" -> ") + NeueDatei.Dateiname + QStringLiteral("   (") +
                         BasisPfad.Dateiname + u')',
                     TZeilenFarbe::Grau);
  // An empty old name would match every empty value, an empty new one would blank references;
  // names that could leave the data folder name no data file.
  for (const QString& name : {AlteDatei.Dateiname, NeueDatei.Dateiname}) {
    if (DateinameZulaessig(name)) continue;
    NameAbweisen(UpdInfo, name);
    return;
  }
  // An old name that fits twins in other letter cases and none exactly names no one file.
  const TAlterFund alt = Alt ? *Alt : AlterPfad();
  if (!alt.Zwillinge.isEmpty()) {
    NameAbweisen(UpdInfo, AlteDatei.Dateiname, alt.Zwillinge);
    return;
  }
  // The search starts at the checked join, with or without the index: a base that could leave
  // the data folder, that is no folder, or a start at the current folder or the root of
  // everything, is refused.
  QStringList zwillinge;
  std::optional<QString> start = Suchordner(BasisPfad.Dateiname, &zwillinge);
  if (start) *start = OhneTrenner(*start);
  if (!start || start->isEmpty() || QFileInfo(*start).canonicalFilePath() == u'/' ||
      !intern::LiegtIn(*start, Datenverzeichnis)) {
    NameAbweisen(UpdInfo, BasisPfad.Dateiname, zwillinge);
    return;
  }
  // The start may be reached through a link (it was checked to lie in the data folder); below
  // it the walk goes by open folders and the bytes of names.
  const QByteArray ordner = QFile::encodeName(QFileInfo(*start).absoluteFilePath());
  const int fd = ::open(ordner.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0 && errno == ENOTDIR) {
    NameAbweisen(UpdInfo, BasisPfad.Dateiname);
    return;
  }
  // A base folder that is not there (any more) holds no file.
  if (fd < 0 && errno == ENOENT) return;
  const std::optional<std::uint64_t> mount = fd >= 0 ? MountKennung(fd, "") : std::nullopt;
  if (!mount) {
    if (fd >= 0) ::close(fd);
    NichtLesbarMelden(UpdInfo, *start);
    return;
  }

  TLauf lauf;
  lauf.UpdInfo = UpdInfo;
  lauf.StBar = StBar;
  lauf.AltForm = NamensForm(AlteDatei.Dateiname);
  lauf.AltSchluessel = NamensSchluessel(AlteDatei.Dateiname);
  lauf.AltOrdner = Ordnerteil(lauf.AltForm);
  lauf.AltPfad = alt.Pfad;
  lauf.AltPassende = alt.Passende;
  lauf.NeuForm = NamensForm(NeueDatei.Dateiname);
  lauf.Mount = *mount;
  lauf.Wurzel = intern::EchterPfad(fd);
  // Files of a host's embedded store are not read from the disk: no quick look there.
  if (!EingebundeneDateien) lauf.Muster = Suchmuster(AlteDatei.Dateiname);

  if (Indexliste.Erstellt) {
    ::close(fd);
    QStringList dateien;
    QList<qsizetype> stellen;
    Indexliste.VerknuepfteSuchen(AlteDatei.Dateiname, BasisPfad.Dateiname, dateien, &stellen);
    lauf.Index = &Indexliste;
    for (qsizetype i = 0; i < dateien.size(); ++i) {
      if (AbbruchVerlangt()) {
        lauf.Abgebrochen = true;
        break;
      }
      const TAuslassung grund = Indexliste.Dateien[stellen[i]].Ausgelassen;
      if (grund != TAuslassung::Keine) {
        // A folder is named whatever it holds; a link to a file, or a file mounted on its own,
        // only where the filter takes it, as the walk does.
        const bool datei = grund == TAuslassung::Link || (grund == TAuslassung::FremderMount && !QFileInfo(dateien[i]).isDir());
        if (FilterDateitypen.isEmpty() || !datei || DateitypPasst(dateien[i]))
          NichtBetretenMelden(UpdInfo, dateien[i], grund);
        continue;
      }
      lauf.Stelle = stellen[i];
      DateiAnpassen(lauf, dateien[i]);
    }
  } else {
    VerzeichnisAnpassen(lauf, fd, ordner);
    ::close(fd);
  }
  // What the cancel left unexamined may still name the old file: one line says where.
  if (lauf.Abgebrochen)
    NichtUmgeschriebenMelden(UpdInfo, *start, QStringLiteral("abgebrochen"), QStringLiteral("cancelled"));
}

void TScriptVerlinkungBasis::VerzeichnisAnpassen(TLauf& Lauf, int OrdnerFd, const QByteArray& Ordner) {
  // The names are read first: a save adds and removes entries of the folder while it is read.
  std::vector<QByteArray> namen;
  const int kopie = ::fcntl(OrdnerFd, F_DUPFD_CLOEXEC, 0);
  DIR* verzeichnis = kopie >= 0 ? ::fdopendir(kopie) : nullptr;
  if (!verzeichnis) {
    if (kopie >= 0) ::close(kopie);
    NichtLesbarMelden(Lauf.UpdInfo, QFile::decodeName(Ordner));
    return;
  }
  while (const dirent* e = ::readdir(verzeichnis)) {
    const char* n = e->d_name;
    if (!(n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0)))) namen.emplace_back(n);
  }
  ::closedir(verzeichnis);
  for (const QByteArray& name : namen) {
    if (AbbruchVerlangt()) {
      Lauf.Abgebrochen = true;
      break;
    }
    struct stat st{};
    if (::fstatat(OrdnerFd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      // A folder that may be read but not searched lists names it hides: every one of them.
      if (errno == ENOENT) continue;
      NichtLesbarMelden(Lauf.UpdInfo, QFile::decodeName(Ordner));
      return;
    }
    const QByteArray pfad = Ordner + '/' + name;
    // Links are neither followed nor rewritten; devices and pipes are no data files; a folder
    // on another mount (a bind mount included: it keeps the device number) is left alone. What
    // is left alone and may hold a reference gets its line.
    if (S_ISDIR(st.st_mode)) {
      if (MountKennung(OrdnerFd, name.constData()) != Lauf.Mount) {
        NichtBetretenMelden(Lauf.UpdInfo, QFile::decodeName(pfad), TAuslassung::FremderMount);
        continue;
      }
      const int fd = ::openat(OrdnerFd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (fd < 0) {
        NichtLesbarMelden(Lauf.UpdInfo, QFile::decodeName(pfad));
        continue;
      }
      VerzeichnisAnpassen(Lauf, fd, pfad);
      ::close(fd);
    } else if (S_ISLNK(st.st_mode)) {
      LinkAnsehen(Lauf, OrdnerFd, QFile::decodeName(pfad), name);
    } else if (S_ISREG(st.st_mode)) {
      DateiAnpassen(Lauf, OrdnerFd, Ordner, name);
    }
  }
}

// A link in the walk: not followed. Its line is needed where it leads to a folder, or to a file
// that may name the old one, that the walk does not reach under its own name.
void TScriptVerlinkungBasis::LinkAnsehen(TLauf& Lauf, int OrdnerFd, const QString& Pfad, const QByteArray& Name) {
  intern::TLinkZiel ziel = intern::LinkAnsehen(OrdnerFd, Name.constData(), Lauf.Wurzel, Lauf.Mount);
  bool melden = false;
  if (ziel.Art == intern::TLinkZiel::TArt::Ordner) {
    melden = !ziel.ImBaum;
  } else if (ziel.Art == intern::TLinkZiel::TArt::Datei && BekannterDateityp(Pfad, true) &&
             (FilterDateitypen.isEmpty() || DateitypPasst(Pfad)) &&
             !(ziel.ImBaum && (FilterDateitypen.isEmpty() || DateitypPasst(QFile::decodeName(ziel.Echt))))) {
    int fehler = 0;
    melden = ziel.Fd < 0 || Ansehen(ziel.Fd, Lauf.Muster, fehler) != TBlick::Ueberspringen;
  }
  if (ziel.Fd >= 0) ::close(ziel.Fd);
  if (melden) NichtBetretenMelden(Lauf.UpdInfo, Pfad, TAuslassung::Link);
}

TScriptVerlinkungBasis::TAlterFund TScriptVerlinkungBasis::AlterPfad() const {
  TAlterFund fund;
  const QString basis = BasisVerzeichnis(AlteDatei);
  fund.Pfad = SicherVerbindenOhneGrossKlein(basis, AlteDatei.Dateiname, &fund.Zwillinge);
  fund.Passende = PassendeNamen(basis, AlteDatei.Dateiname);
  return fund;
}

bool TScriptVerlinkungBasis::DateitypPasst(const QString& Pfad) const {
  const QString name = QFileInfo(Pfad).fileName();
  const qsizetype punkt = name.lastIndexOf(u'.');
  const QString endung = GrossAZ(punkt >= 0 ? name.mid(punkt) : QString());
  for (const QString& f : FilterDateitypen)
    if (GrossAZ(f) == endung) return true;
  return false;
}

// A file the index names, by its path.
void TScriptVerlinkungBasis::DateiAnpassen(TLauf& Lauf, const QString& Pfad) {
  const QFileInfo info(Pfad.startsWith(u'/') ? Pfad : QFileInfo(Pfad).absoluteFilePath());
  const QByteArray ordner = QFile::encodeName(info.path());
  const int fd = IndexOrdnerOeffnen(QFileInfo(Pfad).path());
  if (fd < 0) {
    if (BekannterDateityp(Pfad, true) && (FilterDateitypen.isEmpty() || DateitypPasst(Pfad)))
      NichtLesbarMelden(Lauf.UpdInfo, Pfad);
    return;
  }
  DateiAnpassen(Lauf, fd, ordner, QFile::encodeName(info.fileName()));
  ::close(fd);
}

void TScriptVerlinkungBasis::DateiAnpassen(TLauf& Lauf, int OrdnerFd, const QByteArray& Ordner,
                                           const QByteArray& Name) {
  // Ordner is absolute (the walk starts at an absolute data folder or the index's path).
  const QString pfad = QFile::decodeName(Ordner + '/' + Name);
  if (!BekannterDateityp(pfad, true)) return;
  if (!FilterDateitypen.isEmpty() && !DateitypPasst(pfad)) return;
  if (AbbruchVerlangt()) {
    Lauf.Abgebrochen = true;
    return;
  }
  if (Lauf.StBar) Lauf.StBar->SimpleTextSetzen(pfad);
  EreignisseVerarbeiten();
  if (AbbruchVerlangt()) {
    Lauf.Abgebrochen = true;
    return;
  }

  // Opened once, without blocking and without following a link; the look and the load read
  // the same file. Most files of a walk name other files: the look spares parsing them.
  constexpr int kOeffnen = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  const int fd = EingebundeneDateien ? ::open(QFile::encodeName(pfad).constData(), kOeffnen)
                                     : ::openat(OrdnerFd, Name.constData(), kOeffnen);
  if (fd < 0) {
    // Swapped for a link since the folder was listed (or named so by the index): not followed,
    // and said.
    if (errno == ELOOP)
      NichtBetretenMelden(Lauf.UpdInfo, pfad, TAuslassung::Link);
    else
      NichtAngesehenMelden(Lauf.UpdInfo, pfad, TBlick::Unlesbar, errno);
    return;
  }
  // A file that is a mount point (a bind mount of a single file) is another file system: not
  // entered, as a folder mount is not; its rewrite would fail on the mount anyway.
  if (!EingebundeneDateien && MountKennung(fd, "") != Lauf.Mount) {
    ::close(fd);
    NichtBetretenMelden(Lauf.UpdInfo, pfad, TAuslassung::FremderMount);
    return;
  }
  int fehler = 0;
  const TBlick blick = Ansehen(fd, Lauf.Muster, fehler);
  if (blick == TBlick::ZuGross || blick == TBlick::Unlesbar) NichtAngesehenMelden(Lauf.UpdInfo, pfad, blick, fehler);
  if (blick != TBlick::Laden) {
    ::close(fd);
    return;
  }

  const QString offiziell = QFileInfo(DatenverzeichnisOffiziell.isEmpty() ? QStringLiteral(".")
                                                                           : DatenverzeichnisOffiziell)
                                .absoluteFilePath();
  QString ordner = QDir(offiziell).relativeFilePath(QFile::decodeName(Ordner));
  ordner = ordner == u'.' ? QString() : ordner.replace(u'/', u'\\') + u'\\';
  Lauf.DateiOrdner = ordner;
  Lauf.DateiOrdnerPfad = OrdnerAlsText(OrdnerFd, Ordner);
  Lauf.Anzahl = 0;
  Lauf.Mehrdeutig = false;

  TKiroXMLDatei baum;
  if (EingebundeneDateien)
    baum.LadenDatei(QString(), pfad);
  else
    baum.LadenOffen(fd, pfad);
  ::close(fd);
  VerweiseErsetzen(Lauf, *baum.Basisknoten());
  if (Lauf.Mehrdeutig)
    NichtUmgeschriebenMelden(Lauf.UpdInfo, pfad,
                             QStringLiteral("mehrdeutig, passt zu ") + Lauf.AltPassende.join(QStringLiteral(" und ")),
                             QStringLiteral("ambiguous, fits ") + Lauf.AltPassende.join(QStringLiteral(" and ")));
  // The tree refuses to write what it did not read whole and without loss; then the file keeps
  // its bytes and the tree's line says so. A file read with loss may name the old file in what
  // was lost (the quick look found its name there): it gets its line too.
  if (Lauf.Anzahl == 0) {
    if (baum.Verlustbehaftet() || baum.Abgeschnitten()) NichtUmgeschriebenMelden(Lauf.UpdInfo, pfad, baum);
    return;
  }
  // Written in the folder the walk holds, over the entry it read: a folder swapped for a link
  // meanwhile leads nowhere else, and a change another program made since the read stays.
  if (!baum.SpeichernIn(OrdnerFd, Name, pfad, baum.Gesehen() ? &baum.Gesehen()->Stand : nullptr)) {
    NichtUmgeschriebenMelden(Lauf.UpdInfo, pfad, baum);
    return;
  }
  if (Lauf.UpdInfo) Lauf.UpdInfo->Eintrag(Formatieren(QStringLiteral("%dx: %s"), {Lauf.Anzahl, pfad}));
  // The index holds what the file names now, for the later entries of the run.
  if (Lauf.Index) Lauf.Index->Erneuern(Lauf.Stelle, *baum.Basisknoten());
}

void TScriptVerlinkungBasis::VerweiseErsetzen(TLauf& Lauf, TKiroXMLKnoten& Knoten) {
  for (TParse& a : Knoten.Attribute) {
    if (a.Kennung != u"Dateiname") continue;
    // The value as the reader reads it, compared as the script's name is.
    const QString v = NamensForm(a.Wert);
    QString lesart;  // the reading that names the old file, letter case as the value has it
    if (v.contains(u'\\')) {
      if (NamensSchluessel(v) == Lauf.AltSchluessel) lesart = v;
    } else if (NamensSchluessel(Lauf.DateiOrdner + v) == Lauf.AltSchluessel) {
      // a bare name: beside the examined file,
      lesart = Lauf.DateiOrdner + v;
    } else if (NamensSchluessel(Lauf.AltOrdner + v) == Lauf.AltSchluessel && !LiegtDaneben(Lauf.DateiOrdnerPfad, v)) {
      // or beside the old file unless a file of that name lies beside the examined file, which
      // the name then means
      lesart = Lauf.AltOrdner + v;
    }
    if (lesart.isEmpty()) continue;
    // A value that names another existing file exactly (a twin of another letter case) is a
    // reference to that file.
    if (lesart != Lauf.AltForm) {
      const std::optional<QString> exakt = SicherVerbinden(BasisVerzeichnis(AlteDatei), lesart);
      if (exakt && *exakt != Lauf.AltPfad && !intern::Fehlt(*exakt)) continue;
      // Naming none of the old file's twins exactly, it may mean any of them: left, and said.
      if (Lauf.AltPassende.size() > 1 && exakt != Lauf.AltPfad) {
        Lauf.Mehrdeutig = true;
        continue;
      }
    }
    a.Wert = Lauf.NeuForm;
    ++Lauf.Anzahl;
  }
  for (const auto& kind : Knoten.Unterknoten) VerweiseErsetzen(Lauf, *kind);
}

// --- TScriptVerschieben, TScriptNeuerLink ---

void TScriptVerschieben::Abarbeiten(IProtokollAnsicht* UpdInfo, IStatusAnzeige* StBar, TIndexListe& Indexliste,
                                    bool SVNModus, bool, bool) {
  // Which file the old name meant is known only before the move: afterwards it may find a twin.
  const TAlterFund alt = AlterPfad();
  // References are rewritten only to a file that is there: a failed move has said so already.
  if (DateiVerschieben(UpdInfo, StBar, Indexliste, SVNModus)) VerlinkungenAktualisieren(UpdInfo, StBar, Indexliste, &alt);
}

void TScriptNeuerLink::Abarbeiten(IProtokollAnsicht* UpdInfo, IStatusAnzeige* StBar, TIndexListe& Indexliste, bool,
                                  bool, bool) {
  VerlinkungenAktualisieren(UpdInfo, StBar, Indexliste);
}

}  // namespace kiro
