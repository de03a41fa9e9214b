#pragma once
// What a data file names, as the reference update's tests compare it, and readable failures of
// texts (as text, not as 2-byte objects).
#include "datafiles/KiroXML.h"
#include "datafiles/KiroXMLDatei.h"
#include "datafiles/KiroXMLKnoten.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

#include <fcntl.h>
#include <unistd.h>

#include <ostream>

inline void PrintTo(const QString& Text, std::ostream* Aus) { *Aus << '"' << Text.toStdString() << '"'; }
inline void PrintTo(const QByteArray& Text, std::ostream* Aus) { *Aus << '"' << Text.toStdString() << '"'; }

namespace kiro::test {

// Every "Dateiname" value below Knoten, in document order.
inline void WerteSammeln(const TKiroXMLKnoten& Knoten, QStringList& Werte) {
  for (const TParse& a : Knoten.Attribute)
    if (a.Kennung == u"Dateiname") Werte << a.Wert;
  for (const auto& kind : Knoten.Unterknoten) WerteSammeln(*kind, Werte);
}

// Every "Dateiname" value of the file at Pfad (its bytes), as the whole-file tree reads them.
inline QStringList Werte(const QByteArray& Pfad) {
  const int fd = ::open(Pfad.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return {QStringLiteral("<nicht lesbar>")};
  TKiroXMLDatei baum;
  baum.LadenOffen(fd, QFile::decodeName(Pfad));
  ::close(fd);
  QStringList werte;
  WerteSammeln(*baum.Basisknoten(), werte);
  return werte;
}

}  // namespace kiro::test
