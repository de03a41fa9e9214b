/*
 * Formats a drive in one of two ways: as a mkfs.fat child process in a process group of its own,
 * or as a chain of asynchronous UDisks2 calls (ResolveDevice, Unmount when mounted, Format, Mount)
 * where each reply starts the next call. TSystemFormatierer asks the bus once whether UDisks2
 * exists, creates the matching formatter, starts it with the stored device and mount point, and
 * forwards its Fertig. Abbrechen disconnects the pending replies or the process, so no Fertig
 * follows. The answer to the UDisks2 question is stored through a pointer; FormatiererErzeugen
 * points it at a static, so every formatter of a run shares it.
 */
#include "platform/Formatierer.h"

#include <QByteArray>
#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusReply>
#include <QDBusVariant>
#include <QFile>
#include <QList>
#include <QMap>
#include <QMetaObject>
#include <QProcess>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <type_traits>
#include <utility>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace kiro::platform {

namespace {
const QString kDienst = QStringLiteral("org.freedesktop.UDisks2");
const QString kBlock = QStringLiteral("org.freedesktop.UDisks2.Block");
const QString kDateisystem = QStringLiteral("org.freedesktop.UDisks2.Filesystem");
// The time-out of each UDisks2 call: 30 × 60 × 1000 = 1,800,000 ms.
constexpr int kFormatZeitMs = 30 * 60 * 1000;  // a slow stick takes long; never hang forever
}  // namespace

// ---- mkfs.fat -------------------------------------------------------------------------------

TMkfsFormatierer::TMkfsFormatierer(QString Programm, QObject* parent)
    : TFormatierer(parent), FProgramm(std::move(Programm)) {}

// Blocks without a time limit while mkfs.fat is still running. The disconnect first keeps Fertig
// from reaching a half-destroyed object.
TMkfsFormatierer::~TMkfsFormatierer() {
  if (FProzess && FProzess->state() != QProcess::NotRunning) {
    FProzess->disconnect(this);
    FProzess->waitForFinished(-1);  // never leave a half-written file system behind unwatched
  }
}

// For example "-F 32 -n KIRO3HEIM /dev/sdb": FAT32 with the fixed label.
QStringList TMkfsFormatierer::Argumente(const QString& Geraet) {
  return {QStringLiteral("-F"), QStringLiteral("32"), QStringLiteral("-n"), QString::fromLatin1(FormatBezeichnung), Geraet};
}

bool TMkfsFormatierer::Starten(const QString& Geraet, const QString& Einhaengepunkt, QString* Fehler) {
  auto fehler = [&](const QString& t) {
    if (Fehler) *Fehler = t;
    return false;
  };
  // Only one format at a time per object.
  if (FProzess && FProzess->state() != QProcess::NotRunning) return fehler(QStringLiteral("a format is already running"));
  // An empty device name and "/" are refused before anything else happens.
  if (Geraet.isEmpty() || Geraet == u"/") return fehler(QStringLiteral("no device"));
  // Unmounted for a program that is not there, the stick would only be gone from the desktop.
  const QByteArray programm = QFile::encodeName(FProgramm);
  struct stat st {};
  // Checks that the program exists and is executable before unmounting, e.g. a missing program
  // gives "/usr/sbin/mkfs.fat: No such file or directory".
  if (::stat(programm.constData(), &st) != 0 || ::access(programm.constData(), X_OK) != 0)
    return fehler(FProgramm + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno)));
  // A directory or other non-regular file is reported with the EACCES text.
  if (!S_ISREG(st.st_mode)) return fehler(FProgramm + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(EACCES)));
  if (!Einhaengepunkt.isEmpty()) {
    QString mp = Einhaengepunkt;
    // "/media/u/x/" becomes "/media/u/x". A lone "/" stays as it is.
    if (mp.size() > 1 && mp.endsWith(u'/')) mp.chop(1);
    if (::umount2(QFile::encodeName(mp).constData(), 0) != 0)
      return fehler(QStringLiteral("umount %1: %2").arg(mp, QString::fromLocal8Bit(std::strerror(errno))));
    // Set once the unmount succeeds, so a later failure to start still reports the drive as
    // unmounted.
    FAusgehaengt = true;
  }
  FProzess = std::make_unique<QProcess>();
  // mkfs.fat's stdout and stderr are read as one, so a failure message holds whatever it wrote to
  // either.
  FProzess->setProcessChannelMode(QProcess::MergedChannels);
  // A group of its own: an end reaches whatever the program started (a wrapper's children).
  FProzess->setChildProcessModifier([] { ::setpgid(0, 0); });
  connect(FProzess.get(), &QProcess::finished, this, [this](int code, QProcess::ExitStatus status) {
    const QString ausgabe = QString::fromLocal8Bit(FProzess->readAll()).trimmed();
    const bool ok = status == QProcess::NormalExit && code == 0;
    // On failure the message is the program's own output, or "mkfs.fat exit code N" when the
    // output is empty.
    emit Fertig(ok, ok ? QString() : (ausgabe.isEmpty() ? QStringLiteral("mkfs.fat exit code %1").arg(code) : ausgabe));
  });
  FProzess->start(FProgramm, Argumente(Geraet));
  // When start fails, the process is disconnected and dropped before returning, so Fertig never
  // follows a false result.
  if (!FProzess->waitForStarted(10000)) {
    const QString t = FProgramm + QStringLiteral(": ") + FProzess->errorString();
    FProzess->disconnect(this);
    FProzess.reset();
    return fehler(t);
  }
  return true;
}

TFormatierer::TAbbruch TMkfsFormatierer::Abbrechen() {
  if (!FProzess || FProzess->state() == QProcess::NotRunning) return TAbbruch::Unberuehrt;
  FProzess->disconnect(this);
  // This is also the process group id, because of setpgid(0, 0) at start.
  const pid_t gruppe = pid_t(FProzess->processId());
  // mkfs.fat ends at once on SIGTERM; what does not is killed. The waits are short, so the
  // program that is ending answers in time.
  ::kill(-gruppe, SIGTERM);
  if (!FProzess->waitForFinished(2000)) {
    ::kill(-gruppe, SIGKILL);
    FProzess->waitForFinished(2000);
  }
  ::kill(-gruppe, SIGKILL);  // a child that outlived its parent
  return TAbbruch::Beendet;
}

// ---- UDisks2 --------------------------------------------------------------------------------

TUDisksFormatierer::TUDisksFormatierer(QDBusConnection Bus, QObject* parent) : TFormatierer(parent), FBus(std::move(Bus)) {}

// Both questions are synchronous calls to the bus daemon.
bool TUDisksFormatierer::Verfuegbar(const QDBusConnection& Bus) {
  if (!Bus.isConnected() || !Bus.interface()) return false;
  if (Bus.interface()->isServiceRegistered(kDienst)) return true;
  const QDBusReply<QStringList> aktivierbar = Bus.interface()->call(QStringLiteral("ListActivatableNames"));
  return aktivierbar.isValid() && aktivierbar.value().contains(kDienst);
}

// FLaeuft is cleared before emitting, so a slot may start a new format at once.
void TUDisksFormatierer::Beenden(bool Erfolg, const QString& Fehler) {
  FLaeuft = false;
  emit Fertig(Erfolg, Fehler);
}

void TUDisksFormatierer::Aufrufen(const QString& Pfad, const QString& Schnittstelle, const QString& Methode,
                                  const QVariantList& Args, std::function<void(const QDBusMessage&)> Weiter,
                                  bool FehlerHinnehmen) {
  QDBusMessage m = QDBusMessage::createMethodCall(kDienst, Pfad, Schnittstelle, Methode);
  m.setArguments(Args);
  // Lets polkit ask the user for authorization while the call waits.
  m.setInteractiveAuthorizationAllowed(true);
  // The watcher is a child of this object, so Abbrechen finds it with findChildren.
  auto* w = new QDBusPendingCallWatcher(FBus.asyncCall(m, kFormatZeitMs), this);
  connect(w, &QDBusPendingCallWatcher::finished, this,
          [this, w, Weiter = std::move(Weiter), FehlerHinnehmen, Methode](QDBusPendingCallWatcher*) {
            w->deleteLater();
            const QDBusMessage antwort = w->reply();
            // An error reply ends the chain with "Method: message", unless the step accepts errors
            // (only Mount does).
            if (antwort.type() == QDBusMessage::ErrorMessage && !FehlerHinnehmen) {
              Beenden(false, QStringLiteral("%1: %2").arg(Methode, antwort.errorMessage()));
              return;
            }
            Weiter(antwort);
          });
}

bool TUDisksFormatierer::Starten(const QString& Geraet, const QString& Einhaengepunkt, QString* Fehler) {
  if (FLaeuft || Geraet.isEmpty() || !FBus.isConnected()) {
    if (Fehler) *Fehler = FLaeuft ? QStringLiteral("a format is already running") : QStringLiteral("no device or bus");
    return false;
  }
  FLaeuft = true;
  // The empty options map that ResolveDevice, Unmount and Mount take.
  const QVariantMap keine;
  QVariantMap spec;
  spec.insert(QStringLiteral("path"), Geraet);
  const bool eingehaengt = !Einhaengepunkt.isEmpty();
  Aufrufen(QStringLiteral("/org/freedesktop/UDisks2/Manager"), QStringLiteral("org.freedesktop.UDisks2.Manager"),
           QStringLiteral("ResolveDevice"), {spec, keine}, [this, keine, eingehaengt](const QDBusMessage& a) {
             // ResolveDevice returns the block-object paths for the device path. The first one is
             // used.
             const auto pfade = qdbus_cast<QList<QDBusObjectPath>>(a.arguments().value(0));
             if (pfade.isEmpty()) {
               Beenden(false, QStringLiteral("UDisks2 does not know the device"));
               return;
             }
             const QString block = pfade.first().path();
             auto formatieren = [this, block, keine](const QDBusMessage&) {
               QVariantMap opt;
               opt.insert(QStringLiteral("label"), QString::fromLatin1(FormatBezeichnung));
               // Set before the call is sent, so an Abbrechen from now on reports that the format
               // goes on in the service.
               FFormatGefragt = true;
               Aufrufen(block, kBlock, QStringLiteral("Format"), {QStringLiteral("vfat"), opt},
                        [this, block, keine](const QDBusMessage&) {
                          // Mounting again is a courtesy to the desktop; the format itself succeeded.
                          Aufrufen(block, kDateisystem, QStringLiteral("Mount"), {keine},
                                   [this](const QDBusMessage&) { Beenden(true, {}); }, true);
                        });
             };
             // Unmount is asked for only when a mount point was given. FAusgehaengt is set once
             // its reply has come.
             if (eingehaengt)
               Aufrufen(block, kDateisystem, QStringLiteral("Unmount"), {keine},
                        [this, formatieren](const QDBusMessage& a) {
                          FAusgehaengt = true;
                          formatieren(a);
                        });
             else
               formatieren(QDBusMessage());
           });
  // Only the chain has begun; Fertig follows once it has run.
  return true;
}

TFormatierer::TAbbruch TUDisksFormatierer::Abbrechen() {
  if (!FLaeuft) return TAbbruch::Unberuehrt;
  FLaeuft = false;
  // The answers still on their way start no further step.
  for (QDBusPendingCallWatcher* w : findChildren<QDBusPendingCallWatcher*>()) w->disconnect(this);
  return FFormatGefragt ? TAbbruch::LaeuftWeiter : TAbbruch::Unberuehrt;
}

// ---- the system's choice ---------------------------------------------------------------------

TSystemFormatierer::TSystemFormatierer(QDBusConnection Bus, QString Mkfs, std::optional<bool>* Antwort,
                                       int ZeitlimitMs, QObject* parent)
    : TFormatierer(parent),
      FBus(std::move(Bus)),
      FMkfs(std::move(Mkfs)),
      FAntwort(Antwort ? Antwort : &FEigeneAntwort),
      FZeitlimitMs(ZeitlimitMs) {}

TSystemFormatierer::~TSystemFormatierer() = default;

bool TSystemFormatierer::Starten(const QString& Geraet, const QString& Einhaengepunkt, QString* Fehler) {
  if (FLaeuft) {
    if (Fehler) *Fehler = QStringLiteral("a format is already running");
    return false;
  }
  FLaeuft = true;
  FGeraet = Geraet;
  FEinhaengepunkt = Einhaengepunkt;
  // With the answer known, or with no bus (which counts as no UDisks2), the choice is made at
  // once.
  if (FAntwort->has_value() || !FBus.isConnected()) {
    // Decided already (or no bus at all): still from the event loop, as the answer would come.
    const bool udisks = FAntwort->value_or(false);
    // Queued, so Fertig never comes before Starten has returned, as with an answer from the bus.
    QMetaObject::invokeMethod(this, [this, udisks] { Weiter(udisks); }, Qt::QueuedConnection);
    return true;
  }
  // Asks the bus daemon itself, each question limited to FZeitlimitMs.
  auto fragen = [this](const QString& Methode, const QVariantList& Args) {
    QDBusMessage m = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                                    QStringLiteral("org.freedesktop.DBus"), Methode);
    m.setArguments(Args);
    return new QDBusPendingCallWatcher(FBus.asyncCall(m, FZeitlimitMs), this);
  };
  // Running now, or startable by the bus: two questions, the second only when needed.
  auto* laeuft = fragen(QStringLiteral("NameHasOwner"), {kDienst});
  connect(laeuft, &QDBusPendingCallWatcher::finished, this, [this, laeuft, fragen] {
    laeuft->deleteLater();
    const QDBusPendingReply<bool> a = *laeuft;
    if (a.isValid() && a.value()) {
      Weiter(true);
      return;
    }
    // A time-out means the bus is not answering, so the second question is skipped. Other errors
    // still ask it.
    if (a.isError() && a.error().type() == QDBusError::NoReply) {
      Weiter(false);  // the bus does not answer: no second wait
      return;
    }
    auto* startbar = fragen(QStringLiteral("ListActivatableNames"), {});
    connect(startbar, &QDBusPendingCallWatcher::finished, this, [this, startbar] {
      startbar->deleteLater();
      const QDBusPendingReply<QStringList> b = *startbar;
      // An invalid or failed reply counts as no UDisks2.
      Weiter(b.isValid() && b.value().contains(kDienst));
    });
  });
  return true;
}

TFormatierer::TAbbruch TSystemFormatierer::Abbrechen() {
  if (!FLaeuft) return TAbbruch::Unberuehrt;
  FLaeuft = false;
  for (QDBusPendingCallWatcher* w : findChildren<QDBusPendingCallWatcher*>()) w->disconnect(this);
  // Disconnecting the watchers cannot stop the queued Weiter from Starten, so FAbgebrochen makes
  // that call return without doing anything.
  if (!FWeg) {
    // Still asking the bus which way to go, or the decided way waits in the queue.
    FAbgebrochen = true;
    return TAbbruch::Unberuehrt;
  }
  // The way's Fertig is no longer forwarded, whatever its Abbrechen leaves running.
  FWeg->disconnect(this);
  return FWeg->Abbrechen();
}

void TSystemFormatierer::Weiter(bool UDisks) {
  if (FAbgebrochen) return;
  *FAntwort = UDisks;
  if (UDisks) FWeg = std::make_unique<TUDisksFormatierer>(FBus);
  else FWeg = std::make_unique<TMkfsFormatierer>(FMkfs);
  connect(FWeg.get(), &TFormatierer::Fertig, this, [this](bool Erfolg, const QString& Fehler) {
    FLaeuft = false;
    emit Fertig(Erfolg, Fehler);
  });
  QString fehler;
  // A failure to start is reported as Fertig, because Starten has already returned true.
  if (!FWeg->Starten(FGeraet, FEinhaengepunkt, &fehler)) {
    FLaeuft = false;
    emit Fertig(false, fehler);
  }
}

std::unique_ptr<TFormatierer> FormatiererErzeugen(QObject* parent) {
  // Asked once per program run.
  static std::optional<bool> udisks;
  return std::make_unique<TSystemFormatierer>(QDBusConnection::systemBus(), QStringLiteral("/usr/sbin/mkfs.fat"),
                                              &udisks, 1500, parent);
}

}  // namespace kiro::platform
