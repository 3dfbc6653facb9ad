#pragma once
// The weapons' prefabs, made in code: projectiles, charges, barrels, explosion visuals, lightning,
// black hole and tornado. The armoury names them by key ("rocket", "explosion_large", ...).
#include <functional>
#include <map>
#include <string>

namespace qorm {

class Scene;
class GameObject;
class SoundManager;

using WeaponTemplateBuilder = std::function<GameObject*(Scene&, GameObject*)>;

// Every template key and the function that builds it under the given root.
const std::map<std::string, WeaponTemplateBuilder>& WeaponTemplateBuilders();

// Replaces the sound manager's break sounds with procedural clips, built under `templates`.
void BuildBreakSounds(Scene& s, GameObject* templates, SoundManager* sm);

}  // namespace qorm
