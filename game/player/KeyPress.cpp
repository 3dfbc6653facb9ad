#include "game/player/KeyPress.h"

#include "engine/time/Time.h"

namespace qorm {

void KeyPressListener::Update() {
  if (Input::keyboardPresent() && Input::GetKeyDown(key())) eventToPerform.Invoke();
}

void FastEscapeTap::Update() {
  if (!Input::keyboardPresent() || !Input::GetKeyDown(Key::Escape)) return;
  const float now = Time::unscaledTime();
  // lastEscPress 0 means no first tap is pending (so a lone press right after start never fires).
  if (lastEscPress > 0 && tapCD > now - lastEscPress) {
    eventToPerform.Invoke();
    lastEscPress = 0;
  } else {
    lastEscPress = now;
  }
}

}  // namespace qorm
