/*
 * Reads, appends and replaces files, and converts their bytes to and from text. Reading and
 * appending open only regular files through RegulaerOeffnen, so a FIFO, device or folder gives an
 * error code instead of blocking. TextEntschluesseln picks UTF-8 or UTF-16 by byte order mark and
 * otherwise uses AusAnsi; TextVerschluesseln produces what it reads back. Each failure returns
 * false and, given a Fehler pointer, stores SystemFehlertext of the code.
 */
#include "foundation/Textdatei.h"

#include "foundation/Ansi.h"
#include "foundation/Dateifunktionen.h"
#include "foundation/Kern.h"

#include <QChar>
#include <QFile>
#include <QList>

#include <cerrno>
#include <string>
#include <utility>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kiro {

namespace {

// Builds each code unit from a byte pair in the given order; an odd trailing byte is dropped
// because the loop needs i + 1 in range. Example: FF FE 41 00, little endian from Start 2, gives
// hi 0x00 and lo 0x41, the letter A.
QString Utf16(const QByteArray& b, qsizetype Start, bool BigEndian) {
  QString s;
  s.reserve((b.size() - Start) / 2);
  for (qsizetype i = Start; i + 1 < b.size(); i += 2) {
    const auto hi = static_cast<unsigned char>(b[BigEndian ? i : i + 1]);
    const auto lo = static_cast<unsigned char>(b[BigEndian ? i + 1 : i]);
    s.append(QChar(char16_t((hi << 8) | lo)));
  }
  return s;
}

// Always false, so callers can return it directly; Fehler may be null.
bool Fehlschlag(QString* Fehler, int Code) {
  if (Fehler) *Fehler = SystemFehlertext(Code);
  return false;
}

// Opens Pfad only when it is a regular file; -1 with Code set otherwise. O_NONBLOCK only so
// that opening a FIFO cannot wait for its other end; it is refused just after.
int RegulaerOeffnen(const QString& Pfad, int Modus, int& Code) {
  const int fd = ::open(QFile::encodeName(Pfad).constData(), Modus | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
  if (fd < 0) {
    Code = errno;
    return -1;
  }
  struct stat st {};
  // A folder is reported as EISDIR and any other non-regular type as EINVAL; the descriptor is
  // closed before -1 is returned.
  if (::fstat(fd, &st) != 0)
    Code = errno;
  else if (!S_ISREG(st.st_mode))
    Code = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
  else
    return fd;
  ::close(fd);
  return -1;
}

}  // namespace

QString TextEntschluesseln(const QByteArray& b) {
  if (b.startsWith("\xEF\xBB\xBF")) return QString::fromUtf8(b.constData() + 3, b.size() - 3);
  if (b.startsWith("\xFF\xFE")) return Utf16(b, 2, false);
  if (b.startsWith("\xFE\xFF")) return Utf16(b, 2, true);
  return AusAnsi(b);
}

QByteArray TextVerschluesseln(const QString& Text) {
  QByteArray ansi = NachAnsi(Text);
  // ANSI only when it converts back to the same text; otherwise UTF-8 with a BOM, which
  // TextEntschluesseln recognises again.
  if (AusAnsi(ansi) == Text) return ansi;
  return QByteArrayLiteral("\xEF\xBB\xBF") + Text.toUtf8();
}

QStringList TextZeilen(const QString& Text) {
  QStringList zeilen;
  qsizetype anfang = 0;
  const qsizetype n = Text.size();
  for (qsizetype i = 0; i < n; ++i) {
    const QChar c = Text[i];
    if (c != u'\r' && c != u'\n') continue;
    zeilen.append(Text.mid(anfang, i - anfang));
    // CR LF counts as one break, a lone CR or LF as one each; "a\n\n" gives "a" and an empty line,
    // and a final break adds no empty last line.
    if (c == u'\r' && i + 1 < n && Text[i + 1] == u'\n') ++i;
    anfang = i + 1;
  }
  if (anfang < n) zeilen.append(Text.mid(anfang));
  return zeilen;
}

bool DateiLesen(const QString& Pfad, QByteArray& Inhalt, QString* Fehler) {
  int code = 0;
  const int fd = RegulaerOeffnen(Pfad, O_RDONLY, code);
  if (fd < 0) return Fehlschlag(Fehler, code);
  QByteArray daten;
  char puffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, puffer, sizeof puffer);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      code = errno;
      ::close(fd);
      return Fehlschlag(Fehler, code);
    }
    daten.append(puffer, n);
  }
  ::close(fd);
  // Inhalt is left as it was on any failure.
  Inhalt = std::move(daten);
  return true;
}

bool TextdateiLesen(const QString& Pfad, QString& Text, QString* Fehler) {
  QByteArray inhalt;
  if (!DateiLesen(Pfad, inhalt, Fehler)) return false;
  Text = TextEntschluesseln(inhalt);
  return true;
}

bool DateiAnhaengen(const QString& Pfad, const QByteArray& Inhalt, QString* Fehler) {
  int code = 0;
  const int fd = RegulaerOeffnen(Pfad, O_WRONLY | O_APPEND | O_CREAT, code);
  if (fd < 0) return Fehlschlag(Fehler, code);
  if (!AllesSchreiben(fd, Inhalt.constData(), std::size_t(Inhalt.size()))) code = errno;
  // The write's error wins; a close error is reported only when writing succeeded.
  if (::close(fd) != 0 && code == 0) code = errno;
  return code == 0 || Fehlschlag(Fehler, code);
}

bool DateiErsetzenIn(int OrdnerFd, const QByteArray& Name, const QByteArray& Inhalt, const TDateiStand* Gelesen,
                     TDateiStand* Neu, QString* Fehler) {
  TErsetzung ersetzung;
  int code = ersetzung.Beginnen(OrdnerFd, Name.toStdString(), -1, Gelesen);
  if (code == 0 && !AllesSchreiben(ersetzung.Fd(), Inhalt.constData(), std::size_t(Inhalt.size()))) code = errno;
  // Abschliessen runs only once every byte was written; any non-zero code skips the later steps.
  if (code == 0) code = ersetzung.Abschliessen(Neu);
  return code == 0 || Fehlschlag(Fehler, code);
}

bool DateiErsetzen(const QString& Pfad, const QByteArray& Inhalt, QString* Fehler) {
  const QByteArray ziel = QFile::encodeName(Pfad);
  // Example: "/a/b.txt" gives the folder "/a/" and the name "b.txt"; without a slash the folder is
  // the empty string and mid(0) keeps the whole name.
  const qsizetype trenner = ziel.lastIndexOf('/');
  const int ordner = OrdnerOeffnen(trenner < 0 ? std::string() : ziel.left(trenner + 1).toStdString(), false);
  if (ordner < 0) return Fehlschlag(Fehler, errno);
  const bool ok = DateiErsetzenIn(ordner, ziel.mid(trenner + 1), Inhalt, nullptr, nullptr, Fehler);
  ::close(ordner);
  return ok;
}

}  // namespace kiro
