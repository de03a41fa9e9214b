#include "components/Sperrgruende.h"

#include "foundation/Meldung.h"
#include "foundation/Sprachtabelle.h"

#include <QKeyEvent>

#include <utility>

namespace kiro {

TSperrgruende::TSperrgruende(QDialog* Dialog, QPushButton* Knopf, std::function<QStringList()> Gruende)
    : QObject(Dialog), FDialog(Dialog), FKnopf(Knopf), FGruende(std::move(Gruende)) {
  FDialog->installEventFilter(this);
}

void TSperrgruende::Pruefen() {
  const QStringList gruende = FGruende();
  FKnopf->setEnabled(gruende.isEmpty());
  const QString text = gruende.join(u'\n');
  FKnopf->setToolTip(text);
  // A reader hears a change of the description, as it hears the main window's Install.
  if (FKnopf->accessibleDescription() != text) FKnopf->setAccessibleDescription(text);
}

bool TSperrgruende::eventFilter(QObject* Objekt, QEvent* Ereignis) {
  // Key events that no control took reach the dialog; Return there would press the default button.
  if (Objekt == FDialog && Ereignis->type() == QEvent::KeyPress) {
    const auto* k = static_cast<QKeyEvent*>(Ereignis);
    const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
    if (enter && (k->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && FKnopf->isVisible()) {
      Pruefen();
      if (!FKnopf->isEnabled()) {
        MeldungZeigen(FGruende().join(u'\n'), TMsgDlgType::mtWarning, mbOK, 0);
        return true;
      }
    }
  }
  return QObject::eventFilter(Objekt, Ereignis);
}

QString Katalogtext(const QString& Schluessel, const QString& Entwurf) {
  const QString text = Sprachtabelle ? Sprachtabelle->TextHolen(Schluessel) : QString();
  return text.isEmpty() ? Entwurf : text;
}

}  // namespace kiro
