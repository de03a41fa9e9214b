#pragma once
// What the reference update's walk and the file index share about the places they do not enter:
// a symbolic link is never followed, and it needs its line in the script's view only where what
// it leads to is not reached under its own name.
#include <QByteArray>

#include <cstdint>

namespace kiro::intern {

struct TLinkZiel {
  enum class TArt { Nichts, Ordner, Datei, Anderes };
  TArt Art = TArt::Nichts;  // what the link leads to; Nichts for nothing, or nothing we may open
  bool ImBaum = false;      // a folder, or a file of a data-file type, below the walk's start on its mount
  int Fd = -1;              // the file, open for reading, when Art is Datei; the caller closes it
  QByteArray Echt;          // its real path
};

// Looks at what the link Name of the open folder OrdnerFd leads to: opened without blocking (a
// FIFO) and checked before anything is read (a device). Wurzel is the real path of the walk's
// start, Mount the id of its mount.
TLinkZiel LinkAnsehen(int OrdnerFd, const char* Name, const QByteArray& Wurzel, std::uint64_t Mount);

// The real path of what Fd holds open, as the kernel names it; empty when it cannot be read.
QByteArray EchterPfad(int Fd);

// The largest file the whole-file tree is given: the tree holds several bytes of memory for each
// byte of the file, so a larger one (a sparse file of many GiB, say) could exhaust the memory.
std::int64_t GroessterBaum();

// Whether the real path Echt lies below the real folder Wurzel.
bool Unterhalb(const QByteArray& Echt, const QByteArray& Wurzel);

}  // namespace kiro::intern
