/*
 * Declares the joint-making component. The two-argument ConnectToNeighbors is the entry point: it
 * fills neighbors, then makes joints and notes the partners in connectedWith, which other
 * connectors consult to avoid doubling a bond.
 */
#pragma once
// Joins a block or piece to its neighbours (and a block to the ground) with breakable locked joints.
#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/routine/Routine.h"
#include "game/structure/Layers.h"

namespace qorm {

class FixedJoint;
class Collider;

class Connector final : public Component {
  QORM_COMPONENT(Connector)
 public:
  std::vector<Ref<GameObject>> neighbors;
  std::vector<Ref<GameObject>> connectedWith;
  // Joints this side has requested, compared with the manager's cap.
  int32_t jointsAmount = 0;
  bool isDebri = false;
  // Scales the break force of new joints and of the later easing.
  float connectMult = 1;
  float physRadius = 0.8f;
  // Kept apart so that EaseConnections can leave it alone.
  Ref<FixedJoint> groundConnector;

  void ConnectToNeighbors(bool _isDebri, float connectionMult);
  void FindNeighborsRaycast();
  void FindNeighborsPhysicsOverlap();
  void ConnectToNeighbors(const std::vector<Ref<GameObject>>& _neighbors);
  void ConnectWithObj(GameObject* connectObj);
  bool ConnectedTo(GameObject* body) const;
  void ConnectToGround();
  Routine EaseConnections();
  void EaseJoints();

  static constexpr int kBlockLayerMask = Layers::Mask(Layers::kBlock);
  static constexpr int kGroundLayerMask = Layers::Mask(Layers::kGround);

 private:
  void AddNeighbor(GameObject* obj);
  RoutineHandle easing_;
};

}  // namespace qorm
