/*
 * Checks the conversion, formatting, file-name and path helpers while the whole process runs with
 * German number settings, so any result that depended on the locale would show up as a failure. A
 * global environment switches the C, C++ and Qt locales before any test runs and restores them
 * afterwards. The fixture sends failure messages to an in-memory list and fixes the clock, so each
 * table case can compare both the returned value and the exact log lines it produced. Tests that
 * set the global data folders rely on the fixture's TearDown to clear them again.
 */
#include "foundation/Dateifunktionen.h"
#include "foundation/Formatieren.h"
#include "foundation/KiroTypen.h"
#include "foundation/Konvertierung.h"
#include "foundation/Ordner.h"
#include "foundation/Protokoll.h"
#include "testsupport/TempOrdner.h"

#include <QByteArray>
#include <QChar>
#include <QDir>
#include <QFile>
#include <QList>
#include <QLocale>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTime>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <locale>
#include <string>
#include <utility>

using namespace kiro;

namespace {

// A number format with "," as decimal point and "." for thousands, for when no German locale
// can be made on this machine.
struct KommaPunkt : std::numpunct<char> {
  char do_decimal_point() const override { return ','; }
  char do_thousands_sep() const override { return '.'; }
  // Grouping "\3" puts a separator after every three digits, so locale-aware output of 1234567
  // would read 1.234.567.
  std::string do_grouping() const override { return "\3"; }
};

// Makes the process German, as Qt does from a German environment: the C locale (the real
// de_DE.UTF-8, generated into a private folder when the system has not got it), the C++ global
// locale and Qt's default locale. Everything here must come out the same as in the C locale.
class DeutscheUmgebung : public ::testing::Environment {
 public:
  // The first setlocale fails on machines without the locale; only then is the locale generated
  // and the call repeated, now finding it through LOCPATH. Success is judged afterwards by
  // LC_NUMERIC no longer being "C", because a failed setlocale leaves the old locale in place.
  void SetUp() override {
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8") && LocaleErzeugen()) std::setlocale(LC_ALL, "de_DE.UTF-8");
    if (std::setlocale(LC_NUMERIC, nullptr) != std::string("C")) {
      // Constructing std::locale from an unknown name throws, so this branch is taken only after
      // the C library has accepted the same name.
      std::locale::global(std::locale("de_DE.UTF-8"));
      Art = "de_DE.UTF-8";
    } else {
      // Fallback: the classic locale with only its numeric facet swapped. That is enough for the
      // decimal-point check; std::locale takes over the facet pointer.
      std::locale::global(std::locale(std::locale::classic(), new KommaPunkt));
      Art = "comma facet (no de_DE locale)";
    }
    // Qt keeps its own default locale, separate from the C one, so it has to be set on its own.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    std::printf("German environment: %s\n", Art.c_str());
  }
  // Restores all three locales, so anything running after the suite in this binary is back in the
  // C locale.
  void TearDown() override {
    std::locale::global(std::locale::classic());
    std::setlocale(LC_ALL, "C");
    QLocale::setDefault(QLocale::c());
  }
  // Records which branch SetUp took. The strtod check runs only for the real locale, because the
  // facet fallback does not change how the C library parses numbers.
  static inline std::string Art;

 private:
  // Generates de_DE.UTF-8 into the private folder and points LOCPATH at it. Returns false when
  // localedef is not on the PATH, could not start or crashed (a negative result), or left no
  // LC_NUMERIC file. A nonzero exit code on its own counts as success as long as that file was
  // written.
  bool LocaleErzeugen() {
    const QString localedef = QStandardPaths::findExecutable(QStringLiteral("localedef"));
    if (localedef.isEmpty()) return false;
    const QString ziel = FOrdner / "de_DE.UTF-8";
    const int rc = QProcess::execute(localedef, {"-i", "de_DE", "-f", "UTF-8", ziel});
    if (rc < 0 || !QFile::exists(ziel + "/LC_NUMERIC")) return false;
    ::setenv("LOCPATH", FOrdner.Pfad().toLocal8Bit().constData(), 1);
    return true;
  }
  // Holds the generated locale. It must live as long as the environment, because LOCPATH keeps
  // pointing into it while the tests run.
  test::TempOrdner FOrdner;
};

// Registering during static initialisation makes the German environment apply to every test of the
// binary. Google Test owns the object from here on; the pointer is kept only so that the call
// runs.
const auto* const gUmgebung = ::testing::AddGlobalTestEnvironment(new DeutscheUmgebung);

// Catches the log lines at a fixed time.
class KonvertierungTest : public ::testing::Test {
 protected:
  // Failure messages go to FListe instead of the log file, and the fixed clock makes every line
  // start with "09:05:03:007: ".
  void SetUp() override {
    MeldungsListBox = &FListe;
    ProtokollUhrSetzen([] { return QTime(9, 5, 3, 7); });
  }
  // Resets every global the tests change, including the data folders set by RelativerPfadTable and
  // the log-file test, so no test sees another test's values.
  void TearDown() override {
    MeldungsListBox = nullptr;
    ProtokollUhrSetzen({});
    Datenverzeichnis.clear();
    DatenverzeichnisOffiziell.clear();
  }
  // Drains FListe, so each call returns only the lines logged since the previous call. Every
  // message must be of type 2; a message of any other type prints its text.
  QStringList Zeilen() {
    QStringList z;
    for (const TMeldung& m : FListe.Entnehmen()) {
      EXPECT_EQ(m.Typ, 2) << m.Meldung.toStdString();
      z.append(m.Meldung);
    }
    return z;
  }
  // Builds the expected failure line. For example, Zeile("ganze Zahl", "abc") gives: 09:05:03:007:
  // Konvertierung von "abc" in ganze Zahl fehlgeschlagen.
  static QString Zeile(const char* art, const QString& wert) {
    return QStringLiteral("09:05:03:007: Konvertierung von \"%1\" in %2 fehlgeschlagen").arg(wert, QString::fromUtf8(art));
  }

  TMeldungsListe FListe;
};

// Guards the premise of the other tests: if the C locale were still active, they would pass
// without proving anything about locale independence.
TEST_F(KonvertierungTest, LocaleIsGermanWhileTheseTestsRun) {
  EXPECT_EQ(std::use_facet<std::numpunct<char>>(std::locale()).decimal_point(), ',');
  EXPECT_EQ(QLocale().decimalPoint(), u",");
  if (DeutscheUmgebung::Art == "de_DE.UTF-8") {
    EXPECT_EQ(std::strtod("1,5", nullptr), 1.5);
  }
}

// One row of the whole-number tables: the input text, the expected value, and whether exactly one
// failure line is expected.
struct GanzFall {
  const char* text;
  std::int64_t wert;
  bool fehler;
};

// StrToIntSicher accepts only ASCII digits with at most one sign, optionally surrounded by spaces
// (a tab is rejected), within the 32-bit range. An empty text gives 0 with no log line; every
// rejected text gives 0 and exactly one line.
TEST_F(KonvertierungTest, StrToIntSicherTable) {
  const GanzFall faelle[] = {
      {"42", 42, false},           {"-7", -7, false},         {"+8", 8, false},
      {"007", 7, false},           {" 9 ", 9, false},         {"2147483647", 2147483647, false},
      {"-2147483648", std::numeric_limits<std::int32_t>::min(), false},
      {"", 0, false},              {"2147483648", 0, true},   {"-2147483649", 0, true},
      {"4.2", 0, true},            {"abc", 0, true},          {"1.000", 0, true},
      {"0x10", 0, true},           {"$10", 0, true},          {"+-5", 0, true},
      {"-", 0, true},              {"+", 0, true},            {"1e3", 0, true},
      {"4 2", 0, true},            {"\t5", 0, true},          {"5%s%d", 0, true},
      {"\xd9\xa3", 0, true},  // Arabic-Indic three
  };
  for (const GanzFall& f : faelle) {
    SCOPED_TRACE(f.text);
    const QString text = QString::fromUtf8(f.text);
    errno = ENOENT;  // must not show up: whole-number failures never carry a system text
    EXPECT_EQ(StrToIntSicher(text), f.wert);
    EXPECT_EQ(Zeilen(), f.fehler ? QStringList{Zeile("ganze Zahl", text)} : QStringList{});
  }
}

// The same rules widened to 64 bits: 4294967296 fits, one past the int64 maximum is refused, and a
// German decimal text such as "1,5" is no whole number.
TEST_F(KonvertierungTest, StrToInt64SicherTable) {
  const GanzFall faelle[] = {
      {"4294967296", 4294967296LL, false},
      {"-12", -12, false},
      {"9223372036854775807", std::numeric_limits<std::int64_t>::max(), false},
      {"-9223372036854775808", std::numeric_limits<std::int64_t>::min(), false},
      {"", 0, false},
      {"9223372036854775808", 0, true},
      {"12abc", 0, true},
      {"1,5", 0, true},
  };
  for (const GanzFall& f : faelle) {
    SCOPED_TRACE(f.text);
    const QString text = QString::fromUtf8(f.text);
    EXPECT_EQ(StrToInt64Sicher(text), f.wert);
    EXPECT_EQ(Zeilen(), f.fehler ? QStringList{Zeile("ganze Zahl", text)} : QStringList{});
  }
}

// Either "." or "," is taken as the single decimal point, so "1,000" is 1, not a thousand; texts
// that mix both or use either twice fail. Values beyond the float range, such as 1e39 and -1e39,
// are refused like inf and nan, while 3,4e38 still converts.
TEST_F(KonvertierungTest, StrToFloatPunktTable) {
  struct Fall {
    const char* text;
    double wert;
    bool fehler;
  };
  const Fall faelle[] = {
      {"1.5", 1.5, false},      {"1,5", 1.5, false},       {"-2.25", -2.25, false},  {"+3", 3, false},
      {".5", 0.5, false},       {"5.", 5, false},          {"0.1", 0.1, false},      {"1e3", 1000, false},
      {"2,5E-1", 0.25, false},  {" 7.5 ", 7.5, false},     {"1,000", 1, false},      {"", 0, false},
      {"123456.789", 123456.789, false},
      {"1.000,5", 0, true},     {"1,000.5", 0, true},      {"1.2.3", 0, true},       {"1,5,0", 0, true},
      {".", 0, true},           {",", 0, true},            {"abc", 0, true},         {"inf", 0, true},
      {"nan", 0, true},         {"0x10", 0, true},         {"1 000", 0, true},       {"1e", 0, true},
      {"1e400", 0, true},       {"1e39", 0, true},         {"-1e39", 0, true},       {"3,4e38", 3.4e38, false},       {"\xef\xbc\x91", 0, true},  // full-width one
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.text);
    const QString text = QString::fromUtf8(f.text);
    errno = 0;
    EXPECT_EQ(StrToFloatPunkt(text), f.wert);
    EXPECT_EQ(Zeilen(), f.fehler ? QStringList{Zeile("Gleitkommazahl", text)} : QStringList{});
  }
}

TEST_F(KonvertierungTest, FailedFloatAndDateCarryNoUnrelatedSystemError) {
  // The conversions make no system call, so an earlier call's error has nothing to say here.
  errno = ENOENT;
  EXPECT_EQ(StrToFloatPunkt("x"), 0);
  errno = EACCES;
  EXPECT_EQ(TextZuZeitDatumSekunden("x").Wert, 0);
  // The date parser's failure line names the type "ganze Datum/Zeit", and the two lines arrive in
  // call order.
  EXPECT_EQ(Zeilen(), (QStringList{Zeile("Gleitkommazahl", "x"), Zeile("ganze Datum/Zeit", "x")}));
}

// Formatieren writes numbers for files and logs: "." and upper-case hex digits, whatever the locale.
TEST_F(KonvertierungTest, FormatierenIgnoresTheGermanLocale) {
  // 2.25 is exactly representable, so "%.1f" giving 2.2 shows that the tie goes to the even digit.
  EXPECT_EQ(Formatieren(QStringLiteral("%.1f MB/s"), {2.25}), QStringLiteral("2.2 MB/s"));
  // A plain "%f" yields two decimals here, not printf's usual six.
  EXPECT_EQ(Formatieren(QStringLiteral("%f"), {-1234.5}), QStringLiteral("-1234.50"));
  EXPECT_EQ(Formatieren(QStringLiteral("%x"), {0xFF102030u}), QStringLiteral("FF102030"));
  EXPECT_EQ(Formatieren(QStringLiteral("%x"), {-1}), QStringLiteral("FFFFFFFF")) << "32 bits, not 64";
}

// With no message list, the failure is written to temp/exportlog.txt below Datenverzeichnis, so
// that subfolder is created first. The line in the file has no time prefix, ends in CR LF and
// stores "ö" as the single Latin-1 byte 0xF6.
TEST_F(KonvertierungTest, WithoutMessageListTheFailureGoesToTheLogFile) {
  MeldungsListBox = nullptr;
  test::TempOrdner ordner;
  QDir().mkpath(ordner / "temp");
  Datenverzeichnis = ordner.Pfad();
  errno = 0;
  EXPECT_EQ(StrToIntSicher("zwölf"), 0);
  EXPECT_EQ(test::Lesen(ordner / "temp/exportlog.txt"),
            QByteArray("Konvertierung von \"zw\xf6lf\" in ganze Zahl fehlgeschlagen\r\n"));
}

// Results are days since 1899-12-30, with the time as a fraction of a day. 12:30:15 is 45015
// seconds, so 45015000 times ms is added to tag. Each case runs with and without the millisecond
// flag and must give the same value both times.
TEST_F(KonvertierungTest, TextZuZeitDatumTable) {
  constexpr double tag = 45400;  // 2024-04-18
  constexpr double ms = 1.0 / 86400000.0;
  struct Fall {
    const char* text;
    double wert;
    const char* fehlerText;  // the trimmed text in the log line, nullptr for none
  };
  // Below day 0 the time counts away from zero: 1899-12-29 is -1, and six hours on that day give
  // -1.25 rather than -0.75. Only "-" between the date parts, a space before the time, and ":"
  // before at most three millisecond digits are accepted; hour 24 and second 60 are refused.
  // Rejected texts appear trimmed in the log line.
  const Fall faelle[] = {
      {"2024-04-18 12:30:15", tag + 45015000 * ms, nullptr},
      {" \t2024-04-18 12:30:15\t ", tag + 45015000 * ms, nullptr},
      {"2024-04-18", tag, nullptr},
      {"2024-04-18 12:30:15:250", tag + 45015250 * ms, nullptr},
      {"2024-04-18 12:30", tag + 45000000 * ms, nullptr},
      {"2024-04-18 00:00:00", tag, nullptr},
      {"2024-4-8 1:2:3", 45390 + 3723000 * ms, nullptr},
      {"2024-04-18 23:59:59:999", tag + 86399999 * ms, nullptr},
      {"2024-02-29", 45351, nullptr},
      {"1899-12-30", 0, nullptr},
      {"1900-01-01", 2, nullptr},
      {"1899-12-29 06:00", -1.25, nullptr},
      {"18.04.2024", 0, "18.04.2024"},
      {" 18.04.2024\t", 0, "18.04.2024"},
      {"", 0, ""},
      {"2023-02-29", 0, "2023-02-29"},
      {"2024-13-01", 0, "2024-13-01"},
      {"2024-04-18 24:00", 0, "2024-04-18 24:00"},
      {"2024-04-18 12:60", 0, "2024-04-18 12:60"},
      {"2024-04-18 12:30:60", 0, "2024-04-18 12:30:60"},
      {"2024-04-18T12:30", 0, "2024-04-18T12:30"},
      {"2024-04-18 12", 0, "2024-04-18 12"},
      {"2024-04-18 12:30:15.250", 0, "2024-04-18 12:30:15.250"},
      {"2024-04-18 12:30:15:2500", 0, "2024-04-18 12:30:15:2500"},
      {"24-04-18", 0, "24-04-18"},
      {"2024/04/18", 0, "2024/04/18"},
  };
  for (const Fall& f : faelle) {
    for (const bool milli : {false, true}) {
      SCOPED_TRACE(testing::Message() << f.text << " Millisekunden " << milli);
      errno = 0;
      // EXPECT_DOUBLE_EQ allows a few ulps, because a fraction of a day is not exact in binary.
      EXPECT_DOUBLE_EQ(TextZuZeitDatum(QString::fromUtf8(f.text), milli).Wert, f.wert);
      EXPECT_EQ(Zeilen(), f.fehlerText ? QStringList{Zeile("ganze Datum/Zeit", f.fehlerText)} : QStringList{});
    }
  }
  // The seconds variant still reads the millisecond part.
  EXPECT_DOUBLE_EQ(TextZuZeitDatumSekunden("2024-04-18 12:30:15:250").Wert, tag + 45015250 * ms);
}

// Only the exact text "1" is true: no trimming, no other spellings, and no log line for any other
// text.
TEST_F(KonvertierungTest, StrToBoolEinsIsTrueOnlyForOne) {
  EXPECT_TRUE(StrToBoolEins("1"));
  for (const char* t : {"true", " 1", "1 ", "01", "", "0", "-1", "TRUE"}) {
    SCOPED_TRACE(t);
    EXPECT_FALSE(StrToBoolEins(t));
  }
  EXPECT_TRUE(Zeilen().isEmpty());
}

TEST_F(KonvertierungTest, GeschwindigkeitAlsTextTable) {
  struct Fall {
    float mps;
    bool roh;
    const char* text;
  };
  const float unendlich = std::numeric_limits<float>::infinity();
  const Fall faelle[] = {
      {10, false, "36"},     {0, false, "0"},        {1.25f, false, "4"},  // 4.5 goes to the even 4
      {3.75f, false, "14"},  // 13.5 goes to 14
      {277.7778f, false, "1000"},  // no thousands separator
      {-1, false, "oo"},     {-1, true, "-1"},       {-2.5f, true, "-2"},  {-3.5f, true, "-4"},
      {-0.2f, true, "0"},    {-0.0f, false, "0"},    {unendlich, false, "oo"}, {-unendlich, true, "oo"},
      {std::nanf(""), false, "oo"},
      {1e10f, false, "36000000000"},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(testing::Message() << f.mps << " " << f.roh);
    EXPECT_EQ(GeschwindigkeitAlsText(f.mps, f.roh), QString::fromUtf8(f.text));
  }
  // The largest float gives a long run of digits, not an overflow.
  const QString gross = GeschwindigkeitAlsText(std::numeric_limits<float>::max(), false);
  // The digit count shows the value is written out in full rather than clamped or in exponent
  // form.
  EXPECT_GT(gross.size(), 38);
  EXPECT_TRUE(std::all_of(gross.begin(), gross.end(), [](QChar c) { return c.isDigit(); }));
}

// TextZuListe replaces the list's content (the "alt" item must vanish) and treats ";" as a
// terminator: a trailing ";" adds no empty item, but ";" alone gives one empty item. ListeZuText
// ends every item with ";" and turns any ";" inside an item into ",", so only items without ";"
// survive the round trip.
TEST_F(KonvertierungTest, TextZuListeAndBack) {
  struct Fall {
    const char* text;
    QStringList liste;
  };
  const Fall faelle[] = {
      {"a;b", {"a", "b"}},   {"a;;b", {"a", "", "b"}}, {"a;", {"a"}},      {";a", {"", "a"}},
      {"", {}},              {";", {""}},              {";;", {"", ""}},   {"a b; c ;", {"a b", " c "}},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.text);
    QStringList liste{"alt"};
    TextZuListe(f.text, liste);
    EXPECT_EQ(liste, f.liste);
  }
  EXPECT_EQ(ListeZuText({}), "");
  EXPECT_EQ(ListeZuText({"a;b", "c"}), "a,b;c;");
  EXPECT_EQ(ListeZuText({"", "x", ""}), ";x;;");
  // Items without ";" survive the round trip, empty ones included.
  const QStringList liste{"eins", "", "drei"};
  QStringList zurueck;
  TextZuListe(ListeZuText(liste), zurueck);
  EXPECT_EQ(zurueck, liste);
}

// Either letter case is read, and the 32-bit pattern is kept: ffffffff is -1 and 80000000 is the
// int32 minimum. The empty text gives 0.
TEST_F(KonvertierungTest, HexZuIntTable) {
  const std::pair<const char*, std::int32_t> faelle[] = {
      {"FF", 255},        {"ff", 255},     {"", 0},       {"0", 0},
      {"1a2B", 0x1a2b},   {"ffffffff", -1}, {"7fffffff", std::numeric_limits<std::int32_t>::max()},
      {"80000000", std::numeric_limits<std::int32_t>::min()},  {"00000010", 16},
  };
  for (const auto& [text, wert] : faelle) {
    SCOPED_TRACE(text);
    EXPECT_EQ(HexZuInt(text), wert);
  }
  // Longer texts keep their last eight digits rather than shifting past 32 bits.
  EXPECT_EQ(HexZuInt("123456789"), 0x23456789);
}

// A path inside the official or the data folder loses that prefix. Folder names are compared whole
// and case-sensitively, so OffiziellAlt and daten do not match. Other absolute paths are written
// with ".." from the data folder; /mnt/stick needs four steps up from /home/u/Kiro/Daten/. A
// relative path stays unchanged against an absolute data folder.
TEST_F(KonvertierungTest, RelativerPfadTable) {
  struct Fall {
    const char* offiziell;
    const char* daten;
    const char* pfad;
    const char* ergebnis;
  };
  const char* off = "/home/u/Kiro/Offiziell/";
  const char* dat = "/home/u/Kiro/Daten/";
  const Fall faelle[] = {
      {off, dat, "/home/u/Kiro/Offiziell/Strecken/a.st3", "Strecken/a.st3"},
      {off, dat, "/home/u/Kiro/Daten/Strecken/a.st3", "Strecken/a.st3"},
      {off, dat, "/home/u/Kiro/Daten/a.st3", "a.st3"},
      {off, dat, "/home/u/Kiro/Daten/", ""},
      {off, dat, "/home/u/Kiro/Anderes/x.ls3", "../Anderes/x.ls3"},
      {off, dat, "/mnt/stick/x.ls3", "../../../../mnt/stick/x.ls3"},
      {off, dat, "/home/u/Kiro/OffiziellAlt/x.ls3", "../OffiziellAlt/x.ls3"},
      {off, dat, "/home/u/Kiro/daten/x.ls3", "../daten/x.ls3"},  // another folder on Linux
      {off, dat, "relativ/x.ls3", "relativ/x.ls3"},              // no common root: unchanged
      {"", dat, "/home/u/Kiro/Daten/x.ls3", "x.ls3"},
      {"", "", "/home/u/x.ls3", "/home/u/x.ls3"},
      {"", "", "Strecken/x.st3", "Strecken/x.st3"},
      {"", "daten/", "Strecken/x.st3", "../Strecken/x.st3"},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(testing::Message() << f.offiziell << " | " << f.daten << " | " << f.pfad);
    DatenverzeichnisOffiziell = f.offiziell;
    Datenverzeichnis = f.daten;
    EXPECT_EQ(RelativerPfad(f.pfad), f.ergebnis);
  }
  DatenverzeichnisOffiziell = off;
  // OffiziellerPfad prepends the official folder and leaves the backslash as it is. With no
  // official folder, the name comes back unchanged.
  EXPECT_EQ(OffiziellerPfad("Strecken\\a.st3"), "/home/u/Kiro/Offiziell/Strecken\\a.st3");
  DatenverzeichnisOffiziell.clear();
  EXPECT_EQ(OffiziellerPfad("a.st3"), "a.st3");
}

// Only the extension after the last dot of the last path component counts, and it is compared
// without regard to case; both "/" and "\" end a component. nurMarkierte narrows the set, so jpg,
// dds and ogg are known only without it.
TEST_F(KonvertierungTest, BekannterDateitypTable) {
  struct Fall {
    const char* datei;
    bool nurMarkierte;
    bool bekannt;
  };
  const Fall faelle[] = {
      {"bild.jpg", false, true},       {"bild.jpg", true, false},       {"bild.JPG", false, true},
      {"a.script.xml", true, true},    {"x.LS3", true, true},           {"x.dds", true, false},
      {"x.dds", false, true},          {"x.woff2", false, true},        {"x.ogg", true, false},
      {"x.zda", false, true},          {"x", false, false},             {"", false, false},
      {"ordner.ls3/datei", false, false}, {"C:\\a.ls3\\datei", false, false}, {"x.unbekannt", false, false},
      {"x.", false, false},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(testing::Message() << f.datei << " " << f.nurMarkierte);
    EXPECT_EQ(BekannterDateityp(f.datei, f.nurMarkierte), f.bekannt);
  }
}

// ergebnis is always overwritten. The return value says whether any umlaut or ß was replaced;
// other accented letters stay as they are.
TEST_F(KonvertierungTest, UmlauteErsetzenTable) {
  QString ergebnis = "alt";
  EXPECT_TRUE(UmlauteErsetzen(QString::fromUtf8("Äpfel Öl Übel äöüß"), ergebnis));
  EXPECT_EQ(ergebnis, "Aepfel Oel Uebel aeoeuess");
  EXPECT_FALSE(UmlauteErsetzen(QString::fromUtf8("abc é"), ergebnis));
  EXPECT_EQ(ergebnis, QString::fromUtf8("abc é"));
  EXPECT_FALSE(UmlauteErsetzen("", ergebnis));
  EXPECT_EQ(ergebnis, "");
}

// Only the last path component is cleaned, even when backslashes separate it, so umlauts in folder
// names stay. Umlauts become two letters, while other non-ASCII letters, parentheses and tabs are
// dropped; strict mode drops spaces too. A name left empty, or left as one or two dots, becomes
// "_" or one "_" per dot; three dots are kept. The return value reports any change.
TEST_F(KonvertierungTest, DateinameBereinigenTable) {
  struct Fall {
    const char* pfad;
    bool streng;
    const char* ergebnis;
    bool geaendert;
  };
  const Fall faelle[] = {
      {"Größe (neu).xml", true, "Groesseneu.xml", true},
      {"Größe (neu).xml", false, "Groesse neu.xml", true},
      {"C:\\Größe\\ä b.txt", true, "C:\\Größe\\aeb.txt", true},
      {"C:\\Größe\\ä b.txt", false, "C:\\Größe\\ae b.txt", true},
      {"/tmp/Ä ö/ok_Name-1.txt", true, "/tmp/Ä ö/ok_Name-1.txt", false},
      {"a/b\\c d", false, "a/b\\c d", false},
      {"a\\b/c d", true, "a\\b/cd", true},
      {"é.txt", true, ".txt", true},
      {"x/日本", true, "x/_", true},
      {"日本", false, "_", true},
      {"x/.", true, "x/_", true},
      {"x/..", true, "x/__", true},
      {"x/.:.", true, "x/__", true},
      {"x/", true, "x/_", true},
      {"", true, "_", true},
      {"x/...", true, "x/...", false},
      {"x/a\tb", false, "x/ab", true},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(testing::Message() << f.pfad << " streng " << f.streng);
    QString ergebnis;
    EXPECT_EQ(DateinameBereinigen(QString::fromUtf8(f.pfad), ergebnis, f.streng), f.geaendert);
    EXPECT_EQ(ergebnis, QString::fromUtf8(f.ergebnis));
    // SichererDateiname must match the strict cleaning.
    if (f.streng) {
      EXPECT_EQ(SichererDateiname(QString::fromUtf8(f.pfad)), QString::fromUtf8(f.ergebnis));
    }
  }
}

// Counting is case-sensitive and works on UTF-16 characters, so ä is found twice.
TEST_F(KonvertierungTest, ZeichenZaehlenTable) {
  EXPECT_EQ(ZeichenZaehlen(u';', "a;b;;"), 3);
  EXPECT_EQ(ZeichenZaehlen(u'a', "Aa"), 1);
  EXPECT_EQ(ZeichenZaehlen(u'x', ""), 0);
  EXPECT_EQ(ZeichenZaehlen(QChar(0x00e4), QString::fromUtf8("ääa")), 2);
}

}  // namespace
