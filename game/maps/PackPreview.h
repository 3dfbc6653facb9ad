#pragma once
// Added to the played copy of a bundle's preview model: turns its blocks from show pieces into
// destructible blocks of the game.
#include "engine/core/Component.h"

namespace qorm {

class Transform;

class PackPreview : public Component {
  QORM_COMPONENT(PackPreview)
 public:
  // Depth first over `tr` and its descendants: map settings nodes lose their scale (position
  // divided by it), blocks are set for the game.
  static void CheckAndSetDestructable(Transform& tr);
  void SetDestructable() { CheckAndSetDestructable(transform()); }
};

}  // namespace qorm
