#include "foundation/Dateifunktionen.h"
#include "foundation/Kern.h"

#include <QByteArray>
#include <QString>

#include <cstring>
#include <string>

namespace kiro {

QString SystemFehlertext(int Fehlercode) {
  if (Fehlercode == 0) return {};
  // The replace's own reasons, worded as the system words its own.
  if (Fehlercode == kKeineRegulaereDatei) return QStringLiteral("Not a regular file");
  if (Fehlercode == kAnderswoGeaendert) return QStringLiteral("Changed by another program since it was read");
  char puffer[256];
  // GNU strerror_r returns the text, which may or may not live in the buffer.
  const char* text = ::strerror_r(Fehlercode, puffer, sizeof puffer);
  return QString::fromLocal8Bit(text).trimmed();
}

int VerzeichnisAnlegen(const QString& Pfad, bool BesitzVomOberen) {
  return VerzeichnisAnlegen(std::string(Pfad.toLocal8Bit().constData()), BesitzVomOberen);
}

}  // namespace kiro
