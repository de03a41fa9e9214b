#pragma once
#include <atomic>
#include <functional>

namespace kiro {

// Lets the user-interface thread handle pending events between the steps of long work,
// so the window repaints and Cancel is seen. Does nothing without an application object
// or off the user-interface thread.
void EreignisseVerarbeiten();

// What work run by ImHintergrund is handed: the flag that asks it to stop, and Melden, which
// wakes the waiting thread to show the progress made so far.
using THintergrundArbeit = std::function<void(const std::atomic<bool>& Abbruch, const std::function<void()>& Melden)>;

// Runs Arbeit on a thread of its own and returns once it has ended, while the calling thread
// handles its events: work that can take longer than a tenth of a second never holds the window.
// Beenden is asked on the calling thread after every event; once it answers true, Abbruch is set
// and Arbeit is expected to end soon. Zwischenstand runs on the calling thread after each wake,
// so progress is shown there and never touched from the other thread. Arbeit must touch nothing
// the calling thread changes meanwhile. Without an application object, off its thread, or when
// no thread can be started, Arbeit runs right here.
void ImHintergrund(const THintergrundArbeit& Arbeit, const std::function<bool()>& Beenden,
                   const std::function<void()>& Zwischenstand = {});

}  // namespace kiro
