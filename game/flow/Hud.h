#pragma once
// The play screen: destroyed share, registry counts, time speed, the time and gravity controls,
// the freeze effect, the finish-level button, the desktop crosshair and the controls panel.
// Builders here are shared by the touch controls and the weapons panel so the screen has one look.
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/ui/Text.h"

namespace qorm {

class Scene;
class DebriManager;
class GameManager;
class GameObject;
class Image;
class BasicLabel;
class Button;
class Slider;

namespace HudStyle {
constexpr glm::vec4 kPanel{0.05f, 0.07f, 0.11f, 0.82f};
constexpr glm::vec4 kPanelEdge{1, 1, 1, 0.10f};
constexpr glm::vec4 kCaption{0.62f, 0.72f, 0.86f, 1};
constexpr glm::vec4 kText{0.96f, 0.97f, 1, 1};
constexpr glm::vec4 kGold{1, 0.78f, 0.25f, 1};
constexpr glm::vec4 kCyan{0.45f, 0.85f, 1, 1};
constexpr glm::vec4 kIce{0.66f, 0.9f, 1, 1};
constexpr glm::vec4 kButton{0.16f, 0.22f, 0.32f, 0.95f};
constexpr glm::vec4 kGo{0.2f, 0.72f, 0.38f, 1};

// A rounded dark panel with a faint edge and a shadow.
Image* Panel(GameObject* parent, const char* name, glm::vec2 anchor, glm::vec2 size, glm::vec2 pos);
BasicLabel* Label(GameObject* parent, const char* name, glm::vec2 anchor, glm::vec2 size, glm::vec2 pos, float fontSize,
                  HAlign align, glm::vec4 color, const std::string& text = {});
// A filled shape (corner radius r; r = size/2 makes a disc), not catching the pointer.
Image* Shape(GameObject* parent, const char* name, glm::vec2 anchor, glm::vec2 size, glm::vec2 pos, glm::vec4 color,
             float r = 0);
// A rounded button with a caption (text may be empty when icons are drawn on it).
Button* TextButton(GameObject* parent, const char* name, const std::string& text, glm::vec2 anchor, glm::vec2 size,
                   glm::vec2 pos, glm::vec4 color, float fontSize = 28);
// Icons drawn from shapes, centred at `pos` of the parent's centre: "clock", "snow", "stopwatch",
// "restart", "record", "pause".
GameObject* Icon(GameObject* parent, const std::string& kind, glm::vec2 pos, float size, glm::vec4 color);
// A slider with a caption on its left and a value label on its right.
Slider* SliderRow(GameObject* parent, const char* name, const std::string& caption, float y, float width, float lo,
                  float hi, float value, BasicLabel** valueLabel = nullptr);
}  // namespace HudStyle

// Live parts of the play screen that follow the game each frame (no allocation per frame).
class Hud : public Component {
  QORM_COMPONENT(Hud)
 public:
  static Hud* instance;
  bool touch = false;
  Ref<GameObject> crosshair;       // desktop crosshair, shown while aiming
  Ref<GameObject> controlsPanel;   // the key list
  Ref<GameObject> controlsRows;    // rows, rebuilt when the mode changes
  Ref<GameObject> showControlsBtn; // the small button that brings the list back
  Ref<Image> progressFill;
  Ref<Image> speedPips[5];
  Ref<BasicLabel> gravityValue;
  Ref<GameObject> bestCaption;
  Ref<BasicLabel> bestValue;
  std::vector<Ref<Image>> freezeButtons;  // lit while time is frozen

  // What the controls panel lists: the keys of the mode the player is in.
  enum class Mode : int32_t { None = -1, Preview = 0, Walk = 1, Fly = 2, PointerFree = 3 };
  static constexpr const char* kHiddenKey = "HudControlsHidden";  // present: the list is hidden

  ~Hud() override;
  void Awake() override;
  void Start() override;
  void Update() override;
  void SetControlsShown(bool on);
  bool controlsShown() const;
  void ToggleControls() { SetControlsShown(!controlsShown()); }
  Mode mode() const { return mode_; }
  // Key names of an action of the player's input map, as a player reads them ("W", "Shift", "LMB").
  static std::vector<std::string> KeysOf(const std::string& action);

 private:
  Mode CurrentMode() const;
  void RebuildRows(Mode m);
  Mode mode_ = Mode::None;
};

// Builds the HUD canvas and hands its labels to the managers. Returns the canvas object.
GameObject* BuildHud(Scene& scene, DebriManager* debris, GameManager* game, bool touch = false);
// The time-speed slider with its level steps, the freeze button and the gravity slider, in a
// column `width` wide from the top of `parent`; hands the sliders to the game manager.
float BuildTimeControls(GameObject* parent, GameManager* game, float width, float top);

}  // namespace qorm
