#include "foundation/HalbeDateien.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace kiro {

namespace {

std::recursive_mutex& Sperre() {
  // Never destroyed: a thread may still record while the process ends.
  static auto* sperre = new std::recursive_mutex;
  return *sperre;
}

std::vector<std::pair<int, std::string>>& Eintraege() {
  static auto* eintraege = new std::vector<std::pair<int, std::string>>;
  return *eintraege;
}

}  // namespace

std::unique_lock<std::recursive_mutex> HalbeDateienSperre() { return std::unique_lock(Sperre()); }

void HalbeDateiBegonnen(int Ordner, const std::string& Name) {
  const std::lock_guard lock(Sperre());
  Eintraege().emplace_back(Ordner, Name);
}

void HalbeDateiFertig(int Ordner, const std::string& Name) {
  const std::lock_guard lock(Sperre());
  auto& e = Eintraege();
  const auto it = std::find(e.begin(), e.end(), std::pair(Ordner, Name));
  if (it != e.end()) e.erase(it);
}

void HalbeDateienEntfernenZumEnde() {
  // Locked and never unlocked: a thread that would begin another file waits until the end.
  Sperre().lock();
  for (const auto& [ordner, name] : Eintraege()) ::unlinkat(ordner, name.c_str(), 0);
  Eintraege().clear();
}

}  // namespace kiro
