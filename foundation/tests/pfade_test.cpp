#include "foundation/Pfade.h"
#include "testsupport/TempOrdner.h"

#include <QByteArray>
#include <QChar>
#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QIODevice>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <initializer_list>
#include <cstring>
#include <optional>
#include <string>

#include <gtest/gtest.h>

using namespace kiro;

TEST(Pfade, RefusesEveryNameThatLeavesItsFolder) {
  const char* schlecht[] = {"", "/abs", "\\abs", "C:\\x", "c:x", "..", "a/../b", "a\\..\\..\\b", "./a",
                            "a//b", "a\\\\b", "a/./b", "//server/share", "a\tb", "a\nb", "a\x7f"};
  for (const char* n : schlecht) EXPECT_FALSE(SicherVerbinden("/base/", QString::fromUtf8(n))) << n;
  EXPECT_FALSE(SicherVerbinden("/base/", QString(QChar(0)) + "x"));
}

TEST(Pfade, JoinsAcceptedNamesInNativeForm) {
  struct {
    const char* basis;
    const char* name;
    const char* erwartet;
  } faelle[] = {
      {"/base/", "data\\x\\y.ls3", "/base/data/x/y.ls3"},
      {"/base", "a/b", "/base/a/b"},
      {"", "a\\b\\", "a/b"},
      {"/base/", "..a/b..", "/base/..a/b.."},
      {"/base/", "\u00c4rger.txt", "/base/\u00c4rger.txt"},
  };
  for (const auto& f : faelle)
    EXPECT_EQ(SicherVerbinden(QString::fromUtf8(f.basis), QString::fromUtf8(f.name)).value_or("<refused>"),
              QString::fromUtf8(f.erwartet));
}

TEST(Pfade, ResolvesExistingComponentsIgnoringCase) {
  test::TempOrdner t;
  t.Schreiben("Daten/Unter/Datei.TXT", "x");
  EXPECT_EQ(*SicherVerbindenOhneGrossKlein(t.Pfad(), "daten\\UNTER\\datei.txt"), t / "Daten/Unter/Datei.TXT");
  EXPECT_EQ(*SicherVerbindenOhneGrossKlein(t.Pfad(), "DATEN\\neu\\x.txt"), t / "Daten/neu/x.txt");
  EXPECT_FALSE(SicherVerbindenOhneGrossKlein(t.Pfad(), "daten\\..\\x"));
}

// One comparison for a script's name and a stored value: line breaks as the reader drops them,
// both separators, a to z in either case, every other letter as it is.
TEST(Pfade, NamenWerdenAufEineWeiseVerglichen) {
  const struct {
    const char* A;
    const char* B;
    bool Gleich;
  } faelle[] = {
      {"Strecken/A/x.ls3", "Strecken\\A\\x.ls3", true},   {"Strecken\\A\\x\r\n.ls3", "strecken\\a\\X.LS3", true},
      {"Strecken\\\nA\\x.ls3", "Strecken\\A\\x.ls3", true}, {"\xC3\xA4.ls3", "\xC3\x84.ls3", false},
      {"x.ls3", "x .ls3", false},                          {"A\\x.ls3", "A\\\\x.ls3", false},
  };
  for (const auto& f : faelle)
    EXPECT_EQ(NamenGleich(QString::fromUtf8(f.A), QString::fromUtf8(f.B)), f.Gleich) << f.A << " / " << f.B;
  EXPECT_EQ(NamensForm(QStringLiteral("Strecken/A\r\n/X.ls3")), QStringLiteral("Strecken\\A\\X.ls3"));
}

// Entries that differ only in case, of files and of folders: a name that names one exactly
// (every component as on disk) finds that one; a name that fits two or more and none exactly is
// refused, by the path join and by the open, and the join names them all. Exactness belongs to
// the whole way down, not to each component on its own. Letters beyond a to z keep their case,
// as the stored values compare.
TEST(Pfade, GrossKleinZwillingeWerdenNieZufaelligGenommen) {
  test::TempOrdner t;
  t.Schreiben("A/x.ls3", "klein");
  t.Schreiben("A/X.ls3", "gross");
  t.Schreiben("S/A/y.ls3", "S/A");
  t.Schreiben("S/a/y.ls3", "S/a");
  t.Schreiben("S/B/z.ls3", "S/B");
  t.Schreiben("S/b/leer.txt", "");
  t.Schreiben("\u00c4rger.txt", "a");
  const struct {
    const char* Name;
    const char* Findet;                       // the path found, or nullptr: refused
    std::initializer_list<const char*> Passt;  // refused: what the line names
  } faelle[] = {
      {"A\\x.ls3", "A/x.ls3", {}},
      {"A\\X.ls3", "A/X.ls3", {}},
      {"A\\X.LS3", nullptr, {"A/X.ls3", "A/x.ls3"}},
      // "a" is not as on disk: neither file is named exactly, whatever the case of the rest.
      {"a\\x.ls3", nullptr, {"A/X.ls3", "A/x.ls3"}},
      {"a/X.ls3", nullptr, {"A/X.ls3", "A/x.ls3"}},
      {"S\\A\\y.ls3", "S/A/y.ls3", {}},
      {"s\\A\\Y.ls3", nullptr, {"S/A/y.ls3", "S/a/y.ls3"}},
      {"S\\A\\Y.ls3", nullptr, {"S/A/y.ls3", "S/a/y.ls3"}},
      // A folder that fits two and neither exactly is ambiguous even where only one holds the rest.
      {"s\\B", nullptr, {"S/B", "S/b"}},
      {"s\\B\\z.ls3", nullptr, {"S/B", "S/b"}},
      {"S\\B\\Z.LS3", "S/B/z.ls3", {}},
      {"S\\B\\neu.ls3", "S/B/neu.ls3", {}},
      {"s\\b\\neu.ls3", nullptr, {"S/B", "S/b"}},
      {"a\\neu.ls3", "A/neu.ls3", {}},
      {"\u00e4rger.txt", "\u00e4rger.txt", {}},
  };
  const int ordner = ::open(QFile::encodeName(t.Pfad()).constData(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(ordner, 0);
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.Name);
    const QString name = QString::fromUtf8(f.Name);
    QStringList zwillinge;
    const std::optional<QString> pfad = SicherVerbindenOhneGrossKlein(t.Pfad(), name, &zwillinge);
    errno = 0;
    const int fd = SicherOeffnenOhneGrossKlein(ordner, name, O_RDONLY);
    const int fehler = errno;
    if (fd >= 0) ::close(fd);
    if (f.Findet) {
      EXPECT_EQ(pfad.value_or(QString()), t / QString::fromUtf8(f.Findet));
      EXPECT_NE(fehler, ENOTUNIQ);
    } else {
      EXPECT_FALSE(pfad);
      QStringList erwartet;
      for (const char* p : f.Passt) erwartet << t / QString::fromUtf8(p);
      EXPECT_EQ(zwillinge, erwartet);
      EXPECT_EQ(fd, -1);
      EXPECT_EQ(fehler, ENOTUNIQ);
    }
  }
  // What the exact name opens is that file, never its twin.
  const int fd = SicherOeffnenOhneGrossKlein(ordner, "A/X.ls3", O_RDONLY);
  ASSERT_GE(fd, 0);
  char c[5] = {};
  EXPECT_EQ(::read(fd, c, 5), 5);
  EXPECT_EQ(QByteArray(c, 5), "gross");
  ::close(fd);
  ::close(ordner);
  // Every file a name fits, for the reference update's judgement of values.
  EXPECT_EQ(PassendeNamen(t.Pfad(), "a\\X.LS3"), (QStringList{t / "A/X.ls3", t / "A/x.ls3"}));
  EXPECT_EQ(PassendeNamen(t.Pfad(), "S\\B\\z.ls3"), QStringList{t / "S/B/z.ls3"});
  EXPECT_TRUE(PassendeNamen(t.Pfad(), "S\\fehlt.ls3").isEmpty());
}

// Opened name by name below a held folder: letters' case as on disk, never through a link, and
// also deeper than the longest path the system takes.
TEST(Pfade, OeffnetNameFuerNameUnterDemGehaltenenOrdner) {
  test::TempOrdner t;
  t.Schreiben("Daten/Unter/Datei.TXT", "x");
  ASSERT_EQ(::symlink("Daten/Unter", QFile::encodeName(t / "Verweis").constData()), 0);
  ASSERT_EQ(::symlink("Datei.TXT", QFile::encodeName(t / "Daten/Unter/verweis.txt").constData()), 0);
  // Folders of 250 bytes until the whole path is longer than PATH_MAX.
  QString tief;
  {
    int fd = ::open(QFile::encodeName(t.Pfad()).constData(), O_RDONLY | O_DIRECTORY);
    while ((t.Pfad() + tief).size() <= PATH_MAX) {
      const QByteArray name(250, 't');
      ASSERT_EQ(::mkdirat(fd, name.constData(), 0777), 0);
      const int naechster = ::openat(fd, name.constData(), O_RDONLY | O_DIRECTORY);
      ::close(fd);
      fd = naechster;
      tief += QString::fromLatin1(name) + u'/';
    }
    const int datei = ::openat(fd, "tief.txt", O_WRONLY | O_CREAT, 0644);
    ASSERT_EQ(::write(datei, "tief", 4), 4);
    ::close(datei);
    ::close(fd);
  }
  struct Fall {
    QString Name;
    QByteArray Inhalt;  // what is read; empty when the open fails with Fehler
    int Fehler;
  };
  const QList<Fall> faelle{{"Daten/Unter/Datei.TXT", "x", 0},
                           {"daten\\UNTER\\datei.txt", "x", 0},
                           {tief.toUpper() + "TIEF.TXT", "tief", 0},
                           {"Verweis/Datei.TXT", {}, ENOTDIR},
                           {"Daten/Unter/verweis.txt", {}, ELOOP},
                           {"Daten/fehlt/Datei.TXT", {}, ENOENT},
                           {"Daten/../Daten/Unter/Datei.TXT", {}, EINVAL},
                           {"/etc/passwd", {}, EINVAL}};
  const int ordner = ::open(QFile::encodeName(t.Pfad()).constData(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(ordner, 0);
  for (const Fall& c : faelle) {
    SCOPED_TRACE(c.Name.left(60).toStdString());
    errno = 0;
    const int fd = SicherOeffnenOhneGrossKlein(ordner, c.Name, O_RDONLY);
    if (c.Fehler) {
      EXPECT_EQ(fd, -1);
      EXPECT_EQ(errno, c.Fehler);
      continue;
    }
    ASSERT_GE(fd, 0) << std::strerror(errno);
    QFile f;
    ASSERT_TRUE(f.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle));
    EXPECT_EQ(f.readAll(), c.Inhalt);
  }
  ::close(ordner);
  // Too deep for a removal by paths.
  QProcess::execute(QStringLiteral("rm"), {QStringLiteral("-rf"), QStringLiteral("--"), t / QString(250, u't')});
}
