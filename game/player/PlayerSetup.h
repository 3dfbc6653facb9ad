#pragma once
// Builds the player: camera rig (free camera, physics body with its camera, map-preview camera),
// the controller and its input, the touch controls, the on-screen log line and the start prompt.
#include <string>

namespace qorm {

class Scene;
class GameWorld;
class GameObject;
class PlayerController;
class MobileControls;
class UserLogger;
class TouchJoystick;
class Rigidbody;

struct PlayerSetupOptions {
  std::string platform = "desktop";  // "desktop", "android" or "ios": the phones show the touch controls
  bool startInPreview = true;        // false: play starts at once (tests, benchmarks)
  bool playPrompt = true;            // "press Space" starts play (no menus in front of the map)
};

struct PlayerRig {
  PlayerController* controller = nullptr;
  GameObject* freeCam = nullptr;
  GameObject* body = nullptr;
  GameObject* bodyCam = nullptr;
  GameObject* previewCam = nullptr;
  Rigidbody* bodyRigidbody = nullptr;
  GameObject* touchCanvas = nullptr;
  GameObject* touchHolder = nullptr;
  MobileControls* mobileControls = nullptr;
  TouchJoystick* moveStick = nullptr;
  TouchJoystick* fireStick = nullptr;
  GameObject* jumpButton = nullptr;
  GameObject* lookSurface = nullptr;
  UserLogger* logger = nullptr;
};

bool IsTouchPlatform(const std::string& platform);

// Uses world.camera as the controller's object (it keeps the "MainCamera" tag, gives its pose to
// the free camera and loses its own Camera: the three rig cameras take turns).
PlayerRig SetUpPlayer(Scene& scene, GameWorld& world, const PlayerSetupOptions& options);

}  // namespace qorm
