#pragma once
// SIGTERM, SIGINT and SIGHUP (a logout, kill, Ctrl+C) end Paketlader the normal way instead of
// on the spot, so that every clean-up runs: an unpack removes the file it had begun, locks and
// descriptors are given back.
#include <functional>

namespace kiro {

// From now on each of these signals is kept instead of ending the program on the spot; the
// first thing a program does, so a signal during its start is not lost. Needs no application
// object yet.
void StoppsignaleAbfangen();
// Each of these signals, also one kept since StoppsignaleAbfangen, calls Beenden on the
// user-interface thread, from its event loop (the signal handler itself only wakes that loop).
// Call on that thread, once an application object exists.
void StoppsignaleUmleiten(std::function<void()> Beenden);
// The display gone (the X server ended): Qt's platform plugin says so and then ends the program
// itself with status 1, and no event loop runs again. From now on that message calls Beenden
// first, on the thread that saw it; Beenden is to end the program itself, as a stop would.
void AnzeigeVerlustUmleiten(std::function<void()> Beenden);
// The system's default handling again, as before StoppsignaleUmleiten.
void StoppsignaleZuruecksetzen();

}  // namespace kiro
