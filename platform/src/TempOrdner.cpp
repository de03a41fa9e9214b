/*
 * Converts the core helper's temporary folder into a QString and passes its error message on only
 * when no path came back.
 */
#include "platform/TempOrdner.h"

#include "foundation/Kern.h"

#include <QByteArray>
#include <QFile>

#include <string>

namespace kiro::platform {

QString TempVerzeichnis(QString* Fehler) {
  std::string fehler;
  const std::string pfad = BenutzerTempVerzeichnis(&fehler);
  if (pfad.empty() && Fehler) *Fehler = QString::fromStdString(fehler);
  return QFile::decodeName(QByteArray::fromStdString(pfad));
}

}  // namespace kiro::platform
