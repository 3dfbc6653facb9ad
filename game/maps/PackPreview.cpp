#include "game/maps/PackPreview.h"

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "game/maps/MapInstance.h"
#include "game/structure/Destructable.h"

namespace qorm {

void PackPreview::CheckAndSetDestructable(Transform& tr) {
  GameObject* go = tr.gameObject();
  if (go->GetComponent<MapInstance>()) {
    const glm::vec3 s = tr.localScale();
    const glm::vec3 p = tr.localPosition();
    tr.SetLocalPosition({s.x != 0 ? p.x / s.x : p.x, s.y != 0 ? p.y / s.y : p.y, s.z != 0 ? p.z / s.z : p.z});
    tr.SetLocalScale({1, 1, 1});
  }
  if (auto* d = go->GetComponent<Destructable>()) d->SetForGame();
  // Children may be added by SetForGame (none today); walk a copy of the list.
  std::vector<Transform*> children(tr.children().begin(), tr.children().end());
  for (Transform* c : children) CheckAndSetDestructable(*c);
}

}  // namespace qorm
