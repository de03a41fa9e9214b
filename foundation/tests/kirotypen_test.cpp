/*
 * Tests the core value types: TDateTime conversions between a day-count double and QDateTime,
 * BasisVerzeichnis's choice of base folder, and consistency rules for the UpdateDateien and
 * AnwendungsDateitypen tables. TDateTime counts days from 1899-12-30, with the fraction as the
 * time of day. The TDatei test sets three global folder variables and clears them at the end, so
 * later tests see them empty.
 */
#include "foundation/KiroTypen.h"
#include "foundation/Ordner.h"
#include "foundation/Pfade.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTime>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include <ostream>

#include <gtest/gtest.h>

using namespace kiro;

// Readable QStrings in failure messages.
inline std::ostream& operator<<(std::ostream& o, const QString& s) { return o << '"' << s.toStdString() << '"'; }

namespace {

// Builds a QDateTime in local time from calendar fields, with milliseconds defaulting to zero.
QDateTime Zeitpunkt(int j, int m, int t, int h = 0, int min = 0, int s = 0, int ms = 0) {
  return QDateTime(QDate(j, m, t), QTime(h, min, s, ms));
}

}  // namespace

// Values and the calendar time they stand for, both ways.
TEST(TDateTime, ConvertsBothWaysExactly) {
  // Example: 36526 is the day count from 1899-12-30 to 2000-01-01. For -1.25, the day is -1
  // (1899-12-29) and the magnitude 0.25 adds 06:00 forward.
  struct {
    double wert;
    QDateTime zeit;
  } faelle[] = {
      {0.0, Zeitpunkt(1899, 12, 30)},
      {1.0, Zeitpunkt(1899, 12, 31)},
      {2.0, Zeitpunkt(1900, 1, 1)},
      {0.5, Zeitpunkt(1899, 12, 30, 12)},
      {36526.0, Zeitpunkt(2000, 1, 1)},
      {45000.0, Zeitpunkt(2023, 3, 15)},
      {45351.0 + 86399999.0 / 86400000.0, Zeitpunkt(2024, 2, 29, 23, 59, 59, 999)},
      {45351.0 + 1.0 / 86400000.0, Zeitpunkt(2024, 2, 29, 0, 0, 0, 1)},
      {-1.0, Zeitpunkt(1899, 12, 29)},
      {-1.25, Zeitpunkt(1899, 12, 29, 6)},
      {-2.75, Zeitpunkt(1899, 12, 28, 18)},
      {-693593.0, Zeitpunkt(1, 1, 1)},
      {2958465.0 + 86399999.0 / 86400000.0, Zeitpunkt(9999, 12, 31, 23, 59, 59, 999)},
  };
  for (const auto& f : faelle) {
    const TDateTime w(f.wert);
    EXPECT_EQ(w.AlsQDateTime(), f.zeit) << f.wert;
    EXPECT_EQ(w.Datum(), f.zeit.date()) << f.wert;
    EXPECT_EQ(w.Zeit(), f.zeit.time()) << f.wert;
    // The fraction of a millisecond is not exact in binary, so the reverse direction is compared
    // within double rounding.
    EXPECT_DOUBLE_EQ(TDateTime::AusQDateTime(f.zeit).Wert, f.wert) << f.zeit.toString(Qt::ISODateWithMs);
  }
}

TEST(TDateTime, ReadsValuesThatOnlyOneDirectionProduces) {
  struct {
    double wert;
    QDateTime zeit;
  } faelle[] = {
      // The day is the integer part truncated towards zero; the time the fraction's magnitude.
      {-0.5, Zeitpunkt(1899, 12, 30, 12)},
      {-0.25, Zeitpunkt(1899, 12, 30, 6)},
      // Rounded to the millisecond, which may carry into the next day.
      {0.99999999999, Zeitpunkt(1899, 12, 31)},
      {-1.99999999999, Zeitpunkt(1899, 12, 28)},
      {45351.5 + 0.4 / 86400000.0, Zeitpunkt(2024, 2, 29, 12)},
  };
  for (const auto& f : faelle) EXPECT_EQ(TDateTime(f.wert).AlsQDateTime(), f.zeit) << f.wert;
}

TEST(TDateTime, RoundTripsEveryMillisecondPattern) {
  // Days on both sides of day 0 and across the whole range, with times hitting every digit.
  const qint64 tage[] = {-693593, -36524, -2, -1, 0, 1, 2, 36526, 45351, 2958465};
  // The times sit on and next to second, noon and end-of-day boundaries.
  const int zeiten[] = {0, 1, 999, 1000, 43'199'999, 43'200'000, 43'200'001, 86'399'000, 86'399'999};
  const QDate tag0(1899, 12, 30);
  for (qint64 t : tage)
    for (int ms : zeiten) {
      const QDateTime zeit(tag0.addDays(t), QTime::fromMSecsSinceStartOfDay(ms));
      const TDateTime w = TDateTime::AusQDateTime(zeit);
      EXPECT_EQ(w.Datum(), zeit.date()) << t << " " << ms;
      EXPECT_EQ(w.Zeit(), zeit.time()) << t << " " << ms;
      // Encoding, decoding and encoding again must give an equal TDateTime.
      EXPECT_EQ(TDateTime::AusQDateTime(w.AlsQDateTime()), w) << t << " " << ms;
    }
}

TEST(TDateTime, DatesOnlyAndMissingValues) {
  EXPECT_EQ(TDateTime::AusDatum(QDate(2000, 1, 1)).Wert, 36526.0);
  EXPECT_EQ(TDateTime::AusDatum(QDate(1899, 12, 29)).Wert, -1.0);
  EXPECT_TRUE(TDateTime::AusDatum(QDate()).IstLeer());
  EXPECT_TRUE(TDateTime::AusQDateTime(QDateTime()).IstLeer());
  EXPECT_TRUE(TDateTime::AusDatum(QDate(1000000, 1, 1)).IstLeer());  // beyond an exact millisecond count
  EXPECT_TRUE(TDateTime().IstLeer());
  EXPECT_FALSE(TDateTime(0.5).IstLeer());
  // The date keeps its wall-clock fields whatever zone the QDateTime is in.
  EXPECT_EQ(TDateTime::AusQDateTime(QDateTime(QDate(2000, 1, 1), QTime(6, 0), Qt::UTC)).Wert, 36526.25);
  EXPECT_EQ(TDateTime::AusQDateTime(QDateTime(QDate(2000, 1, 1), QTime(6, 0), Qt::OffsetFromUTC, 3600)).Wert,
            36526.25);

  // NaN, infinities and values far outside the calendar must yield invalid results from all three
  // accessors.
  for (double kaputt : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                        -std::numeric_limits<double>::infinity(), 1e300, -1e300}) {
    EXPECT_FALSE(TDateTime(kaputt).AlsQDateTime().isValid()) << kaputt;
    EXPECT_FALSE(TDateTime(kaputt).Datum().isValid()) << kaputt;
    EXPECT_FALSE(TDateTime(kaputt).Zeit().isValid()) << kaputt;
  }
  EXPECT_LT(TDateTime(-1.0), TDateTime(0.0));
}

// Code 0 picks the user's data folder and 1 the program folder. Code 2 and every higher code fall
// through to the official data folder.
TEST(TDatei, BaseFolderByCode) {
  Datenverzeichnis = "/eigene/";
  Programmverzeichnis = "/programm/";
  DatenverzeichnisOffiziell = "/offiziell/";
  struct {
    std::uint8_t code;
    const char* ordner;
  } faelle[] = {{0, "/eigene/"}, {1, "/programm/"}, {2, "/offiziell/"}, {7, "/offiziell/"}, {255, "/offiziell/"}};
  for (const auto& f : faelle) {
    TDatei d;
    d.InstVerzeichnis = f.code;
    EXPECT_EQ(BasisVerzeichnis(d), QString::fromUtf8(f.ordner)) << int(f.code);
  }
  // With all three globals cleared, the official-folder case returns an empty QString.
  Datenverzeichnis.clear();
  Programmverzeichnis.clear();
  DatenverzeichnisOffiziell.clear();
  TDatei d;
  d.InstVerzeichnis = 7;
  EXPECT_EQ(BasisVerzeichnis(d), QString());
}

// The program-file list is read by the install-script analysis: a row is found by its path and
// fits an update entry when its marker (bare name, upper case, "." -> "_") occurs in the entry's name.
TEST(UpdateDateien, RowsCanBeFoundAndTellApart) {
  QSet<QString> pfade;
  QStringList marken;
  int betrachtet = 0;
  for (const TUpdateDatei& r : UpdateDateien) {
    EXPECT_FALSE(r.Klarname.isEmpty());
    EXPECT_EQ(r.Hashwert, 0u) << r.Datei;
    EXPECT_TRUE(SichereKomponenten(r.Datei)) << r.Datei;
    EXPECT_FALSE(r.Datei.endsWith(u'\\')) << r.Datei;
    EXPECT_FALSE(pfade.contains(r.Datei.toUpper())) << r.Datei;
    pfade.insert(r.Datei.toUpper());
    EXPECT_TRUE(r.Startmenue.isEmpty() || (r.Startmenue.startsWith(u'\\') && r.Startmenue.endsWith(u'\\')))
        << r.Startmenue;
    // Only rows with bit 0 of Umfang set take part in the marker check.
    if (r.Umfang & 1) {
      ++betrachtet;
      marken << r.Datei.section(u'\\', -1).toUpper().replace(u'.', u'_');
    }
  }
  EXPECT_GT(betrachtet, 0);
  // At least one row must lack the bit, so the check excludes some rows and does not pass
  // everything.
  EXPECT_LT(betrachtet, int(UpdateDateien.size()));
  // An update named for one program must not count for another.
  for (const QString& a : marken)
    for (const QString& b : marken)
      if (&a != &b) {
        EXPECT_FALSE(b.contains(a)) << a << " in " << b;
      }
}

// Each application file type must name a program from UpdateDateien, use an icon path starting
// with that program, have a registry key and use a file type that no other entry uses.
TEST(AnwendungsDateitypen, NameTheProductsOwnPrograms) {
  QSet<QString> programme;
  for (const TUpdateDatei& r : UpdateDateien) programme.insert(r.Datei);
  QSet<int> typen;
  for (const TAnwendungsDateityp& a : AnwendungsDateitypen) {
    EXPECT_TRUE(programme.contains(a.Anwendung)) << a.Anwendung;
    EXPECT_TRUE(a.Symbol.startsWith(a.Anwendung)) << a.Symbol;
    EXPECT_FALSE(a.RegSchluessel.isEmpty());
    EXPECT_FALSE(typen.contains(a.DateiTyp)) << int(a.DateiTyp);
    typen.insert(a.DateiTyp);
  }
}
