/*
 * Keeps one radio button per item in FKnoepfe, in a vertical layout, and registers each in an
 * exclusive QButtonGroup whose id is the button's position. Because of this, the group's checked
 * id is the item index. SetItems rebuilds everything and restores the old index through
 * SetItemIndex.
 */
#include "foundation/RadioGroup.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QRadioButton>
#include <QVBoxLayout>

#include <type_traits>
#include <utility>

namespace kiro {

TRadioGroup::TRadioGroup(QWidget* Eltern) : TRadioGroup(QString(), Eltern) {}

TRadioGroup::TRadioGroup(const QString& Titel, QWidget* Eltern)
    : QGroupBox(Titel, Eltern), FGruppe(new QButtonGroup(this)), FLayout(new QVBoxLayout(this)) {
  // idToggled fires for both the button turned off and the one turned on, and only the latter is
  // reported.
  connect(FGruppe, &QButtonGroup::idToggled, this, [this](int Id, bool An) {
    if (An) emit ItemIndexChanged(Id);
  });
}

QStringList TRadioGroup::Items() const {
  QStringList r;
  for (const QRadioButton* k : FKnoepfe) r.append(k->text());
  return r;
}

void TRadioGroup::SetItems(const QStringList& Items) {
  // Read before the buttons go. If the new list is shorter, for example index 2 of 2 items,
  // nothing ends up checked.
  const int alt = ItemIndex();
  for (QRadioButton* k : std::as_const(FKnoepfe)) {
    FGruppe->removeButton(k);
    delete k;
  }
  FKnoepfe.clear();
  for (const QString& t : Items) {
    auto* k = new QRadioButton(t, this);
    // The id equals the position, which ItemIndex relies on.
    FGruppe->addButton(k, int(FKnoepfe.size()));
    FLayout->addWidget(k);
    FKnoepfe.append(k);
  }
  SetItemIndex(alt);
}

void TRadioGroup::SetItem(int Index, const QString& Text) {
  if (Index >= 0 && Index < Count()) FKnoepfe[Index]->setText(Text);
}

int TRadioGroup::ItemIndex() const { return FGruppe->checkedId(); }

void TRadioGroup::SetItemIndex(int Index) {
  if (Index >= 0 && Index < Count()) {
    FKnoepfe[Index]->setChecked(true);
  } else if (QAbstractButton* k = FGruppe->checkedButton()) {
    // An exclusive group cannot uncheck its last button directly.
    FGruppe->setExclusive(false);
    // Exclusivity is lifted just for this call and restored at once.
    k->setChecked(false);
    FGruppe->setExclusive(true);
  }
}

QRadioButton* TRadioGroup::Button(int Index) const {
  return Index >= 0 && Index < Count() ? FKnoepfe[Index] : nullptr;
}

}  // namespace kiro
