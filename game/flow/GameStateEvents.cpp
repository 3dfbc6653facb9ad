/*
 * Publishes the first instance to awake and clears the pointer when that one is destroyed.
 */
#include "game/flow/GameStateEvents.h"

namespace qorm {

GameStateEvents* GameStateEvents::Instance = nullptr;

GameStateEvents::~GameStateEvents() {
  if (Instance == this) Instance = nullptr;
}

void GameStateEvents::Awake() {
  if (!Instance) Instance = this;
}

}  // namespace qorm
