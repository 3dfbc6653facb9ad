#pragma once
// The on-screen log line: one short message at a time, for a number of unscaled seconds.
#include <string>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/routine/Routine.h"

namespace qorm {

class BasicLabel;
class Scene;

class UserLogger : public Component {
  QORM_COMPONENT(UserLogger)
 public:
  static UserLogger* Instance;

  Ref<GameObject> logCanvas;
  Ref<BasicLabel> logT;
  glm::vec4 startColor{1, 1, 1, 1};
  RoutineHandle coroutine;

  ~UserLogger() override;
  void Awake() override;
  void OnDestroy() override;

  void LogMessage(const std::string& msg, float duration);
  void LogMessageWhite(const std::string& msg, float duration);
  Routine Log(std::string msg, float time);

  // The log line's own canvas: a rounded pill near the top of the screen, hidden until used.
  static UserLogger* Build(Scene& scene);
};

}  // namespace qorm
