/*
 * Switches a component on and off and passes its routines to the scheduler of the owner's scene;
 * hooks fire only while the owner is active in the hierarchy.
 */
#include "engine/core/Component.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/routine/Routine.h"

namespace qorm {

// Owner, lifecycle flags and scene indices keep their defaults, so a copy can be attached and
// awoken afresh.
Component::Component(const Component& other) : Object(other), enabled_(other.enabled_) {}

Component::~Component() {
  if (RoutineScheduler* s = RoutineScheduler::Current()) s->StopAllOf(this);
}

Transform& Component::transform() const { return owner_->transform(); }

bool Component::isActiveAndEnabled() const {
  return enabled_ && !destroyed_ && owner_ && owner_->activeInHierarchy();
}

void Component::SetEnabled(bool on) {
  if (enabled_ == on) return;
  enabled_ = on;
  // Under an inactive owner only the flag changes; ActivateComponent reads it at the next
  // activation.
  if (!owner_ || destroyed_ || !owner_->activeInHierarchy()) return;
  if (on)
    owner_->ActivateComponent(this);
  else if (enabledCalled_) {
    // Cleared first, so an OnDisable that deactivates the object is not called again.
    enabledCalled_ = false;
    OnDisable();
  }
}

RoutineHandle Component::StartRoutine(Routine routine) {
  if (!owner_ || !owner_->activeInHierarchy() || destroyed_) {
    Log::Warning("Routine not started: object '", owner_ ? owner_->name : std::string("?"), "' is inactive");
    return {};
  }
  return owner_->scene()->routines().Start(this, std::move(routine));
}

void Component::StopRoutine(RoutineHandle& handle) {
  if (owner_) owner_->scene()->routines().Stop(handle);
  handle = {};
}

void Component::StopAllRoutines() {
  if (owner_) owner_->scene()->routines().StopAllOf(this);
}

}  // namespace qorm
