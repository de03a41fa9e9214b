// Writing half of TKiroXML: the file layout, the typed attribute writers and the converters.
#include "datafiles/KiroXML.h"
#include "KiroXMLSchreiber.h"

#include "foundation/Dateifunktionen.h"
#include "foundation/Einstellungen.h"
#include "foundation/Formatieren.h"
#include "foundation/Kern.h"
#include "foundation/Konvertierung.h"
#include "foundation/Ordner.h"
#include "foundation/Protokoll.h"
#include "foundation/Sprachtabelle.h"
#include "foundation/Textdatei.h"

#include <QByteArray>
#include <QChar>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include <sys/stat.h>
#include <unistd.h>

namespace kiro {

namespace {

// The beep hook lives in this function-local static, created on first use, and is shared by
// PiepHookSetzen, Piepen and the documentation-mode beeps in SpeichernDatei.
TPiepHook& Piep() {
  static TPiepHook hook;
  return hook;
}

// With no settings object there is no documentation mode; in that mode the writers and converters
// below emit type names in place of values.
bool DokuModus() { return Einstellungen && Einstellungen->DokuModus; }

// Fixed-point text with Dezimalen decimals, rounded once: to Dezimalen decimals or to 12
// significant digits, whichever leaves fewer digits. A value that rounds to zero has no sign.
QString FestText(double d, int Dezimalen) {
  // NaN and infinities are named before to_chars, so the exponent parsing below always sees a
  // finite number.
  if (std::isnan(d)) return QStringLiteral("NAN");
  if (std::isinf(d)) return d > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
  char puffer[512];
  // Eleven digits after the point give the 12 significant digits; the terminator lets strchr find
  // the 'e'.
  const auto wiss = std::to_chars(puffer, puffer + sizeof puffer, d, std::chars_format::scientific, 11);
  *wiss.ptr = 0;
  const char* e = std::strchr(puffer, 'e');
  const int exponent = std::atoi(e + 1);
  std::string text;
  // With 4 decimals, 123456789.5 gives "1.23456789500e+08": exponent 8, 9 integer digits > 12-4,
  // so this branch builds "123456789" + "." + "5000"; 1.5 takes the fixed branch and gives
  // "1.5000".
  if (exponent + 1 > 12 - Dezimalen) {
    // Too many integer digits for Dezimalen decimals within 12 significant ones.
    const bool negativ = puffer[0] == '-';
    std::string ziffern;
    // Only the digits are kept; the sign and the point are left behind.
    for (const char* p = puffer; p < e; ++p)
      if (*p >= '0' && *p <= '9') ziffern += *p;
    const int ganz = exponent + 1;
    std::string vorne = ziffern.substr(0, std::min<std::size_t>(ziffern.size(), std::size_t(ganz)));
    while (int(vorne.size()) < ganz) vorne += '0';
    std::string hinten = int(ziffern.size()) > ganz ? ziffern.substr(std::size_t(ganz)) : std::string();
    while (int(hinten.size()) < Dezimalen) hinten += '0';
    text = (negativ ? "-" : "") + vorne + "." + hinten;
  } else {
    const auto fest = std::to_chars(puffer, puffer + sizeof puffer, d, std::chars_format::fixed, Dezimalen);
    text.assign(puffer, fest.ptr);
  }
  // With 4 decimals, -0.00001 gives "-0.0000", which has no non-zero digit.
  if (text[0] == '-' && text.find_first_of("123456789") == std::string::npos) text.erase(0, 1);
  return QString::fromLatin1(text.data(), qsizetype(text.size()));
}

QString Zweistellig(std::int64_t n, int stellen) { return QString::number(n).rightJustified(stellen, u'0'); }

}  // namespace

// The previous hook is returned so the caller can put it back later.
TPiepHook PiepHookSetzen(TPiepHook Hook) { return std::exchange(Piep(), std::move(Hook)); }

// Without a hook, beeping does nothing.
void Piepen(int FrequenzHz, int DauerMs) {
  if (Piep()) Piep()(FrequenzHz, DauerMs);
}

// Outside a save StreamWriter is null and the text is dropped; inside one it is appended to the
// buffer as UTF-8.
void TKiroXML::Ausgeben(const QString& Text) {
  if (!StreamWriter) return;
  StreamWriter->Inhalt += Text.toUtf8();
}

// The canonical path and the state are always recorded; the given path and the folder's device and
// inode only when the path is non-empty and fstat succeeds, otherwise Angegeben stays empty and
// SpeicherOrdnerOeffnen opens by path.
TGeseheneDatei GeseheneDatei(const QString& Pfad, int OrdnerFd, const TDateiStand& Stand) {
  TGeseheneDatei g{QFileInfo(Pfad).canonicalFilePath(), Stand, QString()};
  struct stat st {};
  if (Pfad.isEmpty() || ::fstat(OrdnerFd, &st) != 0) return g;
  g.Angegeben = QDir::cleanPath(QFileInfo(Pfad).absoluteFilePath());
  g.OrdnerGeraet = st.st_dev;
  g.OrdnerInode = st.st_ino;
  return g;
}

// Gelesen is set only when the target is the same file that was last seen; outside the seen folder
// the folder is opened by path, inside it the seen folder is opened, checked to be the same device
// and inode, and the rest is opened relative to it.
int SpeicherOrdnerOeffnen(const QString& Pfad, const std::optional<TGeseheneDatei>& Gesehen,
                          const TDateiStand*& Gelesen) {
  Gelesen = nullptr;
  const QFileInfo info(Pfad);
  const QString angegeben = QDir::cleanPath(info.absoluteFilePath());
  const QString gesehenerOrdner = Gesehen && !Gesehen->Angegeben.isEmpty() ? QFileInfo(Gesehen->Angegeben).path() : QString();
  const QString ordner = QFileInfo(angegeben).path();
  // Seen folder "/a/b": target folder "/a/b/c" counts as below it, "/a/bc" does not, because the
  // prefix is tested with a trailing "/".
  const bool darunter = !gesehenerOrdner.isEmpty() &&
                        (ordner == gesehenerOrdner || gesehenerOrdner == u'/' || ordner.startsWith(gesehenerOrdner + u'/'));
  if (!darunter) {
    const int fd = OrdnerOeffnen(QFile::encodeName(info.path()).toStdString(), true);
    const QString echt = info.canonicalFilePath();
    if (fd >= 0 && Gesehen && Gesehen->Stand.Inode != 0 && !echt.isEmpty() && Gesehen->Pfad == echt)
      Gelesen = &Gesehen->Stand;
    return fd;
  }
  const int gesehenFd = OrdnerOeffnen(QFile::encodeName(gesehenerOrdner).toStdString(), false);
  struct stat st {};
  if (gesehenFd < 0 || ::fstat(gesehenFd, &st) != 0 || st.st_dev != Gesehen->OrdnerGeraet ||
      st.st_ino != Gesehen->OrdnerInode) {
    // A folder that opened but is no longer the one seen, or is gone, reports kAnderswoGeaendert;
    // any other open error keeps its errno.
    const int fehler = gesehenFd >= 0 || errno == ENOENT || errno == ENOTDIR ? kAnderswoGeaendert : errno;
    if (gesehenFd >= 0) ::close(gesehenFd);
    errno = fehler;
    return -1;
  }
  // Seen "/a/b" and target "/a/b/c/d" give "c/d"; under the root "/", "/c" gives "c" because no
  // separator is removed.
  const QString rest = ordner.mid(gesehenerOrdner.size()).remove(0, gesehenerOrdner == u'/' ? 0 : 1);
  const int fd = OrdnerOeffnenIn(gesehenFd, QFile::encodeName(rest).toStdString(), true);
  // errno is saved first because close may overwrite it.
  const int fehler = errno;
  ::close(gesehenFd);
  if (fd >= 0 && Gesehen->Stand.Inode != 0 && angegeben == Gesehen->Angegeben) Gelesen = &Gesehen->Stand;
  errno = fehler;
  return fd;
}

bool TKiroXML::SpeichernDatei(const QString& Pfad, const QString& DateiName, const TSpeicherProc& SpeicherProc,
                              void* pDaten) {
  // Names keep their Windows form in data files; the file system wants "/".
  FFehlergrund.clear();
  // A name beginning with "/" is absolute and ignores Pfad below.
  QString name = SichererDateiname(DateiName).replace(u'\\', u'/');
  QString ordner = Pfad;
  // Documentation mode writes the schema under the program folder as name plus ".schema.xml", with
  // three tones when a hook is set.
  if (DokuModus()) {
    name = QFileInfo(name).fileName() + QStringLiteral(".schema.xml");
    if (Piep()) {
      Piep()(1000, 100);
      Piep()(150, 100);
      Piep()(1000, 100);
    }
    ordner = Programmverzeichnis + QStringLiteral("_Docu/xml/");
    Protokollieren(QString(), ordner + name, 0);
  }
  const QString pfad = name.startsWith(u'/') ? name : ordner + name;
  const QFileInfo info(pfad);
  // A path longer than 170 characters relative to the data folder is only logged; the save goes
  // on.
  const QString relativ = QDir(Datenverzeichnis.isEmpty() ? QStringLiteral(".") : Datenverzeichnis).relativeFilePath(
      info.absoluteFilePath());
  if (relativ.size() > 170)
    Protokollieren(QString(), Formatieren(Text(QStringLiteral("KiroXML.DateiZuLang")), {relativ, 170}), 2);
  Protokollieren(QString(), Formatieren(QStringLiteral("Saving %s"), {pfad}), 5);
  // A file in Geschuetzt is never overwritten: the attempt is logged and fails.
  if (!Geschuetzt.isEmpty() && info.canonicalFilePath() == Geschuetzt) {
    Protokollieren(QStringLiteral("beim Laden nicht verlustfrei gelesen"),
                   Formatieren(Text(QStringLiteral("KiroXML.DateiSpeichern")), {pfad}), 2);
    return false;
  }

  bool ok = false;
  // The folder is held from here to the rename: a name looked up again could lead elsewhere.
  const TDateiStand* gelesen = nullptr;
  const int ordnerFd = SpeicherOrdnerOeffnen(pfad, Gelesen, gelesen);
  // A failed folder open keeps its error text; the document is still built, but nothing is written
  // because ok needs ordnerFd.
  if (ordnerFd < 0) FFehlergrund = SystemFehlertext(errno);
  try {
    // The document is complete before the file is touched; the one replace routine of every
    // save writes it beside the old file and renames it over it.
    StreamWriter = std::make_unique<TSchreiber>();
    // The UTF-8 byte order mark comes first.
    StreamWriter->Inhalt = QByteArrayLiteral("\xEF\xBB\xBF");
    // Each tag's closing ">" comes from the next output: an empty root gives "<?xml ...?" +
    // ">\r\n<Kiro" + "/" + ">\r\n", that is "<Kiro/>".
    Ausgeben(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?"));
    SpeichernXML(QStringLiteral("Kiro"), SpeicherProc, pDaten, name);
    Ausgeben(QStringLiteral(">\r\n"));
    // Output after the writer is reset is dropped rather than added to the finished content.
    const QByteArray inhalt = std::move(StreamWriter->Inhalt);
    StreamWriter.reset();
    TDateiStand neu;
    // gelesen is null unless the target is the file last seen; neu receives the new file's state.
    ok = ordnerFd >= 0 &&
         DateiErsetzenIn(ordnerFd, QFile::encodeName(info.fileName()), inhalt, gelesen, &neu, &FFehlergrund);
    // Remembering the new state lets the next save to the same file be checked against it.
    if (ok) FGesehen = GeseheneDatei(pfad, ordnerFd, neu);
  } catch (...) {
    // On any exception the writer is dropped and the folder is still closed below.
    ok = false;
    StreamWriter.reset();
  }
  if (ordnerFd >= 0) ::close(ordnerFd);
  if (!ok) Protokollieren(FFehlergrund, Formatieren(Text(QStringLiteral("KiroXML.DateiSpeichern")), {pfad}), 2);
  return ok;
}

bool TKiroXML::SpeichernXML(const QString& Knotenname, const TSpeicherProc& SpeicherProc, void* pDatenPtr,
                            const QString& Dateiname) {
  (void)Dateiname;
  // The leading ">" closes the tag that is still open; SpeicherProc then writes attributes and
  // children, and returning true gives a closing tag, false a self-closing "/".
  Ausgeben(QStringLiteral(">\r\n<") + Knotenname);
  const bool endeTag = SpeicherProc ? SpeicherProc(pDatenPtr) : false;
  if (endeTag)
    Ausgeben(QStringLiteral(">\r\n</") + Knotenname);
  else
    Ausgeben(QStringLiteral("/"));
  return true;
}

QString TKiroXML::Maskieren(const QString& Wert) {
  QString w = Wert;
  // "&" is replaced first so the entities added after it are not escaped twice.
  w.replace(u'&', QStringLiteral("&amp;"));
  w.replace(u'<', QStringLiteral("&lt;"));
  w.replace(u'>', QStringLiteral("&gt;"));
  w.replace(u'"', QStringLiteral("&quot;"));
  w.replace(u'\'', QStringLiteral("&apos;"));
  return w;
}

void TKiroXML::SchreibeAttribut(const QString& Kennung, const QString& Wert) {
  const QString w = Maskieren(Wert);
  // An empty value writes no attribute at all.
  if (w.isEmpty()) return;
  Ausgeben(u' ' + Kennung + QStringLiteral("=\"") + w + u'"');
}

void TKiroXML::Schreibe(const QString& Kennung, const QString& Wert) {
  SchreibeAttribut(Kennung, DokuModus() ? QStringLiteral("string") : Wert);
}

void TKiroXML::SchreibeInt(const QString& Kennung, std::int32_t Wert) {
  // Outside documentation mode a zero is not written, here and in the writers below.
  if (DokuModus() || Wert != 0) SchreibeAttribut(Kennung, KonvertiereInt(Wert));
}

void TKiroXML::SchreibeIntEnum(const QString& Kennung, std::int32_t Wert) {
  if (DokuModus() || Wert != 0) SchreibeAttribut(Kennung, KonvertiereIntEnum(Wert));
}

void TKiroXML::SchreibeInt(const QString& Kennung, std::int64_t Wert) {
  if (DokuModus() || Wert != 0) SchreibeAttribut(Kennung, KonvertiereInt(Wert));
}

void TKiroXML::SchreibeD3DColor(const QString& Kennung, std::uint32_t Wert) {
  if (DokuModus() || Wert != 0) SchreibeAttribut(Kennung, KonvertiereD3DColor(Wert));
}

void TKiroXML::SchreibeFloat(const QString& Kennung, float Wert) {
  if (DokuModus())
    SchreibeAttribut(Kennung, KonvertiereFloat(Wert));
  else if (Wert != 0.0f)
    SchreibeAttribut(Kennung, NullenEntfernen(KonvertiereFloat(Wert)));
}

void TKiroXML::SchreibeFloat6(const QString& Kennung, float Wert) {
  if (DokuModus())
    SchreibeAttribut(Kennung, KonvertiereFloat6(Wert));
  else if (Wert != 0.0f)
    SchreibeAttribut(Kennung, NullenEntfernen(KonvertiereFloat6(Wert)));
}

void TKiroXML::SchreibeBool(const QString& Kennung, bool Wert) {
  if (DokuModus())
    SchreibeAttribut(Kennung, QStringLiteral("bool"));
  else if (Wert)
    SchreibeAttribut(Kennung, QStringLiteral("1"));
}

void TKiroXML::SchreibeZeitDatum(const QString& Kennung, double Wert, bool Millisekunden) {
  if (DokuModus() || Wert != 0.0) SchreibeAttribut(Kennung, KonvertiereZeitDatum(Wert, Millisekunden));
}

QString TKiroXML::KonvertiereInt(std::int32_t Wert) {
  return DokuModus() ? QStringLiteral("integer") : QString::number(Wert);
}

QString TKiroXML::KonvertiereIntEnum(std::int32_t Wert) {
  return DokuModus() ? QStringLiteral("integer enum") : QString::number(Wert);
}

QString TKiroXML::KonvertiereInt(std::int64_t Wert) {
  return DokuModus() ? QStringLiteral("integer 64bit") : QString::number(qlonglong(Wert));
}

QString TKiroXML::KonvertiereCardinal(std::uint32_t Wert) {
  return DokuModus() ? QStringLiteral("Cardinal") : QString::number(Wert);
}

QString TKiroXML::KonvertiereD3DColor(std::uint32_t Wert) {
  // Eight uppercase hex digits: 0xFF00FF gives "00FF00FF".
  return DokuModus() ? QStringLiteral("D3DColor") : QString::number(Wert, 16).toUpper().rightJustified(8, u'0');
}

QString TKiroXML::KonvertiereFloat(float Wert) {
  return DokuModus() ? QStringLiteral("single") : FestText(double(Wert), 4);
}

QString TKiroXML::KonvertiereFloat6(float Wert) {
  return DokuModus() ? QStringLiteral("single, 6 decimal places") : FestText(double(Wert), 6);
}

QString TKiroXML::KonvertiereBool(bool Wert) { return DokuModus() ? QStringLiteral("bool") : BoolAlsText(Wert); }

// Days since 1899-12-30, the fraction the time of day; exactly midnight gives the date alone.
// A value outside the years 1 to 9999 (or not a number) has no text.
QString TKiroXML::KonvertiereZeitDatum(double Wert, bool Millisekunden) {
  if (DokuModus()) return QStringLiteral("date,time");
  constexpr std::int64_t MS_TAG = 86400000;
  // NaN fails both comparisons and gives an empty text, which SchreibeAttribut omits.
  if (!(Wert > -693594.0 && Wert < 2958466.0)) return {};
  // Rounded to whole milliseconds: 2.75 gives 237600000, day 2 and 64800000 ms, shown as 18:00:00.
  const std::int64_t gesamt = std::llround(Wert * double(MS_TAG));
  std::int64_t tag = gesamt / MS_TAG;
  // The time comes from the magnitude, so -1.25 is day -1 at 06:00:00.
  const std::int64_t ms = (gesamt < 0 ? -gesamt : gesamt) % MS_TAG;
  // Civil date of a day count (days since 1970-01-01 after the shift).
  std::int64_t z = tag - 25569 + 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t doe = z - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  std::int64_t jahr = yoe + era * 400;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  const std::int64_t t = doy - (153 * mp + 2) / 5 + 1;
  // Months are counted from March; mp 10 and 11 are January and February, which belong to the
  // following year.
  const std::int64_t m = mp < 10 ? mp + 3 : mp - 9;
  if (m <= 2) ++jahr;
  QString text = Zweistellig(jahr, 4) + u'-' + Zweistellig(m, 2) + u'-' + Zweistellig(t, 2);
  if (ms == 0) return text;
  text += u' ' + Zweistellig(ms / 3600000, 2) + u':' + Zweistellig(ms / 60000 % 60, 2) + u':' +
          Zweistellig(ms / 1000 % 60, 2);
  // Milliseconds are separated by ":", not by ".".
  if (Millisekunden) text += u':' + Zweistellig(ms % 1000, 3);
  return text;
}

QString TKiroXML::NullenEntfernen(const QString& Text) {
  // Text without a point is left as is, so "100" keeps its zeros.
  if (!Text.contains(u'.')) return Text;
  qsizetype n = Text.size();
  while (n > 0 && Text.at(n - 1) == u'0') --n;
  if (n > 0 && Text.at(n - 1) == u'.') --n;
  return Text.left(n);
}

QString TKiroXML::BoolAlsText(bool Wert) { return Wert ? QStringLiteral("1") : QStringLiteral("0"); }

}  // namespace kiro
