/*
 * Builds the in-game overlay from code and keeps it current. HudStyle supplies the building blocks
 * (panels, labels, shapes, buttons, slider rows and icons), and BuildHud puts them together on one
 * canvas. Its number labels are handed to the debris and game managers, while Hud::Update polls
 * those managers each frame for the progress bar, speed pips and freeze buttons. On desktop,
 * Update also follows the player's mode to switch the crosshair and rebuild the key list. Buttons
 * and sliders act through the static manager instances, looked up at the moment of use.
 */
#include "game/flow/Hud.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/input/Input.h"
#include "engine/prefs/Prefs.h"
#include "engine/ui/UI.h"
#include "game/flow/GameManager.h"
#include "game/flow/HudPlacement.h"
#include "game/flow/HudTexts.h"
#include "game/localisation/LanguageManager.h"
#include "game/player/PlayerController.h"
#include "game/player/PlayerInputActions.h"
#include "game/structure/DebriManager.h"

namespace qorm {

using namespace HudStyle;
using Spot = HudPlacement::Spot;

// ---- style ----

Image* HudStyle::Panel(GameObject* parent, const char* name, glm::vec2 anchor, glm::vec2 size, glm::vec2 pos) {
  // Makes a filled background plus a stretched child image that draws the border. Both have
  // raycastTarget off, so a panel does not catch the pointer itself; only the controls placed on
  // it do.
  GameObject* go = UI::CreateObject(name, parent);
  go->GetComponent<RectTransform>()->Place(anchor, size, pos);
  auto* img = go->AddComponent<Image>();
  img->color = kPanel;
  img->cornerRadius = 20;
  img->raycastTarget = false;
  img->shadow.enabled = true;
  img->shadow.color = {0, 0, 0, 0.3f};
  GameObject* edge = UI::CreateObject("Edge", go);
  edge->GetComponent<RectTransform>()->Stretch();
  auto* e = edge->AddComponent<Image>();
  e->color = kPanelEdge;
  e->cornerRadius = 20;
  e->borderWidth = 2;
  e->raycastTarget = false;
  return img;
}

// Creates a single-line label that shrinks to fit its box. A text starting with "hud." is bound by
// the key after that prefix, any other text is set as it stands, and an empty text leaves the
// label for the caller to fill.
BasicLabel* HudStyle::Label(GameObject* parent, const char* name, glm::vec2 anchor, glm::vec2 size, glm::vec2 pos,
                            float fontSize, HAlign align, glm::vec4 color, const std::string& text) {
  GameObject* go = UI::CreateObject(name, parent);
  go->GetComponent<RectTransform>()->Place(anchor, size, pos);
  auto* l = go->AddComponent<BasicLabel>();
  l->fontSize = fontSize;
  l->alignment = align;
  l->verticalAlignment = VAlign::Middle;
  l->color = color;
  l->wrap = false;
  l->bestFit = true;  // long translations shrink instead of spilling out of their panel
  l->bestFitMaxSize = static_cast<int>(fontSize);
  // The label may shrink to 60% of its size but not below 10: a 24 label goes down to 14, and a 16
  // label would reach 9 and is held at 10.
  l->bestFitMinSize = std::max(10, static_cast<int>(fontSize * 0.6f));
  l->outline.width = 1.5f;
  l->outline.color = {0, 0, 0, 0.6f};
  // "hud.<key>" texts follow the language; anything else is shown as given.
  if (text.rfind("hud.", 0) == 0)
    SetHudText(l, text.substr(4));
  else if (!text.empty())
    l->SetText(text);
  return l;
}

// The common brick for icons, bars and key caps. A radius of half the size gives a disc, and
// callers turn that into a ring by setting borderWidth on the returned image. It ignores the
// pointer, so a shape laid over a button does not block the click.
Image* HudStyle::Shape(GameObject* parent, const char* name, glm::vec2 anchor, glm::vec2 size, glm::vec2 pos,
                       glm::vec4 color, float r) {
  GameObject* go = UI::CreateObject(name, parent);
  go->GetComponent<RectTransform>()->Place(anchor, size, pos);
  auto* img = go->AddComponent<Image>();
  img->color = color;
  img->cornerRadius = r;
  img->raycastTarget = false;
  return img;
}

// An empty text creates no label, which lets a caller add its own with a different layout, as the
// freeze and hide buttons do. Unlike Shape, this leaves the image's raycastTarget alone, because
// the button has to receive the pointer.
Button* HudStyle::TextButton(GameObject* parent, const char* name, const std::string& text, glm::vec2 anchor,
                             glm::vec2 size, glm::vec2 pos, glm::vec4 color, float fontSize) {
  GameObject* go = UI::CreateObject(name, parent);
  go->GetComponent<RectTransform>()->Place(anchor, size, pos);
  auto* img = go->AddComponent<Image>();
  img->color = color;
  // The rounding follows the shorter side, so wide buttons keep modest corners: 440 by 104 gives a
  // radius of about 31.
  img->cornerRadius = std::min(size.x, size.y) * 0.3f;
  img->shadow.enabled = true;
  img->shadow.color = {0, 0, 0, 0.3f};
  auto* b = go->AddComponent<Button>();
  b->targetGraphic = img;
  if (!text.empty()) Label(go, "Text", {0.5f, 0.5f}, size - glm::vec2(16, 8), {0, 0}, fontSize, HAlign::Center, kText, text);
  return b;
}

// Lays out a caption and value on top and a slider below in a row 96 high, with y measured from
// the parent's top edge. Callers must step down by more than 96 to keep rows apart. The value
// label starts without text, and is handed back only if the caller passes a pointer for it.
Slider* HudStyle::SliderRow(GameObject* parent, const char* name, const std::string& caption, float y, float width,
                            float lo, float hi, float value, BasicLabel** valueLabel) {
  // The slider itself carries the name: it is what a player (and a scripted click) touches.
  GameObject* row = UI::CreateObject(std::string(name) + " Row", parent);
  row->GetComponent<RectTransform>()->Place({0.5f, 1}, {width, 96}, {0, y});
  Label(row, "Caption", {0, 1}, {width * 0.7f, 34}, {0, 0}, 24, HAlign::Left, kCaption, caption);
  BasicLabel* v = Label(row, "Value", {1, 1}, {width * 0.3f, 34}, {0, 0}, 26, HAlign::Right, kText);
  if (valueLabel) *valueLabel = v;
  Slider* s = UI::CreateSlider(row, name, lo, hi, value);
  s->GetComponent<RectTransform>()->Place({0.5f, 0}, {width - 28, 44}, {0, 6});
  // The slider's parts are restyled after creation, and each is checked first, so a slider lacking
  // one simply keeps its default look there.
  if (auto* track = s->GetComponent<Image>()) track->color = {0.12f, 0.16f, 0.24f, 1};
  if (RectTransform* f = s->fillRect.Get())
    if (auto* fill = f->GetComponent<Image>()) fill->color = kCyan * glm::vec4(0.8f, 0.8f, 0.8f, 1);
  if (RectTransform* h = s->handleRect.Get()) h->sizeDelta = {52, 52};
  return s;
}

// ---- icons drawn from shapes ----

namespace {
// This and the next three icons share one signature so that BuildHud can pick them from a function
// table by row. They are anchored at the left middle of their parent.
void BlockIcon(GameObject* p, glm::vec2 pos, glm::vec4 c) {
  Shape(p, "Icon", {0, 0.5f}, {22, 22}, pos, c, 4);
}
void DebrisIcon(GameObject* p, glm::vec2 pos, glm::vec4 c) {
  GameObject* g = UI::CreateObject("Icon", p);
  g->GetComponent<RectTransform>()->Place({0, 0.5f}, {24, 24}, pos);
  Shape(g, "A", {0, 0}, {11, 11}, {0, 0}, c, 2);
  Shape(g, "B", {1, 0}, {9, 9}, {0, 2}, c, 2);
  Shape(g, "C", {0.5f, 1}, {10, 10}, {1, 0}, c, 2);
}
void FrozenIcon(GameObject* p, glm::vec2 pos, glm::vec4 c) {
  GameObject* g = UI::CreateObject("Icon", p);
  g->GetComponent<RectTransform>()->Place({0, 0.5f}, {24, 24}, pos);
  Shape(g, "V", {0.5f, 0.5f}, {5, 24}, {0, 0}, c, 2);
  Shape(g, "H", {0.5f, 0.5f}, {24, 5}, {0, 0}, c, 2);
  Shape(g, "Core", {0.5f, 0.5f}, {11, 11}, {0, 0}, c, 5.5f);
}
void BodiesIcon(GameObject* p, glm::vec2 pos, glm::vec4 c) {
  GameObject* g = UI::CreateObject("Icon", p);
  g->GetComponent<RectTransform>()->Place({0, 0.5f}, {24, 24}, pos);
  Shape(g, "A", {0, 0}, {14, 14}, {0, 0}, c, 7);
  Shape(g, "B", {1, 1}, {13, 13}, {0, 0}, c, 3);
}
// Draws a ring with two hands. Each hand is shifted outwards from the centre by slightly less than
// half its length, so it starts just past the middle: the upright one runs from -0.04 to 0.32 of
// the size.
void ClockIcon(GameObject* p, glm::vec2 anchor, glm::vec2 pos, float size, glm::vec4 c) {
  Image* ring = Shape(p, "Clock", anchor, {size, size}, pos, c, size * 0.5f);
  ring->borderWidth = 3;
  Shape(ring->gameObject(), "Hand", {0.5f, 0.5f}, {3, size * 0.36f}, {0, size * 0.14f}, c, 1.5f);
  Shape(ring->gameObject(), "Hand2", {0.5f, 0.5f}, {size * 0.3f, 3}, {size * 0.13f, 0}, c, 1.5f);
}
void CrackIcon(GameObject* p, glm::vec2 anchor, glm::vec2 pos, glm::vec4 c) {
  GameObject* g = UI::CreateObject("Icon", p);
  g->GetComponent<RectTransform>()->Place(anchor, {30, 26}, pos);
  Shape(g, "Left", {0, 0}, {14, 20}, {0, 0}, c, 3);
  Shape(g, "Right", {1, 1}, {12, 16}, {0, 0}, c, 3);
}
}  // namespace

// Draws a larger icon chosen by name, scaled from the one size value. An unknown kind is not an
// error: the caller still gets an object of the right size, only with nothing drawn in it.
GameObject* HudStyle::Icon(GameObject* parent, const std::string& kind, glm::vec2 pos, float size, glm::vec4 c) {
  GameObject* g = UI::CreateObject("Icon " + kind, parent);
  g->GetComponent<RectTransform>()->Place({0.5f, 0.5f}, {size, size}, pos);
  // Line width grows with the icon but stays at 3 or more, so small icons remain readable: size
  // 100 gives 9, size 20 gives 3 instead of 1.8.
  const float line = std::max(3.0f, size * 0.09f);
  if (kind == "clock" || kind == "stopwatch") {
    // The stopwatch ring is 86% of the size and lowered by 7%, which keeps its bottom on the
    // icon's edge (-0.07 - 0.43 = -0.5) and frees the space at the top for the crown.
    const float d = kind == "clock" ? size : size * 0.86f;
    Image* ring = Shape(g, "Ring", {0.5f, 0.5f}, {d, d}, {0, kind == "clock" ? 0 : -size * 0.07f}, c, d * 0.5f);
    ring->borderWidth = line;
    Shape(ring->gameObject(), "Hand", {0.5f, 0.5f}, {line, d * 0.34f}, {0, d * 0.13f}, c, line * 0.5f);
    Shape(ring->gameObject(), "Hand2", {0.5f, 0.5f}, {d * 0.28f, line}, {d * 0.12f, 0}, c, line * 0.5f);
    if (kind == "stopwatch") Shape(g, "Crown", {0.5f, 1}, {size * 0.28f, line * 1.4f}, {0, 0}, c, line * 0.5f);
  } else if (kind == "snow") {
    Shape(g, "V", {0.5f, 0.5f}, {line * 1.3f, size}, {0, 0}, c, line);
    Shape(g, "H", {0.5f, 0.5f}, {size, line * 1.3f}, {0, 0}, c, line);
    Shape(g, "Core", {0.5f, 0.5f}, {size * 0.42f, size * 0.42f}, {0, 0}, c, size * 0.21f);
    // Multiplying the half-unit offsets by 0.86 puts each tip's centre 0.43 of the size from the
    // middle. With a radius of 0.13 the tips reach 0.56, a little past the ends of the arms at
    // 0.5.
    for (glm::vec2 e : {glm::vec2(0, 0.5f), glm::vec2(0, -0.5f), glm::vec2(0.5f, 0), glm::vec2(-0.5f, 0)})
      Shape(g, "Tip", {0.5f, 0.5f}, {size * 0.26f, size * 0.26f}, e * size * 0.86f, c, size * 0.13f)->borderWidth = line * 0.8f;
  } else if (kind == "restart") {
    // An open ring with an arrow head: the gap is a quarter the ring leaves out.
    Image* ring = Shape(g, "Ring", {0.5f, 0.5f}, {size * 0.86f, size * 0.86f}, {0, 0}, c, size * 0.43f);
    ring->borderWidth = line;
    ring->fillMethod = Image::FillMethod::Horizontal;  // open on the right
    // At size 100 the ring is 86 wide, from -43 to 43, and a fill of 0.7 cuts it at about x = 17.
    // The arrow head centred at x = 20 therefore sits right at the cut.
    ring->fillAmount = 0.7f;
    Shape(g, "Head", {0.5f, 0.5f}, {size * 0.24f, size * 0.24f}, {size * 0.2f, size * 0.3f}, c, size * 0.05f);
  } else if (kind == "record") {
    Image* ring = Shape(g, "Ring", {0.5f, 0.5f}, {size, size}, {0, 0}, c, size * 0.5f);
    ring->borderWidth = line;
    // The dot keeps its own red whatever colour is passed in; only the ring takes the caller's
    // colour.
    Shape(g, "Dot", {0.5f, 0.5f}, {size * 0.5f, size * 0.5f}, {0, 0}, {0.95f, 0.25f, 0.2f, 1}, size * 0.25f);
  } else if (kind == "pause") {
    Shape(g, "Left", {0.5f, 0.5f}, {size * 0.26f, size * 0.8f}, {-size * 0.2f, 0}, c, size * 0.08f);
    Shape(g, "Right", {0.5f, 0.5f}, {size * 0.26f, size * 0.8f}, {size * 0.2f, 0}, c, size * 0.08f);
  }
  return g;
}

// ---- the live component ----

Hud* Hud::instance = nullptr;

// Clears the static pointer only if it still refers to this object, so destroying an old HUD after
// a new one has been built does not disconnect the new one.
Hud::~Hud() {
  if (instance == this) instance = nullptr;
}

void Hud::Awake() { instance = this; }

void Hud::Start() {
  // The key list is composed in code: compose it again in the new language.
  Ref<Hud> self(this);
  // Resetting the stored mode is enough: the next Update finds that it differs from the player's
  // mode and rebuilds the rows with fresh texts.
  if (LanguageManager* lm = LanguageManager::Instance) lm->onChangeLang.AddListener([self] {
      if (Hud* h = self.Get()) h->mode_ = Mode::None;
    });
}

// False when there is no controls panel at all, as on touch devices, where BuildHud does not
// create one.
bool Hud::controlsShown() const {
  GameObject* p = controlsPanel.Get();
  return p && p->activeSelf();
}

// Keeps the panel and the button that brings it back as opposites, so one of them is always there
// to click. The choice is stored as the presence of the key, not its value, and BuildHud tests it
// with HasKey. Without a preferences store the switch still works but is not remembered.
void Hud::SetControlsShown(bool on) {
  if (GameObject* p = controlsPanel.Get()) p->SetActive(on);
  if (GameObject* b = showControlsBtn.Get()) b->SetActive(!on);
  if (!Prefs::Current()) return;
  if (on)
    Prefs::DeleteKey(kHiddenKey);
  else
    Prefs::SetString(kHiddenKey, "");
}

// The order of the tests matters. Preview wins over the pointer state, and a free pointer wins
// over the way of moving, so Walk and Fly are reported only while the cursor is locked outside the
// preview.
Hud::Mode Hud::CurrentMode() const {
  PlayerController* pc = PlayerController::instance;
  if (!pc) return Mode::None;
  if (pc->InMapPreview()) return Mode::Preview;
  if (!pc->IsCursorLocked()) return Mode::PointerFree;
  return pc->usePhysicsBody ? Mode::Walk : Mode::Fly;
}

namespace {
// Turns an input binding path into the text for a key cap. Paths from other devices give an empty
// string, which KeysOf drops, so only mouse and keyboard bindings are listed. Mouse names are
// translated at the time of the call, which is why the rows have to be rebuilt after a language
// change.
std::string KeyName(const std::string& path) {
  if (path == "<Mouse>/leftButton") return HudText("lmb");
  if (path == "<Mouse>/rightButton") return HudText("rmb");
  // A prefix test, so that bindings to a single axis such as "<Mouse>/delta/x" are shown as the
  // mouse too.
  if (path.rfind("<Mouse>/delta", 0) == 0) return HudText("mouse");
  if (path == "<Mouse>/scroll") return HudText("wheel");
  const std::string k = "<Keyboard>/";
  if (path.rfind(k, 0) != 0) return {};
  std::string n = path.substr(k.size());
  if (n == "escape") return "Esc";
  if (n == "enter") return "Enter";
  // The cast to unsigned char is needed because toupper is undefined for negative values. A single
  // letter is capitalised whole; longer names get only their first letter raised, so "space"
  // becomes "Space".
  if (n.size() == 1) return std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(n[0]))));
  n[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(n[0])));
  return n;
}
}  // namespace

// Collects the display names for an action from every input map, in binding order and without
// repeats. An action that is not found gives an empty list.
std::vector<std::string> Hud::KeysOf(const std::string& action) {
  std::vector<std::string> keys;
  auto add = [&keys](const std::string& path) {
    std::string n = KeyName(path);
    if (!n.empty() && std::find(keys.begin(), keys.end(), n) == keys.end()) keys.push_back(n);
  };
  for (const InputActionMapDesc& m : PlayerInputActions::Description().maps)
    for (const InputActionDesc& a : m.actions) {
      if (a.name != action) continue;
      for (const InputBindingDesc& b : a.bindings) {
        if (b.composite == InputBindingDesc::Composite::Vector2) {
          // The order up, left, down, right makes a composite on those letters read as W, A, S, D.
          for (const std::string* p : {&b.up, &b.left, &b.down, &b.right}) add(*p);
        } else if (b.composite == InputBindingDesc::Composite::Axis1D) {
          add(b.positive);
          add(b.negative);
        } else {
          add(b.path);
        }
      }
    }
  return keys;
}

// Throws away the old rows and builds the list for the given mode, then fits the panel to it. Does
// nothing when the rows object is missing.
void Hud::RebuildRows(Mode m) {
  GameObject* rows = controlsRows.Get();
  if (!rows) return;
  Scene* scene = gameObject()->scene();
  // Loops over a copy of the child list, since destroying a child changes the original.
  // Destruction is immediate so that old and new rows do not exist together.
  for (Transform* c : std::vector<Transform*>(rows->transform().children())) scene->DestroyImmediate(c->gameObject());
  struct Row {
    std::vector<std::string> keys;
    const char* text;
  };
  std::vector<Row> list;
  // Joins the keys of several actions into one row, as for the two fire actions. Repeats are
  // removed within an action, not between actions.
  auto keys = [](std::initializer_list<const char*> actions) {
    std::vector<std::string> k;
    for (const char* a : actions)
      for (std::string& n : KeysOf(a)) k.push_back(std::move(n));
    return k;
  };
  switch (m) {
    case Mode::Preview: list = {{keys({"Jump"}), "play"}}; break;
    case Mode::PointerFree: list = {{{HudText("clickView")}, "lockPointer"}}; break;
    case Mode::Walk:
    case Mode::Fly:
      list.push_back({keys({"Move"}), m == Mode::Walk ? "walk" : "fly"});
      list.push_back({keys({"RotationX"}), "look"});
      if (m == Mode::Walk) list.push_back({keys({"Jump"}), "jump"});
      list.push_back({keys({"Elevate"}), "riseSink"});
      list.push_back({keys({"SpeedUp"}), "fastSmooth"});
      list.push_back({keys({"Shoot", "AlternativeShoot"}), "fire"});
      // Keys written out here, in the delay and timer rows and in the hide row are fixed texts;
      // they do not follow the input description, so a change of those keys must be made here as
      // well.
      list.push_back({{"1", "…", "0", ",", "."}, "weapon"});
      list.push_back({keys({"ScrollWheel"}), "timeSpeed"});
      list.push_back({keys({"TimeFreeze"}), "freezeTime"});
      list.push_back({keys({"SwitchTimer"}), "stopwatch"});
      list.push_back({{"+", "-"}, "delay"});
      list.push_back({{"Enter"}, "startTimer"});
      list.push_back({keys({"BackBtn"}), "freePointer"});
      break;
    case Mode::None: break;
  }
  // Added after the switch so that each mode's list ends with the way to hide the panel.
  list.push_back({{"H"}, "hidePanel"});

  constexpr float kRow = 40, kCapH = 32, kFont = 22;
  // Positions go down from the top edge, so y falls by one row height per row and ends as minus
  // the total height.
  float y = 0;
  for (const Row& r : list) {
    GameObject* row = UI::CreateObject("Row", rows);
    row->GetComponent<RectTransform>()->Place({0, 1}, {420, kRow}, {0, y});
    float x = 0;
    for (const std::string& k : r.keys) {
      if (k == "…") {  // a range: 1 … 0
        Label(row, "Range", {0, 0.5f}, {18, kCapH}, {x, 0}, kFont, HAlign::Center, kCaption, "…");
        x += 20;
        continue;
      }
      // Key caps grow with their name; UTF-8 continuation bytes do not count.
      size_t chars = 0;
      // Counts characters, not bytes, so translated names in other scripts do not get caps that
      // are far too wide. "Esc" gives 16 + 37.5 = 53.5, while "W" gives 28.5 and is raised to the
      // square 32.
      for (unsigned char ch : k) chars += (ch & 0xC0) != 0x80;
      const float w = std::max(kCapH, 16.0f + 12.5f * static_cast<float>(chars));
      Image* cap = Shape(row, "Key", {0, 0.5f}, {w, kCapH}, {x, 0}, {0.86f, 0.9f, 0.96f, 0.95f}, 7);
      cap->shadow.enabled = true;
      cap->shadow.offset = {0, -3};
      cap->shadow.softness = 2;
      cap->shadow.color = {0.35f, 0.42f, 0.55f, 1};
      BasicLabel* l = Label(cap->gameObject(), "Name", {0.5f, 0.5f}, {w, kCapH}, {0, 0}, kFont - 3, HAlign::Center,
                            {0.08f, 0.1f, 0.16f, 1}, k);
      // Label adds a dark outline meant for light text; on these pale caps with dark letters it
      // would only blur them.
      l->outline.width = 0;
      x += w + 6;
    }
    // Descriptions line up at x = 170 unless the keys need more space. Four one-letter caps end at
    // 4 * 38 = 152, so the text stays at 170; the weapon row ends at 172 and pushes its text to
    // 180.
    const float textX = std::max(x + 8, 170.0f);
    Label(row, "Does", {0, 0.5f}, {420 - textX, kRow}, {textX, 0}, kFont, HAlign::Left, kText, HudText(r.text));
    y -= kRow;
  }
  // The height is the 64 above the rows, the rows themselves and 16 below; y is negative, hence
  // the minus. Walk mode has 14 rows, giving 64 + 560 + 16 = 640. The 64 must match the offset of
  // the Rows object in BuildHud.
  if (GameObject* panel = controlsPanel.Get())
    if (auto* rt = panel->GetComponent<RectTransform>()) rt->sizeDelta.y = 64 - y + 16;
}

// Polls the managers each frame, so nothing needs to notify the HUD. Every manager and widget is
// checked first, which lets it run in worlds built without some of them.
void Hud::Update() {
  if (DebriManager* dm = DebriManager::instance)
    if (Image* f = progressFill.Get()) f->fillAmount = std::clamp(dm->mapProgress(), 0.0f, 1.0f);
  if (GameManager* gm = GameManager::Instance) {
    // While time is frozen the level counts as 0 and the five pips go dim. Otherwise a speed state
    // of 3 lights pips 0, 1 and 2.
    const int level = gm->timeFreeze ? 0 : gm->curSpeedState;
    for (int i = 0; i < 5; ++i)
      if (Image* pip = speedPips[i].Get()) pip->color = i < level ? kCyan : glm::vec4(1, 1, 1, 0.14f);
    for (auto& b : freezeButtons)
      if (Image* img = b.Get()) img->color = gm->timeFreeze ? glm::vec4(0.3f, 0.62f, 0.9f, 1) : kButton;
  }
  // Shows the "best" caption only while its value has text. The comparison is true just when the
  // caption's state is wrong, so SetActive is called on a change and not every frame.
  if (BasicLabel* bv = bestValue.Get())
    if (GameObject* bc = bestCaption.Get(); bc && bc->activeSelf() == bv->text().empty()) bc->SetActive(!bv->text().empty());
  // Touch layouts have no crosshair, key list or H key, so the rest is for desktop.
  if (touch) return;

  PlayerController* pc = PlayerController::instance;
  const Mode m = CurrentMode();
  if (GameObject* c = crosshair.Get()) {
    const bool aim = m == Mode::Walk || m == Mode::Fly;
    if (c->activeSelf() != aim) c->SetActive(aim);
  }
  // Rebuilding destroys and recreates the rows, so it is done only when the mode has changed.
  // Storing the mode first keeps it from repeating on the next frame.
  if (m != mode_) {
    mode_ = m;
    RebuildRows(m);
  }
  if (pc && Input::GetKeyDown(Key::H)) ToggleControls();
}

// ---- time and gravity controls ----

float BuildTimeControls(GameObject* parent, GameManager* gm, float width, float top) {
  // Stacks the speed slider, freeze button and gravity slider downwards from top and returns the y
  // below them, so a caller can continue from there. Starting at -12, the steps of 108, 80 and 100
  // end at -300.
  float y = top;
  BasicLabel* speedValue = nullptr;
  Slider* speed = SliderRow(parent, "UpdateTimeSpeedSlider()", HudKey("speed"), y, width, 0.3f, 1.0f,
                            gm ? gm->curTimeSpeed : 0.6f, &speedValue);
  // The listeners here look the manager up when they run instead of capturing gm, so they do
  // nothing if there is no manager at that moment.
  speed->onValueChanged.AddListener([](float v) {
    if (GameManager* g = GameManager::Instance) g->UpdateTimeSpeedSlider(v);
  });
  if (speedValue) speedValue->gameObject()->SetActive(false);  // the time panel shows the speed
  // Level steps either side of the caption's row, thumb-sized.
  GameObject* speedRow = speed->transform().parent()->gameObject();
  // The offset of -72 leaves room for the 64-wide plus button at the right edge and a gap of 8.
  Button* slower = TextButton(speedRow, "ChangeSpeedLevel(false)", "-", {1, 1}, {64, 44}, {-72, 4}, kButton, 30);
  slower->onClick.AddListener([] {
    if (GameManager* g = GameManager::Instance) g->ChangeSpeedLevel(false);
  });
  Button* faster = TextButton(speedRow, "ChangeSpeedLevel(true)", "+", {1, 1}, {64, 44}, {0, 4}, kButton, 30);
  faster->onClick.AddListener([] {
    if (GameManager* g = GameManager::Instance) g->ChangeSpeedLevel(true);
  });
  y -= 108;

  // The text is left empty so that no centred label is made; the one added below is left-aligned
  // and leaves space for the icon and the key cap.
  Button* freeze = TextButton(parent, "SwitchFreezeTime()", "", {0.5f, 1}, {width, 64}, {0, y}, kButton);
  FrozenIcon(freeze->gameObject(), {22, 0}, kIce);
  Label(freeze->gameObject(), "Text", {0, 0.5f}, {width - 130, 56}, {60, 0}, 26, HAlign::Left, kText, HudKey("freeze"));
  Image* keycap = Shape(freeze->gameObject(), "Key", {1, 0.5f}, {36, 34}, {-16, 0}, {0.86f, 0.9f, 0.96f, 0.9f}, 7);
  // The cap shows the first key bound to the action, with "F" as the fallback when no binding can
  // be named.
  const std::vector<std::string> fk = Hud::KeysOf("TimeFreeze");
  Label(keycap->gameObject(), "Name", {0.5f, 0.5f}, {36, 34}, {0, 0}, 20, HAlign::Center, {0.08f, 0.1f, 0.16f, 1},
        fk.empty() ? "F" : fk.front())
      ->outline.width = 0;
  freeze->onClick.AddListener([] {
    if (GameManager* g = GameManager::Instance) g->SwitchFreezeTime();
  });
  // Registers the button's image so that Update can recolour it when time freezes. This needs
  // Hud::instance to be set already; without it the button still works but keeps its colour.
  if (Hud* h = Hud::instance) h->freezeButtons.push_back(freeze->GetComponent<Image>());
  y -= 80;

  BasicLabel* gravValue = nullptr;
  Slider* grav = SliderRow(parent, "SetGravity()", HudKey("gravity"), y, width, 0, 20, 9.81f, &gravValue);
  auto showGravity = [](BasicLabel* l, float v) {
    if (!l) return;
    char buf[16];
    // One decimal is enough for a slider from 0 to 20: 9.81 is shown as "9.8", and the longest
    // text easily fits the buffer.
    std::snprintf(buf, sizeof buf, "%.1f", v);
    l->SetText(buf);
  };
  // Written once by hand, because the listener that updates the label is added afterwards and runs
  // only when the value changes.
  showGravity(gravValue, 9.81f);
  // The label is held through a Ref because the slider's listener could run after the label has
  // been destroyed; showGravity accepts null for that case.
  Ref<BasicLabel> gv(gravValue);
  grav->onValueChanged.AddListener([gv, showGravity](float v) {
    if (GameManager* g = GameManager::Instance) g->SetGravity(v);
    showGravity(gv.Get(), v);
  });
  y -= 100;
  if (gm) {
    gm->_timeSpeedSlider = speed;
    gm->_gravSlider = grav;
  }
  if (Hud* h = Hud::instance) h->gravityValue = gravValue;
  return y;
}

// ---- the canvas ----

GameObject* BuildHud(Scene& s, DebriManager* dm, GameManager* gm, bool touch) {
  // Creates the canvas and its widgets and returns the canvas object. Either manager may be null:
  // its labels then keep what they were given here. Objects made earlier lie under later ones, so
  // the order of the sections is also the drawing order.
  GameObject* canvasObj = s.CreateObject("HUD");
  canvasObj->AddComponent<RectTransform>();
  auto* canvas = canvasObj->AddComponent<Canvas>();
  canvas->referenceResolution = {1920, 1080};
  canvas->matchWidthOrHeight = 0.5f;
  auto* hud = canvasObj->AddComponent<Hud>();
  hud->touch = touch;
  // Set here directly so that BuildTimeControls, called further down, finds the HUD whether or not
  // Awake has run yet.
  Hud::instance = hud;

  // Time frozen: an icy frame round the view and a banner, under everything else.
  GameObject* freezeFx = UI::CreateObject("Freeze Effect", canvasObj);
  freezeFx->GetComponent<RectTransform>()->Stretch();
  {
    // The zero size is only a filler: Stretch replaces it on the next line, as it does for the
    // frame.
    Image* tint = Shape(freezeFx, "Tint", {0.5f, 0.5f}, {0, 0}, {0, 0}, {0.55f, 0.8f, 1, 0.10f});
    tint->GetComponent<RectTransform>()->Stretch();
    Image* frame = Shape(freezeFx, "Frame", {0.5f, 0.5f}, {0, 0}, {0, 0}, {0.7f, 0.9f, 1, 0.45f}, 36);
    frame->GetComponent<RectTransform>()->Stretch(6);
    frame->borderWidth = 14;
    Image* banner = Shape(freezeFx, "Banner", {0.5f, 0.5f}, {520, 76}, {0, 150}, {0.12f, 0.3f, 0.48f, 0.85f}, 38);
    PlaceHud(banner->gameObject(), Spot{{0.5f, 0.5f}, {520, 76}, {0, 150}}, Spot{{0.5f, 0.5f}, {520, 76}, {0, 260}});
    FrozenIcon(banner->gameObject(), {28, 0}, kIce);
    Label(banner->gameObject(), "Text", {0.5f, 0.5f}, {400, 60}, {20, 0}, 34, HAlign::Center, kIce, HudKey("timeFrozen"));
  }
  // Starts hidden and is handed to the game manager as freezeEffect at the end.
  freezeFx->SetActive(false);

  // Destroyed share: the headline, top centre, with a bar.
  Image* prog = Panel(canvasObj, "Progress", {0.5f, 1}, {460, 140}, {0, -20});
  PlaceHud(prog->gameObject(), Spot{{0.5f, 1}, {460, 140}, {0, -20}}, Spot{{0.5f, 1}, {460, 140}, {0, -56}});
  CrackIcon(prog->gameObject(), {0.5f, 1}, {-104, -16}, kGold);
  Label(prog->gameObject(), "Caption", {0.5f, 1}, {240, 32}, {22, -14}, 24, HAlign::Center, kCaption, HudKey("destroyed"));
  BasicLabel* progress = Label(prog->gameObject(), "Value", {0.5f, 0.5f}, {420, 64}, {0, 2}, 60, HAlign::Center, kGold);
  progress->SetText("0.0%");
  Image* track = Shape(prog->gameObject(), "Bar", {0.5f, 0}, {400, 14}, {0, 18}, {1, 1, 1, 0.12f}, 7);
  Image* fill = Shape(track->gameObject(), "Fill", {0.5f, 0.5f}, {400, 14}, {0, 0}, kGold, 7);
  // The fill covers the whole track and is revealed by fillAmount, so Update only has to write a
  // share from 0 to 1 and no widths.
  fill->GetComponent<RectTransform>()->Stretch();
  fill->fillMethod = Image::FillMethod::Horizontal;
  fill->fillAmount = 0;
  hud->progressFill = fill;
  BasicLabel* bestCaption = Label(prog->gameObject(), "Best Caption", {1, 1}, {90, 26}, {-14, -16}, 18, HAlign::Right, kCaption,
                                  HudKey("best"));
  BasicLabel* best = Label(prog->gameObject(), "Best", {1, 1}, {90, 26}, {-14, -40}, 20, HAlign::Right, kText);
  hud->bestCaption = bestCaption->gameObject();
  hud->bestValue = best;
  // Hidden until a best value exists; Update switches it on once that label has text.
  bestCaption->gameObject()->SetActive(false);

  // Registry counts: small and quiet, top left.
  Image* counts = Panel(canvasObj, "Counts", {0, 1}, {280, 168}, {24, -20});
  PlaceHud(counts->gameObject(), Spot{{0, 1}, {280, 168}, {touch ? 64.0f : 24.0f, -20}}, Spot{{0, 1}, {280, 168}, {24, -212}});
  // These arrays and the values array are matched by index. The order is relied on again at the
  // end, where values[0] to values[3] go to the debris manager as blocks, debris, frozen and
  // bodies.
  const char* keys[] = {"blocks", "debris", "frozen", "bodies"};
  void (*icons[])(GameObject*, glm::vec2, glm::vec4) = {BlockIcon, DebrisIcon, FrozenIcon, BodiesIcon};
  const glm::vec4 iconColors[] = {{0.85f, 0.72f, 0.55f, 1}, {0.78f, 0.66f, 0.5f, 1}, kIce, {0.75f, 0.82f, 0.92f, 1}};
  BasicLabel* values[4];
  for (int i = 0; i < 4; ++i) {
    GameObject* row = UI::CreateObject(keys[i], counts->gameObject());
    // Rows are 36 apart starting at -12, so the fourth ends at -156 and leaves the same margin of
    // 12 at the bottom of the 168-high panel.
    row->GetComponent<RectTransform>()->Place({0, 1}, {256, 36}, {12, -12 - 36.0f * static_cast<float>(i)});
    icons[i](row, {4, 0}, iconColors[i]);
    Label(row, "Name", {0, 0.5f}, {140, 34}, {40, 0}, 22, HAlign::Left, kCaption, HudKey(keys[i]));
    values[i] = Label(row, "Value", {1, 0.5f}, {100, 34}, {-6, 0}, 24, HAlign::Right, kText, "0");
  }

  // Time speed, top right: the speed, its level and five pips.
  Image* time = Panel(canvasObj, "Time", {1, 1}, {320, 140}, {-24, -20});
  PlaceHud(time->gameObject(), Spot{{1, 1}, {320, 140}, {touch ? -64.0f : -24.0f, -20}}, Spot{{1, 1}, {320, 140}, {-24, -212}});
  ClockIcon(time->gameObject(), {0, 1}, {18, -14}, 28, kCyan);
  Label(time->gameObject(), "Caption", {0, 1}, {150, 32}, {56, -12}, 24, HAlign::Left, kCaption, HudKey("time"));
  BasicLabel* speed = Label(time->gameObject(), "Speed", {0, 0.5f}, {170, 60}, {18, -6}, 50, HAlign::Left, kCyan);
  Label(time->gameObject(), "Level Caption", {1, 1}, {80, 30}, {-18, -14}, 20, HAlign::Right, kCaption, HudKey("level"));
  BasicLabel* level = Label(time->gameObject(), "Level", {1, 0.5f}, {90, 60}, {-18, -6}, 50, HAlign::Right, kText);
  // Each pip is 50 wide with a gap of 8, hence the step of 58. The fifth ends at 18 + 232 + 50 =
  // 300 in a panel 320 wide.
  for (int i = 0; i < 5; ++i)
    hud->speedPips[i] = Shape(time->gameObject(), "Pip", {0, 0}, {50, 10}, {18 + 58.0f * static_cast<float>(i), 16},
                              {1, 1, 1, 0.14f}, 5);

  // The time and gravity controls: a panel under the time panel on desktop (usable with the
  // pointer free); the phones have them in the time-speed pop-up instead.
  if (!touch) {
    // The top at -176 lies 16 below the time panel, which starts at -20 and is 140 high. The
    // height of 308 holds the controls, which end at -300; adding a control means raising it.
    Image* phys = Panel(canvasObj, "Physics", {1, 1}, {320, 308}, {-24, -176});
    BuildTimeControls(phys->gameObject(), gm, 290, -12);
  }

  // Finish level: shown by the level-done timer.
  GameObject* finishObj = UI::CreateObject("Finish Level", canvasObj);
  PlaceHud(finishObj, Spot{{0.5f, 0}, {440, 104}, {0, 140}}, Spot{{0.5f, 0}, {440, 104}, {0, 760}});
  auto* finish = finishObj->AddComponent<AnimatedContainer>();
  Button* fb = TextButton(finishObj, "FinishLevel()", HudKey("finishLevel"), {0.5f, 0.5f}, {440, 104}, {0, 0}, kGo, 38);
  fb->onClick.AddListener([] {
    if (DebriManager* d = DebriManager::instance) d->FinishLevel();
  });
  // Hidden at once, after the button has been added, so it is not seen at the start. The container
  // goes to the debris manager below as finishLevelBtn.
  finish->InstantHide();

  // Desktop: the crosshair and the controls list (hidden with H or its button).
  if (!touch) {
    GameObject* cross = UI::CreateObject("Crosshair", canvasObj);
    cross->GetComponent<RectTransform>()->Place({0.5f, 0.5f}, {48, 48});
    // Each light part is drawn over a slightly larger dark one, so the crosshair stays visible
    // against both sky and dark walls: the 6-wide dot keeps a dark rim of 2 all round.
    Image* shade = Shape(cross, "Shade", {0.5f, 0.5f}, {46, 46}, {0, 0}, {0, 0, 0, 0.35f}, 23);
    shade->borderWidth = 6;
    Image* ring = Shape(cross, "Ring", {0.5f, 0.5f}, {42, 42}, {0, 0}, {1, 1, 1, 0.9f}, 21);
    ring->borderWidth = 3;
    Shape(cross, "Dot Shade", {0.5f, 0.5f}, {10, 10}, {0, 0}, {0, 0, 0, 0.4f}, 5);
    Shape(cross, "Dot", {0.5f, 0.5f}, {6, 6}, {0, 0}, {1, 1, 1, 1}, 3);
    // Update turns it on once the player is walking or flying.
    cross->SetActive(false);
    hud->crosshair = cross;

    // The height of 120 is only a starting value; RebuildRows sets the real one when it fills the
    // list.
    Image* panel = Panel(canvasObj, "Controls", {0, 1}, {460, 120}, {24, -206});
    Label(panel->gameObject(), "Title", {0, 1}, {260, 40}, {20, -12}, 26, HAlign::Left, kGold, HudKey("controls"));
    Button* close = TextButton(panel->gameObject(), "ToggleControls()", "", {1, 1}, {104, 40}, {-12, -12}, kButton);
    Label(close->gameObject(), "Text", {0.5f, 0.5f}, {96, 36}, {0, 0}, 18, HAlign::Center, kCaption, HudKey("hideHint"));
    close->onClick.AddListener([] {
      if (Hud* h = Hud::instance) h->ToggleControls();
    });
    GameObject* rows = UI::CreateObject("Rows", panel->gameObject());
    rows->GetComponent<RectTransform>()->Place({0, 1}, {420, 10}, {20, -64});
    hud->controlsPanel = panel->gameObject();
    hud->controlsRows = rows;

    // Takes the same top left spot as the panel, which works because the two are never shown
    // together.
    Button* show = TextButton(canvasObj, "ShowControls()", HudKey("showControls"), {0, 1}, {220, 52}, {24, -206}, kPanel, 22);
    show->onClick.AddListener([] {
      if (Hud* h = Hud::instance) h->SetControlsShown(true);
    });
    hud->showControlsBtn = show->gameObject();
    // With no preferences store the panel counts as shown. The two states are set directly instead
    // of through SetControlsShown, so building the HUD reads the stored choice without writing it
    // again.
    const bool hidden = Prefs::Current() && Prefs::HasKey(Hud::kHiddenKey);
    panel->gameObject()->SetActive(!hidden);
    show->gameObject()->SetActive(hidden);
  }

  // From here on the debris manager holds these labels and can write to them itself; Update
  // handles only the bar and the caption of the best value.
  if (dm) {
    dm->progressT = progress;
    dm->blocksT = values[0];
    dm->debrisT = values[1];
    dm->frozT = values[2];
    dm->objectsAmount = values[3];
    dm->progressBestT = best;
    dm->finishLevelBtn = finish;
  }
  if (gm) {
    gm->speedT = speed;
    gm->speedLvlT = level;
    gm->freezeEffect = freezeFx;
    // Called after the labels and the freeze effect have been handed over, so that this first
    // refresh already has them to work with.
    gm->UpdateTimeSpeed();
  }
  return canvasObj;
}

}  // namespace qorm
