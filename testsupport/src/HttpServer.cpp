/*
 * Runs a local HTTP or HTTPS server on cpp-httplib for tests: each path answers with bytes from
 * memory or a file, and an optional TFehlerbild adds faults such as stalls, wrong status codes,
 * corrupted, truncated, endless or overlong bodies. Each GET is logged and counted under FSperre,
 * and the same mutex protects the path table. Warten is the only way handlers pause: it returns
 * false once Beenden has run, so every stall ends at shutdown and Beenden's join can finish.
 */
#include "testsupport/HttpServer.h"

#include <httplib.h>

#include <QFile>
#include <QIODevice>
#include <QProcess>
#include <QString>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <functional>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <strings.h>

namespace kiro::test {

// Header names are compared case-insensitively and the first match wins; a missing header gives an
// empty string, the same as an empty value.
std::string TAnfrage::Kopf(const std::string& Name) const {
  for (const auto& [k, v] : Kopfzeilen)
    if (::strcasecmp(k.c_str(), Name.c_str()) == 0) return v;
  return {};
}

// Creates a self-signed RSA certificate with its unencrypted key in Ordner, valid for two days and
// carrying the given subjectAltName list; it gives up after 60 seconds, and Fehler may be null.
bool TlsZertifikatErzeugen(const QString& Ordner, const QString& AlternativeNamen, QString* Fehler) {
  QProcess p;
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(QStringLiteral("openssl"),
          {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
           QStringLiteral("-nodes"), QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
           QStringLiteral("/CN=Kiro Test"), QStringLiteral("-addext"), QStringLiteral("subjectAltName=") + AlternativeNamen,
           QStringLiteral("-keyout"), Ordner + QStringLiteral("/schluessel.pem"), QStringLiteral("-out"),
           Ordner + QStringLiteral("/zertifikat.pem")});
  const bool ok = p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
  // The merged output of openssl usually holds the reason, and errorString covers a program that
  // would not start.
  if (!ok && Fehler) *Fehler = QStringLiteral("openssl: ") + QString::fromLocal8Bit(p.readAll()) + p.errorString();
  return ok;
}

HttpServer::HttpServer() : FServer(std::make_unique<httplib::Server>()) { Starten(); }

HttpServer::HttpServer(const QString& Zertifikat, const QString& Schluessel)
    : FServer(std::make_unique<httplib::SSLServer>(QFile::encodeName(Zertifikat).constData(),
                                                   QFile::encodeName(Schluessel).constData())),
      FTls(true) {
  // An SSL server whose certificate or key fails to load is not valid, and would fail only later
  // when it listens.
  if (!FServer->is_valid()) throw std::runtime_error("test HTTPS server: certificate or key not usable");
  Starten();
}

void HttpServer::Starten() {
  FServer->set_keep_alive_max_count(100);
  // A stalled answer holds its thread until the stall ends, also after its client has gone: a
  // test that leaves many stalls behind must still be answered at once.
  FServer->new_task_queue = [] { return new httplib::ThreadPool(64); };
  // The lock is held only for the bookkeeping: the entry is copied into e so the answer runs
  // unlocked and is not affected by changes that happen while it is being sent.
  FServer->Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
    Eintrag e;
    int nummer = 0;
    {
      std::lock_guard lock(FSperre);
      TAnfrage a{req.method, req.path, {}};
      for (const auto& [k, v] : req.headers) a.Kopfzeilen.emplace(k, v);
      FProtokoll.push_back(std::move(a));
      ++FZaehler[req.path];
      auto it = FPfade.find(req.path);
      if (it != FPfade.end()) {
        // nummer counts this path's answers from zero since the last call of Fehler; it decides
        // which answers are corrupted.
        nummer = it->second.Antworten++;
        e = it->second;
      }
    }
    const TFehlerbild& f = e.Fehler;
    if (f.StauVorKopfMs > 0 && !Warten(f.StauVorKopfMs)) return;
    // A path without content answers 404 even when a fault status is set.
    if (!e.Vorhanden || f.Status != 0) {
      res.status = e.Vorhanden ? f.Status : 404;
      res.set_content("<html><body>Fehler " + std::to_string(res.status) + "</body></html>", "text/html");
      return;
    }
    // The body comes from memory or from a file; both are read piece by piece.
    std::shared_ptr<QFile> datei;
    // Content providers run after this handler has returned, so everything they use is captured by
    // value or through shared_ptr.
    auto inhalt = std::make_shared<QByteArray>(e.Inhalt);
    std::size_t laenge = std::size_t(inhalt->size());
    if (!e.Datei.isEmpty()) {
      datei = std::make_shared<QFile>(e.Datei);
      if (!datei->open(QIODevice::ReadOnly)) {
        res.status = 500;
        return;
      }
      laenge = std::size_t(datei->size());
    }
    // Example: VerdorbeneAntworten 2 sends the first two answers with every byte inverted and the
    // third one intact.
    const bool verdorben = nummer < f.VerdorbeneAntworten;
    if (f.Endlos) {
      // Chunked, so no length is announced; the body ends only when the client goes away. With
      // pieces and pauses it trickles, so it neither trips a read time-out nor ends soon.
      auto gesendet = std::make_shared<std::size_t>(0);
      const int schritt = f.BytesProSchritt, pause = f.PauseProSchrittMs;
      res.set_chunked_content_provider("application/octet-stream", [this, inhalt, gesendet, schritt, pause](
                                                                        std::size_t, httplib::DataSink& sink) {
        if (!sink.is_writable() || !Warten(*gesendet > 0 && schritt > 0 ? pause : 0)) return false;
        const int groesse = schritt > 0 ? schritt : 1 << 20;
        // Once the content is used up, filler bytes 'e' follow, at most 64 KiB per piece, without
        // end.
        QByteArray stueck = *gesendet < std::size_t(inhalt->size()) ? inhalt->mid(qsizetype(*gesendet), groesse)
                                                                    : QByteArray(qMin(groesse, 1 << 16), 'e');
        *gesendet += std::size_t(stueck.size());
        return sink.write(stueck.constData(), std::size_t(stueck.size()));
      });
      return;
    }
    // With no file and no fault that affects the body, the whole body is sent in one go.
    if (!datei && f.StauNachKopfMs == 0 && !f.Abgeschnitten && f.BytesProSchritt == 0 && f.Ueberschuss == 0) {
      std::string body = inhalt->toStdString();
      if (verdorben)
        for (char& c : body) c = static_cast<char>(~c);
      res.set_content(body, "application/octet-stream");
      return;
    }
    // Example: 10000 bytes marked Abgeschnitten announce a length of 11000 but send only 5000
    // bytes.
    const std::size_t angekuendigt = f.Abgeschnitten ? laenge + 1000 : laenge;
    const std::size_t ende = f.Abgeschnitten ? laenge / 2 : laenge;
    const int stau = f.StauNachKopfMs, schritt = f.BytesProSchritt, pause = f.PauseProSchrittMs;
    const int ueberschuss = f.Ueberschuss, ueberschussNach = f.UeberschussNachMs;
    auto gestaut = std::make_shared<bool>(false);
    res.set_content_provider(
        angekuendigt, "application/octet-stream",
        [this, inhalt, datei, ende, stau, schritt, pause, gestaut, verdorben, ueberschuss, ueberschussNach](
            std::size_t offset, std::size_t length, httplib::DataSink& sink) {
          // The stall after the headers happens only once, on the first call of the provider.
          if (!*gestaut) {
            *gestaut = true;
            if (stau > 0 && !Warten(stau)) return false;
          }
          if (offset >= ende) return false;  // a truncated body ends by closing the connection
          std::size_t n = std::min({length, ende - offset, std::size_t(1) << 20});
          if (schritt > 0) {
            n = std::min<std::size_t>(n, schritt);
            // The pause comes between pieces, never before the first one.
            if (offset > 0 && pause > 0 && !Warten(pause)) return false;
          }
          QByteArray stueck;
          if (datei) {
            if (!datei->seek(qint64(offset))) return false;
            stueck = datei->read(qint64(n));
            if (stueck.isEmpty()) return false;
          } else {
            stueck = inhalt->mid(qsizetype(offset), qsizetype(n));
          }
          if (verdorben)
            for (char& c : stueck) c = static_cast<char>(~c);
          sink.write(stueck.constData(), std::size_t(stueck.size()));
          // Bytes beyond the announced length: a client that keeps the connection would read
          // them as the start of its next answer.
          if (ueberschuss > 0 && offset + std::size_t(stueck.size()) >= ende) {
            if (ueberschussNach > 0 && !Warten(ueberschussNach)) return false;
            const std::string mehr(std::size_t(ueberschuss), 'u');
            sink.write(mehr.data(), mehr.size());
          }
          return true;
        });
  });
  // As web servers commonly do: a small answer is not held back until the client acknowledges
  // its headers (that waits out the client's delayed acknowledgement, about 40 ms per request).
  FServer->set_tcp_nodelay(true);
  // Any free port is taken, on the loopback interface only.
  FPort = FServer->bind_to_any_port("127.0.0.1");
  if (FPort <= 0) throw std::runtime_error("test HTTP server: cannot bind 127.0.0.1");
  FFaden = std::thread([this] { FServer->listen_after_bind(); });
  // Bound and listening already; wait until the accept loop runs so that stop() reaches it.
  for (int i = 0; i < 5000 && !FServer->is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

HttpServer::~HttpServer() { Beenden(); }

// The flag is set under the lock before notify_all, so a handler that is about to wait sees it and
// no stall can outlast the stop.
void HttpServer::Beenden() {
  {
    std::lock_guard lock(FSperre);
    FBeendet = true;
  }
  FEnde.notify_all();
  if (FServer) FServer->stop();
  if (FFaden.joinable()) FFaden.join();
}

// True once the full time has passed, false as soon as the server is ending.
bool HttpServer::Warten(int Ms) {
  std::unique_lock lock(FSperre);
  return !FEnde.wait_for(lock, std::chrono::milliseconds(Ms), [this] { return FBeendet; });
}

QString HttpServer::BasisUrl() const {
  return QStringLiteral("%1://127.0.0.1:%2").arg(FTls ? QStringLiteral("https") : QStringLiteral("http")).arg(FPort);
}

// Replaces the body with bytes from memory and forgets any file; the fault setting stays.
void HttpServer::Setzen(const std::string& Pfad, const QByteArray& Inhalt) {
  std::lock_guard lock(FSperre);
  auto& e = FPfade[Pfad];
  e.Inhalt = Inhalt;
  e.Datei.clear();
  e.Vorhanden = true;
}

void HttpServer::SetzenDatei(const std::string& Pfad, const QString& Datei) {
  std::lock_guard lock(FSperre);
  auto& e = FPfade[Pfad];
  e.Inhalt.clear();
  e.Datei = Datei;
  e.Vorhanden = true;
}

// Removes the path's fault setting together with its content.
void HttpServer::Entfernen(const std::string& Pfad) {
  std::lock_guard lock(FSperre);
  FPfade.erase(Pfad);
}

// Resetting Antworten makes VerdorbeneAntworten count again from the next answer.
void HttpServer::Fehler(const std::string& Pfad, const TFehlerbild& Fehler) {
  std::lock_guard lock(FSperre);
  auto& e = FPfade[Pfad];
  e.Fehler = Fehler;
  e.Antworten = 0;
}

int HttpServer::Anfragen(const std::string& Pfad) const {
  std::lock_guard lock(FSperre);
  const auto it = FZaehler.find(Pfad);
  return it == FZaehler.end() ? 0 : it->second;
}

std::vector<TAnfrage> HttpServer::Protokoll() const {
  std::lock_guard lock(FSperre);
  return FProtokoll;
}

// Also resets the counters that Anfragen reads.
void HttpServer::ProtokollLeeren() {
  std::lock_guard lock(FSperre);
  FProtokoll.clear();
  FZaehler.clear();
}

}  // namespace kiro::test
