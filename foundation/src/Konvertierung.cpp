/*
 * Parses text from data files into integers, floating-point numbers and date-time values, and
 * turns speeds, lists, hexadecimal digits, paths and file names into or out of text. The strict
 * parsers take ASCII only and return nothing on failure. The "Sicher" wrappers and the date reader
 * turn that nothing into 0 and log a text looked up under "KiroAllgStandardoperationen." through
 * Melden. Dates become day counts from 1899-12-30 with the time of day as the fraction.
 * TextZuListe and ListeZuText are each other's inverse, apart from semicolons inside entries.
 */
#include "foundation/Konvertierung.h"

#include "PfadRelativ.h"
#include "foundation/Dateifunktionen.h"
#include "foundation/Dateitypen.h"
#include "foundation/Formatieren.h"
#include "foundation/Ordner.h"
#include "foundation/Protokoll.h"
#include "foundation/Sprachtabelle.h"

#include <QDate>
#include <QList>
#include <QStringView>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace kiro {

namespace {

// The text as ASCII bytes, or nothing when it holds any other character: no digit outside
// ASCII belongs to a number in a data file.
std::optional<std::string> AlsAscii(const QString& Text) {
  std::string s;
  s.reserve(std::size_t(Text.size()));
  for (QChar c : Text) {
    // A NUL character is refused as well, so such text is never read as a number.
    if (c.unicode() >= 0x80 || c.unicode() == 0) return std::nullopt;
    s.push_back(char(c.unicode()));
  }
  return s;
}

// Only spaces are stripped, so " 12\t" keeps its tab and fails to parse.
std::string_view OhneBlanks(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

void Melden(int Fehlercode, const char* Schluessel, const QString& Wert) {
  const QString vorlage = Text(QStringLiteral("KiroAllgStandardoperationen.") + QLatin1String(Schluessel));
  ProtokollierenFehler(Fehlercode, Formatieren(vorlage, {Wert}), 2);
}

// The whole trimmed text must be the number: " +42 " gives 42, "12a" fails because ende stops
// short, and "2147483648" as int32 fails because from_chars reports result_out_of_range.
template <typename Ganz>
std::optional<Ganz> GanzeZahl(const QString& Text) {
  const auto ascii = AlsAscii(Text);
  if (!ascii) return std::nullopt;
  std::string_view s = OhneBlanks(*ascii);
  // from_chars knows "-" only; a "+" must be followed by a digit, so "+-5" stays bad.
  if (s.size() > 1 && s[0] == '+' && s[1] >= '0' && s[1] <= '9') s.remove_prefix(1);
  Ganz wert{};
  const auto [ende, fehler] = std::from_chars(s.data(), s.data() + s.size(), wert, 10);
  // Empty or blank-only text is rejected here, since from_chars on it also leaves ende at the end.
  if (s.empty() || fehler != std::errc() || ende != s.data() + s.size()) return std::nullopt;
  return wert;
}

// [sign] (digits [. digits] | . digits) [(e|E) [sign] digits], "." as separator. Checked by
// hand, because from_chars would also take "inf" and "nan".
bool IstGleitkommaText(std::string_view s) {
  std::size_t i = 0;
  auto ziffern = [&] {
    const std::size_t a = i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
    return i - a;
  };
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  std::size_t n = ziffern();
  if (i < s.size() && s[i] == '.') {
    ++i;
    n += ziffern();
  }
  if (n == 0) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    if (ziffern() == 0) return false;
  }
  return i == s.size();
}

std::optional<double> Gleitkomma(std::string_view s) {
  if (!IstGleitkommaText(s)) return std::nullopt;
  // A leading '+' is dropped because from_chars refuses it; an out-of-range value such as "1e400"
  // comes back as result_out_of_range and gives nothing.
  if (s[0] == '+') s.remove_prefix(1);
  double wert = 0;
  const auto [ende, fehler] = std::from_chars(s.data(), s.data() + s.size(), wert, std::chars_format::general);
  if (fehler != std::errc() || ende != s.data() + s.size()) return std::nullopt;
  return wert;
}

// Reads 'min' to 'max' decimal digits at position i.
std::optional<int> Ziffern(const QString& t, qsizetype& i, int min, int max) {
  int wert = 0, n = 0;
  while (i < t.size() && n < max && t[i] >= u'0' && t[i] <= u'9') {
    wert = wert * 10 + (t[i].unicode() - u'0');
    ++i;
    ++n;
  }
  if (n < min) return std::nullopt;
  return wert;
}

// Consumes c only when it is the next character, so a failed check leaves i unchanged.
bool Folgt(const QString& t, qsizetype& i, char16_t c) {
  if (i >= t.size() || t[i] != c) return false;
  ++i;
  return true;
}

// "yyyy-mm-dd" [blanks "hh:nn" [":ss" [":zzz"]]]; the whole text must be used.
std::optional<double> DatumZeitLesen(const QString& t) {
  qsizetype i = 0;
  const auto jahr = Ziffern(t, i, 4, 4);
  if (!jahr || !Folgt(t, i, u'-')) return std::nullopt;
  const auto monat = Ziffern(t, i, 1, 2);
  if (!monat || !Folgt(t, i, u'-')) return std::nullopt;
  const auto tag = Ziffern(t, i, 1, 2);
  if (!tag) return std::nullopt;
  const QDate datum(*jahr, *monat, *tag);
  // QDate accepts years below 1, so year 0 is refused here; month and day ranges are left to
  // isValid.
  if (*jahr < 1 || !datum.isValid()) return std::nullopt;

  qint64 ms = 0;
  if (i < t.size()) {
    // Only spaces may part the date from the time; a day of three digits fails here as well.
    if (t[i] != u' ') return std::nullopt;
    while (i < t.size() && t[i] == u' ') ++i;
    const auto std_ = Ziffern(t, i, 1, 2);
    if (!std_ || !Folgt(t, i, u':')) return std::nullopt;
    const auto min = Ziffern(t, i, 1, 2);
    if (!min) return std::nullopt;
    int sek = 0, milli = 0;
    if (Folgt(t, i, u':')) {
      const auto s = Ziffern(t, i, 1, 2);
      if (!s) return std::nullopt;
      sek = *s;
      if (Folgt(t, i, u':')) {
        const auto z = Ziffern(t, i, 1, 3);
        if (!z) return std::nullopt;
        milli = *z;
      }
    }
    if (i != t.size() || *std_ > 23 || *min > 59 || sek > 59) return std::nullopt;
    ms = ((qint64(*std_) * 60 + *min) * 60 + sek) * 1000 + milli;
  }
  // Days since 1899-12-30; before that day the time of day still counts away from zero, as
  // the value has always been encoded.
  const double tage = double(QDate(1899, 12, 30).daysTo(datum));
  const double zeit = double(ms) / 86400000.0;
  return tage < 0 ? tage - zeit : tage + zeit;
}

// Either kind of slash counts. The result is -1 when there is none, so mid(-1 + 1) yields the
// whole text.
qsizetype LetzterTrenner(const QString& Pfad) {
  return std::max(Pfad.lastIndexOf(u'\\'), Pfad.lastIndexOf(u'/'));
}

}  // namespace

// Only ASCII a to z are raised, independent of locale; umlauts and other letters stay as they are.
QString GrossAZ(const QString& Text) {
  QString s = Text;
  for (QChar& c : s)
    if (c >= u'a' && c <= u'z') c = QChar(c.unicode() - 32);
  return s;
}

std::optional<std::int32_t> GanzzahlAusText(const QString& Text) { return GanzeZahl<std::int32_t>(Text); }

// Empty text gives 0 without a log entry, and unreadable text gives 0 with one, so the return
// value alone does not tell "abc" from "0".
std::int32_t StrToIntSicher(const QString& Text) {
  if (Text.isEmpty()) return 0;
  if (const auto w = GanzzahlAusText(Text)) return *w;
  Melden(0, "Integer", Text);
  return 0;
}

std::int64_t StrToInt64Sicher(const QString& Text) {
  if (Text.isEmpty()) return 0;
  if (const auto w = GanzeZahl<std::int64_t>(Text)) return *w;
  Melden(0, "Integer", Text);
  return 0;
}

// "1,5" fails as written, holds no '.', and is retried as "1.5". "1.234,5" holds a '.', so it gets
// no second try. With "1,2,3" only the first comma is swapped, and "1.2,3" fails.
std::optional<double> GleitkommaAusText(const QString& Text) {
  const auto ascii = AlsAscii(Text);
  if (!ascii) return std::nullopt;
  std::string s(OhneBlanks(*ascii));
  // Every caller keeps a Single: a number beyond its range would become infinity there.
  const auto einzel = [](std::optional<double> w) {
    return w && std::abs(*w) <= double(std::numeric_limits<float>::max()) ? w : std::nullopt;
  };
  if (const auto w = einzel(Gleitkomma(s))) return w;
  // Second try with "," as the separator: then a "." can only be a thousands separator.
  const auto komma = s.find(',');
  if (komma != std::string::npos && s.find('.') == std::string::npos) {
    s[komma] = '.';
    return einzel(Gleitkomma(s));
  }
  return std::nullopt;
}

double StrToFloatPunkt(const QString& Text) {
  if (Text.isEmpty()) return 0;
  if (const auto w = GleitkommaAusText(Text)) return *w;
  // No system call took part, so no system error text belongs to this line.
  Melden(0, "Single", Text);
  return 0;
}

// On failure the result is 0.0, the value DatumZeitLesen gives for 1899-12-30 at midnight.
TDateTime TextZuZeitDatum(const QString& Text, bool Millisekunden) {
  (void)Millisekunden;  // picks the long time format only; both read milliseconds
  const QString t = Trimmen(Text, true);
  if (const auto w = DatumZeitLesen(t)) return TDateTime(*w);
  Melden(0, "DateTime", t);
  return TDateTime(0.0);
}

TDateTime TextZuZeitDatumSekunden(const QString& Text) { return TextZuZeitDatum(Text, false); }

// Only exactly "1" is true; " 1" and "true" are false.
bool StrToBoolEins(const QString& Text) { return Text == u"1"; }

// Non-negative values are multiplied by 3.6, so 10 gives "36". Negative values give "oo" unless
// RohwertZeigen, and are then shown unscaled: -0.4 rounds to -0, which prints as "0".
QString GeschwindigkeitAlsText(float Geschwindigkeit, bool RohwertZeigen) {
  double wert = Geschwindigkeit;
  if (Geschwindigkeit < 0) {
    if (!RohwertZeigen) return QStringLiteral("oo");
  } else {
    wert *= 3.6;
  }
  if (!std::isfinite(wert)) return QStringLiteral("oo");
  // nearbyint rounds halves to even in the default rounding mode; "+ 0.0" turns -0 into 0.
  wert = std::nearbyint(wert) + 0.0;
  // 400 bytes hold any finite double in fixed notation without a fraction, which has at most about
  // 309 digits.
  char puffer[400];
  const auto [ende, fehler] = std::to_chars(puffer, puffer + sizeof puffer, wert, std::chars_format::fixed, 0);
  if (fehler != std::errc()) return QStringLiteral("oo");
  return QString::fromLatin1(puffer, ende - puffer);
}

// "a;;b" gives a, empty, b. "a;b;" gives a, b, because a trailing empty part is not added, and ""
// gives an empty list. This reverses ListeZuText, which ends every entry with ';'.
void TextZuListe(const QString& Text, QStringList& Liste) {
  Liste.clear();
  QString teil;
  for (QChar c : Text) {
    if (c == u';') {
      Liste.append(teil);
      teil.clear();
    } else {
      teil.append(c);
    }
  }
  if (!teil.isEmpty()) Liste.append(teil);
}

QString ListeZuText(const QStringList& Liste) {
  QString text;
  for (const QString& eintrag : Liste) {
    QString e = eintrag;
    // Semicolons inside an entry become commas so that TextZuListe does not split it.
    e.replace(u';', u',');
    text += e + u';';
  }
  return text;
}

// "1F" gives 15 + 1·16 = 31. The bits are taken as int32, so "FFFFFFFF" gives -1. A letter past f,
// such as 'G', lowers to 'g' and counts as 0.
std::int32_t HexZuInt(const QString& Text) {
  std::uint32_t wert = 0;
  const qsizetype n = Text.size();
  // Only the last eight digits fit; anything that is no hexadecimal digit counts as 0.
  for (qsizetype k = 0; k < n && k < 8; ++k) {
    char16_t c = Text[n - 1 - k].unicode();
    if (c >= u'A' && c <= u'Z') c = char16_t(c + 32);
    std::uint32_t ziffer = 0;
    if (c >= u'0' && c <= u'9')
      ziffer = c - u'0';
    else if (c >= u'a' && c <= u'f')
      ziffer = c - u'a' + 10;
    wert |= ziffer << (4 * k);
  }
  return std::int32_t(wert);
}

QString RelativerPfad(const QString& Pfad) {
  // The isEmpty check matters because every path starts with an empty string.
  if (!DatenverzeichnisOffiziell.isEmpty() && Pfad.startsWith(DatenverzeichnisOffiziell))
    return RelativZuOrdner(DatenverzeichnisOffiziell, Pfad);
  return RelativZuOrdner(Datenverzeichnis, Pfad);
}

// Name is appended directly, without a separator in between.
QString OffiziellerPfad(const QString& Name) { return DatenverzeichnisOffiziell + Name; }

// Only the part after the last separator is used, so a dot in a folder name does not count. The
// extension is compared in ASCII upper case. NurMarkierte keeps only table rows with ASCII_xml set
// and skips the extra list.
bool BekannterDateityp(const QString& Datei, bool NurMarkierte) {
  const QString name = Datei.mid(LetzterTrenner(Datei) + 1);
  const qsizetype punkt = name.lastIndexOf(u'.');
  if (punkt < 0) return false;
  const QString endung = GrossAZ(name.mid(punkt));
  for (const TDateiTypensDef& zeile : DateiTypenTabelle) {
    if ((zeile.ASCII_xml || !NurMarkierte) && GrossAZ(u'.' + zeile.Suffix) == endung) return true;
  }
  if (NurMarkierte) return false;
  static const char16_t* const weitere[] = {u".XCF", u".JPG", u".GIF", u".JS", u".CSS",
                                            u".WOFF", u".WOFF2", u".ZDA", u".OGG"};
  for (const char16_t* e : weitere)
    if (endung == QStringView(e)) return true;
  return false;
}

// Ergebnis is always assigned; the result tells whether any character was replaced.
bool UmlauteErsetzen(const QString& Text, QString& Ergebnis) {
  QString aus;
  aus.reserve(Text.size());
  bool irgendwas = false;
  for (QChar c : Text) {
    bool ersetzt = true;
    switch (c.unicode()) {
      case u'Ä': aus += QStringLiteral("Ae"); break;
      case u'Ö': aus += QStringLiteral("Oe"); break;
      case u'Ü': aus += QStringLiteral("Ue"); break;
      case u'ä': aus += QStringLiteral("ae"); break;
      case u'ö': aus += QStringLiteral("oe"); break;
      case u'ü': aus += QStringLiteral("ue"); break;
      case u'ß': aus += QStringLiteral("ss"); break;
      default:
        aus += c;
        ersetzt = false;
    }
    irgendwas = irgendwas || ersetzt;
  }
  Ergebnis = aus;
  return irgendwas;
}

// The folder part is kept as it is. In strict mode "x/Größe (1).txt" becomes "x/Groesse1.txt": the
// umlauts are spelled out first, and then space and brackets are dropped. The result says whether
// anything changed.
bool DateinameBereinigen(const QString& Pfad, QString& Ergebnis, bool Streng) {
  const qsizetype trenner = LetzterTrenner(Pfad);
  const QString ordner = Pfad.left(trenner + 1);
  QString name;
  bool geaendert = UmlauteErsetzen(Pfad.mid(trenner + 1), name);
  QString sauber;
  sauber.reserve(name.size());
  for (QChar c : name) {
    const char16_t u = c.unicode();
    const bool erlaubt = (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') ||
                         u == u'-' || u == u'.' || u == u'_' || (u == u' ' && !Streng);
    if (erlaubt)
      sauber += c;
    else
      geaendert = true;
  }
  // A cleaned name must still name a file inside the folder part.
  if (sauber.isEmpty() || sauber == u".") {
    sauber = QStringLiteral("_");
    geaendert = true;
  } else if (sauber == u"..") {
    sauber = QStringLiteral("__");
    geaendert = true;
  }
  Ergebnis = ordner + sauber;
  return geaendert;
}

// Strict mode, so spaces go too; the changed flag is discarded.
QString SichererDateiname(const QString& Pfad) {
  QString ergebnis;
  DateinameBereinigen(Pfad, ergebnis, true);
  return ergebnis;
}

// Text.count returns qsizetype, which is narrowed to int.
int ZeichenZaehlen(QChar Zeichen, const QString& Text) { return int(Text.count(Zeichen)); }

}  // namespace kiro
