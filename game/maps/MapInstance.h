#pragma once
// Per-map settings a map template carries: who made it, how strong its joints and blocks are,
// and how much a run on it can earn.
#include <cstdint>
#include <string>

#include "engine/core/Component.h"

namespace qorm {

class MapInstance : public Component {
  QORM_COMPONENT(MapInstance)
 public:
  enum class Creation : int32_t { Developer = 0, UserConcept = 1, UserMap = 2 };

  std::string username;
  Creation author = Creation::Developer;
  float connectionForceMult = 1;
  float objectHealth = 1;
  float maxEarnings = 25;

  void SetupUserMap(const std::string& user);

  static const char* CreationName(Creation c);
  // False for an unknown name.
  static bool CreationFromName(const std::string& name, Creation& out);
};

}  // namespace qorm
