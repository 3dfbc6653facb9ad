#pragma once
// Reads content/weapons/armoury.json: the guns with their templates, the special deals and the
// barrels placed on the start map.
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "game/weapons/Gun.h"

namespace qorm {

class Scene;
class GameObject;

struct LoadedArmoury {
  std::shared_ptr<std::vector<std::unique_ptr<Gun>>> guns = std::make_shared<std::vector<std::unique_ptr<Gun>>>();
  std::vector<std::unique_ptr<SpecialDeal>> deals;
  std::string barrelWeapon;
  std::vector<glm::vec3> barrels;
};

// False with `error` naming the file and the fault when the armoury is malformed. Templates are
// built under `templates`.
bool LoadArmoury(Scene& s, GameObject* templates, const std::string& path, LoadedArmoury& out, std::string& error);

}  // namespace qorm
