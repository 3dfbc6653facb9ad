#pragma once
// The few links from built parts into parts of the game not built yet (statistics, weapon slots,
// campaign, adverts, tutorial, pause menu, analytics, editor). Everything else calls the other
// manager directly through its static instance. Every link is listed and set here, in one place;
// when a part is built, its links become direct calls and leave this list.
#include <functional>
#include <string>
#include <vector>

namespace qorm {

struct GameWorldOptions;

struct WiringLink {
  const char* name;    // the slot, as written in code
  const char* owner;   // the part that answers it
  bool ownerBuilt;     // when true the link must be set once the world is built
  std::function<bool()> isSet;
};

// Sets every link whose owner exists. GameWorld::Build calls it first.
void WireGame(const GameWorldOptions& options);

// Every link, built owner or not (the wiring test walks this list).
std::vector<WiringLink> WiringLinks();

}  // namespace qorm
