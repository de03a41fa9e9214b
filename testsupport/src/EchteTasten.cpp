/*
 * Drives the X server's XTEST extension to send real key presses, which travel through the server
 * like keys on a keyboard do. The constructor takes the X display from Qt and puts the reason into
 * FHindernis when there is no display or no XTEST. Taste and Tippen turn Qt keys and characters
 * into keysyms and decide whether Shift is needed, and Druecken then presses the modifiers, the
 * key and the releases in order. Keys without a keysym or without a keycode are dropped silently.
 */
#include "testsupport/EchteTasten.h"

#include <QGuiApplication>
#include <QList>
#include <qguiapplication_platform.h>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <initializer_list>
#include <utility>

namespace kiro::test {

namespace {

// The keysyms of the keys the tests press by name.
unsigned long Keysym(Qt::Key Taste) {
  // Backtab has no keysym of its own: it is sent as Tab, and Taste adds Shift for it.
  const std::pair<Qt::Key, unsigned long> tabelle[] = {
      {Qt::Key_Tab, XK_Tab},         {Qt::Key_Backtab, XK_Tab},     {Qt::Key_Return, XK_Return},
      {Qt::Key_Enter, XK_KP_Enter},  {Qt::Key_Escape, XK_Escape},   {Qt::Key_Space, XK_space},
      {Qt::Key_Backspace, XK_BackSpace}, {Qt::Key_Insert, XK_Insert}, {Qt::Key_Delete, XK_Delete},
      {Qt::Key_Home, XK_Home},       {Qt::Key_End, XK_End},         {Qt::Key_Left, XK_Left},
      {Qt::Key_Right, XK_Right},     {Qt::Key_Up, XK_Up},           {Qt::Key_Down, XK_Down},
      {Qt::Key_Menu, XK_Menu},       {Qt::Key_F2, XK_F2},           {Qt::Key_F4, XK_F4},
      {Qt::Key_F10, XK_F10}};
  for (const auto& [qt, x] : tabelle)
    if (qt == Taste) return x;
  // Letters and digits: the keysym is the character's code.
  if (Taste >= Qt::Key_0 && Taste <= Qt::Key_9) return XK_0 + (Taste - Qt::Key_0);
  // Letters map to lowercase keysyms; for a capital the caller asks for Shift.
  if (Taste >= Qt::Key_A && Taste <= Qt::Key_Z) return XK_a + (Taste - Qt::Key_A);
  // Any other key gives NoSymbol, which Druecken ignores.
  return NoSymbol;
}

}  // namespace

TEchteTasten::TEchteTasten() {
  const auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  FAnzeige = x11 ? x11->display() : nullptr;
  if (!FAnzeige) {
    FHindernis = QStringLiteral("not on an X server (run under scripts/atspi-bus.sh)");
    return;
  }
  int ereignis = 0, fehler = 0, haupt = 0, neben = 0;
  if (!XTestQueryExtension(FAnzeige, &ereignis, &fehler, &haupt, &neben))
    FHindernis = QStringLiteral("the X server has no XTEST extension");
}

void TEchteTasten::Taste(QKeyCombination Taste) {
  // Of the modifiers only Control and Alt are held from Modifikatoren; Shift comes through the
  // second argument, for example Key_Backtab gives Tab with Shift held.
  Druecken(Keysym(Taste.key()), Taste.keyboardModifiers().testFlag(Qt::ShiftModifier) || Taste.key() == Qt::Key_Backtab,
           Taste.keyboardModifiers());
}

void TEchteTasten::Tippen(const QString& Text) {
  for (const QChar c : Text) {
    // Latin-1 characters have their code as keysym; whether Shift is needed, the layout says.
    const unsigned long keysym = c.unicode() < 0x100 ? c.unicode() : NoSymbol;
    bool umschalt = false;
    if (FAnzeige && keysym != NoSymbol) {
      const KeyCode code = XKeysymToKeycode(FAnzeige, keysym);
      // Shift is needed when the keycode's unshifted keysym (group 0, level 0) is a different one:
      // 'A' resolves to the key whose plain keysym is 'a', so Shift is held, while 'a' is sent
      // without it.
      umschalt = code && XkbKeycodeToKeysym(FAnzeige, code, 0, 0) != keysym;
    }
    Druecken(keysym, umschalt, Qt::NoModifier);
  }
}

// Example: Ctrl+Shift+C gives Control_L down, Shift_L down, c down and up, then Shift_L up and
// Control_L up.
void TEchteTasten::Druecken(unsigned long Keysym, bool Umschalt, Qt::KeyboardModifiers Modifikatoren) {
  if (!FAnzeige || Keysym == NoSymbol) return;
  const KeyCode code = XKeysymToKeycode(FAnzeige, Keysym);
  if (!code) return;
  QList<KeyCode> gehalten;
  auto halten = [&](bool ja, unsigned long sym) {
    if (!ja) return;
    const KeyCode k = XKeysymToKeycode(FAnzeige, sym);
    XTestFakeKeyEvent(FAnzeige, k, True, CurrentTime);
    // Held keys are prepended so that they are released in reverse order of pressing.
    gehalten.prepend(k);
  };
  halten(Modifikatoren.testFlag(Qt::ControlModifier), XK_Control_L);
  halten(Modifikatoren.testFlag(Qt::AltModifier), XK_Alt_L);
  halten(Umschalt, XK_Shift_L);
  XTestFakeKeyEvent(FAnzeige, code, True, CurrentTime);
  XTestFakeKeyEvent(FAnzeige, code, False, CurrentTime);
  for (const KeyCode k : gehalten) XTestFakeKeyEvent(FAnzeige, k, False, CurrentTime);
  // Flushes the fake events to the server and waits until it has handled them, so the keys are
  // queued before the caller goes on.
  XSync(FAnzeige, False);
}

}  // namespace kiro::test
