/*
 * Tests VerzeichnisAnlegen, which creates a folder together with every missing parent from a path
 * in the native file-name encoding and returns 0 on success or an errno value. The cases cover
 * trailing and doubled slashes, folders that already exist, empty and relative paths, and a file
 * standing in the way.
 */
#include "foundation/Kern.h"
#include "testsupport/TempOrdner.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

using namespace kiro;

namespace {
// QFile::encodeName turns the QString into the local 8-bit file-name encoding, which the
// std::string parameter expects.
std::string Nativ(const QString& p) { return QFile::encodeName(p).toStdString(); }
}  // namespace

TEST(VerzeichnisAnlegen, CreatesEveryMissingLevel) {
  test::TempOrdner t;
  EXPECT_EQ(VerzeichnisAnlegen(Nativ(t / "neu/tief/")), 0);
  EXPECT_TRUE(QFileInfo(t / "neu/tief").isDir());
  VerzeichnisAnlegen(Nativ(t / "a/b/c"));
  EXPECT_TRUE(QFileInfo(t / "a/b/c").isDir());
  // A doubled slash counts as one separator, so only x and x/y are created.
  VerzeichnisAnlegen(Nativ(t / "x//y"));
  EXPECT_TRUE(QFileInfo(t / "x/y").isDir());
}

TEST(VerzeichnisAnlegen, LeavesExistingFoldersAndTheirContent) {
  test::TempOrdner t;
  t.Schreiben("da/datei.txt", "inhalt");
  VerzeichnisAnlegen(Nativ(t / "da"));
  VerzeichnisAnlegen(Nativ(t / "da/"));
  EXPECT_EQ(test::Lesen(t / "da/datei.txt"), "inhalt");
  EXPECT_EQ(QDir(t / "da").entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"datei.txt"});
}

// The current folder is moved into the temporary folder so that anything created for an empty path
// would show up there.
TEST(VerzeichnisAnlegen, EmptyPathDoesNothing) {
  test::TempOrdner t;
  const QString vorher = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(t.Pfad()));
  VerzeichnisAnlegen(std::string());
  EXPECT_TRUE(QDir(t.Pfad()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
  QDir::setCurrent(vorher);
}

TEST(VerzeichnisAnlegen, RelativePathBelowCurrentFolder) {
  test::TempOrdner t;
  const QString vorher = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(t.Pfad()));
  VerzeichnisAnlegen("rel/tief");
  QDir::setCurrent(vorher);
  EXPECT_TRUE(QFileInfo(t / "rel/tief").isDir());
}

TEST(VerzeichnisAnlegen, FileInTheWayIsLeftAndNothingIsMadeBelowIt) {
  test::TempOrdner t;
  t.Schreiben("datei", "bleibt");
  // ENOTDIR results because "datei" is a regular file, so no level below it can be created.
  EXPECT_EQ(VerzeichnisAnlegen(Nativ(t / "datei/unter/tiefer")), ENOTDIR) << "the reason of the first refused level";
  EXPECT_TRUE(QFileInfo(t / "datei").isFile());
  EXPECT_EQ(test::Lesen(t / "datei"), "bleibt");
}
