/*
 * Reads a whole file into memory in 64 KiB pieces; only a failed open yields no value.
 */
#include "Kerndateien.h"

#include <QFile>
#include <QIODevice>

namespace kiro::platform {

std::optional<QByteArray> KerndateiLesen(const QString& Pfad) {
  QFile f(Pfad);
  if (!f.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) return std::nullopt;
  QByteArray inhalt;
  for (;;) {
    const QByteArray stueck = f.read(64 * 1024);
    // An empty piece ends the loop, whether at end of file or on a read error.
    if (stueck.isEmpty()) break;
    inhalt += stueck;
  }
  return inhalt;
}

}  // namespace kiro::platform
