#pragma once
// A list's or grid's context menu for mouse and keyboard alike: a right click, the Menu key and
// Shift+F10 open it (many keyboards have no Menu key), from the keyboard at the current item.
// The menu's actions are also the field's own, so a shortcut given to one works while the field
// has the focus.
#include <QAbstractItemView>
#include <QMenu>
#include <QWidget>

namespace kiro {

void KontextmenueAnbinden(QAbstractItemView* Feld, QMenu* Menue);

// Shift+F10 opens a field's own context menu (an edit's cut, copy and paste) as the Menu key does.
void UmschaltF10Anbinden(QWidget* Feld);

}  // namespace kiro
