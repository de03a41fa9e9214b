/*
 * Gives item views and other widgets keyboard access to their context menus. KontextmenueAnbinden
 * sends the mouse request, Shift+F10 and the Menu key of an item view to one QMenu, and makes the
 * menu's actions shortcuts of the view. UmschaltF10Anbinden turns Shift+F10 on any widget into a
 * keyboard context-menu event, so that widget's own menu handling runs. Each event filter is a
 * child of the widget it watches and is destroyed with it.
 */
#include "components/Kontextmenue.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QModelIndex>
#include <QObject>
#include <QPoint>
#include <QRect>

namespace kiro {

namespace {

class TMenuetaste : public QObject {
 public:
  TMenuetaste(QAbstractItemView* Feld, QMenu* Menue) : QObject(Feld), FFeld(Feld), FMenue(Menue) {}

 protected:
  bool eventFilter(QObject* Objekt, QEvent* Ereignis) override {
    if (Ereignis->type() == QEvent::KeyPress) {
      const auto* k = static_cast<QKeyEvent*>(Ereignis);
      // The keypad flag is masked out so that a key reported from the keypad still matches the
      // plain combinations.
      const auto mods = k->modifiers() & ~Qt::KeypadModifier;
      if ((k->key() == Qt::Key_F10 && mods == Qt::ShiftModifier) || (k->key() == Qt::Key_Menu && mods == Qt::NoModifier)) {
        const QRect zeile = FFeld->visualRect(FFeld->currentIndex());
        // Without a current item the rect is invalid and the menu opens at the viewport's top-left
        // corner; otherwise it opens under the left edge of the current row.
        const QPoint stelle = zeile.isValid() ? zeile.bottomLeft() : QPoint(0, 0);
        FMenue->popup(FFeld->viewport()->mapToGlobal(stelle));
        return true;
      }
    }
    return QObject::eventFilter(Objekt, Ereignis);
  }

 private:
  QAbstractItemView* FFeld;
  QMenu* FMenue;
};

class TUmschaltF10 : public QObject {
 public:
  explicit TUmschaltF10(QWidget* Feld) : QObject(Feld), FFeld(Feld) {}

 protected:
  bool eventFilter(QObject* Objekt, QEvent* Ereignis) override {
    if (Ereignis->type() == QEvent::KeyPress) {
      const auto* k = static_cast<QKeyEvent*>(Ereignis);
      if (k->key() == Qt::Key_F10 && (k->modifiers() & ~Qt::KeypadModifier) == Qt::ShiftModifier) {
        // A Keyboard context-menu event is built at the bottom-left of the input cursor rectangle
        // and delivered synchronously, and the key press is consumed.
        const QPoint stelle = FFeld->inputMethodQuery(Qt::ImCursorRectangle).toRect().bottomLeft();
        QContextMenuEvent menue(QContextMenuEvent::Keyboard, stelle, FFeld->mapToGlobal(stelle));
        QCoreApplication::sendEvent(FFeld, &menue);
        return true;
      }
    }
    return QObject::eventFilter(Objekt, Ereignis);
  }

 private:
  QWidget* FFeld;
};

}  // namespace

void UmschaltF10Anbinden(QWidget* Feld) { Feld->installEventFilter(new TUmschaltF10(Feld)); }

void KontextmenueAnbinden(QAbstractItemView* Feld, QMenu* Menue) {
  Feld->setContextMenuPolicy(Qt::CustomContextMenu);
  // Under CustomContextMenu a scroll area reports the position in viewport coordinates, hence the
  // mapping through the viewport; Menue is the connection's context, so the connection ends with
  // the menu.
  QObject::connect(Feld, &QWidget::customContextMenuRequested, Menue,
                   [Feld, Menue](const QPoint& p) { Menue->popup(Feld->viewport()->mapToGlobal(p)); });
  Feld->installEventFilter(new TMenuetaste(Feld, Menue));
  for (QAction* a : Menue->actions()) {
    if (a->isSeparator()) continue;
    // An action's shortcut fires only while focus is in this view or one of its children.
    a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    Feld->addAction(a);
  }
}

}  // namespace kiro
