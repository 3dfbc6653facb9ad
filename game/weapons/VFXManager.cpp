#include "game/weapons/VFXManager.h"

namespace qorm {

VFXManager* VFXManager::instance = nullptr;

VFXManager::~VFXManager() {
  if (instance == this) instance = nullptr;
}

void VFXManager::Awake() { instance = this; }

}  // namespace qorm
