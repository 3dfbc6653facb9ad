#pragma once
// Whether gameplay is running: set when a level starts, cleared when a map is rebuilt.
#include "engine/core/Component.h"

namespace qorm {

class GameStateEvents : public Component {
  QORM_COMPONENT(GameStateEvents)
 public:
  static GameStateEvents* Instance;  // the first one created
  bool isInGamePlay = false;

  ~GameStateEvents() override;
  void Awake() override;
  void GameplayStartEvent() { isInGamePlay = true; }
  void GameplayStopEvent() { isInGamePlay = false; }
};

}  // namespace qorm
