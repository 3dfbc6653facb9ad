#pragma once
// The retained UI toolkit. Widgets are components on GameObjects under a Canvas; the object
// tree is the draw order (later siblings draw on top and are hit first).
//
//   GameObject* panel = UI::CreateObject("Panel", canvasObject);
//   auto* rt = panel->GetComponent<RectTransform>();   // anchors, pivot, size, position
//   panel->AddComponent<Image>()->cornerRadius = 24;
//   auto* btn = UI::CreateButton(panel, "Play");          // Image + Button + RichLabel child
//   btn->onClick.AddListener([] { ... });
//
// Coordinates: canvas units (the canvas' reference resolution scaled to the window by a
// width/height blend), origin at the bottom-left, +Y up. anchorMin/anchorMax are fractions of
// the parent rect; pivot is a fraction of the own rect; sizeDelta is the size beyond the
// anchors' span; anchoredPosition moves the pivot from the anchors' reference point.
//
// UISystem (frame system, order 110) lays out every canvas, routes mouse and touch input
// (topmost hit first, respecting clipping, active state and hidden containers), ticks nothing
// on scaled time, and draws all canvases in a few batched draw calls after the 3D scene.
// Units: reference pixels of the canvas. Threading: main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/core/Scene.h"
#include "engine/ui/Text.h"

namespace qorm {

class Window;
class UIDrawList;

// Listeners called in the order added.
template <typename... Args>
class UIEvent {
 public:
  using Fn = std::function<void(Args...)>;
  int AddListener(Fn fn) {
    listeners_.push_back({++nextId_, std::move(fn)});
    return nextId_;
  }
  void RemoveListener(int id) {
    for (size_t i = 0; i < listeners_.size(); ++i)
      if (listeners_[i].first == id) {
        listeners_.erase(listeners_.begin() + static_cast<long>(i));
        return;
      }
  }
  void RemoveAllListeners() { listeners_.clear(); }
  size_t listenerCount() const { return listeners_.size(); }
  void Invoke(Args... args) const {
    auto copy = listeners_;  // a listener may add or remove listeners
    for (auto& [id, fn] : copy)
      if (fn) fn(args...);
  }

 private:
  std::vector<std::pair<int, Fn>> listeners_;
  int nextId_ = 0;
};

struct UIRect {
  float xMin = 0, yMin = 0, xMax = 0, yMax = 0;
  float width() const { return xMax - xMin; }
  float height() const { return yMax - yMin; }
  glm::vec2 center() const { return {(xMin + xMax) * 0.5f, (yMin + yMax) * 0.5f}; }
  glm::vec2 size() const { return {width(), height()}; }
  bool Contains(glm::vec2 p) const { return p.x >= xMin && p.x <= xMax && p.y >= yMin && p.y <= yMax; }
  UIRect Intersect(const UIRect& o) const;
  bool operator==(const UIRect&) const = default;
};

// ---- layout ----

class RectTransform : public Component {
  QORM_COMPONENT(RectTransform)
 public:
  glm::vec2 anchorMin{0.5f, 0.5f};
  glm::vec2 anchorMax{0.5f, 0.5f};
  glm::vec2 pivot{0.5f, 0.5f};
  glm::vec2 anchoredPosition{0, 0};
  glm::vec2 sizeDelta{100, 100};
  // Scale about the pivot, applied to this rect and everything under it (animations).
  glm::vec2 localScale{1, 1};

  // Offsets of the rect's corners from its anchors (what the editor shows as Left/Bottom, Right/Top).
  glm::vec2 offsetMin() const { return anchoredPosition - sizeDelta * pivot; }
  glm::vec2 offsetMax() const { return anchoredPosition + sizeDelta * (glm::vec2(1) - pivot); }
  void SetOffsets(glm::vec2 offMin, glm::vec2 offMax);
  // Fill the parent, inset by `inset` on every side.
  void Stretch(float inset = 0);
  void SetAnchors(glm::vec2 min, glm::vec2 max) {
    anchorMin = min;
    anchorMax = max;
  }
  // Anchors and pivot at one point of the parent (0..1 each), with a size and position.
  void Place(glm::vec2 anchorAndPivot, glm::vec2 size, glm::vec2 position = {0, 0});

  // Rect inside a parent rect (canvas units), before scale.
  UIRect ComputeRect(const UIRect& parent) const;
  // Last laid-out rect in canvas units, including ancestors' scales.
  const UIRect& rect() const { return rect_; }
  // The same in window pixels, origin at the top-left.
  UIRect screenRect() const;
  float canvasScale() const { return canvasScale_; }
  float screenHeight() const { return screenH_; }

 private:
  friend class UISystem;
  friend struct UILayouter;
  UIRect rect_;
  float canvasScale_ = 1, screenH_ = 0;
};

class Canvas : public Component {
  QORM_COMPONENT(Canvas)
 public:
  Canvas();
  Canvas(const Canvas& o);
  ~Canvas() override;
  glm::vec2 referenceResolution{1920, 1080};
  float matchWidthOrHeight = 0.5f;  // 0 = follow width, 1 = follow height, log blend between
  int sortOrder = 0;                // higher draws on top and is hit first

  // Pixels per canvas unit for a window size.
  static float ScaleFor(glm::vec2 screen, glm::vec2 reference, float match);
  float scaleFactor() const { return scale_; }
  glm::vec2 size() const { return size_; }  // canvas units

  static const std::vector<Canvas*>& All();

 private:
  friend class UISystem;
  float scale_ = 1;
  glm::vec2 size_{0};
};

// ---- components ----

struct UIPointerEvent {
  int pointerId = -1;  // -1 mouse, else finger id
  glm::vec2 position{0};  // canvas units of the widget's canvas
  glm::vec2 delta{0};
};

// Base of every UI component: hooks the system calls during layout, drawing and input.
class UIBehaviour : public Component {
 public:
  RectTransform* rectTransform() const;
  // Layout of children (groups) runs after this rect is known.
  virtual bool ArrangesChildren() const { return false; }
  virtual void ArrangeChildren(const UIRect& self, float scale) {}
  // Drawing. `rect` is in window pixels (origin bottom-left); `scale` is pixels per canvas unit
  // (with container animations); `alpha` is the product of container alphas above.
  virtual void Populate(UIDrawList& list, const UIRect& rect, float scale, float alpha) {}
  // Input: the system sends these to the nearest handler up the tree from the hit widget.
  virtual bool HandlesPointer() const { return false; }
  virtual bool HandlesDrag() const { return false; }
  virtual bool interactableNow() const { return true; }
  virtual void OnPointerEnter() {}
  virtual void OnPointerExit() {}
  virtual void OnPointerDown(const UIPointerEvent&) {}
  virtual void OnPointerUp(const UIPointerEvent&, bool inside) {}
  virtual void OnDrag(const UIPointerEvent&) {}
  virtual void OnScroll(float amount) {}
  // Clipping of children (scroll views, masks).
  virtual bool ClipsChildren() const { return false; }
  // Hidden containers cut their whole subtree from drawing and input.
  virtual bool HidesSubtree() const { return false; }
  virtual float SubtreeAlpha() const { return 1; }
  virtual glm::vec2 SubtreeScale() const { return {1, 1}; }
  // Per-frame work that needs the laid-out rect (slider fill, scroll limits).
  virtual void OnLayout(const UIRect& rect) {}
};

// Something drawn. raycastTarget makes it catch the pointer (and block what lies under it).
class Graphic : public UIBehaviour {
 public:
  glm::vec4 color{1, 1, 1, 1};
  bool raycastTarget = true;
  // Set by selectables for their tint; multiplies color.
  glm::vec4 tint{1, 1, 1, 1};
  glm::vec4 drawColor(float alpha) const { return color * tint * glm::vec4(1, 1, 1, alpha); }
};

struct UITexture {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;  // width * height * 4
  uint32_t glId = 0;          // filled by the UI renderer on first use
  uint32_t version = 1;       // bump after changing pixels
  uint32_t uploadedVersion = 0;
  static std::shared_ptr<UITexture> FromRGBA(int w, int h, std::vector<uint8_t> pixels);
  static std::shared_ptr<UITexture> Load(const std::string& path);  // PNG/JPG; null + log when missing
};

struct UIShadow {
  bool enabled = false;
  glm::vec4 color{0, 0, 0, 0.35f};
  glm::vec2 offset{0, -6};  // canvas units
  float softness = 16;      // blur radius, canvas units
  float spread = 0;
};

class Image : public Graphic {
  QORM_COMPONENT(Image)
 public:
  enum class FillMethod : int32_t { None = 0, Horizontal = 1, Vertical = 2, Radial360 = 3 };
  std::shared_ptr<UITexture> sprite;  // none: solid colour
  float cornerRadius = 0;             // canvas units
  float borderWidth = 0;              // > 0 draws only a ring of this width
  FillMethod fillMethod = FillMethod::None;
  float fillAmount = 1;     // 0..1
  int fillOrigin = 0;       // horizontal: 0 left, 1 right; vertical: 0 bottom, 1 top; radial: 0 top
  bool fillClockwise = true;
  UIShadow shadow;
  void SetSprite(std::shared_ptr<UITexture> t) { sprite = std::move(t); }
  void Populate(UIDrawList& list, const UIRect& rect, float scale, float alpha) override;
};

struct TextOutline {
  float width = 0;  // pixels of the drawn text (0 = none), at most 3
  glm::vec4 color{0, 0, 0, 0.85f};
};

// Shared by both label kinds: text, font, size, alignment, wrapping, outline and shadow.
class TextGraphic : public Graphic {
 public:
  TextGraphic();
  Font* font = nullptr;  // null: Font::Default()
  float fontSize = 36;   // canvas units
  HAlign alignment = HAlign::Left;
  VAlign verticalAlignment = VAlign::Top;
  bool wrap = true;
  float lineSpacing = 1;
  TextOutline outline;
  UIShadow textShadow;  // drop shadow (offset, colour); softness ignored

  const std::string& text() const { return text_; }
  void SetText(std::string t);
  void SetFont(Font* f);
  // The laid-out glyphs as last drawn or measured.
  const TextLayout& layout() const { return layout_; }
  // Lays the text out for a rect (canvas units) now; the system calls this when drawing.
  const TextLayout& Measure(float width, float height);
  glm::vec2 preferredSize(float width);
  void Populate(UIDrawList& list, const UIRect& rect, float scale, float alpha) override;

 protected:
  virtual bool rich() const = 0;
  virtual void Relayout(float width, float height);
  std::string text_;
  std::vector<uint32_t> cps_;
  std::vector<TextRun> runs_;
  TextLayout layout_;
  // What the cached layout was made for.
  struct Key {
    std::string text;
    Font* font = nullptr;
    float size = 0, width = -1, height = -1, spacing = 0;
    HAlign h{};
    VAlign v{};
    bool wrap = false;
    int minSize = 0, maxSize = 0;
    bool bestFit = false;
    glm::vec4 color{0};
    bool operator==(const Key&) const = default;
  } key_;
  Key MakeKey(float w, float h) const;
  virtual void FillKey(Key&) const {}
};

// Label with inline tags: <b>..</b>, <color=#rrggbb[aa]>..</color>, <size=N> or <size=N%>..</size>, <br>.
class RichLabel : public TextGraphic {
  QORM_COMPONENT(RichLabel)
 public:
  RichLabel() { raycastTarget = false; }
  bool richText = true;

 protected:
  bool rich() const override { return richText; }
};

// Plain label with alignment and best fit: shrinks from bestFitMaxSize towards bestFitMinSize
// until the text fits its rect.
class BasicLabel : public TextGraphic {
  QORM_COMPONENT(BasicLabel)
 public:
  BasicLabel() { raycastTarget = false; }
  bool bestFit = false;
  int bestFitMinSize = 10;
  int bestFitMaxSize = 40;
  // The size used by the last layout (fontSize, or the best-fit pick).
  float resolvedFontSize() const { return resolvedSize_; }

 protected:
  bool rich() const override { return false; }
  void Relayout(float width, float height) override;
  void FillKey(Key& k) const override {
    k.bestFit = bestFit;
    k.minSize = bestFitMinSize;
    k.maxSize = bestFitMaxSize;
  }
  float resolvedSize_ = 0;
};

// ---- interactive widgets ----

struct ColorTint {
  glm::vec4 normal{1, 1, 1, 1};
  glm::vec4 highlighted{0.92f, 0.92f, 0.92f, 1};
  glm::vec4 pressed{0.75f, 0.75f, 0.75f, 1};
  glm::vec4 disabled{0.6f, 0.6f, 0.6f, 0.55f};
};

class Selectable : public UIBehaviour {
 public:
  bool interactable = true;
  Ref<Graphic> targetGraphic;  // tinted by state; the Graphic on the same object when unset
  ColorTint colors;
  bool isHovered() const { return hovered_; }
  bool isPressed() const { return pressed_; }
  bool HandlesPointer() const override { return true; }
  bool interactableNow() const override { return interactable; }
  void OnPointerEnter() override { hovered_ = true; }
  void OnPointerExit() override { hovered_ = false; }
  void OnPointerDown(const UIPointerEvent&) override { pressed_ = true; }
  void OnPointerUp(const UIPointerEvent&, bool inside) override { pressed_ = false; }
  void OnLayout(const UIRect& rect) override;

 protected:
  bool hovered_ = false, pressed_ = false;
};

class Button : public Selectable {
  QORM_COMPONENT(Button)
 public:
  UIEvent<> onClick;
  // Clicks as if released over the button (also used by tests and keyboard paths).
  void Click();
  void OnPointerUp(const UIPointerEvent& e, bool inside) override;
};

class Toggle : public Selectable {
  QORM_COMPONENT(Toggle)
 public:
  Ref<Graphic> graphic;  // shown while on (the check mark)
  UIEvent<bool> onValueChanged;
  bool isOn() const { return isOn_; }
  void SetIsOn(bool on);
  void SetIsOnWithoutNotify(bool on) { isOn_ = on; }
  void OnPointerUp(const UIPointerEvent& e, bool inside) override;
  void OnLayout(const UIRect& rect) override;

 private:
  bool isOn_ = false;
};

class Slider : public Selectable {
  QORM_COMPONENT(Slider)
 public:
  float minValue = 0, maxValue = 1;
  bool wholeNumbers = false;
  Ref<RectTransform> fillRect;    // stretched from the left to the value
  Ref<RectTransform> handleRect;  // centred on the value
  UIEvent<float> onValueChanged;
  float value() const { return value_; }
  void SetValue(float v);  // clamped (and rounded when wholeNumbers); notifies on change
  void SetValueWithoutNotify(float v);
  float normalizedValue() const;
  void SetNormalizedValue(float t) { SetValue(minValue + (maxValue - minValue) * t); }
  bool HandlesDrag() const override { return true; }
  void OnPointerDown(const UIPointerEvent& e) override;
  void OnDrag(const UIPointerEvent& e) override;
  void OnLayout(const UIRect& rect) override;

 private:
  float Clamp(float v) const;
  float value_ = 0;
  UIRect rect_;
};

// Drag or wheel to move `content` inside this rect, which clips it.
class ScrollView : public UIBehaviour {
  QORM_COMPONENT(ScrollView)
 public:
  Ref<RectTransform> content;
  bool horizontal = false, vertical = true;
  bool inertia = true;
  float decelerationRate = 0.135f;  // velocity kept per second
  float scrollSensitivity = 40;     // canvas units per wheel step
  // 0..1; (0, 1) is the top-left of the content.
  glm::vec2 normalizedPosition() const;
  void SetNormalizedPosition(glm::vec2 p);
  glm::vec2 velocity() const { return velocity_; }

  bool HandlesPointer() const override { return true; }
  bool HandlesDrag() const override { return true; }
  bool ClipsChildren() const override { return true; }
  void OnPointerDown(const UIPointerEvent& e) override;
  void OnDrag(const UIPointerEvent& e) override;
  void OnPointerUp(const UIPointerEvent& e, bool inside) override;
  void OnScroll(float amount) override;
  void OnLayout(const UIRect& rect) override;

 private:
  void Move(glm::vec2 delta);
  UIRect view_;
  glm::vec2 velocity_{0};
  bool dragging_ = false;
  float lastDragTime_ = 0;
};

// Places children in a column, a row or a grid. Children keep their own sizes unless the group
// controls them; inactive children and children with ignoreLayout are skipped.
class LayoutGroup : public UIBehaviour {
 public:
  glm::vec4 padding{0};  // left, right, top, bottom
  float spacing = 0;
  glm::vec2 childAlignment{0, 1};  // 0..1 in x and y within the free space (default: top-left)
  bool controlChildWidth = false, controlChildHeight = false;  // stretch children across
  bool fitContent = false;  // resize this rect along the main axis to its children
  bool ArrangesChildren() const override { return true; }
};

class VerticalLayoutGroup : public LayoutGroup {
  QORM_COMPONENT(VerticalLayoutGroup)
 public:
  void ArrangeChildren(const UIRect& self, float scale) override;
};

class HorizontalLayoutGroup : public LayoutGroup {
  QORM_COMPONENT(HorizontalLayoutGroup)
 public:
  void ArrangeChildren(const UIRect& self, float scale) override;
};

class GridLayoutGroup : public LayoutGroup {
  QORM_COMPONENT(GridLayoutGroup)
 public:
  glm::vec2 cellSize{100, 100};
  glm::vec2 cellSpacing{0, 0};
  int columns = 0;  // 0: as many as fit
  void ArrangeChildren(const UIRect& self, float scale) override;
};

// A child a layout group leaves alone.
class LayoutIgnore : public Component {
  QORM_COMPONENT(LayoutIgnore)
};

// ---- containers and signals ----

struct UISignal {
  std::string category, name;
  bool operator==(const UISignal&) const = default;
};

class UISignals {
 public:
  // Delivers at once to every listener and to containers configured for it.
  static void Send(const std::string& category, const std::string& name);
  static int AddListener(std::function<void(const UISignal&)> fn);
  static void RemoveListener(int id);
};

// Shows and hides its subtree with a short fade and scale on unscaled time, so it works while
// the game is paused. While hidden the subtree is neither drawn nor hit; the object stays active
// (unless deactivateWhenHidden) so it keeps hearing signals.
class AnimatedContainer : public UIBehaviour {
  QORM_COMPONENT(AnimatedContainer)
 public:
  enum class State : int32_t { Visible = 0, Hiding = 1, Hidden = 2, Showing = 3 };
  AnimatedContainer();
  AnimatedContainer(const AnimatedContainer& o);
  ~AnimatedContainer() override;

  float showDuration = 0.25f, hideDuration = 0.2f;  // unscaled seconds
  float hiddenScale = 0.9f;
  bool startHidden = false;
  bool deactivateWhenHidden = false;
  std::vector<UISignal> showOnSignals, hideOnSignals, toggleOnSignals;

  UIEvent<> onShowStart, onShown, onHideStart, onHidden;

  void Show();
  void Hide();
  void InstantShow();
  void InstantHide();
  void Toggle() { (isVisible() || isShowing()) ? Hide() : Show(); }
  bool isVisible() const { return state_ == State::Visible; }
  bool isHidden() const { return state_ == State::Hidden; }
  bool isShowing() const { return state_ == State::Showing; }
  bool isHiding() const { return state_ == State::Hiding; }
  State state() const { return state_; }
  float progress() const { return t_; }  // 0 hidden .. 1 visible

  void Awake() override;
  void Update() override;
  bool HidesSubtree() const override { return state_ == State::Hidden; }
  float SubtreeAlpha() const override;
  glm::vec2 SubtreeScale() const override;
  bool HandlesPointer() const override { return state_ != State::Visible; }  // eat clicks mid-animation
  bool interactableNow() const override { return true; }

  // Called by UISignals::Send.
  void OnSignal(const UISignal& s);
  static const std::vector<AnimatedContainer*>& All();

 private:
  void Advance(float dt);
  State state_ = State::Visible;
  float t_ = 1;
  double lastTick_ = -1;
};

// ---- pointer input and the system ----

// One pointer for a frame, in window pixels with the origin at the top-left.
struct PointerState {
  int id = -1;            // -1 the mouse, else a finger id
  glm::vec2 position{0};
  bool down = false;      // held this frame
  bool pressed = false;   // went down this frame
  bool released = false;  // went up this frame
  float scroll = 0;       // wheel steps, positive away from the user
  bool hover = true;      // the mouse hovers; touches only exist while touching
};

// An object with UI components that the last layout reached: active, on an active canvas, not
// under a hidden container. `onScreen` is false when it lies wholly outside the window or its clip.
struct UIVisibleObject {
  GameObject* object = nullptr;
  UIRect pixels;  // window pixels, origin top-left (yMin is the top edge)
  bool onScreen = false;
};

// What a widget is, for reports and scripted runs.
struct UIWidgetInfo {
  std::string kind;  // Button, Toggle, Slider, ScrollView, Container, Label, Image, or the component's type
  std::string text;  // its own label's text, or the first label under a button or toggle
  bool interactable = false;  // a pointer handler on this object that takes clicks now
  UIBehaviour* handler = nullptr;  // that handler, or null
};

class UISystem : public FrameSystem {
 public:
  // Adds the system to the scene (order 110) and hooks drawing after the 3D scene. `window`
  // may be null (headless): layout and input still run.
  static UISystem& Install(Scene& scene, Window* window);
  static UISystem* Current();
  UISystem(Scene* scene, Window* window);
  ~UISystem() override;

  void BeginFrame() override;
  void LateFrame() override;
  void Render() override;

  // Window size used when there is no window (tests, headless).
  void SetScreenSize(int w, int h);
  glm::ivec2 screenSize() const;
  // Replaces device input for the next frames (tests); an empty list means no pointers.
  void SetPointerOverride(std::vector<PointerState> pointers);
  void ClearPointerOverride();

  // Lays out every canvas now and rebuilds the hit list.
  void Layout();
  // Topmost widget catching the pointer at a window pixel (origin top-left), or null.
  UIBehaviour* HitTest(glm::vec2 pixel) const;
  // The interactive handler the pointer would reach (walking up from the hit widget).
  UIBehaviour* HandlerAt(glm::vec2 pixel) const;
  bool IsPointerOverUI(glm::vec2 pixel) const { return HitTest(pixel) != nullptr; }
  bool IsPointerOverUI() const;  // any current pointer
  // The mouse is over a widget that would catch it; a locked pointer is over nothing.
  bool IsMouseOverUI() const;

  // Every object the last layout reached, in draw order (later ones are on top).
  const std::vector<UIVisibleObject>& visibleObjects() const;

  // Builds the draw list for the current layout (the renderer draws it).
  const UIDrawList& BuildDrawList();
  // Draws into the current GL framebuffer of size w x h.
  void Draw(int w, int h);
  int lastDrawCalls() const { return drawCalls_; }
  size_t lastQuadCount() const;
  // Shaders for GLSL ES 3.00 when there is no window to ask.
  void SetGles(bool gles) { gles_ = gles; }

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  Scene* scene_;
  Window* window_;
  int drawCalls_ = 0;
  void HookOverlay();
  bool overlay_ = false;
  bool gles_ = false;
  int overlayId_ = -1;
  void* overlayOwner_ = nullptr;
};

// ---- building helpers ----

namespace UI {
// A new object with a RectTransform (under `parent` when given).
GameObject* CreateObject(const std::string& name, GameObject* parent = nullptr);
// A canvas root with a reference resolution.
Canvas* CreateCanvas(Scene& scene, const std::string& name, glm::vec2 referenceResolution, float match = 0.5f);
Image* CreatePanel(GameObject* parent, const std::string& name, glm::vec4 color, float cornerRadius = 24);
RichLabel* CreateLabel(GameObject* parent, const std::string& name, const std::string& text, float size = 36);
BasicLabel* CreateBasicLabel(GameObject* parent, const std::string& name, const std::string& text, float size = 36);
// A rounded button with a shadow and a centred rich label child.
Button* CreateButton(GameObject* parent, const std::string& name, const std::string& text,
                     glm::vec4 color = {0.25f, 0.55f, 1.0f, 1});
Toggle* CreateToggle(GameObject* parent, const std::string& name);
Slider* CreateSlider(GameObject* parent, const std::string& name, float minValue, float maxValue, float value);
// A clipping scroll view with a content object (returned through content) laid out vertically.
ScrollView* CreateScrollView(GameObject* parent, const std::string& name, GameObject** content = nullptr);
glm::vec4 Hex(uint32_t rgba);  // 0xRRGGBBAA
// Kind, text and clickability of a UI object (an object with no UI component gives an empty kind).
UIWidgetInfo Describe(GameObject* object);
}  // namespace UI

}  // namespace qorm
