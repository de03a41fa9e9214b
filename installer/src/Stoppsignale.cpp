#include "installer/HttpClient.h"
#include "installer/Stoppsignale.h"

#include "installer/WebInstallForm.h"

#include "foundation/HalbeDateien.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QObject>
#include <QPointer>
#include <QMessageLogContext>
#include <QSocketNotifier>
#include <QString>
#include <QThread>
#include <QtGlobal>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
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

std::function<void()> gAnzeigeWeg;
QtMessageHandler gVorherigeAusgabe = nullptr;

// Passes every message on as before; the one that the display has gone ends the program here,
// since Qt's plugin ends it with status 1 as soon as the message has been given.
void MeldungAusgeben(QtMsgType Typ, const QMessageLogContext& Kontext, const QString& Text) {
  if (gVorherigeAusgabe) gVorherigeAusgabe(Typ, Kontext, Text);
  else std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(Typ, Kontext, Text)));
  static std::atomic<bool> gesehen{false};
  // The window is touched only from its own thread, where Qt's plugin sees the break.
  const QCoreApplication* app = QCoreApplication::instance();
  if (Typ == QtWarningMsg && Text.startsWith(QLatin1String("The X11 connection broke")) && gAnzeigeWeg && app &&
      QThread::currentThread() == app->thread() && !gesehen.exchange(true))
    gAnzeigeWeg();
}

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

void AnzeigeVerlustUmleiten(std::function<void()> Beenden) {
  gAnzeigeWeg = std::move(Beenden);
  static const QtMessageHandler vorher = qInstallMessageHandler(&MeldungAusgeben);
  gVorherigeAusgabe = vorher;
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

void TFormWebInstall::AnzeigeVerloren() {
  // The run's steps after its current wait never run: what they do at a stop is done here. The
  // work on other threads ends with the process; first the files the run had begun go (and no
  // thread can begin another), then the line the run writes when a stop meets it.
  FBeenden = true;
  Abbrechen = true;
  HalbeDateienEntfernenZumEnde();
  switch (FStickPhase) {
    case TStickPhase::Laden:
      LogAnfuegen(QStringLiteral("Download noch nicht komplett"), QStringLiteral("Download not complete"));
      break;
    case TStickPhase::Entpacken:
    case TStickPhase::Pruefen:
      LogAnfuegen(QStringLiteral("Neuer Stick wurde unvollständig entzippt"),
                  QStringLiteral("New stick was not unzipped completely"));
      break;
    case TStickPhase::Keine:
      break;
  }
  std::fflush(nullptr);
  ::_exit(0);
}

}  // namespace kiro
