/*
 * Tests the helpers for trimming, zero padding, splitting and comparing version strings, size
 * texts, deleting folders, moving to the trash, numbered folders and the desktop folder. Most
 * cases build their files in a TempOrdner; where the trash or the user's folders are involved,
 * Umgebung points HOME and the XDG variables into it for one test and restores them afterwards.
 * Cases that need mounts run only as root in a private mount namespace and skip otherwise.
 */
#include "foundation/Dateifunktionen.h"
#include "testsupport/AlsNutzer.h"
#include "testsupport/TempOrdner.h"

#include <QByteArray>
#include <QChar>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QFileInfo>
#include <QList>
#include <QLocale>
#include <QMetaObject>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <utility>

using namespace kiro;

namespace {

// All entries, hidden ones too, without . and .., sorted by name, so lists compare equal whatever
// the directory order.
QStringList Inhalt(const QString& ordner) {
  return QDir(ordner).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
}

// Makes a symbolic link; the target need not exist, which the dangling cases rely on.
bool Verknuepfen(const QString& ziel, const QString& link) { return QFile::link(ziel, link); }

// Sets an environment variable for one test and puts the old value back afterwards.
class Umgebung {
 public:
  // Records whether the variable was set at all, so the destructor unsets it instead of leaving it
  // set but empty; the name must outlive the object, as the string literals passed here do.
  Umgebung(const char* name, const QByteArray& wert) : FName(name), FHatte(qEnvironmentVariableIsSet(name)) {
    FAlt = qgetenv(name);
    qputenv(name, wert);
  }
  ~Umgebung() {
    if (FHatte)
      qputenv(FName, FAlt);
    else
      qunsetenv(FName);
  }

 private:
  const char* FName;
  bool FHatte;
  QByteArray FAlt;
};

}  // namespace

TEST(Trimmen, RemovesOnlyBlanksAndOptionallyTabs) {
  struct {
    const char* text;
    bool tabs;
    const char* erwartet;
  } faelle[] = {
      {"  a b  ", false, "a b"},
      {"   ", false, ""},
      {"", true, ""},
      {"\t a \t", false, "\t a \t"},
      {" \t a", false, "\t a"},
      {"a \t ", false, "a \t"},
      {" \t \ta\t \t", true, "a"},
      {"\t\t", true, ""},
      {"\r\n a \n", true, "\r\n a \n"},
      {"\xc2\xa0" "a", true, "\xc2\xa0" "a"},
  };
  // Only spaces, and tabs when asked, are stripped: with tabs off, " \t a" loses its space and
  // stops at the tab, while CR, LF and U+00A0 always stay.
  for (const auto& f : faelle)
    EXPECT_EQ(Trimmen(QString::fromUtf8(f.text), f.tabs), QString::fromUtf8(f.erwartet))
        << '"' << f.text << "\" tabs=" << f.tabs;
}

TEST(MitNullenAuffuellen, PadsToWidthWithZerosInFrontOfTheSign) {
  struct {
    std::int32_t zahl;
    int stellen;
    const char* erwartet;
  } faelle[] = {
      {7, 4, "0007"},       {12345, 4, "12345"}, {0, 4, "0000"},        {-5, 4, "00-5"},
      {-1234, 4, "-1234"},  {42, 0, "42"},       {42, -3, "42"},        {INT32_MIN, 4, "-2147483648"},
      {9999, 4, "9999"},    {10000, 4, "10000"}, {1, 1, "1"},
  };
  // Zeros go in front of the sign and the sign counts toward the width, so -5 at width 4 gives
  // "00-5"; longer numbers and widths of 0 or below stay as they are.
  for (const auto& f : faelle)
    EXPECT_EQ(MitNullenAuffuellen(f.zahl, f.stellen), QString::fromLatin1(f.erwartet)) << f.zahl << '/' << f.stellen;
}

TEST(VersionZerlegen, SplitsFourPartsAndTurnsBadPartsIntoZero) {
  struct {
    const char* text;
    // Parts past the fourth are ignored, and a part that is no number or does not fit 16 bits
    // becomes 0, while -1 is expected as 65535 and +4 as 4.
    std::uint16_t v[4];
  } faelle[] = {
      {"3.5.7.0", {3, 5, 7, 0}},
      {"2.1", {2, 1, 0, 0}},
      {"1.x.3", {1, 0, 3, 0}},
      {"1.2.3.4.5", {1, 2, 3, 0}},
      {"", {0, 0, 0, 0}},
      {"7", {7, 0, 0, 0}},
      {"1..3", {1, 0, 3, 0}},
      {".2", {0, 2, 0, 0}},
      {"65536.65537.-1.+4", {0, 1, 65535, 4}},
      {"4294967296.1", {0, 1, 0, 0}},
      {"1.2.3.", {1, 2, 3, 0}},
      {"-.+.9", {0, 0, 9, 0}},
  };
  for (const auto& f : faelle) {
    // Starting from 11 shows that every part is written, including those the text lacks.
    std::uint16_t v[4] = {11, 11, 11, 11};
    VersionZerlegen(QString::fromLatin1(f.text), v[0], v[1], v[2], v[3]);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(v[i], f.v[i]) << '"' << f.text << "\" part " << i + 1;
  }
}

TEST(VersionMindestens, ComparesPartsAsNumbers) {
  struct {
    const char* a;
    const char* b;
    bool erwartet;
  } faelle[] = {
      {"1.2.0.0", "1.2.0.1", false}, {"1.2.0.1", "1.2.0.0", true}, {"3.5.7.0", "3.5.7.0", true},
      {"", "0.0.0.0", true},         {"1.2", "1.2.0.0", true},     {"1.2.0.0", "1.2", true},
      {"1.10.0.0", "1.9.0.0", true}, {"1.9.0.0", "1.10.0.0", false}, {"2", "1.99.99.99", true},
      {"1.x", "1.0", true},          {"0.0.0.1", "", true},        {"1.65535", "1.65536", true},
  };
  // Parts compare as numbers, so 1.10 is above 1.9, and missing parts count as 0; 1.65536 compares
  // as 1.0, matching the splitting rules above.
  for (const auto& f : faelle) EXPECT_EQ(VersionMindestens(f.a, f.b), f.erwartet) << f.a << " >= " << f.b;
}

TEST(GroesseAlsText, UnitsBoundariesAndDecimals) {
  const QLocale vorher;
  // A fixed locale makes the decimal point predictable; the previous default is put back at the
  // end.
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  struct {
    std::uint32_t bytes;
    const char* erwartet;
  } faelle[] = {
      {0, " bytes"},
      {1, "1 bytes"},
      {1024, "1024 bytes"},
      {1025, "1 KB"},
      {1536, "1.5 KB"},
      {1280, "1.25 KB"},
      {1034, "1.01 KB"},       // 1.0097...: rounded to two places
      {1029, "1 KB"},          // 1.0048...: the second decimal rounds away
      {1024000, "1000 KB"},
      {1024001, "1 MB"},
      {1536000, "1.5 MB"},
      {1024000000, "1000 MB"},
      {1024000001, "1 GB"},
      {4294967295u, "4.19 GB"},
  };
  // The cases fix the switch points: up to 1024 bytes stay bytes, up to 1,024,000 stay KB, up to
  // 1,024,000,000 stay MB; at most two decimals, with trailing zeros dropped, as 1029 giving "1
  // KB" shows.
  for (const auto& f : faelle) EXPECT_EQ(GroesseAlsText(f.bytes), QString::fromLatin1(f.erwartet)) << f.bytes;

  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  EXPECT_EQ(GroesseAlsText(1536), "1,5 KB");
  EXPECT_EQ(GroesseAlsText(1234567), "1,21 MB");
  EXPECT_EQ(GroesseAlsText(2048000000), "2 GB") << "no thousands separator";
  QLocale::setDefault(vorher);
}

TEST(VerzeichnisLoeschen, RemovesHiddenFilesReadOnlyFilesAndNestedEmptyFolders) {
  test::TempOrdner t;
  const QString ziel = t / "weg";
  t.Schreiben("weg/.versteckt", "x");
  t.Schreiben("weg/a/b/.auch", "y");
  const QString nurLesen = t.Schreiben("weg/a/nurlesen.txt", "z");
  // A file without write permission, hidden entries and a chain of empty folders must all go; the
  // trailing slash on the path is accepted.
  ASSERT_TRUE(QFile::setPermissions(nurLesen, QFile::ReadOwner));
  ASSERT_TRUE(QDir().mkpath(ziel + "/leer/leerer/am_leersten"));
  ASSERT_TRUE(QDir().mkpath(ziel + "/.versteckter_ordner"));

  EXPECT_TRUE(VerzeichnisLoeschen(ziel + "/", false));
  EXPECT_FALSE(QFileInfo::exists(ziel));
  EXPECT_EQ(Inhalt(t.Pfad()), QStringList());
}

TEST(VerzeichnisLoeschen, RemovesLinksButNeverWhatTheyPointTo) {
  // Run once deleting directly and once through the trash; links to a folder, a file, nowhere, and
  // a relative link one level down must all go while what they point to stays.
  for (bool papierkorb : {false, true}) {
    SCOPED_TRACE(papierkorb);
    test::TempOrdner t;
    // Keep the trash inside the test folder.
    Umgebung home("HOME", QFile::encodeName(t / "home"));
    Umgebung daten("XDG_DATA_HOME", QFile::encodeName(t / "home/.local/share"));
    QDir().mkpath(t / "home/.local/share");
    const QString draussen = t / "draussen";
    t.Schreiben("draussen/wichtig.txt", "bleibt");
    t.Schreiben("draussen/unter/auch.txt", "bleibt");
    t.Schreiben("weg/datei.txt", "x");
    ASSERT_TRUE(Verknuepfen(draussen, t / "weg/zum_ordner"));
    ASSERT_TRUE(Verknuepfen(draussen + "/wichtig.txt", t / "weg/zur_datei"));
    ASSERT_TRUE(Verknuepfen(t / "gibt_es_nicht", t / "weg/haengend"));
    ASSERT_TRUE(QDir().mkpath(t / "weg/tief"));
    ASSERT_TRUE(Verknuepfen("../../draussen", t / "weg/tief/relativ"));

    EXPECT_TRUE(VerzeichnisLoeschen(t / "weg", papierkorb));
    EXPECT_FALSE(QFileInfo::exists(t / "weg"));
    EXPECT_EQ(Inhalt(draussen), (QStringList{"unter", "wichtig.txt"}));
    EXPECT_EQ(test::Lesen(draussen + "/wichtig.txt"), "bleibt");
    EXPECT_EQ(test::Lesen(draussen + "/unter/auch.txt"), "bleibt");
  }
}

TEST(VerzeichnisLoeschen, PathThatIsALinkRemovesOnlyTheLink) {
  test::TempOrdner t;
  t.Schreiben("draussen/wichtig.txt", "bleibt");
  ASSERT_TRUE(Verknuepfen(t / "draussen", t / "link"));
  // Even with a trailing slash, which would normally resolve through the link, only the link
  // itself is removed.
  EXPECT_TRUE(VerzeichnisLoeschen(t / "link/", false));
  EXPECT_FALSE(QFileInfo(t / "link").isSymLink());
  EXPECT_EQ(test::Lesen(t / "draussen/wichtig.txt"), "bleibt");
}

TEST(VerzeichnisLoeschen, WithTrashMovesFilesThere) {
  test::TempOrdner t;
  Umgebung home("HOME", QFile::encodeName(t / "home"));
  Umgebung daten("XDG_DATA_HOME", QFile::encodeName(t / "home/.local/share"));
  QDir().mkpath(t / "home/.local/share");
  t.Schreiben("weg/eins.txt", "1");
  t.Schreiben("weg/unter/zwei.txt", "2");
  EXPECT_TRUE(VerzeichnisLoeschen(t / "weg", true));
  EXPECT_FALSE(QFileInfo::exists(t / "weg"));
  // Files from a subfolder arrive side by side in Trash/files under XDG_DATA_HOME.
  EXPECT_EQ(Inhalt(t / "home/.local/share/Trash/files"), (QStringList{"eins.txt", "zwei.txt"}));
}

TEST(VerzeichnisLoeschen, MissingFolderCountsAsDeleted) {
  test::TempOrdner t;
  EXPECT_TRUE(VerzeichnisLoeschen(t / "gibt_es_nicht", false));
  // A missing path counts as success, also below a missing folder with a trailing slash and with
  // the trash.
  EXPECT_TRUE(VerzeichnisLoeschen(t / "gibt_es_nicht/tiefer/", true));
}

TEST(VerzeichnisLoeschen, RefusesEmptyAndRootAndLeavesAFileInPlace) {
  test::TempOrdner t;
  // Each of these is empty or names the root.
  for (const char* p : {"", "/", "//", "/tmp/..", "/."}) EXPECT_FALSE(VerzeichnisLoeschen(p, false)) << p;
  // The current folder being the root must not make "." an alias of it.
  const QString vorher = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent("/"));
  EXPECT_FALSE(VerzeichnisLoeschen(".", false));
  QDir::setCurrent(vorher);
  ASSERT_TRUE(Verknuepfen("/", t / "zur_wurzel"));
  // A link to the root followed by /. must be refused too.
  EXPECT_FALSE(VerzeichnisLoeschen(t / "zur_wurzel/.", false));
  EXPECT_TRUE(QFileInfo::exists("/proc/self")) << "root still there";

  const QString datei = t.Schreiben("datei", "kein Ordner");
  // A regular file is not a folder: refused and left unchanged.
  EXPECT_FALSE(VerzeichnisLoeschen(datei, false));
  EXPECT_EQ(test::Lesen(datei), "kein Ordner");
}

TEST(VerzeichnisLoeschen, ReportsWhatCannotBeDeleted) {
  // Root may delete in a read-only folder: the case runs as an ordinary user.
  if (test::AlsNutzerWiederholt()) return;
  test::TempOrdner t;
  t.Schreiben("weg/frei.txt", "x");
  t.Schreiben("weg/gesperrt/fest.txt", "y");
  // Read and search only, so fest.txt cannot be unlinked; frei.txt must still go, showing deletion
  // goes on past a failure and then reports false.
  ASSERT_TRUE(QFile::setPermissions(t / "weg/gesperrt", QFile::ReadOwner | QFile::ExeOwner));
  EXPECT_FALSE(VerzeichnisLoeschen(t / "weg", false));
  EXPECT_FALSE(QFileInfo::exists(t / "weg/frei.txt"));
  EXPECT_TRUE(QFileInfo::exists(t / "weg/gesperrt/fest.txt"));
  // Write permission back so the temporary folder can be cleaned up.
  QFile::setPermissions(t / "weg/gesperrt", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// Mounting needs root; a private mount namespace keeps the mounts to this process.
bool EigeneMounts() {
  // unshare gives this process its own mount table, and making / recursively private keeps new
  // mounts from propagating to the rest of the system.
  return ::geteuid() == 0 && ::unshare(CLONE_NEWNS) == 0 &&
         ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

TEST(VerzeichnisLoeschen, StopsAtAnotherMountInside) {
  if (!EigeneMounts()) GTEST_SKIP() << "cannot mount here";
  // A bind mount of the same file system keeps the device number; only the mount tells it apart.
  for (bool bindMount : {false, true}) {
    SCOPED_TRACE(bindMount ? "bind mount of a folder outside" : "a stick's own file system");
    test::TempOrdner t;
    t.Schreiben("weg/eigen.txt", "x");
    ASSERT_TRUE(QDir().mkpath(t / "weg/stick"));
    const QByteArray stick = QFile::encodeName(t / "weg/stick");
    if (bindMount) {
      t.Schreiben("draussen/fremd.txt", "bleibt");
      ASSERT_EQ(::mount(QFile::encodeName(t / "draussen").constData(), stick.constData(), nullptr, MS_BIND, nullptr), 0);
    } else {
      // A 1 MiB tmpfs is a file system of its own, with its own device number.
      ASSERT_EQ(::mount("kirotest", stick.constData(), "tmpfs", 0, "size=1m"), 0);
      t.Schreiben("weg/stick/fremd.txt", "bleibt");
    }

    // False because the mounted folder and its content stay; the folder's own file still goes.
    EXPECT_FALSE(VerzeichnisLoeschen(t / "weg", false));
    EXPECT_FALSE(QFileInfo::exists(t / "weg/eigen.txt"));
    EXPECT_EQ(test::Lesen(t / "weg/stick/fremd.txt"), "bleibt");
    ::umount2(stick.constData(), MNT_DETACH);
    if (bindMount) {
      EXPECT_EQ(test::Lesen(t / "draussen/fremd.txt"), "bleibt");
    }
  }
}

// A file on the home's own file system goes to the home's trash or nowhere: when that trash
// cannot be made (a home that cannot be written), the top of the file system is no place for it,
// even where it can be written there (a tmpfs holding home and data, as a /tmp of its own is).
TEST(InDenPapierkorb, FileOnTheHomesFileSystemNeverGoesToTheTopTrash) {
  if (!EigeneMounts()) GTEST_SKIP() << "cannot mount here";
  test::TempOrdner t;
  const QByteArray wurzel = QFile::encodeName(t / "fs");
  ASSERT_TRUE(QDir().mkpath(t / "fs"));
  // Mode 1777 makes the top of the tmpfs writable for everyone, so only the rule, not a
  // permission, keeps the file away from there.
  ASSERT_EQ(::mount("kirotest", wurzel.constData(), "tmpfs", 0, "size=1m,mode=1777"), 0);
  ASSERT_TRUE(QDir().mkpath(t / "fs/home"));
  t.Schreiben("fs/daten/weg.txt", "bleibt");
  // Read-only even for root: no trash folder can be made in this home.
  const QByteArray heim = QFile::encodeName(t / "fs/home");
  // The folder is first bind-mounted onto itself, because read-only is set per mount by the
  // remount that follows.
  ASSERT_EQ(::mount(heim.constData(), heim.constData(), nullptr, MS_BIND, nullptr), 0);
  ASSERT_EQ(::mount(nullptr, heim.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr), 0);
  Umgebung home("HOME", heim);
  // Empty, so the data folder has to come from HOME.
  Umgebung daten("XDG_DATA_HOME", QByteArray());

  EXPECT_FALSE(InDenPapierkorb(t / "fs/daten/weg.txt"));
  EXPECT_EQ(test::Lesen(t / "fs/daten/weg.txt"), "bleibt");
  // No trash folder appears at the top of the file system.
  EXPECT_EQ(Inhalt(t / "fs"), (QStringList{"daten", "home"}));
  ::umount2(heim.constData(), MNT_DETACH);
  ::umount2(wurzel.constData(), MNT_DETACH);
}

TEST(VerzeichnisLoeschen, LetsTheWindowWorkBetweenFiles) {
  test::TempOrdner t;
  for (int i = 0; i < 5; ++i) t.Schreiben(QStringLiteral("weg/datei%1").arg(i), "x");
  int uebrigBeimEreignis = -1;
  // Queued before deletion starts, it can only run when VerzeichnisLoeschen processes events;
  // seeing five files means it ran before the first was removed.
  QMetaObject::invokeMethod(
      QCoreApplication::instance(), [&] { uebrigBeimEreignis = int(Inhalt(t / "weg").size()); }, Qt::QueuedConnection);
  EXPECT_TRUE(VerzeichnisLoeschen(t / "weg", false));
  EXPECT_EQ(uebrigBeimEreignis, 5) << "the pending event ran before the first file went";
}

TEST(FreiesNummernverzeichnis, TakesTheFirstFreeNumberAndCreatesIt) {
  test::TempOrdner t;
  ASSERT_TRUE(QDir().mkpath(t / "Kiro3_0001"));
  ASSERT_TRUE(QDir().mkpath(t / "Kiro3_0002"));
  ASSERT_TRUE(QDir().mkpath(t / "Kiro3_0004"));
  // The first gap, 0003, is taken and created; the result has four zero-padded digits and a
  // trailing slash.
  EXPECT_EQ(FreiesNummernverzeichnis(t.Pfad(), "Kiro3_"), t / "Kiro3_0003/");
  EXPECT_TRUE(QFileInfo(t / "Kiro3_0003").isDir());
  // With 0001 to 0004 taken, the next free numbers are 0005 and then 0006.
  EXPECT_EQ(FreiesNummernverzeichnis(t.Pfad(), "Kiro3_"), t / "Kiro3_0005/");
  EXPECT_EQ(FreiesNummernverzeichnis(t.Pfad(), "Kiro3_"), t / "Kiro3_0006/");
  EXPECT_TRUE(QFileInfo(t / "Kiro3_0006").isDir());
}

TEST(FreiesNummernverzeichnis, AnyEntryOfThatNameIsTaken) {
  test::TempOrdner t;
  t.Schreiben("K0001", "eine Datei");
  ASSERT_TRUE(Verknuepfen(t / "gibt_es_nicht", t / "K0002"));
  ASSERT_TRUE(Verknuepfen(t / "anderswo", t / "K0003"));
  QDir().mkpath(t / "anderswo");
  // A file, a dangling link and a link to a folder each block their number, so 0004 is chosen and
  // none of them is touched.
  EXPECT_EQ(FreiesNummernverzeichnis(t.Pfad(), "K"), t / "K0004/");
  EXPECT_TRUE(QFileInfo(t / "K0004").isDir());
  EXPECT_EQ(test::Lesen(t / "K0001"), "eine Datei");
  EXPECT_TRUE(QFileInfo(t / "K0002").isSymLink());
  EXPECT_TRUE(QDir(t / "anderswo").isEmpty());
}

TEST(FreiesNummernverzeichnis, CreatesMissingBaseAndGoesPastFourDigits) {
  test::TempOrdner t;
  // Missing base folders are created along the way.
  EXPECT_EQ(FreiesNummernverzeichnis(t / "neu/basis/", "N_"), t / "neu/basis/N_0001/");
  EXPECT_TRUE(QFileInfo(t / "neu/basis/N_0001").isDir());

  for (int i = 1; i <= 9999; ++i) QDir().mkdir(t / QStringLiteral("V%1").arg(i, 4, 10, QChar(u'0')));
  // With 0001 to 9999 taken, the number grows to five digits.
  EXPECT_EQ(FreiesNummernverzeichnis(t.Pfad(), "V"), t / "V10000/");
}

TEST(DesktopVerzeichnis, FollowsTheDesktopSettingWithoutTrailingSlash) {
  test::TempOrdner t;
  Umgebung home("HOME", QFile::encodeName(t / "home"));
  Umgebung konfig("XDG_CONFIG_HOME", QFile::encodeName(t / "home/.config"));
  // $HOME in the setting is expanded, and the trailing slash is dropped from the result.
  t.Schreiben("home/.config/user-dirs.dirs", "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch/\"\n");
  QDir().mkpath(t / "home/Schreibtisch");
  EXPECT_EQ(DesktopVerzeichnis(), t / "home/Schreibtisch");
}
