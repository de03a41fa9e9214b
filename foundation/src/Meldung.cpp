/*
 * Shows a message either through a hook that can be swapped at run time or, without one, by
 * printing the text to stderr and picking an answer from the buttons. The mutex guards only the
 * hook variable. The hook runs outside the lock, so it may itself set a hook or show another
 * message.
 */
#include "foundation/Meldung.h"

#include <QByteArray>
#include <QMutex>
#include <QMutexLocker>

#include <cstdio>

namespace kiro {

namespace {
QMutex gHookMutex;
TMeldungZeigenHook gHook;

// The default button No wins; otherwise OK, then Yes, and else Cancel.
int OhneFenster(const TMeldungsBox& box) {
  std::fprintf(stderr, "%s\n", box.Text.toLocal8Bit().constData());
  if (box.Vorgabe & mbNo) return mrNo;
  if (box.Knoepfe & mbOK) return mrOk;
  if (box.Knoepfe & mbYes) return mrYes;
  return mrCancel;
}
}  // namespace

int MeldungZeigen(const QString& Text, TMsgDlgType Typ, TMsgDlgButtons Knoepfe, int Hilfe,
                  TMsgDlgButtons Vorgabe) {
  TMeldungZeigenHook hook;
  {
    QMutexLocker lock(&gHookMutex);
    hook = gHook;
  }
  const TMeldungsBox box{Text, Typ, Knoepfe, Hilfe, Vorgabe};
  return hook ? hook(box) : OhneFenster(box);
}

// Returns the previous hook, so the caller can put it back later.
TMeldungZeigenHook MeldungZeigenHookSetzen(TMeldungZeigenHook Hook) {
  QMutexLocker lock(&gHookMutex);
  std::swap(gHook, Hook);
  return Hook;
}

}  // namespace kiro
