/*
 * Shows modal dialogs through a hook that can be swapped out. DialogAnzeigen hands the dialog to
 * the hook when one is set; otherwise it runs exec and maps Accepted to mrOk and every other
 * result to mrCancel. DialogAnzeigenSetzen installs a new hook and returns the old one, so a
 * caller can put it back. Abgesichert turns any exception from its work into an error that is
 * logged and shown.
 */
#include "components/DialogAnzeigen.h"

#include "foundation/Meldung.h"
#include "foundation/Protokoll.h"

#include <QDialog>
#include <QString>

#include <exception>
#include <utility>

namespace kiro {

namespace {
// A function-local static is built on first use, so the hook exists even when another static calls
// it early.
TDialogAnzeigen& Hook() {
  static TDialogAnzeigen h;
  return h;
}
}  // namespace

int DialogAnzeigen(QDialog& Dialog) {
  if (const TDialogAnzeigen& h = Hook()) return h(Dialog);
  return Dialog.exec() == QDialog::Accepted ? mrOk : mrCancel;
}

// The old hook is moved out before the new one goes in, so restoring it later is one call with the
// returned value.
TDialogAnzeigen DialogAnzeigenSetzen(TDialogAnzeigen Anzeigen) {
  TDialogAnzeigen alt = std::move(Hook());
  Hook() = std::move(Anzeigen);
  return alt;
}

bool Abgesichert(const QString& Was, const std::function<void()>& Arbeit) {
  QString fehler;
  try {
    Arbeit();
    return true;
  } catch (const std::exception& e) {
    // An exception of any other type still ends in a message, and the call returns false instead
    // of throwing on.
    fehler = QString::fromLocal8Bit(e.what());
  } catch (...) {
    fehler = QStringLiteral("unbekannter Fehler");
  }
  FehlerMelden(Was, fehler);
  return false;
}

void FehlerMelden(const QString& Fehler, const QString& Fehlertext) {
  Protokollieren(Fehlertext, Fehler, 2);
  MeldungZeigen(Fehlertext.isEmpty() ? Fehler : Fehler + QStringLiteral(" (") + Fehlertext + u')',
                TMsgDlgType::mtError, mbOK, 0);
}

}  // namespace kiro
