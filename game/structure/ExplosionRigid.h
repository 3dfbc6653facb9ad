#pragma once
// How a block or piece answers to weapons: blocks break, pieces wake, joints weaken once;
// burnable bodies catch fire, lose joints as they burn and are counted once when burnt.
#include <functional>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/routine/Routine.h"

namespace qorm {

class Destructable;
class Debri;
class Connector;
class BoxCollider;
class Flammable;

class ExplosionRigid final : public Component {
  QORM_COMPONENT(ExplosionRigid)
 public:
  using ExplosionProceed = std::function<bool()>;
  using ExplosionAwake = std::function<void()>;

  // The chain of reactions Proceed() runs, in order; the last one's answer is the result.
  enum class Reaction : int32_t { Destructable = 0, Debri = 1, Connector = 2 };
  std::vector<Reaction> explosionProceed;
  bool explosionAwake = false;  // pieces wake through AwakeRB
  Ref<Destructable> destructable;
  Ref<Debri> debri;
  Ref<Connector> connector;
  bool burnable = false;
  Ref<BoxCollider> flameCollider;
  Ref<Flammable> flammable;
  bool setupFlammable = false;
  bool burnt = false;

  void Start() override;
  bool Proceed();
  void TryAwake();
  void SetBurnable();
  void SetupFlamable();
  void SetOnFire(float startState, bool setOnFire);
  void BurnStart();
  bool reactionsReady() const { return ready_; }

 private:
  bool ProceedDestructable();
  bool ProceedDebri();
  bool ProceedConnector();
  void AwakeRB();
  void CountBurnt();
  Routine Burning();
  bool ready_ = false;
};

}  // namespace qorm
