/*
 * Opens a folder or address with the desktop's handler, and starts a file either as a detached
 * program or through its associated application.
 */
#include "platform/Shell.h"

#include "foundation/Startbar.h"

#include <QByteArray>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

namespace kiro::platform {

namespace {
// A string with a scheme of two or more letters is taken as a URL. Anything else is taken as a
// local path, e.g. "/home/u/x" or a one-letter scheme as in "c:/x".
QUrl AlsUrl(const QString& s) {
  const QUrl url(s);
  if (url.isValid() && !url.scheme().isEmpty() && url.scheme().size() > 1) return url;
  return QUrl::fromLocalFile(s);
}
}  // namespace

bool TDesktopShell::Oeffnen(const QString& OrdnerOderAdresse) {
  return QDesktopServices::openUrl(AlsUrl(OrdnerOderAdresse));
}

// When SystemStartbar accepts the absolute path, the file runs detached with its own folder as
// working directory. Otherwise the desktop opens it as a document.
bool TDesktopShell::ProgrammStarten(const QString& Datei) {
  const QFileInfo info(Datei);
  if (SystemStartbar(QFile::encodeName(info.absoluteFilePath()).toStdString()))
    return QProcess::startDetached(info.absoluteFilePath(), {}, info.absolutePath());
  return QDesktopServices::openUrl(QUrl::fromLocalFile(info.absoluteFilePath()));
}

}  // namespace kiro::platform
