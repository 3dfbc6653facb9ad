/*
 * Describes the game's controls as data and turns that description into live input actions. Build
 * fills one map with actions and their keyboard, mouse and gamepad bindings, and Description keeps
 * the result for the whole program. Each construction, copy or assignment makes a new asset from
 * it, then Bind looks the actions up by name and stores references to them. Those references point
 * into the instance's own asset, so Bind has to run whenever the asset is replaced.
 */
#include "game/player/PlayerInputActions.h"

namespace qorm {

namespace {
using T = InputActionType;
using V = InputValueType;
using B = InputBindingDesc;

InputActionAssetDesc Build() {
  InputActionAssetDesc asset;
  asset.name = "PlayerInputActions";
  asset.controlSchemes = {{"Keyboard", "Keyboard", {"<Keyboard>", "<Mouse>"}}, {"GamePad", "GamePad", {"<Gamepad>"}}};
  InputActionMapDesc m;
  m.name = "Player";
  const char* kb = "Keyboard";
  m.Add("Move", T::Button, V::Vector2)
      .Bind(B::Vector2("Move", "<Keyboard>/w", "<Keyboard>/s", "<Keyboard>/a", "<Keyboard>/d",
                       CompositeMode::DigitalNormalized, kb))
      .Bind(B::Vector2("Move", "<Gamepad>/leftStick/up", "<Gamepad>/leftStick/down", "<Gamepad>/leftStick/left",
                       "<Gamepad>/leftStick/right", CompositeMode::Analog));
  m.Add("Elevate", T::Button, V::Axis).Bind(B::Axis1D("Elevate", "<Keyboard>/e", "<Keyboard>/q", kb));
  m.Add("SpeedUp", T::PassThrough, V::Axis).Bind(B::Axis1D("1D Axis", "<Keyboard>/shift", "<Keyboard>/ctrl", kb));
  // The right stick looks around too (a pad could not turn otherwise); its full tilt turns about
  // as fast as a brisk mouse.
  constexpr float kStickLook = 7;
  // Mouse movement is passed on unscaled, while the stick goes through a deadzone and then a
  // factor: a full tilt of 1 becomes 7.
  m.Add("RotationX", T::Value, V::Axis)
      .Bind(B::Path("<Mouse>/delta/x", kb))
      .Bind(B::Path("<Gamepad>/rightStick/x").With(InputProcessor::AxisDeadzone()).With(InputProcessor::Scale(kStickLook)));
  m.Add("RotationY", T::Value, V::Axis)
      .Bind(B::Path("<Mouse>/delta/y", kb))
      .Bind(B::Path("<Gamepad>/rightStick/y").With(InputProcessor::AxisDeadzone()).With(InputProcessor::Scale(kStickLook)));
  m.Add("Shoot", T::PassThrough, V::Button)
      .Bind(B::Path("<Mouse>/leftButton", kb).With(InputInteraction::Press()))
      .Bind(B::Path("<Gamepad>/buttonWest"));
  m.Add("AlternativeShoot", T::PassThrough, V::Button)
      .Bind(B::Path("<Mouse>/rightButton", kb).With(InputInteraction::Press()));
  // Ctrl is also the second key of SpeedUp's axis, so a change of key here leaves that binding as
  // it was.
  m.Add("Crouch", T::Button, V::Button).With(InputInteraction::Press()).Bind(B::Path("<Keyboard>/ctrl", kb));
  m.Add("Jump", T::Button, V::Button).With(InputInteraction::Press()).Bind(B::Path("<Keyboard>/space", kb));
  m.Add("Slot1", T::Button, V::Button).Bind(B::Path("<Keyboard>/1"));
  m.Add("Slot2", T::Button, V::Button).Bind(B::Path("<Keyboard>/2"));
  m.Add("Slot3", T::Button, V::Button).Bind(B::Path("<Keyboard>/3"));
  m.Add("Slot4", T::Button, V::Button).Bind(B::Path("<Keyboard>/4"));
  m.Add("SwitchTimer", T::Button, V::Button).Bind(B::Path("<Keyboard>/t"));
  m.Add("ScrollWheel", T::Value, V::Vector2).Bind(B::Path("<Mouse>/scroll"));
  m.Add("Tab", T::Button, V::Button).Bind(B::Path("<Keyboard>/tab"));
  m.Add("Inentory", T::Button, V::Button).Bind(B::Path("<Keyboard>/b"));
  m.Add("TimeFreeze", T::Button, V::Button).Bind(B::Path("<Keyboard>/f", kb));
  m.Add("BackBtn", T::Button, V::Button).Bind(B::Path("<Keyboard>/escape", kb));
  // Only the value actions check the controls' state when enabled.
  for (InputActionDesc& a : m.actions) a.initialStateCheck = a.type == T::Value;
  asset.maps.push_back(std::move(m));
  return asset;
}
}  // namespace

const InputActionAssetDesc& PlayerInputActions::Description() {
  static const InputActionAssetDesc desc = Build();
  return desc;
}

PlayerInputActions::PlayerInputActions() : asset_(Description()) { Bind(); }
// The source is ignored on purpose: its references belong to its own asset and must not be shared.
PlayerInputActions::PlayerInputActions(const PlayerInputActions&) : asset_(Description()) { Bind(); }
PlayerInputActions& PlayerInputActions::operator=(const PlayerInputActions&) {
  // Even self-assignment starts afresh here. Bind must follow at once, because player_ still holds
  // references taken from the previous asset.
  asset_ = InputActionAsset(Description());
  Bind();
  return *this;
}
PlayerInputActions::~PlayerInputActions() { asset_.Disable(); }

bool PlayerInputActions::enabled() const { return player_->map.enabled(); }

void PlayerInputActions::Bind() {
  InputActionMap& m = asset_["Player"];
  // The fields are filled by position and nearly all have the same type, so two swapped entries
  // would compile and silently exchange controls. Keep the order of PlayerActions, with the map
  // last, and spell the names exactly as in Build, "Inentory" included.
  player_.reset(new PlayerActions{m["Move"],       m["Elevate"],     m["SpeedUp"],  m["RotationX"],
                                  m["RotationY"],  m["Shoot"],       m["AlternativeShoot"], m["Jump"],
                                  m["Slot1"],      m["Slot2"],       m["Slot3"],    m["Slot4"],
                                  m["SwitchTimer"], m["ScrollWheel"], m["Tab"],     m["Inentory"],
                                  m["TimeFreeze"], m["BackBtn"],     m});
}

}  // namespace qorm
