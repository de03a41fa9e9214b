#pragma once
// Keys pressed on the X server's own keyboard through its XTEST extension, as a person presses
// them: the server sends each to the window that has the input focus, through the whole path a
// real key takes (the platform plugin, the input method, Qt's shortcut map). For programs on
// the xcb platform, as scripts/atspi-bus.sh runs them under Xvfb.
//
// A press returns once the server has the events; the program receives them in its event loop,
// so a test waits for the state the keys lead to.
#include <QKeyCombination>
#include <QString>

struct _XDisplay;  // Xlib's connection, as Qt's xcb platform hands it out

namespace kiro::test {

class TEchteTasten {
 public:
  TEchteTasten();

  // Why no key can be pressed (not on X, no XTEST); "" when keys can be pressed.
  QString Hindernis() const { return FHindernis; }

  // One key with its modifiers held, pressed and released.
  void Taste(QKeyCombination Taste);
  // Each character by its key (Shift where the layout needs it): digits, letters, punctuation.
  void Tippen(const QString& Text);

 private:
  void Druecken(unsigned long Keysym, bool Umschalt, Qt::KeyboardModifiers Modifikatoren);

  ::_XDisplay* FAnzeige = nullptr;
  QString FHindernis;
};

}  // namespace kiro::test
