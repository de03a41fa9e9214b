// The time from the program's start to the first painted main window while the update server
// takes 5 s for its first answer (the server test of the first refresh waits for it). The goal
// is 0.5 s; the ratio against it is printed. Run it under Xvfb for a real X server:
//   xvfb-run -a erstesbild_bench
#include "Maschinenlast.h"
#include "installer/InfoForm.h"
#include "installer/WebInstallForm.h"
#include "testsupport/ErstesBild.h"
#include "testsupport/HttpServer.h"

#include <QAction>
#include <QApplication>
#include <QByteArray>
#include <QElapsedTimer>
#include <QString>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

int main(int argc, char** argv) {
  kiro::bench::MaschinenlastZeigen("start");
  QElapsedTimer uhr;
  uhr.start();
  QApplication app(argc, argv);
  kiro::test::HttpServer server;
  server.Setzen("/db/servertest.txt", "ok");
  server.Fehler("/db/servertest.txt", kiro::test::TFehlerbild{.StauVorKopfMs = 5000});
  QTemporaryDir temp, heim;
  kiro::TWebInstallUmgebung u = kiro::TWebInstallUmgebung::Standard();
  u.UpdateServer = server.BasisUrl();
  u.Edition.HeimStick = true;
  u.Beobachter = nullptr;
  u.TempVerzeichnis = temp.path() + u'/';
  u.Basisverzeichnis = heim.path() + u'/';

  kiro::TFormWebInstall fenster(u);
  kiro::TFormInfo info;
  kiro::test::TErstesBild bild(fenster.centralWidget(), uhr, fenster.ActionInstallieren);
  fenster.show();  // returns once the first refresh has its answer
  const qint64 antwort = uhr.elapsed();
  if (bild.Ms < 0) {
    std::printf("erstesbild_bench: the window was not painted before the server answered (%lld ms)\n",
                static_cast<long long>(antwort));
    return 1;
  }
  std::printf("erstesbild_bench: platform %s; first paint %lld ms after the start (goal 500 ms, ratio %.2f), "
              "Install %s then; the server test answered after %lld ms\n",
              qPrintable(QApplication::platformName()), static_cast<long long>(bild.Ms), double(bild.Ms) / 500.0,
              bild.AktionAn ? "enabled" : "greyed", static_cast<long long>(antwort));
  kiro::bench::MaschinenlastZeigen("end");
  return 0;
}
