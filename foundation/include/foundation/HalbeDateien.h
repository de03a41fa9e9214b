#pragma once
#include <mutex>
#include <string>
#include <utility>

namespace kiro {

// The files this process has begun and not finished (a part being downloaded, a master file
// being joined, a file being unpacked), each as a folder held open and a name below it. An end
// that no event loop sees any more (the display gone) removes them through this record, since
// the steps that would remove them do not run again.

// Held around making a half file and recording it, so an end cannot fall between the two.
std::unique_lock<std::recursive_mutex> HalbeDateienSperre();
// Name below the folder open as Ordner has been begun; Ordner stays open until HalbeDateiFertig.
void HalbeDateiBegonnen(int Ordner, const std::string& Name);
// Name is whole, renamed or removed: no end removes it any more.
void HalbeDateiFertig(int Ordner, const std::string& Name);
// Removes every recorded file and keeps the record locked for good, so no thread makes another
// one: only for an end that does not return.
void HalbeDateienEntfernenZumEnde();

// Records Name below Ordner for as long as it lives.
class THalbeDatei {
 public:
  THalbeDatei(int Ordner, std::string Name) : FOrdner(Ordner), FName(std::move(Name)) {
    HalbeDateiBegonnen(FOrdner, FName);
  }
  ~THalbeDatei() { HalbeDateiFertig(FOrdner, FName); }
  THalbeDatei(const THalbeDatei&) = delete;
  THalbeDatei& operator=(const THalbeDatei&) = delete;

 private:
  int FOrdner;
  std::string FName;
};

}  // namespace kiro
