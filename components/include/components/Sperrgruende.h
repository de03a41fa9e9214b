#pragma once
// A dialog's OK that stays greyed while a field holds what the dialog could not store as typed.
// A greyed button takes no focus and no click, so a keyboard user would learn nothing: the
// reasons are the button's tool tip and its description for screen readers, and Return, which
// would press it, shows them in a message box.
#include <QDialog>
#include <QEvent>
#include <QObject>
#include <QPushButton>
#include <QString>
#include <QStringList>

#include <functional>

namespace kiro {

class TSperrgruende : public QObject {
 public:
  // Knopf is the dialog's default button; Gruende lists why it cannot be pressed now (in the
  // window's language), empty when it can. Both stay owned by the dialog.
  TSperrgruende(QDialog* Dialog, QPushButton* Knopf, std::function<QStringList()> Gruende);

  // Enables the button exactly when there is no reason, and tells the reasons. Call it after
  // every change a reason depends on.
  void Pruefen();

 protected:
  bool eventFilter(QObject* Objekt, QEvent* Ereignis) override;

 private:
  QDialog* FDialog;
  QPushButton* FKnopf;
  std::function<QStringList()> FGruende;
};

// The catalogue's text for Schluessel (the window's language), else the designed German text.
QString Katalogtext(const QString& Schluessel, const QString& Entwurf);

}  // namespace kiro
