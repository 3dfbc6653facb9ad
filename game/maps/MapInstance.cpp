/*
 * Keeps the author kinds and their text names in step, since CreationFromName searches with the
 * names CreationName gives.
 */
#include "game/maps/MapInstance.h"

namespace qorm {

void MapInstance::SetupUserMap(const std::string& user) {
  username = user;
  author = Creation::UserConcept;
}

const char* MapInstance::CreationName(Creation c) {
  switch (c) {
    case Creation::Developer: return "Developer";
    case Creation::UserConcept: return "UserConcept";
    case Creation::UserMap: return "UserMap";
  }
  return "Developer";
}

// The match is exact, including case, and a failed search leaves out unchanged.
bool MapInstance::CreationFromName(const std::string& name, Creation& out) {
  for (Creation c : {Creation::Developer, Creation::UserConcept, Creation::UserMap})
    if (name == CreationName(c)) {
      out = c;
      return true;
    }
  return false;
}

}  // namespace qorm
