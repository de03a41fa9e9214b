#pragma once
// Paketlader started by a test as a program of its own: its temp folder and home inside the
// test's folder, Qt's offscreen platform, the test's update server, and no session bus.
#include "testsupport/TempOrdner.h"

#include <QDir>
#include <QProcessEnvironment>
#include <QString>

namespace kiro::test {

inline QProcessEnvironment PaketladerUmgebung(const TempOrdner& T, const QString& Server) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("TMPDIR", T.Pfad());
  env.insert("HOME", T / "home");
  env.insert("QT_QPA_PLATFORM", "offscreen");
  env.insert("KIRO_UPDATE_SERVER", Server);
  env.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + T / "kein-bus");
  QDir().mkpath(T / "home");
  return env;
}

}  // namespace kiro::test
