#pragma once
// The screens around play: main menu, bundle chooser, map chooser with its locked-bundle panel,
// the pause menu and the terrain switcher. Built once at start on one canvas and bound to the
// catalogue (MapManager) and the game-flow manager (GameManager). Every button is named after
// the call it makes ("NextPackID(true)"), so scenarios and tests press it by that name.
#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace qorm {

class AnimatedContainer;
class BasicLabel;
class Button;
class GameWorld;
class Image;
class RectTransform;
class Scene;
class Toggle;

// What the map chooser shows beside the catalogue's own labels: the bundle's name, who made the
// map and how big it is, its star thresholds and best share, and whether the bundle is locked.
class MapPickerInfo : public Component {
  QORM_COMPONENT(MapPickerInfo)
 public:
  Ref<BasicLabel> bundleNameT;
  Ref<BasicLabel> sizeT;
  Ref<BasicLabel> thresholdT[4];
  Ref<BasicLabel> maxProgressT;
  Ref<BasicLabel> startLabelT;
  Ref<Image> startImage;
  Ref<GameObject> bundleLockedBadge;  // on the bundle chooser
  Ref<Toggle> challengeModTgl;         // the campaign's challenge toggle, shown here
  bool challengeOn() const;

  void OnEnable() override;
  void OnDisable() override;
  // Rewrites everything for the current bundle and map (the catalogue calls it when it shows one).
  void Refresh();

 private:
  int listener_ = 0;
};

// Two placements of one rect, for wide and for tall screens; switches when the canvas turns.
class ResponsivePlace : public Component {
  QORM_COMPONENT(ResponsivePlace)
 public:
  struct Placement {
    glm::vec2 anchor{0.5f, 0.5f}, size{100, 100}, position{0, 0};
  };
  Placement wide, tall;
  void LateUpdate() override;

 private:
  int applied_ = -1;  // 0 wide, 1 tall
};

struct MenuScreens {
  GameObject* canvas = nullptr;
  AnimatedContainer* mainMenu = nullptr;
  AnimatedContainer* catalogue = nullptr;  // holds both choosers
  AnimatedContainer* bundleChooser = nullptr;
  AnimatedContainer* mapChooser = nullptr;
  AnimatedContainer* pause = nullptr;
  AnimatedContainer* playing = nullptr;
  MapPickerInfo* info = nullptr;
};

// Builds the screens and binds them to world.mapManager and world.gameManager; the HUD (when
// built) becomes the in-play interface that shows only while a level runs.
MenuScreens BuildMenus(Scene& scene, GameWorld& world, bool touch);
// Makes another canvas (weapons panel, touch controls) show only while a level runs.
AnimatedContainer* ShowOnlyInPlay(GameObject* canvas);

}  // namespace qorm
