/*
 * Tests the installer window's HTTP transfers against a local test server: the reachability check,
 * edition archive downloads, stick-build file downloads and, directly, the HTTP client over TLS.
 * Each test gives the fixture's Server contents and a failure pattern (TFehlerbild) per path,
 * builds a window with Fenster, calls ServerErreichbar, EditionsarchivLaden or StickDateiLaden,
 * and checks the result, the log lines, the files below Temp or Heim and the server's request log.
 * Several tests wrap the client's WorkBegin, Work and WorkEnd callbacks, either to record progress
 * or to refresh, close or cancel in the middle of a transfer. Timed tests bound elapsed times
 * around the 5 s read time-out, with room for a loaded machine.
 */
#include "installer/HttpClient.h"
#include "installer/InfoForm.h"
#include "installer/WebInstallForm.h"
#include "support/Fensterumgebung.h"
#include "testsupport/HttpServer.h"
#include "testsupport/TempOrdner.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFileInfo>
#include <QLabel>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QPointF>
#include <QProgressBar>
#include <QPushButton>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QToolButton>

#include <QMouseEvent>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <chrono>
#include <climits>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace kiro;
using kiro::test::Fensterumgebung;
using kiro::test::TFehlerbild;

namespace {

// Fixture that adds to the window environment only the expected host-and-port log line.
class Uebertragung : public Fensterumgebung {
 protected:
  // Two spaces separate host and port, as the window writes them; the port is the fixture
  // server's, so the line is known only at run time.
  QString HostZeile() const { return QStringLiteral("Host:127.0.0.1  Port:%1").arg(Server.Port()); }
};

TEST_F(Uebertragung, ServertestMitDenKopfzeilenDesClients) {
  auto f = Fenster();
  // A proxy from the environment is never used: this one does not exist.
  qputenv("http_proxy", "http://127.0.0.1:9");
  qputenv("HTTP_PROXY", "http://127.0.0.1:9");
  const bool ok = f->ServerErreichbar();
  // The variables are removed before any check, so an ASSERT that returns early cannot leave the
  // proxy set for later tests.
  qunsetenv("http_proxy");
  qunsetenv("HTTP_PROXY");
  EXPECT_TRUE(ok);
  EXPECT_TRUE(f->LogZeilen().isEmpty());
  const auto log = Server.Protokoll();
  // ASSERT, because log[0] is read below; exactly one request also means the check makes no second
  // attempt.
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].Methode, "GET");
  EXPECT_EQ(log[0].Pfad, "/db/servertest.txt");
  EXPECT_EQ(log[0].Kopf("User-Agent"), "Mozilla/3.0 (compatible; Indy Library)");
  EXPECT_EQ(log[0].Kopf("Accept"), "text/html, */*");
  EXPECT_EQ(log[0].Kopf("Content-Type"), "text/html");
  EXPECT_EQ(log[0].Kopf("Host"), QStringLiteral("127.0.0.1:%1").arg(Server.Port()).toStdString());
  // An empty value stands for a header the client does not send or sends empty: no range request
  // and no credentials.
  EXPECT_EQ(log[0].Kopf("Range"), "");
  EXPECT_EQ(log[0].Kopf("Authorization"), "");
}

TEST_F(Uebertragung, Servertest404GibtKreuzHostzeileUndKeinInstall) {
  Server.Fehler("/db/servertest.txt", TFehlerbild{.Status = 404});
  auto f = Fenster(TEdition{true, false, false, false});
  // Showing the window runs the first refresh and so the first server test, which sets the light
  // and the install action.
  f->show();
  EXPECT_EQ(f->VirtualImageKiroErreichbar->ImageName(), "icon_RotesKreuz");
  EXPECT_FALSE(f->ActionInstallieren->isEnabled());
  f->OberflaecheAktualisieren();
  // One host-and-port line per refresh, in both languages the same, each with its reason.
  f->ActionEnglish->trigger();
  f->OberflaecheAktualisieren();
  EXPECT_EQ(f->LogZeilen(), (QStringList{HostZeile(), "Grund: HTTP-Status 404", HostZeile(), "Grund: HTTP-Status 404",
                                         HostZeile(), "Reason: HTTP status 404"}));
}

TEST_F(Uebertragung, AndereStatuswerteZaehlenNichtAlsErfolg) {
  // 204 and 206 count as reachable like 200; the loop below shows that the redirect statuses 301
  // and 302 fail just like 403, 500 and 503. Each round gives the path a new pattern and builds a
  // fresh window.
  for (int status : {204, 206}) {
    Server.Fehler("/db/servertest.txt", TFehlerbild{.Status = status});
    EXPECT_TRUE(Fenster()->ServerErreichbar()) << status;
  }
  for (int status : {301, 302, 403, 500, 503}) {
    Server.Fehler("/db/servertest.txt", TFehlerbild{.Status = status});
    EXPECT_FALSE(Fenster()->ServerErreichbar()) << status;
  }
}

TEST_F(Uebertragung, VerbindungAbgelehnt) {
  // The port is saved while the server runs, and the expected line is built from this value
  // instead of HostZeile.
  const int port = Server.Port();
  Server.Beenden();
  auto f = Fenster(TEdition{false, false, false, true});
  QElapsedTimer uhr;
  uhr.start();
  f->show();
  // A refused connection fails at once: show, server test included, returns well inside the 5 s
  // read time-out, so the failure is not a wait.
  EXPECT_LT(uhr.elapsed(), 4000);
  EXPECT_EQ(f->VirtualImageKiroErreichbar->ImageName(), "icon_RotesKreuz");
  EXPECT_FALSE(f->ActionInstallieren->isEnabled());
  EXPECT_EQ(f->LogZeilen(), (QStringList{QStringLiteral("Host:127.0.0.1  Port:%1").arg(port),
                                         "Grund: keine Verbindung zum Server möglich"}));
}

// What went wrong is said on the line after the Part's line, in the window's language: for the
// server test, an edition archive and a stick-build file alike.
TEST_F(Uebertragung, GrundDesFehlschlagsInDerSpracheDesFensters) {
  // One failure pattern with the text of its reason in each language.
  struct Fall {
    const char* Name;
    TFehlerbild Fehler;
    const char* Deutsch;
    const char* Englisch;
  };
  const QString keinServerDe =
      QStringLiteral("Kiro-Server konnte nicht erreicht werden. Evtl. besteht keine Internetverbindung.");
  const QString keinServerEn = QStringLiteral("No connection to the Kiro server. Maybe there is noc internet connection");
  // The archive and the stick file exist on the server, so each failure comes from the pattern set
  // below and not from a missing file.
  Server.Setzen("/db/lehr.7z", QByteArray(1000, 'l'));
  Server.Setzen("/stick3/teil.001", QByteArray(1000, 't'));
  // The stall case holds the headers for 9 s, longer than the 5 s read limit, so its reason is the
  // time-out text.
  for (const Fall& c : {Fall{"404", {.Status = 404}, "HTTP-Status 404", "HTTP status 404"},
                        Fall{"stau", {.StauVorKopfMs = 9000}, "keine Daten seit 5000 ms", "no data for 5000 ms"}}) {
    for (const bool englisch : {false, true}) {
      SCOPED_TRACE(std::string(c.Name) + (englisch ? " English" : " Deutsch"));
      const QString grund = englisch ? QStringLiteral("Reason: %1").arg(c.Englisch) : QStringLiteral("Grund: %1").arg(c.Deutsch);
      // All three paths get the same pattern in each round, so the server test, the archive and
      // the stick file fail alike.
      for (const char* pfad : {"/db/servertest.txt", "/db/lehr.7z", "/stick3/teil.001"}) Server.Fehler(pfad, c.Fehler);
      auto f = Fenster(TEdition{false, false, false, true});
      if (englisch) f->ActionEnglish->trigger();
      EXPECT_FALSE(f->ServerErreichbar());
      EXPECT_EQ(f->LogZeilen(), (QStringList{HostZeile(), grund}));

      f->RichEditLog->clear();
      QString archiv;
      EXPECT_FALSE(f->EditionsarchivLaden(1, archiv));
      EXPECT_EQ(f->LogZeilen().value(1), (englisch ? QStringLiteral("Download failed: %1").arg(c.Englisch)
                                                   : QStringLiteral("Download fehlgeschlagen: %1").arg(c.Deutsch)));

      f->RichEditLog->clear();
      // StickDateiLaden writes below this folder, so it is set before the call.
      f->FVerzRechnerInst = Heim / "Ziel/";
      EXPECT_FALSE(f->StickDateiLaden("teil.001"));
      // One file of many: the reason names it.
      const QString grundDatei = englisch ? QStringLiteral("Reason: teil.001: %1").arg(c.Englisch)
                                          : QStringLiteral("Grund: teil.001: %1").arg(c.Deutsch);
      // A stick file failure first says the server could not be reached, then gives the reason
      // with the file's name.
      EXPECT_EQ(f->LogZeilen(), (QStringList{englisch ? keinServerEn : keinServerDe, grundDatei}));
    }
  }
}

// A refused connection and a base URL without its scheme give their reason too, the German
// line in German.
TEST_F(Uebertragung, AbgelehnteVerbindungUndUrlOhneSchema) {
  const int port = Server.Port();
  Server.Beenden();
  {
    auto f = Fenster();
    EXPECT_FALSE(f->ServerErreichbar());
    // value(1) gives an empty string when the line is missing, so a short log fails the check
    // instead of reading out of range.
    EXPECT_EQ(f->LogZeilen().value(1), "Grund: keine Verbindung zum Server möglich");
    f->ActionEnglish->trigger();
    EXPECT_FALSE(f->ServerErreichbar());
    const QString en = f->LogZeilen().value(3);
    EXPECT_TRUE(en.startsWith("Reason: ") && en.contains(QStringLiteral("port %1").arg(port))) << en.toStdString();
  }
  TWebInstallUmgebung u = Umgebung();
  // A base URL without a scheme; the reason names the variable and the value as given.
  u.UpdateServer = QStringLiteral("127.0.0.1:%1").arg(port);
  TFormWebInstall f(u);
  EXPECT_FALSE(f.ServerErreichbar());
  EXPECT_EQ(f.LogZeilen().value(1),
            QStringLiteral("Grund: KIRO_UPDATE_SERVER \"127.0.0.1:%1\" beginnt nicht mit \"http://\" oder \"https://\"").arg(port));
  f.ActionEnglish->trigger();
  EXPECT_FALSE(f.ServerErreichbar());
  EXPECT_EQ(f.LogZeilen().value(3),
            QStringLiteral("Reason: KIRO_UPDATE_SERVER \"127.0.0.1:%1\" does not begin with \"http://\" or \"https://\"").arg(port));
}

// A base URL without a port uses 80; the window is only constructed, so no request is made, and
// the label already shows the host.
TEST_F(Uebertragung, StandardportIst80) {
  TWebInstallUmgebung u = Umgebung();
  u.UpdateServer = "http://update.kiro.example";
  TFormWebInstall f(u);
  EXPECT_EQ(f.ServerHost(), "update.kiro.example");
  EXPECT_EQ(f.ServerPort(), 80);
  EXPECT_EQ(f.LabelKiroErreichbar->text(), "Verbindung zu update.kiro.example");
}

// The read time-out holds from the first request on: the server test, before any download.
TEST_F(Uebertragung, StauVorDenKopfzeilenEndetNachDemLeseZeitlimit) {
  // The server holds back its headers for 9 s, past the 5 s read limit.
  Server.Fehler("/db/servertest.txt", TFehlerbild{.StauVorKopfMs = 9000});
  auto f = Fenster();
  QElapsedTimer uhr;
  uhr.start();
  EXPECT_FALSE(f->ServerErreichbar());
  // Ended by its own time-out, well before the server's stall would end it; a loaded machine
  // may add a little to the 5 s.
  EXPECT_GE(uhr.elapsed(), 4500);
  // The upper bound of 8 s stays below the 9 s stall, so the client's own time-out must have ended
  // the request.
  EXPECT_LT(uhr.elapsed(), 8000);
  EXPECT_EQ(f->LogZeilen(), (QStringList{HostZeile(), "Grund: keine Daten seit 5000 ms"}));
}

// A server that trickles (a byte every 4 s) restarts the read time-out with every byte: the
// lowest rate ends the server test of the first refresh, an edition archive and a stick-build
// file alike, each with its reason in the window's language. The span is shortened so the test
// stays short; the trickle is slower than it allows.
TEST_F(Uebertragung, TroepfelndeAntwortEndetAlsZuLangsam) {
  for (const char* pfad : {"/db/servertest.txt", "/db/lehr.7z", "/stick3/teil.001"}) {
    // Three bytes, sent one at a time with 4 s between them, so each byte would restart the 5 s
    // read time-out.
    Server.Setzen(pfad, "abc");
    Server.Fehler(pfad, TFehlerbild{.BytesProSchritt = 1, .PauseProSchrittMs = 4000});
  }
  // With at least 2 bytes required in any 1000 ms: the first byte arrives, the next is 4 s away,
  // so after about a second the rate check ends the request, long before the read time-out would.
  const QString de = QStringLiteral("zu langsam: weniger als 2 Bytes in 1000 ms");
  const QString en = QStringLiteral("too slow: less than 2 bytes in 1000 ms");
  struct Fall {
    const char* Name;
    std::function<void(TFormWebInstall&)> Anfrage;
    QStringList Deutsch, Englisch;
  };
  // Each case: how the request is started and the log expected in each language. The server test
  // runs through show because the first refresh makes it.
  const Fall faelle[] = {
      {"server test of the first refresh",
       [](TFormWebInstall& f) {
         f.show();
         EXPECT_EQ(f.VirtualImageKiroErreichbar->ImageName(), "icon_RotesKreuz");
         EXPECT_FALSE(f.ActionInstallieren->isEnabled());
       },
       {HostZeile(), "Grund: " + de}, {HostZeile(), "Reason: " + en}},
      {"edition archive",
       [](TFormWebInstall& f) {
         QString pfad;
         EXPECT_FALSE(f.EditionsarchivLaden(1, pfad));
         EXPECT_FALSE(QFileInfo::exists(pfad));
       },
       {"Download " + Temp / "stick.7z", "Download fehlgeschlagen: " + de},
       {"Download " + Temp / "stick.7z", "Download failed: " + en}},
      {"stick-build file",
       [this](TFormWebInstall& f) {
         f.FVerzRechnerInst = Heim / "Ziel/";
         EXPECT_FALSE(f.StickDateiLaden("teil.001"));
       },
       {"Kiro-Server konnte nicht erreicht werden. Evtl. besteht keine Internetverbindung.", "Grund: teil.001: " + de},
       {"No connection to the Kiro server. Maybe there is noc internet connection", "Reason: teil.001: " + en}},
  };
  for (const Fall& c : faelle) {
    for (const bool englisch : {false, true}) {
      SCOPED_TRACE(std::string(c.Name) + (englisch ? ", English" : ", Deutsch"));
      auto f = Fenster(TEdition{.Lehr = true});
      // The rate limits are lowered on the window's client before any request, since show already
      // starts the server test.
      f->IdHTTPDateien->MindestZeitraumMs = 1000;
      f->IdHTTPDateien->MindestBytes = 2;
      if (englisch) f->ActionEnglish->trigger();
      c.Anfrage(*f);
      EXPECT_EQ(f->LogZeilen(), englisch ? c.Englisch : c.Deutsch);
    }
  }
}

TEST_F(Uebertragung, StauMittenImArchivEndetNachDemLeseZeitlimit) {
  Server.Setzen("/db/lehr.7z", QByteArray(4000, 'a'));
  // The headers arrive, then the body stalls for 9 s; the read limit must end it between 4.5 and
  // 5.5 s.
  Server.Fehler("/db/lehr.7z", TFehlerbild{.StauNachKopfMs = 9000});
  auto f = Fenster();
  QString pfad;
  QElapsedTimer uhr;
  uhr.start();
  EXPECT_FALSE(f->EditionsarchivLaden(1, pfad));
  EXPECT_GE(uhr.elapsed(), 4500);
  EXPECT_LE(uhr.elapsed(), 5500);
  // No stick.7z is left behind for a stalled download.
  EXPECT_FALSE(QFileInfo::exists(pfad));
}

TEST_F(Uebertragung, EditionsarchiveLandenUnterStick7z) {
  // Two editions with different contents, so the test can tell which archive is on disk.
  const QByteArray lehr(200000, 'L'), cbt(1000, 'C');
  Server.Setzen("/db/lehr.7z", lehr);
  Server.Setzen("/kirocbt/stick.7z", cbt);
  auto f = Fenster();
  QString pfad;
  ASSERT_TRUE(f->EditionsarchivLaden(1, pfad));
  EXPECT_EQ(pfad, Temp / "stick.7z");
  EXPECT_EQ(test::Lesen(pfad), lehr);
  // The download is written as stick.7z.part and renamed only when complete; no part file stays.
  EXPECT_FALSE(QFileInfo::exists(pfad + ".part"));
  EXPECT_EQ(f->LogZeilen(), QStringList{"Download abgeschlossen"});

  f->ActionEnglish->trigger();
  // Edition 2's archive goes to the same stick.7z, so its content replaces edition 1's. The log
  // keeps the German line and adds the English one after the language switch.
  ASSERT_TRUE(f->EditionsarchivLaden(2, pfad));
  EXPECT_EQ(test::Lesen(pfad), cbt) << "the other edition's archive replaces the first";
  EXPECT_EQ(f->LogZeilen(), (QStringList{"Download abgeschlossen", "Download complete"}));
  // Each archive was requested exactly once, so neither download was repeated.
  EXPECT_EQ(Server.Anfragen("/db/lehr.7z"), 1);
  EXPECT_EQ(Server.Anfragen("/kirocbt/stick.7z"), 1);
}

TEST_F(Uebertragung, GrossesArchivAusEinerDateiDesServers) {
  // Three MiB and 17 bytes, with a pattern that changes from byte to byte, so a lost, repeated or
  // shifted block shows; for example i = 1 gives 7919 >> 3 = 989, stored as 989 mod 256 = 221.
  QByteArray inhalt(3 * 1024 * 1024 + 17, '\0');
  for (qsizetype i = 0; i < inhalt.size(); ++i) inhalt[i] = char((i * 7919) >> 3);
  // The server sends this archive from a file written below Heim instead of from memory.
  Server.SetzenDatei("/kirocbt/stick.7z", Heim.Schreiben("server/stick.7z", inhalt));
  auto f = Fenster();
  QString pfad;
  ASSERT_TRUE(f->EditionsarchivLaden(2, pfad));
  // EXPECT_TRUE on the comparison keeps gtest from printing both 3 MiB arrays on a failure.
  EXPECT_TRUE(test::Lesen(pfad) == inhalt);
}

// One failure case for the archive; Vorhanden tells whether the server has the archive at all.
struct ArchivFehler {
  const char* Name;
  TFehlerbild Fehler;
  bool Vorhanden;
};

class Archivfehler : public Uebertragung, public ::testing::WithParamInterface<ArchivFehler> {};

// A failed archive never leaves a "stick.7z" behind to be unpacked: not this one, not an old one.
TEST_P(Archivfehler, NurVollstaendigWirdUmbenannt) {
  // An old stick.7z is written first, so the check below also proves the failed download removed
  // it.
  Temp.Schreiben("stick.7z", "altes Archiv");
  if (GetParam().Vorhanden) Server.Setzen("/db/lehr.7z", QByteArray(100000, 'n'));
  Server.Fehler("/db/lehr.7z", GetParam().Fehler);
  auto f = Fenster();
  QString pfad;
  EXPECT_FALSE(f->EditionsarchivLaden(1, pfad));
  EXPECT_EQ(pfad, Temp / "stick.7z") << "the path is given in every case";
  EXPECT_FALSE(QFileInfo::exists(pfad));
  const QStringList log = f->LogZeilen();
  // Exactly two lines: the download's line and its failure line.
  ASSERT_EQ(log.size(), 2);
  EXPECT_EQ(log[0], "Download " + pfad);
  EXPECT_TRUE(log[1].startsWith("Download fehlgeschlagen: ")) << log[1].toStdString();
}

// The test names come from Name; "fehlt" has no failure pattern, the archive is just not on the
// server.
INSTANTIATE_TEST_SUITE_P(Faelle, Archivfehler,
                         ::testing::Values(ArchivFehler{"fehlt", {}, false},
                                           ArchivFehler{"status404", {.Status = 404}, true},
                                           ArchivFehler{"status500", {.Status = 500}, true},
                                           ArchivFehler{"abgeschnitten", {.Abgeschnitten = true}, true}),
                         [](const auto& i) { return std::string(i.param.Name); });

TEST_F(Uebertragung, AbgeschnittenesArchivBleibtAlsPartMitDemAngekommenen) {
  Server.Setzen("/db/lehr.7z", QByteArray(100000, 'n'));
  Server.Fehler("/db/lehr.7z", TFehlerbild{.Abgeschnitten = true});
  auto f = Fenster();
  QString pfad;
  EXPECT_FALSE(f->EditionsarchivLaden(1, pfad));
  // Truncation delivers half of the 100000 bytes, and the part file keeps exactly what arrived.
  EXPECT_EQ(test::Lesen(pfad + ".part"), QByteArray(50000, 'n'));
  f->ActionEnglish->trigger();
  // A second attempt in English fails the same way, and its last log line is in English.
  EXPECT_FALSE(f->EditionsarchivLaden(1, pfad));
  EXPECT_TRUE(f->LogZeilen().last().startsWith("Download failed: "));
}

TEST_F(Uebertragung, FortschrittBeginnArbeitEndeInDieserFolge) {
  const QByteArray inhalt(64 * 1024, 'p');
  Server.Setzen("/db/lehr.7z", inhalt);
  // 64 KiB in 8 KiB steps with 40 ms pauses, so the client reports several Work steps.
  Server.Fehler("/db/lehr.7z", TFehlerbild{.BytesProSchritt = 8 * 1024, .PauseProSchrittMs = 40});
  auto f = Fenster();
  f->show();
  struct Ereignis {
    char Art;
    qint64 Wert;
    int Balkenmax, Balkenwert;
  };
  std::vector<Ereignis> folge;
  // The window's own handlers are kept and called first in each wrapper, so the recorded bar
  // values show what the handlers did.
  auto* c = f->IdHTTPDateien.get();
  auto begin = c->WorkBegin;
  auto work = c->Work;
  auto end = c->WorkEnd;
  c->WorkBegin = [&, begin](qint64 m) {
    begin(m);
    folge.push_back({'B', m, f->ProgressBarInstaller->maximum(), f->ProgressBarInstaller->value()});
  };
  c->Work = [&, work](qint64 n) {
    work(n);
    folge.push_back({'W', n, f->ProgressBarInstaller->maximum(), f->ProgressBarInstaller->value()});
  };
  c->WorkEnd = [&, end] {
    end();
    folge.push_back({'E', 0, f->ProgressBarInstaller->maximum(), f->ProgressBarInstaller->value()});
  };
  // Events posted before the transfer are handled while it runs: the window repaints.
  bool zwischendurch = false;
  std::size_t gesehenBei = 0;
  // Posted before the transfer starts, this runs only if the transfer handles events while it
  // runs.
  QTimer::singleShot(0, f.get(), [&] {
    zwischendurch = true;
    gesehenBei = folge.size();
  });
  QString pfad;
  ASSERT_TRUE(f->EditionsarchivLaden(1, pfad));
  // At least Begin, two Work steps and End.
  ASSERT_GE(folge.size(), 4u);
  EXPECT_EQ(folge.front().Art, 'B');
  EXPECT_EQ(folge.front().Wert, inhalt.size());
  // The bar's maximum is the announced length, 65536, which fits an int, so bar value and byte
  // count match without scaling.
  EXPECT_EQ(folge.front().Balkenmax, inhalt.size());
  EXPECT_EQ(folge.back().Art, 'E');
  EXPECT_EQ(folge.back().Balkenwert, 0);
  qint64 vorher = 0;
  // Every event between the first and the last is a Work step with a larger count than the one
  // before.
  for (std::size_t i = 1; i + 1 < folge.size(); ++i) {
    EXPECT_EQ(folge[i].Art, 'W');
    EXPECT_GT(folge[i].Wert, vorher);
    EXPECT_EQ(folge[i].Balkenwert, folge[i].Wert) << "the bar moves with the bytes";
    vorher = folge[i].Wert;
  }
  // The last Work step reports the whole file.
  EXPECT_EQ(vorher, inhalt.size());
  EXPECT_TRUE(zwischendurch);
  // gesehenBei is the number of events recorded when the timer ran; less than size - 1 means it
  // ran before WorkEnd.
  EXPECT_LT(gesehenBei, folge.size() - 1) << "handled before the transfer ended";
}

// QProgressBar holds ints, so counts past INT_MAX must be scaled: with 5 GiB and 4 GiB the bar's
// fraction must still be 0.8 within 1e-6.
TEST_F(Uebertragung, BalkenZeigtGrosseZaehlerRichtig) {
  auto f = Fenster();
  struct Fall {
    qint64 Max, Anzahl;
  };
  const qint64 GiB = qint64(1) << 30;
  for (const Fall& c : {Fall{1000, 250}, Fall{INT_MAX, INT_MAX / 2}, Fall{2 * GiB, GiB}, Fall{5 * GiB, 4 * GiB},
                        Fall{qint64(1) << 62, qint64(1) << 61}, Fall{3 * GiB, 3 * GiB}}) {
    // The handlers are called directly, without a transfer.
    f->IdHTTPDateienWorkBegin(c.Max);
    f->IdHTTPDateienWork(c.Anzahl);
    const QProgressBar* b = f->ProgressBarInstaller;
    EXPECT_GT(b->maximum(), 0);
    EXPECT_EQ(b->minimum(), 0);
    EXPECT_NEAR(double(b->value()) / b->maximum(), double(c.Anzahl) / double(c.Max), 1e-6) << c.Max;
    f->IdHTTPDateienWorkEnd();
    // WorkEnd brings the bar back to 0 in each case.
    EXPECT_EQ(b->value(), 0);
  }
  // Without a length the bar shows it is busy and comes back to rest at the end.
  f->IdHTTPDateienWorkBegin(0);
  f->IdHTTPDateienWork(12345);
  EXPECT_EQ(f->ProgressBarInstaller->maximum(), 0);
  f->IdHTTPDateienWorkEnd();
  // After the end the maximum is positive again, so the bar is back at rest.
  EXPECT_GT(f->ProgressBarInstaller->maximum(), 0);
}

TEST_F(Uebertragung, StickdateiImArbeitsordner) {
  Server.Setzen("/stick3/StickDateien.script.xml", "<Kiro/>");
  auto f = Fenster(TEdition{false, false, false, true});
  f->FVerzRechnerInst = Heim / "Ziel/";
  EXPECT_TRUE(f->StickDateiLaden("StickDateien.script.xml"));
  // Stick files land in KiroStick35 below the chosen folder.
  EXPECT_EQ(test::Lesen(Heim / "Ziel/KiroStick35/StickDateien.script.xml"), "<Kiro/>");
  // Success leaves Abbrechen unset and writes no log line.
  EXPECT_FALSE(f->Abbrechen);
  EXPECT_TRUE(f->LogZeilen().isEmpty());
}

// Where the server failed, the line says so; where this computer failed (a refused name, a
// folder that cannot hold the file, a full disk), the line names the file and the reason.
TEST_F(Uebertragung, StickdateiFehlerGibtEineZeileUndAbbrechen) {
  struct Fall {
    const char* Name;
    const char* Datei;
    TFehlerbild Fehler;
    const char* Sprache;
    // For a local failure, an empty Zeile means the line has no path before its reason.
    const char* Zeile;  // nullptr: the server line and its reason; else the local line's start after "Download ..."
    const char* Grund;
  };
  Server.Setzen("/stick3/teil.001", QByteArray(3000, 't'));
  // unter/teil.002 is on the server, but the folder unter is missing locally, so that failure is
  // this computer's.
  Server.Setzen("/stick3/unter/teil.002", "x");
  const QString arbeit = Heim / "Ziel/KiroStick35/";
  for (const Fall& c :
       {Fall{"404", "fehlt.002", {}, "Deutsch", nullptr, "Grund: fehlt.002: HTTP-Status 404"},
        Fall{"404_en", "fehlt.002", {}, "English", nullptr, "Reason: fehlt.002: HTTP status 404"},
        Fall{"abgeschnitten", "teil.001", {.Abgeschnitten = true}, "Deutsch", nullptr,
             "Grund: teil.001: Antwort unvollständig"},
        Fall{"unterordner_fehlt", "unter/teil.002", {}, "Deutsch", "unter/teil.002", "No such file or directory"},
        Fall{"unterordner_fehlt_en", "unter/teil.002", {}, "English", "unter/teil.002", "No such file or directory"},
        Fall{"ausserhalb", "../../boese.txt", {}, "Deutsch", "", "../../boese.txt: file name refused"}}) {
    SCOPED_TRACE(c.Name);
    // Each round sets the pattern anew; only the truncation case has one, the others clear it with
    // {}.
    Server.Fehler("/stick3/teil.001", c.Fehler);
    auto f = Fenster(TEdition{false, false, false, true});
    const bool englisch = QString(c.Sprache) == "English";
    if (englisch) f->ActionEnglish->trigger();
    f->FVerzRechnerInst = Heim / "Ziel/";
    EXPECT_FALSE(f->StickDateiLaden(c.Datei));
    // Any failure sets Abbrechen.
    EXPECT_TRUE(f->Abbrechen);
    QStringList zeilen;
    if (!c.Zeile)
      zeilen << (englisch ? "No connection to the Kiro server. Maybe there is noc internet connection"
                          : "Kiro-Server konnte nicht erreicht werden. Evtl. besteht keine Internetverbindung.")
             << QString::fromUtf8(c.Grund);
    else
      zeilen << QString(englisch ? "Download failed: " : "Download fehlgeschlagen: ") +
                    (*c.Zeile ? arbeit + c.Zeile + ": " : QString()) + c.Grund;
    EXPECT_EQ(f->LogZeilen(), zeilen) << zeilen.join('|').toStdString() << " / " << f->LogZeilen().join('|').toStdString();
  }
  // The refused name would lead from KiroStick35 two levels up to Heim; neither Heim nor its
  // parent holds the file.
  EXPECT_FALSE(QFileInfo::exists(Heim / "boese.txt"));
  EXPECT_FALSE(QFileInfo::exists(Heim.Pfad() + "../boese.txt"));
  EXPECT_EQ(test::Lesen(Heim / "Ziel/KiroStick35/fehlt.002"), "") << "an error page is never stored";
}

// A write that fails during the download (here: the process's file-size limit, as a full disk
// would) and a work folder that cannot be made are this computer's failures, not the server's.
TEST_F(Uebertragung, StickdateiLokalerSchreibfehlerNenntDateiUndGrund) {
  // 256 KiB, four times the file-size limit set below.
  Server.Setzen("/stick3/teil.001", QByteArray(256 * 1024, 't'));
  {
    auto f = Fenster(TEdition{false, false, false, true});
    f->FVerzRechnerInst = Heim / "Ziel/";
    rlimit alt{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &alt), 0);
    // With SIGXFSZ ignored, a write past the limit fails with EFBIG instead of killing the test
    // process.
    const auto vorher = std::signal(SIGXFSZ, SIG_IGN);
    rlimit eng = alt;
    eng.rlim_cur = 64 * 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &eng), 0);
    // Limit and signal are restored right after the call, before any check can return early.
    const bool ok = f->StickDateiLaden("teil.001");
    ::setrlimit(RLIMIT_FSIZE, &alt);
    std::signal(SIGXFSZ, vorher);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(f->Abbrechen);
    // The line names the local file and the system's text for EFBIG.
    EXPECT_EQ(f->LogZeilen(), QStringList{"Download fehlgeschlagen: " + Heim / "Ziel/KiroStick35/teil.001" + ": " +
                                          QString::fromLocal8Bit(std::strerror(EFBIG))});
  }
  {
    // A file where KiroStick35 should be a folder, so the folder cannot be made (ENOTDIR).
    Heim.Schreiben("Ziel2/KiroStick35", "eine Datei, kein Ordner");
    auto f = Fenster(TEdition{false, false, false, true});
    f->ActionEnglish->trigger();
    f->FVerzRechnerInst = Heim / "Ziel2/";
    EXPECT_FALSE(f->StickDateiLaden("teil.001"));
    EXPECT_EQ(f->LogZeilen(), QStringList{"Download failed: " + Heim / "Ziel2/KiroStick35/teil.001" + ": " +
                                          QString::fromLocal8Bit(std::strerror(ENOTDIR))});
  }
  // The count covers both blocks: only the first made a request.
  EXPECT_EQ(Server.Anfragen("/stick3/teil.001"), 1) << "no request when the file cannot even be opened";
}

TEST_F(Uebertragung, ErsteAntwortVerdorbenDannGut) {
  Server.Setzen("/stick3/teil.001", "ABCDEF");
  // The first answer is spoiled; the client still takes it as a success, and the next request gets
  // the true content.
  Server.Fehler("/stick3/teil.001", TFehlerbild{.VerdorbeneAntworten = 1});
  auto f = Fenster(TEdition{false, false, false, true});
  f->FVerzRechnerInst = Heim / "Ziel/";
  ASSERT_TRUE(f->StickDateiLaden("teil.001"));
  EXPECT_NE(test::Lesen(Heim / "Ziel/KiroStick35/teil.001"), "ABCDEF");
  ASSERT_TRUE(f->StickDateiLaden("teil.001"));
  EXPECT_EQ(test::Lesen(Heim / "Ziel/KiroStick35/teil.001"), "ABCDEF");
  // Two requests: the bad content caused no request of its own.
  EXPECT_EQ(Server.Anfragen("/stick3/teil.001"), 2);
}

// A refresh or a device change that arrives during a transfer waits for its end: the client
// never runs two requests at once.
TEST_F(Uebertragung, WaehrendDerUebertragungStartetKeineZweiteAnfrage) {
  Server.Setzen("/db/lehr.7z", QByteArray(32 * 1024, 'z'));
  // 32 KiB in 4 KiB steps with 30 ms pauses, so there are several Work steps to act in.
  Server.Fehler("/db/lehr.7z", TFehlerbild{.BytesProSchritt = 4096, .PauseProSchrittMs = 30});
  // The window is never shown, so no first refresh runs and the only server test is the one
  // requested below.
  auto f = Fenster(TEdition{true, false, false, false});
  std::vector<std::string> folge;
  bool einmal = false;
  auto work = f->IdHTTPDateien->Work;
  f->IdHTTPDateien->Work = [&, work](qint64 n) {
    work(n);
    if (einmal) return;
    einmal = true;
    // Asked for during the first Work step, the refresh and the device-change callback must both
    // wait; the counter pushed next shows no server test has run yet.
    f->OberflaecheAktualisieren();
    f->NachUebertragung([&] { folge.push_back("geraet"); });
    folge.push_back("waehrend:" + std::to_string(Server.Anfragen("/db/servertest.txt")));
  };
  QString pfad;
  {
    // The run's lock is held across the download and the deferred work it triggers.
    TFormWebInstall::TLaufSperre sperre(*f);
    ASSERT_TRUE(f->EditionsarchivLaden(1, pfad));
    folge.push_back("danach:" + std::to_string(Server.Anfragen("/db/servertest.txt")));
    EXPECT_FALSE(f->ActionInstallieren->isEnabled()) << "the deferred refresh keeps the run's lock";
  }
  // The device change ran and the refresh's server test happened once the download returned,
  // before "danach" was recorded.
  EXPECT_EQ(folge, (std::vector<std::string>{"waehrend:0", "geraet", "danach:1"}));
  // Releasing the lock enables the install action again.
  EXPECT_TRUE(f->ActionInstallieren->isEnabled());
}

TEST_F(Uebertragung, SchliessenWaehrendDerUebertragungWartetAufIhrEnde) {
  Server.Setzen("/db/lehr.7z", QByteArray(16 * 1024, 'z'));
  Server.Fehler("/db/lehr.7z", TFehlerbild{.BytesProSchritt = 4096, .PauseProSchrittMs = 30});
  auto f = Fenster(TEdition{true, false, false, false});
  f->show();
  bool offenWaehrend = false;
  auto work = f->IdHTTPDateien->Work;
  f->IdHTTPDateien->Work = [&, work](qint64 n) {
    work(n);
    // Close is asked for at every step, but the window stays open while the transfer runs.
    f->close();
    offenWaehrend = f->isVisible();
  };
  QString pfad;
  EXPECT_TRUE(f->EditionsarchivLaden(1, pfad));
  EXPECT_TRUE(offenWaehrend);
  // The transfer still completes with all 16 KiB.
  EXPECT_EQ(test::Lesen(pfad).size(), 16 * 1024);
  // Handling the pending events lets the deferred close take effect.
  QApplication::processEvents();
  EXPECT_FALSE(f->isVisible());
}

// Close pressed during a transfer says when the window closes and offers Cancel; Cancel ends
// the transfer at once, its partial file goes, and the window closes.
TEST_F(Uebertragung, SchliessenWaehrendDerUebertragungSagtEsUndBietetAbbrechen) {
  for (const bool englisch : {false, true}) {
    SCOPED_TRACE(englisch);
    // 1 MiB in 4 KiB steps with 30 ms pauses is 256 steps, about 7.7 s, so ending within 3 s shows
    // Cancel worked.
    Server.Setzen("/db/lehr.7z", QByteArray(1 << 20, 'z'));
    Server.Fehler("/db/lehr.7z", TFehlerbild{.BytesProSchritt = 4096, .PauseProSchrittMs = 30});
    auto f = Fenster(TEdition{true, false, false, false});
    f->show();
    if (englisch) f->ActionEnglish->trigger();
    // Cleared after the language switch, so the last line read below is the close message.
    f->RichEditLog->clear();
    int schritte = 0;
    bool abbrechenAngeboten = false;
    QString zeile;
    auto work = f->IdHTTPDateien->Work;
    f->IdHTTPDateien->Work = [&, work](qint64 n) {
      work(n);
      // Close is pressed at the second step and Cancel at the fourth.
      if (++schritte == 2) {
        f->ActionSchliessen->trigger();
        zeile = f->LogZeilen().value(f->LogZeilen().size() - 1);
        abbrechenAngeboten = f->ActionAbbrechen->isVisible();
      } else if (schritte == 4) {
        f->ActionAbbrechen->trigger();
      }
    };
    QString pfad;
    QElapsedTimer uhr;
    uhr.start();
    EXPECT_FALSE(f->EditionsarchivLaden(1, pfad));
    EXPECT_LT(uhr.elapsed(), 3000) << "Cancel ended the transfer";
    EXPECT_EQ(zeile, englisch ? "The window closes when the transfer has ended. Cancel ends it now."
                              : "Das Fenster schließt, sobald die Übertragung beendet ist. Abbrechen beendet sie sofort.");
    EXPECT_TRUE(abbrechenAngeboten);
    EXPECT_FALSE(QFileInfo::exists(pfad + ".part"));
    EXPECT_FALSE(QFileInfo::exists(pfad));
    QApplication::processEvents();
    EXPECT_FALSE(f->isVisible());
    // The pattern is cleared after each round; the next round sets it again.
    Server.Fehler("/db/lehr.7z", TFehlerbild{});
  }
}

// A server test whose body never ends is stopped: the light shows the cross with the reason,
// and no second test starts.
TEST_F(Uebertragung, EndloserServertestEndetMitGrund) {
  Server.Fehler("/db/servertest.txt", TFehlerbild{.Endlos = true});
  auto f = Fenster(TEdition{true, false, false, false});
  // Saves the test from a refresh that would never end.
  QTimer retter;
  retter.setSingleShot(true);
  // If the client never stopped, this would cancel it after 20 s, so a failure ends the test
  // instead of hanging it.
  QObject::connect(&retter, &QTimer::timeout, f.get(), [&] { f->IdHTTPDateien->Abbrechen(); });
  retter.start(20000);
  QElapsedTimer uhr;
  uhr.start();
  f->show();
  EXPECT_LT(uhr.elapsed(), 5000);
  EXPECT_EQ(f->VirtualImageKiroErreichbar->ImageName(), "icon_RotesKreuz");
  EXPECT_FALSE(f->ActionInstallieren->isEnabled());
  // The reason shows the client ended the endless body by a size limit, not by a time-out.
  EXPECT_EQ(f->LogZeilen(), (QStringList{HostZeile(), "Grund: mehr Daten als erlaubt"}));
  EXPECT_EQ(Server.Anfragen("/db/servertest.txt"), 1);
}

// A server that sends a little and then nothing: the time-out counts from the last byte, not
// from an average over the transfer.
TEST_F(Uebertragung, StauNachErstenBytesEndetFuenfSekundenNachDemLetzten) {
  Server.Setzen("/db/lehr.7z", QByteArray(4096, 'a'));
  // One 1 KiB step right after the headers, then a 9 s pause, past the 5 s limit.
  Server.Fehler("/db/lehr.7z", TFehlerbild{.StauNachKopfMs = 0, .BytesProSchritt = 1024, .PauseProSchrittMs = 9000});
  auto f = Fenster();
  qint64 letztesByte = -1;
  QElapsedTimer uhr;
  auto work = f->IdHTTPDateien->Work;
  f->IdHTTPDateien->Work = [&, work](qint64 n) {
    work(n);
    // Time of the last byte that arrived, measured on the same clock as the whole call.
    letztesByte = uhr.elapsed();
  };
  QString pfad;
  uhr.start();
  EXPECT_FALSE(f->EditionsarchivLaden(1, pfad));
  ASSERT_GE(letztesByte, 0);
  // The time-out ends the transfer about 5 s after that byte.
  EXPECT_GE(uhr.elapsed() - letztesByte, 4500);
  EXPECT_LE(uhr.elapsed() - letztesByte, 5500);
}

// While a transfer stalls, the window takes a click as it comes: clicks are posted from another
// thread, as the window system would deliver them, and their handling is timed.
TEST_F(Uebertragung, FensterAntwortetWaehrendEinerGestautenUebertragung) {
  Server.Setzen("/db/lehr.7z", QByteArray(4000, 'a'));
  // The body stalls for 9 s, so the 5 s time-out ends the download while clicks arrive.
  Server.Fehler("/db/lehr.7z", TFehlerbild{.StauNachKopfMs = 9000});
  auto f = Fenster(TEdition{true, false, false, false});
  f->show();
  QToolButton* knopf = f->SpeedButtonEnglish;
  using Uhr = std::chrono::steady_clock;
  std::mutex sperre;
  std::vector<Uhr::time_point> gesendet;
  std::vector<qint64> verzoegerungMs;
  // Runs on the GUI thread; each handled click is matched to its send time by its index.
  QObject::connect(knopf, &QAbstractButton::clicked, f.get(), [&] {
    std::lock_guard l(sperre);
    // Only a click with an outstanding send time is measured.
    if (verzoegerungMs.size() < gesendet.size())
      verzoegerungMs.push_back(
          std::chrono::duration_cast<std::chrono::milliseconds>(Uhr::now() - gesendet[verzoegerungMs.size()]).count());
  });
  std::atomic<bool> ende = false;
  const QPoint mitte = knopf->rect().center();
  // True when every sent click has been measured, so the thread sends the next one only then.
  auto behandelt = [&] {
    std::lock_guard l(sperre);
    return verzoegerungMs.size() == gesendet.size();
  };
  // One click at a time: each delay is measured alone.
  std::thread klicker([&] {
    // The first click comes once the download has begun.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    while (!ende) {
      {
        std::lock_guard l(sperre);
        gesendet.push_back(Uhr::now());
      }
      // Press, then release; the release holds no buttons. postEvent may be called from another
      // thread.
      for (QEvent::Type art : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        const auto knoepfe = art == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
        QCoreApplication::postEvent(knopf, new QMouseEvent(art, QPointF(mitte), knopf->mapToGlobal(QPointF(mitte)),
                                                           Qt::LeftButton, knoepfe, Qt::NoModifier));
      }
      while (!ende && !behandelt()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
  });
  QString pfad;
  QElapsedTimer uhr;
  uhr.start();
  EXPECT_FALSE(f->EditionsarchivLaden(1, pfad));
  const qint64 dauer = uhr.elapsed();
  // Set before join, so the thread leaves its loop.
  ende = true;
  klicker.join();
  QApplication::processEvents();
  EXPECT_GE(dauer, 4500);
  EXPECT_LE(dauer, 5500);
  std::lock_guard l(sperre);
  // With about 4.5 s of clicking and at least 300 ms per click, five measurements are well within
  // reach.
  ASSERT_GE(verzoegerungMs.size(), 5u);
  // Waiting on the transfer would hold a click for up to a second (libcurl's idle callback);
  // a loaded machine may delay a single one by its scheduling, so the typical click is held to
  // 100 ms and none may wait half a second.
  std::vector<qint64> sortiert = verzoegerungMs;
  std::sort(sortiert.begin(), sortiert.end());
  EXPECT_LT(sortiert[sortiert.size() / 2], 100) << "the typical click waited for the transfer";
  EXPECT_LT(sortiert.back(), 500) << "a click waited for the transfer";
  // The clicks landed on the English button, so the window's language switched.
  EXPECT_EQ(f->Sprache, "English");
}

// The first refresh's server test waits for a slow server: until its answer, nothing can start
// (a click then would have met the running request), and the light follows the answer.
TEST_F(Uebertragung, LangsamerServertestSperrtBisZurAntwort) {
  struct Fall {
    const char* Name;
    TEdition Edition;
  };
  for (const Fall& c : {Fall{"Lehr", {true, false, false, false}}, Fall{"LehrStick", {false, false, true, false}},
                        Fall{"HeimStick", {false, false, false, true}}}) {
    SCOPED_TRACE(c.Name);
    // Cleared each round, so the request count below is this round's only.
    Server.ProtokollLeeren();
    // A 1.5 s stall before the headers, below the 5 s limit, so the server test succeeds late.
    Server.Fehler("/db/servertest.txt", TFehlerbild{.StauVorKopfMs = 1500});
    Laufwerke = QStringList{Heim / "stick/"};
    bool gefragt = false;
    // Records whether a folder choice was asked for and chooses nothing.
    OrdnerWaehlen = [&](const QString&) {
      gefragt = true;
      return QString();
    };
    auto f = Fenster(c.Edition);
    // Mode and drive are set before show.
    f->InstallationsmodusSetzen(2);
    DriveWaehlen(*f, 0);
    struct Stand {
      bool Installieren, Formatieren, Ziel;
      QString Licht;
    };
    std::vector<Stand> waehrend;
    // 200, 700 and 1200 ms all fall inside the 1.5 s stall; each time the state is recorded, then
    // install and target choice are tried by click and by direct call.
    for (int ms : {200, 700, 1200}) {
      QTimer::singleShot(ms, f.get(), [&] {
        waehrend.push_back({f->ActionInstallieren->isEnabled(), f->ActionFormatieren->isEnabled(),
                            f->ActionZielVerzeichniswahl->isEnabled(), f->VirtualImageKiroErreichbar->ImageName()});
        f->BitBtnInstallieren->click();
        f->ActionInstallierenExecute();
        f->BitBtnZielVerzeichniswahl->click();
        f->ActionZielVerzeichniswahlExecute();
      });
    }
    // show returns only after the server test, handling the timers while it waits.
    f->show();
    ASSERT_EQ(waehrend.size(), 3u) << "the window handled events while it waited";
    for (const Stand& s : waehrend) {
      EXPECT_FALSE(s.Installieren);
      EXPECT_FALSE(s.Formatieren);
      EXPECT_FALSE(s.Ziel);
      EXPECT_EQ(s.Licht, "icon_RotesKreuz");
    }
    EXPECT_FALSE(gefragt);
    // The attempts while locked wrote no log line.
    EXPECT_TRUE(f->LogZeilen().isEmpty()) << f->LogZeilen().join('|').toStdString();
    const auto log = Server.Protokoll();
    // One request: none of the attempts started another.
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].Pfad, "/db/servertest.txt");
    // After the answer the light shows the tick and the actions are enabled.
    EXPECT_EQ(f->VirtualImageKiroErreichbar->ImageName(), "icon_hakengruen1");
    EXPECT_TRUE(f->ActionInstallieren->isEnabled());
    EXPECT_TRUE(f->ActionZielVerzeichniswahl->isEnabled());
  }
}

// An update server over TLS: the certificate and the host name are checked, only the scheme of
// the configured base URL is spoken.
TEST(UebertragungTls, HttpsMitGeprueftemZertifikat) {
  test::TempOrdner gut, fremd;
  QString fehler;
  ASSERT_TRUE(test::TlsZertifikatErzeugen(gut.Pfad(), "IP:127.0.0.1", &fehler)) << fehler.toStdString();
  ASSERT_TRUE(test::TlsZertifikatErzeugen(fremd.Pfad(), "DNS:anders.example", &fehler)) << fehler.toStdString();
  test::HttpServer server(gut / "zertifikat.pem", gut / "schluessel.pem");
  test::HttpServer falscherName(fremd / "zertifikat.pem", fremd / "schluessel.pem");
  server.Setzen("/db/servertest.txt", "ok");
  falscherName.Setzen("/db/servertest.txt", "ok");
  const QString url = server.BasisUrl() + "/db/servertest.txt";
  ASSERT_TRUE(url.startsWith("https://"));
  struct Fall {
    const char* Name;
    QString Url;
    QString Zertifikate;
    bool Erfolg;
  };
  // Only a trusted certificate for the right name over https succeeds: no certificate file, a name
  // mismatch, plain http to the TLS port and a foreign scheme all fail.
  for (const Fall& c : {Fall{"vertraut", url, gut / "zertifikat.pem", true},
                        Fall{"systemspeicher", url, "", false},
                        Fall{"falscher_name", falscherName.BasisUrl() + "/db/servertest.txt", fremd / "zertifikat.pem", false},
                        Fall{"http_auf_tls", QString(url).replace("https://", "http://"), gut / "zertifikat.pem", false},
                        Fall{"anderes_schema", QString(url).replace("https://", "ftp://"), gut / "zertifikat.pem", false}}) {
    SCOPED_TRACE(c.Name);
    THttpClient client;
    client.Zertifikatsdatei = c.Zertifikate;
    QByteArray text;
    THttpFehler grund;
    // On a failure the reason is printed in English.
    EXPECT_EQ(client.HolenText(c.Url, &text, &grund), c.Erfolg) << grund.Englisch().toStdString();
    if (c.Erfolg) {
      EXPECT_EQ(text, "ok");
    }
  }

  // The window with an https base URL: the light, the host line and a download.
  TFormInfo info;
  test::TempOrdner heim, temp;
  server.Setzen("/db/lehr.7z", QByteArray(70000, 'L'));
  // Built from scratch instead of the fixture's environment; the connection check reports a
  // connection in any case.
  TWebInstallUmgebung u;
  u.Basisverzeichnis = heim.Pfad();
  u.TempVerzeichnis = temp.Pfad();
  u.UpdateServer = server.BasisUrl();
  u.Edition.Lehr = true;
  u.InternetVerbunden = [] { return true; };
  TFormWebInstall f(u);
  // Set before show, because show already makes the server test over TLS.
  f.IdHTTPDateien->Zertifikatsdatei = gut / "zertifikat.pem";
  f.show();
  EXPECT_EQ(f.VirtualImageKiroErreichbar->ImageName(), "icon_hakengruen1");
  // The port comes from the https base URL, not the default.
  EXPECT_EQ(f.ServerPort(), server.Port());
  QString pfad;
  EXPECT_TRUE(f.EditionsarchivLaden(1, pfad));
  EXPECT_EQ(test::Lesen(pfad), QByteArray(70000, 'L'));
}

}  // namespace
