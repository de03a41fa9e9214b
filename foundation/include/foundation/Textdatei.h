#pragma once
// Reading and replacing the product's small text files (language files, grid files, category
// trees, folder links). Older files are ANSI (Windows-1252); newer ones start with a byte-order
// mark. A file is read whole and written through a fresh temporary and a rename, so a failed write
// keeps the old file and a failed read changes nothing.
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace kiro {

struct TDateiStand;

// A byte-order mark chooses UTF-8, UTF-16 LE or UTF-16 BE (the mark itself is dropped);
// without one the bytes are Windows-1252.
QString TextEntschluesseln(const QByteArray& Bytes);

// ANSI (Windows-1252), which the product's other programs read; a text with characters the
// code page lacks is written as UTF-8 with its byte-order mark instead of turning them into "?".
QByteArray TextVerschluesseln(const QString& Text);

// Splits at CR LF, LF or CR; a line break at the very end opens no further line.
QStringList TextZeilen(const QString& Text);

// The whole content of a regular file (no FIFO, device or folder, so no read can hang).
// False with *Fehler set when it cannot be read.
bool DateiLesen(const QString& Pfad, QByteArray& Inhalt, QString* Fehler = nullptr);
// DateiLesen, then TextEntschluesseln.
bool TextdateiLesen(const QString& Pfad, QString& Text, QString* Fehler = nullptr);

// Appends Inhalt to the regular file Pfad, created when missing; anything else at that name (a
// FIFO, a device, a folder) is not written to, so no append can hang. False with *Fehler set
// when it could not be written whole.
bool DateiAnhaengen(const QString& Pfad, const QByteArray& Inhalt, QString* Fehler = nullptr);

// The one replace routine of every save (see TErsetzung), for the entry Name (its bytes) of the
// folder held open as OrdnerFd: Inhalt goes to a fresh temporary beside it (never through a
// link, never over someone's file), which takes the old file's owner, group, mode, ACL and
// attributes (a new name: the folder's owner and group), is synced and renamed over the old file
// in one step; then the folder is synced. Only a regular file is replaced. Gelesen: the state in
// which the caller read the old file, which must still hold; Neu receives the new file's state.
// False with *Fehler set (the system's reason, or that another program changed the file, or that
// no regular file stands there); the old file is then unchanged and no temporary is left.
bool DateiErsetzenIn(int OrdnerFd, const QByteArray& Name, const QByteArray& Inhalt,
                     const TDateiStand* Gelesen = nullptr, TDateiStand* Neu = nullptr, QString* Fehler = nullptr);
// The same for the path Pfad, whose folder is opened (not created) and held for the replace.
bool DateiErsetzen(const QString& Pfad, const QByteArray& Inhalt, QString* Fehler = nullptr);

}  // namespace kiro
