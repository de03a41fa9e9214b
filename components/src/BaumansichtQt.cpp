/*
 * Adapts a QTreeWidget to IBaumAnsicht: tree items are handed out as opaque TKnoten handles and
 * cast back when children are added, and the optional FBilder callback turns an image number into
 * an icon. TWarnseiteShell opens a page through the shell and logs a failure.
 */
#include "components/BaumansichtQt.h"

#include "foundation/Formatieren.h"
#include "foundation/Protokoll.h"
#include "platform/Shell.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

namespace kiro {

TBaumAnsichtQt::TBaumAnsichtQt(QTreeWidget& Baum, TBilder Bilder) : FBaum(Baum), FBilder(std::move(Bilder)) {}

QTreeWidgetItem* TBaumAnsichtQt::Knoten(const QString& Text, int Bild) const {
  auto* k = new QTreeWidgetItem(QStringList{Text});
  // The image number is stored even without FBilder, so it can be read back from the item.
  k->setData(0, BildRolle, Bild);
  if (FBilder) k->setIcon(0, FBilder(Bild));
  return k;
}

IBaumAnsicht::TKnoten TBaumAnsichtQt::WurzelVorneEinfuegen(const QString& Text, int Bild) {
  QTreeWidgetItem* k = Knoten(Text, Bild);
  // Row 0: each new root goes before the earlier ones.
  FBaum.insertTopLevelItem(0, k);
  return k;
}

IBaumAnsicht::TKnoten TBaumAnsichtQt::KindAnhaengen(TKnoten Eltern, const QString& Text, int Bild, int Daten) {
  QTreeWidgetItem* k = Knoten(Text, Bild);
  k->setData(0, DatenRolle, Daten);
  // The handle came from this adapter; the tree owns the item.
  static_cast<QTreeWidgetItem*>(const_cast<void*>(Eltern))->addChild(k);
  return k;
}

void TBaumAnsichtQt::AllesAufklappen() { FBaum.expandAll(); }

void TWarnseiteShell::Zeigen(const QString& Adresse) {
  if (!FShell.Oeffnen(Adresse))
    Protokollieren(QString(), Formatieren(QStringLiteral("Seite %s nicht geöffnet"), {Adresse}), 2);
}

}  // namespace kiro
