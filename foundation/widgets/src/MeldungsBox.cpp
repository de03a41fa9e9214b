/*
 * Routes messages shown through MeldungZeigenHookSetzen into a QMessageBox. Anzeigen picks the
 * path. Without a QApplication the text goes to stderr and a button is chosen without asking. On
 * the user-interface thread Zeigen runs directly. From any other thread the caller blocks until
 * that thread has shown the box. Zeigen maps the message type to icon and title and the button
 * bits to standard buttons, and Ergebnis maps the clicked button back to a result code.
 */
#include "foundation/MeldungsBox.h"

#include "foundation/Meldung.h"

#include <QApplication>
#include <QByteArray>
#include <QCoreApplication>
#include <QMessageBox>
#include <QMetaObject>
#include <QPushButton>
#include <QString>
#include <QThread>

#include <cstdio>
#include <utility>

namespace kiro {

namespace {

// The order matters for the default: the first listed bit set in both Knoepfe and Vorgabe wins.
// With Vorgabe mbNo|mbYes, Yes becomes the default.
constexpr std::pair<TMsgDlgBtn, QMessageBox::StandardButton> kKnoepfe[] = {
    {mbYes, QMessageBox::Yes},     {mbNo, QMessageBox::No},       {mbOK, QMessageBox::Ok},
    {mbCancel, QMessageBox::Cancel}, {mbAbort, QMessageBox::Abort}, {mbRetry, QMessageBox::Retry},
    {mbIgnore, QMessageBox::Ignore}};

int Ergebnis(QMessageBox::StandardButton k) {
  switch (k) {
    case QMessageBox::Yes: return mrYes;
    case QMessageBox::No: return mrNo;
    case QMessageBox::Ok: return mrOk;
    case QMessageBox::Abort: return mrAbort;
    case QMessageBox::Retry: return mrRetry;
    case QMessageBox::Ignore: return mrIgnore;
    // Cancel and any button not listed, such as NoButton, give mrCancel.
    default: return mrCancel;
  }
}

int Zeigen(const TMeldungsBox& b) {
  QMessageBox::Icon symbol = QMessageBox::NoIcon;
  QString titel = QApplication::applicationName();
  switch (b.Typ) {
    case TMsgDlgType::mtWarning: symbol = QMessageBox::Warning; titel = QStringLiteral("Warning"); break;
    case TMsgDlgType::mtError: symbol = QMessageBox::Critical; titel = QStringLiteral("Error"); break;
    case TMsgDlgType::mtInformation: symbol = QMessageBox::Information; titel = QStringLiteral("Information"); break;
    case TMsgDlgType::mtConfirmation: symbol = QMessageBox::Question; titel = QStringLiteral("Confirm"); break;
    case TMsgDlgType::mtCustom: break;
  }
  QMessageBox::StandardButtons knoepfe;
  QMessageBox::StandardButton vorgabe = QMessageBox::NoButton;
  for (const auto& [bit, knopf] : kKnoepfe) {
    if (!(b.Knoepfe & bit)) continue;
    knoepfe |= knopf;
    if ((b.Vorgabe & bit) && vorgabe == QMessageBox::NoButton) vorgabe = knopf;
  }
  // An empty button mask still shows OK, so the box can always be closed.
  if (!knoepfe) knoepfe = QMessageBox::Ok;
  QMessageBox box(symbol, titel, b.Text, knoepfe, QApplication::activeWindow());
  if (vorgabe != QMessageBox::NoButton) box.setDefaultButton(vorgabe);
  box.exec();
  return Ergebnis(box.standardButton(box.clickedButton()));
}

int Anzeigen(const TMeldungsBox& b) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!qobject_cast<QApplication*>(app)) {
    // No widgets to show it with: the text goes where a console program would put it.
    std::fprintf(stderr, "%s\n", b.Text.toLocal8Bit().constData());
    // OK or no buttons gives mrOk, else Yes gives mrYes, else mrCancel. For example, mbYes|mbNo
    // answers mrYes.
    return (b.Knoepfe & mbOK) || !b.Knoepfe ? mrOk : (b.Knoepfe & mbYes) ? mrYes : mrCancel;
  }
  if (QThread::currentThread() == app->thread()) return Zeigen(b);
  // Widgets live on the user-interface thread only; the caller waits for the answer.
  int r = mrCancel;
  // The blocking connection runs Zeigen on the application's thread and returns only when it is
  // done, so the references to r and b stay valid.
  QMetaObject::invokeMethod(app, [&r, &b] { r = Zeigen(b); }, Qt::BlockingQueuedConnection);
  return r;
}

}  // namespace

// After this call, shown messages use Anzeigen.
void MeldungsBoxInstallieren() { MeldungZeigenHookSetzen(Anzeigen); }

}  // namespace kiro
