/*
 * Tests three formatters that report their end through the Fertig signal with a success flag and
 * an error text. TMkfsFormatierer runs on image files whose boot sector is then checked.
 * TUDisksFormatierer talks to a private dbus-daemon, where a FalschesUDisks object answers and
 * records every call below the UDisks2 path. TSystemFormatierer must use that bus and fall back to
 * mkfs.fat when the bus stays silent past its time-out. Each fixture starts its own daemon and
 * afterwards drops the named connections and kills the process.
 */
#include "platform/Formatierer.h"
#include "testsupport/TempOrdner.h"

#include <QByteArray>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVirtualObject>
#include <QFile>
#include <QIODevice>
#include <QList>
#include <QMap>
#include <QProcess>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <csignal>
#include <optional>
#include <string>

#include <gtest/gtest.h>

using namespace kiro::platform;

namespace {

struct Ergebnis {
  bool erfolg = false;
  QString fehler;
};

// Waits up to a minute for exactly one Fertig, whose argument 0 is the success flag and argument 1
// the error text. Without a signal it returns the default Ergebnis, a failure with an empty text,
// so later expectations fail instead of reading a missing signal.
Ergebnis Abwarten(TFormatierer& f) {
  QSignalSpy spy(&f, &TFormatierer::Fertig);
  EXPECT_TRUE(spy.wait(60000));
  EXPECT_EQ(spy.count(), 1);
  if (spy.isEmpty()) return {};
  return {spy.first().at(0).toBool(), spy.first().at(1).toString()};
}

TEST(MkfsFormatierer, FormatsAnImageAsFat32WithTheLabel) {
  kiro::test::TempOrdner t;
  const QString bild = t / "stick.img";
  QFile f(bild);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  // A 64 MiB file is the drive here; the formatter gets the file path as its device.
  ASSERT_TRUE(f.resize(64 * 1024 * 1024));
  f.close();

  TMkfsFormatierer fmt;
  QString fehler;
  // An empty mount point means nothing is unmounted before the format.
  ASSERT_TRUE(fmt.Starten(bild, "", &fehler)) << fehler.toStdString();
  const Ergebnis e = Abwarten(fmt);
  EXPECT_TRUE(e.erfolg) << e.fehler.toStdString();

  // The FAT32 boot sector keeps the volume label at 71, padded with spaces to 11 bytes, the file
  // system type at 82, and the 0x55 0xAA signature in its last two bytes.
  const QByteArray boot = kiro::test::Lesen(bild).left(512);
  EXPECT_EQ(boot.mid(71, 11), QByteArray("KIRO3HEIM  "));  // FAT32 volume label
  EXPECT_EQ(boot.mid(82, 8), QByteArray("FAT32   "));
  EXPECT_EQ(quint8(boot[510]), 0x55);
  EXPECT_EQ(quint8(boot[511]), 0xAA);
}

TEST(MkfsFormatierer, ReportsAFailingFormatAndAFailingStart) {
  kiro::test::TempOrdner t;
  TMkfsFormatierer fmt;
  QString fehler;
  // A missing target still starts; the failure arrives only through Fertig, with a non-empty error
  // text.
  ASSERT_TRUE(fmt.Starten(t / "gibt-es-nicht", "", &fehler));
  const Ergebnis e = Abwarten(fmt);
  EXPECT_FALSE(e.erfolg);
  EXPECT_FALSE(e.fehler.isEmpty());

  // The constructor argument names the mkfs program. It does not exist here, so Starten fails
  // before the unmount, its error begins with that program path, and Ausgehaengt stays false.
  TMkfsFormatierer fehlt(t / "kein-mkfs");
  EXPECT_FALSE(fehlt.Starten(t / "x.img", t / "nicht-eingehaengt/", &fehler));
  EXPECT_TRUE(fehler.startsWith(t / "kein-mkfs: ")) << "found missing before the unmount: " << fehler.toStdString();
  EXPECT_FALSE(fehlt.Ausgehaengt());

  // Starten refuses the root directory itself.
  EXPECT_FALSE(fmt.Starten("/", "", &fehler)) << "never the root";
  // With a real mkfs but a folder that is not mounted, the failing umount stops the start and its
  // message opens the error text.
  EXPECT_FALSE(fmt.Starten(t / "x.img", t / "nicht-eingehaengt/", &fehler)) << "an unmount that fails stops the format";
  EXPECT_TRUE(fehler.startsWith("umount ")) << fehler.toStdString();
  // The mkfs.fat command line: FAT size 32, the fixed volume label, then the device last.
  EXPECT_EQ(TMkfsFormatierer::Argumente("/dev/sdz1"), (QStringList{"-F", "32", "-n", "KIRO3HEIM", "/dev/sdz1"}));
}

// A bus of the test's own, its socket inside the test's folder.
QStringList PrivaterBus(const kiro::test::TempOrdner& Ordner) {
  // --print-address=1 makes the daemon write its address to standard output, read by the caller as
  // the first line; --nofork keeps it the child that QProcess later kills.
  return {"--session", "--nofork", "--print-address=1", "--address=unix:path=" + Ordner / "bus"};
}

// A stand-in for the UDisks2 service on a private bus: records the calls and answers them.
class FalschesUDisks : public QDBusVirtualObject {
 public:
  // One line per call: object path and member, plus type and label for Format and the path option
  // for ResolveDevice.
  QStringList Aufrufe;
  // When not empty, Format gets an error reply with this text.
  QString FormatFehler;
  bool handleMessage(const QDBusMessage& m, const QDBusConnection& c) override {
    QString zeile = m.path() + " " + m.member();
    if (m.member() == "Format") zeile += " " + m.arguments().value(0).toString() + " " +
                                         qdbus_cast<QVariantMap>(m.arguments().value(1)).value("label").toString();
    if (m.member() == "ResolveDevice")
      zeile += " " + qdbus_cast<QVariantMap>(m.arguments().value(0)).value("path").toString();
    Aufrufe << zeile;
    if (m.member() == "ResolveDevice") {
      // Every ResolveDevice names the same block object, so all later calls go to sdz1.
      QList<QDBusObjectPath> pfade{QDBusObjectPath("/org/freedesktop/UDisks2/block_devices/sdz1")};
      c.send(m.createReply(QVariant::fromValue(pfade)));
    } else if (m.member() == "Format" && !FormatFehler.isEmpty()) {
      c.send(m.createErrorReply("org.freedesktop.UDisks2.Error.Failed", FormatFehler));
    } else if (m.member() == "Mount") {
      c.send(m.createReply(QString("/media/u/KIRO3HEIM")));
    } else {
      c.send(m.createReply());
    }
    // Every message counts as handled, so the bus sends no unknown-method error.
    return true;
  }
  QString introspect(const QString&) const override { return {}; }
};

class UDisksFormatierer : public ::testing::Test {
 protected:
  void SetUp() override {
    Daemon.start("dbus-daemon", PrivaterBus(Ordner));
    // Without dbus-daemon, or without its address line within five seconds, the test is skipped
    // rather than failed.
    if (!Daemon.waitForStarted(5000) || !Daemon.waitForReadyRead(5000)) GTEST_SKIP() << "no dbus-daemon";
    Adresse = QString::fromUtf8(Daemon.readLine()).trimmed();
    auto dienst = QDBusConnection::connectToBus(Adresse, "fake-udisks");
    ASSERT_TRUE(dienst.isConnected());
    ASSERT_TRUE(dienst.registerService("org.freedesktop.UDisks2"));
    // SubPath routes every object path below the UDisks2 root, manager and block devices alike, to
    // Dienst.
    ASSERT_TRUE(dienst.registerVirtualObject("/org/freedesktop/UDisks2", &Dienst, QDBusConnection::SubPath));
  }
  void TearDown() override {
    // The connections are named; Qt reuses a named connection, so they must be dropped before the
    // next test connects under the same names to a new daemon.
    QDBusConnection::disconnectFromBus("fake-udisks");
    QDBusConnection::disconnectFromBus("client");
    Daemon.kill();
    Daemon.waitForFinished();
  }
  kiro::test::TempOrdner Ordner;
  QProcess Daemon;
  QString Adresse;
  FalschesUDisks Dienst;
};

TEST_F(UDisksFormatierer, UnmountsFormatsAndMountsAgain) {
  auto bus = QDBusConnection::connectToBus(Adresse, "client");
  EXPECT_TRUE(TUDisksFormatierer::Verfuegbar(bus));
  TUDisksFormatierer fmt(bus);
  QString fehler;
  ASSERT_TRUE(fmt.Starten("/dev/sdz1", "/media/u/STICK/", &fehler));
  const Ergebnis e = Abwarten(fmt);
  EXPECT_TRUE(e.erfolg) << e.fehler.toStdString();
  const QString b = "/org/freedesktop/UDisks2/block_devices/sdz1";
  // A mounted drive is unmounted before the format and mounted again after it, all on the resolved
  // block object.
  EXPECT_EQ(Dienst.Aufrufe, (QStringList{"/org/freedesktop/UDisks2/Manager ResolveDevice /dev/sdz1", b + " Unmount",
                                         b + " Format vfat KIRO3HEIM", b + " Mount"}));
}

TEST_F(UDisksFormatierer, AnUnmountedDriveIsFormattedAndAFailureReported) {
  auto bus = QDBusConnection::connectToBus(Adresse, "client");
  Dienst.FormatFehler = "Error formatting: device busy";
  TUDisksFormatierer fmt(bus);
  // No mount point, a failing Format and no error pointer: only ResolveDevice and Format are sent,
  // and the bus error comes back behind "Format: ".
  ASSERT_TRUE(fmt.Starten("/dev/sdz1", "", nullptr));
  const Ergebnis e = Abwarten(fmt);
  EXPECT_FALSE(e.erfolg);
  EXPECT_EQ(e.fehler, "Format: Error formatting: device busy");
  ASSERT_EQ(Dienst.Aufrufe.size(), 2);
  EXPECT_TRUE(Dienst.Aufrufe[1].endsWith("Format vfat KIRO3HEIM"));
}

// A format that fails after the unmount leaves the drive unmounted, and the formatter says so.
TEST_F(UDisksFormatierer, AFailureAfterTheUnmountSaysTheDriveIsUnmounted) {
  auto bus = QDBusConnection::connectToBus(Adresse, "client");
  Dienst.FormatFehler = "Error formatting: device busy";
  for (const QString& einhaengepunkt : {QString("/media/u/STICK/"), QString()}) {
    SCOPED_TRACE(einhaengepunkt.toStdString());
    TUDisksFormatierer fmt(bus);
    ASSERT_TRUE(fmt.Starten("/dev/sdz1", einhaengepunkt, nullptr));
    EXPECT_FALSE(Abwarten(fmt).erfolg);
    // Ausgehaengt tells whether this formatter unmounted the drive, so it is true only when a
    // mount point was given.
    EXPECT_EQ(fmt.Ausgehaengt(), !einhaengepunkt.isEmpty());
  }
}

TEST(UDisksVerfuegbar, NotOnABusWithoutTheService) {
  QProcess d;
  kiro::test::TempOrdner ordner;
  d.start("dbus-daemon", PrivaterBus(ordner));
  if (!d.waitForStarted(5000) || !d.waitForReadyRead(5000)) GTEST_SKIP() << "no dbus-daemon";
  auto bus = QDBusConnection::connectToBus(QString::fromUtf8(d.readLine()).trimmed(), "leer");
  // The bus answers, but without the service the check is false.
  EXPECT_FALSE(TUDisksFormatierer::Verfuegbar(bus));
  QDBusConnection::disconnectFromBus("leer");
  d.kill();
  d.waitForFinished();
}

// The system's formatter asks the bus without waiting: with UDisks2 there it formats through
// it and keeps the answer; a bus that does not answer (its daemon stopped) leaves the window
// free, and after the short time-out the format runs with mkfs.fat.
TEST_F(UDisksFormatierer, SystemFormatiererFragtDenBusOhneZuWarten) {
  auto bus = QDBusConnection::connectToBus(Adresse, "client");
  std::optional<bool> antwort;
  {
    // The third argument receives whether UDisks2 answered; it stays unset until the answer comes.
    TSystemFormatierer fmt(bus, "/usr/sbin/mkfs.fat", &antwort);
    ASSERT_TRUE(fmt.Starten("/dev/sdz1", "", nullptr));
    const Ergebnis e = Abwarten(fmt);
    EXPECT_TRUE(e.erfolg) << e.fehler.toStdString();
    EXPECT_EQ(antwort, std::optional<bool>(true));
    // Three calls reach the service here, which shows the format went through UDisks2 and not
    // mkfs.
    EXPECT_EQ(Dienst.Aufrufe.size(), 3) << Dienst.Aufrufe.join('|').toStdString();
  }

  kiro::test::TempOrdner t;
  const QString bild = t / "stick.img";
  QFile f(bild);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  ASSERT_TRUE(f.resize(40 * 1024 * 1024));
  f.close();
  ::kill(pid_t(Daemon.processId()), SIGSTOP);
  std::optional<bool> keine;
  TSystemFormatierer fmt(bus, "/usr/sbin/mkfs.fat", &keine, 700);
  QElapsedTimer uhr;
  uhr.start();
  const bool gestartet = fmt.Starten(bild, "", nullptr);
  const qint64 startDauer = uhr.elapsed();
  const Ergebnis e = Abwarten(fmt);
  ::kill(pid_t(Daemon.processId()), SIGCONT);
  EXPECT_TRUE(gestartet);
  // Starten must return in under 200 ms, while the whole run takes at least 600 ms because
  // mkfs.fat starts only after the time-out.
  EXPECT_LT(startDauer, 200) << "the start does not wait for the bus";
  EXPECT_GE(uhr.elapsed(), 600);
  EXPECT_TRUE(e.erfolg) << e.fehler.toStdString();
  // The unanswered question is recorded as false, and the label in the image shows that mkfs.fat
  // did the format.
  EXPECT_EQ(keine, std::optional<bool>(false));
  EXPECT_EQ(kiro::test::Lesen(bild).mid(71, 11), QByteArray("KIRO3HEIM  "));
}

}  // namespace
