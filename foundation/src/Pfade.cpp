#include "foundation/Pfade.h"

#include "foundation/Konvertierung.h"

#include <QByteArray>
#include <QChar>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

namespace kiro {

namespace {

// Whether the entry Eintrag of a folder fits the component Name in another letter case. No
// stored value can name an entry with a line break in it: the reader drops line breaks.
bool Passt(const QString& Eintrag, const QString& Name) {
  return !Eintrag.contains(u'\r') && !Eintrag.contains(u'\n') && NamenGleich(Eintrag, Name);
}

// The entries of the folder open as Ordner that fit Name in any letter case.
QList<QByteArray> PassendeEintraege(int Ordner, const QString& Name) {
  QList<QByteArray> passende;
  // A descriptor of its own: reading the folder must not move the caller's position in it.
  const int eigener = ::openat(Ordner, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* d = eigener >= 0 ? ::fdopendir(eigener) : nullptr;
  if (!d) {
    if (eigener >= 0) ::close(eigener);
    return passende;
  }
  while (const dirent* e = ::readdir(d))
    if (Passt(QFile::decodeName(e->d_name), Name)) passende << QByteArray(e->d_name);
  ::closedir(d);
  return passende;
}

// One way the first components of a name are spelled on disk.
struct TWeg {
  QList<QByteArray> Teile;
  int Fd = -1;         // the folder they lead to, open; -1 past the last component
  bool Genau = true;   // every component exactly as the name writes it
};

// Beyond this many ways through twin folders a name is taken as ambiguous rather than searched on.
constexpr qsizetype kHoechstensWege = 64;

struct TAufloesung {
  QList<QByteArray> Teile;               // the components as found on disk, as written where none fits
  QList<QList<QByteArray>> Zwillinge;    // not empty: the name fits these and none exactly
  QList<QList<QByteArray>> Passende;     // every existing entry the whole name fits
};

// The components Teile below the folder open as Ordner, as Windows would find them: a name
// that names an entry exactly (every component as on disk) means that one; else an entry it
// fits in another letter case, when it is the only one. Exactness belongs to the whole way
// down: "strecken\B" names neither Strecken/B nor Strecken/b exactly, so with both there it is
// ambiguous, whatever the case of "B". Where one component fits two or more and none exactly,
// the name is ambiguous even when only one of them holds the rest. Components past the last
// one found keep the name's spelling. Links on the way are followed only with LinksFolgen.
TAufloesung Aufloesen(int Ordner, const QStringList& Teile, bool LinksFolgen, bool AlleSuchen) {
  TAufloesung a;
  for (const QString& t : Teile) a.Teile << QFile::encodeName(t);
  // The common case, one look: the name exists as written, which no twin can outweigh.
  struct stat st {};
  if (!AlleSuchen && ::fstatat(Ordner, a.Teile.join('/').constData(), &st, AT_SYMLINK_NOFOLLOW) == 0) return a;
  QList<TWeg> wege{TWeg{{}, Ordner, true}};
  const auto schliessen = [&](QList<TWeg>& Wege) {
    for (TWeg& w : Wege)
      if (w.Fd >= 0 && w.Fd != Ordner) ::close(w.Fd);
    Wege.clear();
  };
  qsizetype gefunden = 0;
  for (qsizetype i = 0; i < Teile.size(); ++i) {
    const bool letzter = i + 1 == Teile.size();
    QList<TWeg> naechste;
    for (const TWeg& w : std::as_const(wege))
      for (const QByteArray& e : PassendeEintraege(w.Fd, Teile[i])) {
        TWeg n{w.Teile, -1, w.Genau && e == a.Teile[i]};
        n.Teile << e;
        if (!letzter) {
          // Only a folder leads on.
          n.Fd = ::openat(w.Fd, e.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | (LinksFolgen ? 0 : O_NOFOLLOW));
          if (n.Fd < 0) continue;
        }
        naechste << n;
      }
    if (naechste.isEmpty()) break;
    schliessen(wege);
    wege = std::move(naechste);
    gefunden = i + 1;
    const bool genau = std::any_of(wege.cbegin(), wege.cend(), [](const TWeg& w) { return w.Genau; });
    if (!genau && wege.size() > 1) {
      a.Zwillinge.clear();
      for (const TWeg& w : std::as_const(wege)) a.Zwillinge << w.Teile;
    }
    if (wege.size() > kHoechstensWege) break;
  }
  if (gefunden == Teile.size())
    for (const TWeg& w : std::as_const(wege)) a.Passende << w.Teile;
  if (gefunden > 0 && a.Zwillinge.isEmpty()) {
    const auto genau = std::find_if(wege.cbegin(), wege.cend(), [](const TWeg& w) { return w.Genau; });
    const TWeg& weg = genau != wege.cend() ? *genau : wege.front();
    for (qsizetype i = 0; i < gefunden; ++i) a.Teile[i] = weg.Teile[i];
  }
  schliessen(wege);
  return a;
}

// Basis as a folder to search from; -1 where it cannot be opened (the name is then taken as written).
int BasisOeffnen(const QString& Basis) {
  return ::open(Basis.isEmpty() ? "." : QFile::encodeName(Basis).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

QString MitTrenner(const QString& Basis) { return Basis.isEmpty() || Basis.endsWith(u'/') ? Basis : Basis + u'/'; }

QStringList AlsPfade(const QString& Basis, const QList<QList<QByteArray>>& Wege) {
  QStringList pfade;
  for (const QList<QByteArray>& w : Wege) pfade << MitTrenner(Basis) + QFile::decodeName(w.join('/'));
  pfade.sort();
  return pfade;
}

}  // namespace

QString NamensForm(const QString& Name) {
  QString n = Name;
  n.remove(u'\r');
  n.remove(u'\n');
  n.replace(u'/', u'\\');
  return n;
}

QString NamensSchluessel(const QString& Name) { return GrossAZ(NamensForm(Name)); }

std::optional<QStringList> SichereKomponenten(const QString& Name) {
  if (Name.isEmpty()) return std::nullopt;
  for (QChar c : Name)
    if (c.unicode() < 0x20 || c.unicode() == 0x7F || c == u':') return std::nullopt;
  QString n = Name;
  n.replace(u'\\', u'/');
  if (n.startsWith(u'/')) return std::nullopt;
  if (n.endsWith(u'/')) n.chop(1);
  const QStringList teile = n.split(u'/');
  for (const QString& t : teile)
    if (t.isEmpty() || t == u"." || t == u"..") return std::nullopt;
  return teile;
}

std::optional<QString> SicherVerbinden(const QString& Basis, const QString& Name) {
  const auto teile = SichereKomponenten(Name);
  if (!teile) return std::nullopt;
  QString basis = Basis;
  if (!basis.isEmpty() && !basis.endsWith(u'/')) basis += u'/';
  return basis + teile->join(u'/');
}

std::optional<QString> SicherVerbindenOhneGrossKlein(const QString& Basis, const QString& Name, QStringList* Zwillinge) {
  const auto teile = SichereKomponenten(Name);
  if (!teile) return std::nullopt;
  const int ordner = BasisOeffnen(Basis);
  if (ordner < 0) return MitTrenner(Basis) + teile->join(u'/');
  const TAufloesung a = Aufloesen(ordner, *teile, true, false);
  ::close(ordner);
  if (!a.Zwillinge.isEmpty()) {
    if (Zwillinge) *Zwillinge = AlsPfade(Basis, a.Zwillinge);
    return std::nullopt;
  }
  return MitTrenner(Basis) + QFile::decodeName(a.Teile.join('/'));
}

QStringList PassendeNamen(const QString& Basis, const QString& Name) {
  const auto teile = SichereKomponenten(Name);
  const int ordner = teile ? BasisOeffnen(Basis) : -1;
  if (ordner < 0) return {};
  const TAufloesung a = Aufloesen(ordner, *teile, true, true);
  ::close(ordner);
  return AlsPfade(Basis, a.Passende);
}

int ElternOeffnen(int Ordner, const QStringList& Teile, bool OhneGrossKlein) {
  QList<QByteArray> namen;
  if (OhneGrossKlein) {
    const TAufloesung a = Aufloesen(Ordner, Teile.mid(0, Teile.size() - 1), false, false);
    if (!a.Zwillinge.isEmpty()) {
      errno = ENOTUNIQ;
      return -1;
    }
    namen = a.Teile;
  } else {
    for (qsizetype i = 0; i + 1 < Teile.size(); ++i) namen << QFile::encodeName(Teile[i]);
  }
  int aktuell = Ordner;
  for (const QByteArray& name : std::as_const(namen)) {
    const int naechster = ::openat(aktuell, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    const int fehler = errno;
    if (aktuell != Ordner) ::close(aktuell);
    if (naechster < 0) {
      errno = fehler;
      return -1;
    }
    aktuell = naechster;
  }
  return aktuell;
}

int SicherOeffnenOhneGrossKlein(int Ordner, const QString& Name, int Flags) {
  const auto teile = SichereKomponenten(Name);
  if (!teile) {
    errno = EINVAL;
    return -1;
  }
  // The whole name at once: a file that fits two twins is as ambiguous as a folder that does.
  const TAufloesung a = Aufloesen(Ordner, *teile, false, false);
  if (!a.Zwillinge.isEmpty()) {
    errno = ENOTUNIQ;
    return -1;
  }
  QStringList namen;
  for (const QByteArray& t : a.Teile) namen << QFile::decodeName(t);
  const int eltern = ElternOeffnen(Ordner, namen);
  if (eltern < 0) return -1;
  const int fd = ::openat(eltern, a.Teile.last().constData(), Flags | O_NOFOLLOW | O_CLOEXEC);
  const int fehler = errno;
  if (eltern != Ordner) ::close(eltern);
  errno = fehler;
  return fd;
}

}  // namespace kiro
