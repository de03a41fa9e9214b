/*
 * Unpacks the embedded resources and starts the program detached, reporting each step on standard
 * output.
 */
#include "foundation/Kern.h"
#include "launcher/Starter.h"

#include <iostream>
#include <span>

namespace kiro::launcher {
std::span<const TRessource> EingebetteteRessourcen();
}

int main() {
  using namespace kiro::launcher;
  kiro::GeschlosseneAusgabeHinnehmen();
  return Ausfuehren(EingebetteteRessourcen(), std::cout, LoesgeloestStarten);
}
