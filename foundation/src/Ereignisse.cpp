#include "foundation/Ereignisse.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>
#include <QThread>

#include <atomic>
#include <exception>
#include <functional>
#include <system_error>
#include <thread>

namespace kiro {

void EreignisseVerarbeiten() {
  auto* app = QCoreApplication::instance();
  if (!app || QThread::currentThread() != app->thread()) return;
  QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void ImHintergrund(const THintergrundArbeit& Arbeit, const std::function<bool()>& Beenden,
                   const std::function<void()>& Zwischenstand) {
  std::atomic<bool> abbruch{Beenden && Beenden()};
  auto* app = QCoreApplication::instance();
  if (!app || QThread::currentThread() != app->thread()) {
    Arbeit(abbruch, [] {});
    return;
  }
  // Any event posted to the application wakes its wait; one pending wake is enough.
  std::atomic<bool> geweckt{false};
  std::atomic<bool> fertig{false};
  auto wecken = [app] { QMetaObject::invokeMethod(app, [] {}, Qt::QueuedConnection); };
  const std::function<void()> melden = [&] {
    if (!geweckt.exchange(true)) wecken();
  };
  std::exception_ptr fehler;
  std::thread helfer;
  try {
    helfer = std::thread([&] {
      try {
        Arbeit(abbruch, melden);
      } catch (...) {
        fehler = std::current_exception();
      }
      fertig.store(true);
      wecken();
    });
  } catch (const std::system_error&) {
    Arbeit(abbruch, [] {});
    return;
  }
  // Not a nested QEventLoop: once the application has been told to quit, such a loop would not
  // start at all, and the work must still be waited for.
  while (!fertig.load()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    geweckt.store(false);
    if (!abbruch.load() && Beenden && Beenden()) abbruch.store(true);
    if (Zwischenstand) Zwischenstand();
  }
  helfer.join();
  if (Zwischenstand) Zwischenstand();
  if (fehler) std::rethrow_exception(fehler);
}

}  // namespace kiro
