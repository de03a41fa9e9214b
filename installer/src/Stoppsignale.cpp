#include "installer/HttpClient.h"
#include "installer/Stoppsignale.h"

#include "installer/WebInstallForm.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QObject>
#include <QPointer>
#include <QSocketNotifier>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <functional>
#include <memory>
#include <utility>

namespace kiro {

namespace {

constexpr int kSignale[] = {SIGTERM, SIGINT, SIGHUP};

// The write end is all the handler touches: writing one byte is safe in a signal handler.
int gWeckerSchreiben = -1;
int gWeckerLesen = -1;
// Belongs to the application object, so it goes with it.
QPointer<QSocketNotifier> gWecker;
std::function<void()> gBeenden;

void Wecken(int) {
  const int gesichert = errno;
  const char c = 1;
  [[maybe_unused]] const ssize_t n = ::write(gWeckerSchreiben, &c, 1);
  errno = gesichert;
}

}  // namespace

void StoppsignaleAbfangen() {
  if (gWeckerLesen < 0) {
    int rohr[2];
    if (::pipe2(rohr, O_CLOEXEC | O_NONBLOCK) != 0) return;
    gWeckerLesen = rohr[0];
    gWeckerSchreiben = rohr[1];
  }
  struct sigaction aktion {};
  aktion.sa_handler = &Wecken;
  sigemptyset(&aktion.sa_mask);
  aktion.sa_flags = SA_RESTART;
  for (const int s : kSignale) ::sigaction(s, &aktion, nullptr);
}

void StoppsignaleUmleiten(std::function<void()> Beenden) {
  gBeenden = std::move(Beenden);
  StoppsignaleAbfangen();
  if (gWeckerLesen < 0) return;
  if (!gWecker) {
    // A byte already in the pipe (a signal before this call) wakes the loop at its first turn.
    gWecker = new QSocketNotifier(gWeckerLesen, QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(gWecker, &QSocketNotifier::activated, [] {
      char puffer[64];
      while (::read(gWeckerLesen, puffer, sizeof puffer) > 0) {
      }
      if (gBeenden) gBeenden();
    });
  }
}

void StoppsignaleZuruecksetzen() {
  for (const int s : kSignale) ::signal(s, SIG_DFL);
  gBeenden = {};
}

void TFormWebInstall::ProgrammBeenden() {
  // The mark is what every transfer, refresh, waiting device change, step of a run and unpack
  // asks; the running transfer is ended here, since it waits for the server, and so is the
  // wait for a format. The close waits for the run's end when one runs.
  FBeenden = true;
  Abbrechen = true;
  IdHTTPDateien->Abbrechen();
  // A format would hold the end for as long as the drive takes: it is ended, and its log line
  // says what that left on the drive.
  if (FFormatWarten) FFormatWarten->quit();
  close();
  QCoreApplication::quit();
}

}  // namespace kiro
