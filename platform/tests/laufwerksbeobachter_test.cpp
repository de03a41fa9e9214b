/*
 * Tests how TLaufwerksbeobachter turns changes in its drive list into Geraeteaenderung events. The
 * list comes from a lambda whose captured list the test edits. Pruefen compares the new list with
 * the last one seen. Given a mountinfo path, the observer also notices mount changes by itself.
 */
#include "platform/Laufwerksbeobachter.h"
#include "testsupport/TempOrdner.h"

#include <QByteArray>
#include <QDir>
#include <QList>
#include <QObject>
#include <QSignalSpy>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <gtest/gtest.h>

#include <sys/mount.h>

#include <string>

using namespace kiro::platform;

TEST(Laufwerksbeobachter, ClassifiesEachChangeByTheDriveList) {
  // New entries give one arrival however many there are, lost entries give one removal, an
  // unchanged list gives DBT_DEVNODES_CHANGED, and both at once give an arrival, then a removal.
  struct {
    const char* was;
    QStringList vorher, nachher;
    QList<int> ereignisse;
  } faelle[] = {
      {"one stick arrives", {}, {"/media/u/A/"}, {DBT_DEVICEARRIVAL}},
      {"two sticks arrive", {"/media/u/A/"}, {"/media/u/A/", "/media/u/B/", "/media/u/C/"}, {DBT_DEVICEARRIVAL}},
      {"a stick leaves", {"/media/u/A/", "/media/u/B/"}, {"/media/u/A/"}, {DBT_DEVICEREMOVECOMPLETE}},
      {"something else changed", {"/media/u/A/"}, {"/media/u/A/"}, {DBT_DEVNODES_CHANGED}},
      {"unmounted node gets mounted", {"/dev/sdb1"}, {"/media/u/B/"}, {DBT_DEVICEARRIVAL, DBT_DEVICEREMOVECOMPLETE}},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.was);
    QStringList liste = f.vorher;
    // The empty mountinfo path means no watching, so only Pruefen starts a check.
    TLaufwerksbeobachter b([&] { return liste; }, "", false);
    QList<int> gesehen;
    QObject::connect(&b, &TLaufwerksbeobachter::Geraeteaenderung, [&](int e) { gesehen << e; });
    liste = f.nachher;
    b.Pruefen();
    EXPECT_EQ(gesehen, f.ereignisse);
  }
}

TEST(Laufwerksbeobachter, AMountPointThatComesBackIsAnArrivalAgain) {
  QStringList liste{"/media/u/A/"};
  TLaufwerksbeobachter b([&] { return liste; }, "", false);
  QList<int> gesehen;
  QObject::connect(&b, &TLaufwerksbeobachter::Geraeteaenderung, [&](int e) { gesehen << e; });
  liste.clear();
  b.Pruefen();
  liste = {"/media/u/A/"};
  b.Pruefen();
  // After the removal the mount point is no longer in the remembered list, so its return counts as
  // new.
  EXPECT_EQ(gesehen, (QList<int>{DBT_DEVICEREMOVECOMPLETE, DBT_DEVICEARRIVAL}));
}

TEST(Laufwerksbeobachter, SeesAMountWithoutPolling) {
  kiro::test::TempOrdner t;
  QDir().mkpath(t / "mnt");
  int abfragen = 0;
  TLaufwerksbeobachter b([&] { ++abfragen; return QStringList(); }, "/proc/self/mountinfo", false);
  ASSERT_TRUE(b.BeobachtetMounts());
  QSignalSpy spy(&b, &TLaufwerksbeobachter::Geraeteaenderung);
  const QByteArray ziel = (t / "mnt").toLocal8Bit();
  // Mounting a tmpfs needs privileges; without them the test is skipped.
  if (::mount("kirotest", ziel.constData(), "tmpfs", 0, "size=1m") != 0) GTEST_SKIP() << "may not mount here";
  const bool gesehen = spy.wait(5000);
  ::umount2(ziel.constData(), MNT_DETACH);
  EXPECT_TRUE(gesehen);
  // The list stays empty, so the mount shows as DBT_DEVNODES_CHANGED, and the list source was
  // asked again after the mount.
  EXPECT_EQ(spy.value(0).value(0).toInt(), int(DBT_DEVNODES_CHANGED));
  EXPECT_GE(abfragen, 2);
}
