// Containers, signals, the frame system (layout, input routing, drawing) and building helpers.
#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/time/Time.h"
#include "engine/ui/UI.h"
#include "engine/ui/UIDraw.h"

#if defined(QORM_UI_HAS_PLATFORM) && __has_include("engine/platform/Window.h")
#include "engine/platform/Window.h"
// Needs both the build flag and the header; otherwise screenSize() uses the values from
// SetScreenSize.
#define QORM_UI_WINDOW 1
#endif
#if defined(QORM_UI_HAS_INPUT) && __has_include("engine/input/Input.h")
#include "engine/input/Input.h"
// Without input support, pointers come only from SetPointerOverride.
#define QORM_UI_INPUT 1
#endif
#if defined(QORM_UI_HAS_RENDER) && __has_include("engine/render/RenderSystem.h")
#include "engine/render/RenderSystem.h"
#define QORM_UI_RENDER 1
#endif

namespace qorm {

// ---------------- signals ----------------

namespace {
struct SignalListener {
  int id;
  std::function<void(const UISignal&)> fn;
};
// A function-local static is built on first use, so registering works even during static
// initialisation.
std::vector<SignalListener>& SignalListeners() {
  static std::vector<SignalListener> l;
  return l;
}
// Non-owning pointers to each constructed container, prefabs included; constructors add and the
// destructor removes, so an entry is alive as long as it is listed.
std::vector<AnimatedContainer*>& ContainerList() {
  static std::vector<AnimatedContainer*> l;
  return l;
}
}  // namespace

// Delivers at once, on the caller's stack: first to listeners in the order they were added, then
// to live containers.
void UISignals::Send(const std::string& category, const std::string& name) {
  const UISignal s{category, name};
  // Iterating a copy lets a listener add or remove listeners. One removed during this send still
  // gets the signal, and one added waits for the next.
  auto listeners = SignalListeners();
  for (auto& l : listeners)
    if (l.fn) l.fn(s);
  // Containers may be created or destroyed by handlers: walk a copy and re-check each.
  std::vector<AnimatedContainer*> containers = ContainerList();
  for (AnimatedContainer* c : containers) {
    auto& live = ContainerList();
    // Compares the pointer value only; c must not be dereferenced until it is known to be listed
    // still.
    if (std::find(live.begin(), live.end(), c) == live.end()) continue;
    GameObject* o = c->gameObject();
    if (!o || o->isPrefab() || o->pendingDestroy() || c->pendingDestroy()) continue;
    c->OnSignal(s);
  }
}

// Ids count up from 1 and are not reused after removal.
int UISignals::AddListener(std::function<void(const UISignal&)> fn) {
  static int next = 0;
  SignalListeners().push_back({++next, std::move(fn)});
  return next;
}

void UISignals::RemoveListener(int id) {
  auto& l = SignalListeners();
  l.erase(std::remove_if(l.begin(), l.end(), [id](const SignalListener& s) { return s.id == id; }), l.end());
}

// ---------------- AnimatedContainer ----------------

AnimatedContainer::AnimatedContainer() { ContainerList().push_back(this); }
// Copying does not run the default constructor, so the clone has to register itself. Fields are
// listed by hand: a new one must be added here or clones get its default. lastTick_ is left out,
// so a clone starts its own timing.
AnimatedContainer::AnimatedContainer(const AnimatedContainer& o)
    : UIBehaviour(o), showDuration(o.showDuration), hideDuration(o.hideDuration), hiddenScale(o.hiddenScale),
      startHidden(o.startHidden), deactivateWhenHidden(o.deactivateWhenHidden), showOnSignals(o.showOnSignals),
      hideOnSignals(o.hideOnSignals), toggleOnSignals(o.toggleOnSignals), onShowStart(o.onShowStart),
      onShown(o.onShown), onHideStart(o.onHideStart), onHidden(o.onHidden), state_(o.state_), t_(o.t_) {
  ContainerList().push_back(this);
}
AnimatedContainer::~AnimatedContainer() {
  auto& l = ContainerList();
  l.erase(std::remove(l.begin(), l.end(), this), l.end());
}
const std::vector<AnimatedContainer*>& AnimatedContainer::All() { return ContainerList(); }

// Sets the state directly, so no hide events fire and the object stays active even with
// deactivateWhenHidden.
void AnimatedContainer::Awake() {
  if (startHidden) {
    state_ = State::Hidden;
    t_ = 0;
  }
}

// Keeps t_ when it interrupts a hide, so the motion reverses from where it is. With t_ at 0.4 and
// showDuration 0.5, the remaining 0.6 takes 0.3 seconds.
void AnimatedContainer::Show() {
  if (state_ == State::Visible || state_ == State::Showing) return;
  state_ = State::Showing;
  // Forgets the old tick. The object may have been inactive for minutes, and that gap would
  // otherwise finish the animation in one step.
  lastTick_ = -1;
  // Activation comes before the event, so onShowStart handlers find the object active.
  if (GameObject* o = gameObject(); o && !o->activeSelf()) o->SetActive(true);
  onShowStart.Invoke();
  // A zero duration completes inside this call, so onShowStart and onShown both fire before it
  // returns.
  if (showDuration <= 0) Advance(0);
}

// Mirror of Show: it also starts from the current t_, and Advance deactivates the object at the
// end if asked to.
void AnimatedContainer::Hide() {
  if (state_ == State::Hidden || state_ == State::Hiding) return;
  state_ = State::Hiding;
  lastTick_ = -1;
  onHideStart.Invoke();
  if (hideDuration <= 0) Advance(0);
}

// Jumps to the end state. An already visible container fires no events, though its object is still
// activated if needed.
void AnimatedContainer::InstantShow() {
  if (GameObject* o = gameObject(); o && !o->activeSelf()) o->SetActive(true);
  const bool was = state_ == State::Visible;
  state_ = State::Visible;
  t_ = 1;
  if (!was) {
    onShowStart.Invoke();
    onShown.Invoke();
  }
}

void AnimatedContainer::InstantHide() {
  const bool was = state_ == State::Hidden;
  state_ = State::Hidden;
  t_ = 0;
  if (!was) {
    onHideStart.Invoke();
    onHidden.Invoke();
  }
  // Applied even when the container was already hidden, which covers one hidden by Awake.
  if (deactivateWhenHidden)
    if (GameObject* o = gameObject()) o->SetActive(false);
}

// Moves t_ linearly towards 1 or 0; easing is applied only when alpha and scale are read. With
// showDuration 0.25 and dt 0.05, t_ grows by 0.2 a call. The state changes before the event fires,
// so handlers see the finished state. In Visible or Hidden it does nothing.
void AnimatedContainer::Advance(float dt) {
  if (state_ == State::Showing) {
    t_ = showDuration > 0 ? std::min(1.0f, t_ + dt / showDuration) : 1.0f;
    if (t_ >= 1) {
      state_ = State::Visible;
      onShown.Invoke();
    }
  } else if (state_ == State::Hiding) {
    t_ = hideDuration > 0 ? std::max(0.0f, t_ - dt / hideDuration) : 0.0f;
    if (t_ <= 0) {
      state_ = State::Hidden;
      onHidden.Invoke();
      if (deactivateWhenHidden)
        if (GameObject* o = gameObject()) o->SetActive(false);
    }
  }
}

void AnimatedContainer::Update() {
  // Real seconds: menus animate while the game is paused (timeScale 0).
  const double now = Time::unscaledTimeAsDouble();
  if (state_ == State::Showing || state_ == State::Hiding) {
    // The first tick after Show or Hide has no earlier time to subtract, so it uses the frame's
    // unscaled delta.
    const float dt = lastTick_ < 0 ? Time::unscaledDeltaTime() : static_cast<float>(now - lastTick_);
    Advance(dt);
  }
  lastTick_ = now;
}

// Starts fast and settles slowly: t = 0.5 gives 1 - 0.125 = 0.875.
static float EaseOutCubic(float t) {
  const float u = 1 - t;
  return 1 - u * u * u;
}

float AnimatedContainer::SubtreeAlpha() const { return EaseOutCubic(std::clamp(t_, 0.0f, 1.0f)); }

// Runs from hiddenScale to 1. With hiddenScale 0.8 and t_ 0.5, the result is 0.8 + 0.2 * 0.875 =
// 0.975.
glm::vec2 AnimatedContainer::SubtreeScale() const {
  const float s = hiddenScale + (1 - hiddenScale) * EaseOutCubic(std::clamp(t_, 0.0f, 1.0f));
  return {s, s};
}

// The lists are checked independently, so a signal found in several runs each action in this
// order, with the later ones acting on the new state.
void AnimatedContainer::OnSignal(const UISignal& s) {
  auto has = [&](const std::vector<UISignal>& v) { return std::find(v.begin(), v.end(), s) != v.end(); };
  if (has(showOnSignals)) Show();
  if (has(hideOnSignals)) Hide();
  if (has(toggleOnSignals)) Toggle();
}

// ---------------- the system ----------------

namespace {
// Owns the system for the scene's lifetime: destroyed with the scene's objects.
class UISystemHost : public Component {
  QORM_COMPONENT(UISystemHost)
 public:
  UISystemHost() = default;
  // A clone gets neither system nor scene, so it cannot unregister or release the original's.
  UISystemHost(const UISystemHost& o) : Component(o) {}
  std::shared_ptr<UISystem> system;
  Scene* scene = nullptr;
  void OnDestroy() override {
    // The scene was given a raw pointer, so it has to let go before the shared_ptr is released.
    if (system && scene) scene->RemoveSystem(system.get());
    system.reset();
  }
};
UISystem* g_current = nullptr;

// One hit-testable object from the last layout. Entries are stored in draw order, so searching
// from the back finds the topmost. Handlers are resolved during the walk, which spares each lookup
// from climbing the parents. The pointers are raw and last only until the next Layout.
struct HitEntry {
  UIBehaviour* widget;
  UIBehaviour* handler;      // nearest pointer handler at or above the widget
  UIBehaviour* dragHandler;  // nearest drag handler at or above the widget
  UIBehaviour* scroller;     // nearest scroll view
  UIRect px;                 // bottom-left pixels
  UIRect clip;
  float scale;
};

// Per-pointer state that lives across frames, keyed by pointer id. Widgets are held through Ref
// and fetched with Get() and a null check at each use, because they may go away between frames.
// pressPx and lastPx are top-left pixels.
struct Track {
  int id = 0;
  bool seen = false;
  Ref<UIBehaviour> hover, press, drag;
  glm::vec2 pressPx{0}, lastPx{0};
  float scale = 1;
  bool dragging = false;
};
}  // namespace

struct UISystem::Impl {
  std::vector<HitEntry> hits;
  UIDrawList list;
  UIRenderer renderer;
  std::vector<Track> tracks;
  std::vector<PointerState> pointers;
  std::vector<PointerState> override_;
  bool useOverride = false;
  int screenW = 1280, screenH = 720;
  bool building = false;  // filling the draw list during this walk
  std::vector<Canvas*> canvases;
  std::vector<UIBehaviour*> ubs;  // scratch, per node
  std::vector<UIVisibleObject> visible;  // objects with UI components reached by the last layout
  bool warnedNoGl = false;

  // Passed by value down the tree, so what a node changes reaches its own subtree and not its
  // siblings.
  struct Ctx {
    float scale;        // pixels per canvas unit, including animations
    float raster;       // pixels per canvas unit without animations
    float k;            // animation scale
    glm::vec2 origin;   // canvas point the animation scales about (mapped = origin + (c - origin) * k ... composed)
    glm::vec2 offset;   // mapped = c * k + offset
    float alpha;
    UIRect clip;        // pixels
    UIBehaviour *handler, *dragHandler, *scroller;
  };

  void Walk(GameObject* obj, const UIRect& parentLayout, Ctx ctx);
};

// Visits one object and then its children, depth first. It computes the rect, applies animation,
// records visibility and hits, fills the draw list when building is set, and recurses. Layout
// works in unanimated canvas units; animation travels separately in ctx as mapped = c * k +
// offset, so scaling a panel does not re-flow its contents.
void UISystem::Impl::Walk(GameObject* obj, const UIRect& parentLayout, Ctx ctx) {
  if (!obj->activeSelf()) return;
  RectTransform* rt = nullptr;
  // ubs is shared by the whole walk; this node owns the range from first to last and hands it back
  // before visiting children.
  const size_t first = ubs.size();
  for (auto& c : obj->components()) {
    Component* comp = c.get();
    if (comp->pendingDestroy()) continue;
    if (!rt)
      if (auto* r = dynamic_cast<RectTransform*>(comp)) {
        rt = r;
        continue;
      }
    if (auto* u = dynamic_cast<UIBehaviour*>(comp)) {
      if (!u->enabled()) continue;
      if (u->HidesSubtree()) {
        // Drops what this node had already pushed, so a hidden subtree leaves no quads, hits or
        // visible entries.
        ubs.resize(first);
        return;
      }
      ubs.push_back(u);
    }
  }
  const size_t last = ubs.size();
  // Objects without a RectTransform take over the parent's rect, so their children lay out as if
  // directly under it.
  UIRect layout = rt ? rt->ComputeRect(parentLayout) : parentLayout;
  for (size_t i = first; i < last; ++i)
    if (ubs[i]->ArrangesChildren()) {
      // Runs before children are visited, since it positions them. It may also resize this rect,
      // hence the second ComputeRect.
      ubs[i]->ArrangeChildren(layout, ctx.scale);
      if (rt) layout = rt->ComputeRect(parentLayout);
    }
  // Animation scale about this rect's pivot, composed with the ancestors'.
  float k = 1, alpha = 1;
  glm::vec2 rtScale = rt ? rt->localScale : glm::vec2(1);
  // Only x is read here and below, so subtree scaling is uniform.
  k *= rtScale.x;
  for (size_t i = first; i < last; ++i) {
    k *= ubs[i]->SubtreeScale().x;
    alpha *= ubs[i]->SubtreeAlpha();
  }
  // Captures ctx by reference: the calls below, made after the update, use the new scale and
  // offset.
  auto map = [&](glm::vec2 c) { return c * ctx.k + ctx.offset; };
  if (k != 1) {
    const glm::vec2 pivot = rt ? rt->pivot : glm::vec2(0.5f);
    const glm::vec2 p{layout.xMin + layout.width() * pivot.x, layout.yMin + layout.height() * pivot.y};
    // New map: m'(c) = m(p + (c - p) * k) = (c * k + p * (1 - k)) * ctx.k + ctx.offset
    ctx.offset = p * (1 - k) * ctx.k + ctx.offset;
    // Must follow the offset line, which needs the ancestors' k. With pivot 100, k 0.5 and no
    // outer animation, the offset is 50: point 100 stays at 100 and point 200 moves to 150.
    ctx.k *= k;
    ctx.scale = ctx.raster * ctx.k;
  }
  ctx.alpha *= alpha;
  const glm::vec2 lo = map(glm::vec2(layout.xMin, layout.yMin)), hi = map(glm::vec2(layout.xMax, layout.yMax));
  UIRect rect{lo.x, lo.y, hi.x, hi.y};
  // rect is in "raster canvas units": canvas units of the unanimated canvas.
  if (rt) {
    rt->rect_ = rect;
    rt->canvasScale_ = ctx.raster;
    rt->screenH_ = static_cast<float>(screenH);
  }
  // Raster scale turns canvas units into window pixels: at 1.5, an edge at 100 lands on pixel 150.
  const UIRect px{rect.xMin * ctx.raster, rect.yMin * ctx.raster, rect.xMax * ctx.raster, rect.yMax * ctx.raster};
  for (size_t i = first; i < last; ++i) {
    UIBehaviour* u = ubs[i];
    // Done for all components before hits are recorded, so an Image added ahead of its Button
    // still resolves to that Button.
    if (u->HandlesPointer()) ctx.handler = u;
    if (u->HandlesDrag()) ctx.dragHandler = u;
    if (dynamic_cast<ScrollView*>(u)) ctx.scroller = u;
  }
  if (last > first) {
    // Top-left pixels, as the pointer sees them.
    const UIRect clipped = px.Intersect(ctx.clip);
    // Flips y, which also swaps top and bottom: on a 720-high screen a yMax of 700 becomes a top
    // of 20.
    visible.push_back({obj, {px.xMin, static_cast<float>(screenH) - px.yMax, px.xMax, static_cast<float>(screenH) - px.yMin},
                       clipped.width() > 0 && clipped.height() > 0});
  }
  bool hitAdded = false;
  for (size_t i = first; i < last; ++i) {
    UIBehaviour* u = ubs[i];
    u->OnLayout(rect);
    auto* g = dynamic_cast<Graphic*>(u);
    if (building && g) {
      list.rasterScale = ctx.raster;
      g->Populate(list, px, ctx.raster * ctx.k, ctx.alpha);
    }
    // At most one entry per object. A Graphic counts only with raycastTarget set; other widgets
    // count if they handle the pointer.
    if (!hitAdded && ((g && g->raycastTarget) || (!g && u->HandlesPointer()))) {
      hits.push_back({u, ctx.handler, ctx.dragHandler, ctx.scroller, px, ctx.clip, ctx.raster});
      hitAdded = true;
    }
  }
  bool clips = false;
  for (size_t i = first; i < last; ++i) clips |= ubs[i]->ClipsChildren();
  ubs.resize(first);
  if (clips) {
    // The clip is kept twice: ctx.clip for hits and visibility, the list's own stack for drawing.
    // It applies to children only, as this node's graphics are already emitted.
    ctx.clip = ctx.clip.Intersect(px);
    if (building) list.PushClip(px);
  }
  // Children receive the unanimated layout rect and are visited after their parent, which puts
  // them on top for both drawing and hits.
  for (Transform* child : obj->transform().children()) Walk(child->gameObject(), layout, ctx);
  if (clips && building) list.PopClip();
}

// Creates a host object that owns the system, then registers the raw pointer with the scene. The
// returned reference stays good only while that host exists.
UISystem& UISystem::Install(Scene& scene, Window* window) {
  GameObject* obj = scene.CreateObject("UISystem");
  auto* host = obj->AddComponent<UISystemHost>();
  host->system = std::make_shared<UISystem>(&scene, window);
  host->scene = &scene;
  scene.AddSystem(host->system.get(), 110);
  return *host->system;
}

UISystem* UISystem::Current() { return g_current; }

UISystem::UISystem(Scene* scene, Window* window) : impl_(std::make_unique<Impl>()), scene_(scene), window_(window) {
  // The newest system becomes the current one.
  g_current = this;
  impl_->hits.reserve(1024);
  HookOverlay();
}

UISystem::~UISystem() {
#ifdef QORM_UI_RENDER
  // The overlay callback captures this, so it has to go before the system does. The id means
  // something only to the renderer that issued it, hence the owner check.
  if (overlay_ && RenderSystem::Current() == overlayOwner_) RenderSystem::Current()->RemoveOverlay(overlayId_);
#endif
  // Leaves a newer system in place if one has taken over.
  if (g_current == this) g_current = nullptr;
}

void UISystem::HookOverlay() {
#ifdef QORM_UI_RENDER
  // Draw inside the renderer's frame, after the 3D scene; without a renderer, Render() draws.
  if (overlay_ || !window_) return;
  if (RenderSystem* rs = RenderSystem::Current(); rs && rs->window() == window_) {
    overlayId_ = rs->AddOverlay([this](int w, int h) { Draw(w, h); });
    overlayOwner_ = rs;
    overlay_ = true;
  }
#endif
}

void UISystem::SetScreenSize(int w, int h) {
  // At least 1, so the canvas scale is not computed from an empty screen.
  impl_->screenW = std::max(w, 1);
  impl_->screenH = std::max(h, 1);
}

glm::ivec2 UISystem::screenSize() const {
#ifdef QORM_UI_WINDOW
  if (window_) return {window_->width(), window_->height()};
#endif
  return {impl_->screenW, impl_->screenH};
}

// Replaces real input until cleared, and an empty list means no pointers at all. The same states
// are replayed each frame, so the caller must update pressed and released itself.
void UISystem::SetPointerOverride(std::vector<PointerState> pointers) {
  impl_->override_ = std::move(pointers);
  impl_->useOverride = true;
}

void UISystem::ClearPointerOverride() {
  impl_->override_.clear();
  impl_->useOverride = false;
}

// Rebuilds hits, visible objects and canvases from scratch, so it may run several times a frame.
// Raw widget pointers from the previous run are dropped here.
void UISystem::Layout() {
  Impl& m = *impl_;
  const glm::ivec2 sz = screenSize();
  m.screenW = sz.x;
  m.screenH = sz.y;
  m.hits.clear();
  m.visible.clear();
  m.canvases.clear();
  for (Canvas* c : Canvas::All()) {
    GameObject* o = c->gameObject();
    if (!o || o->scene() != scene_ || o->isPrefab() || !o->activeInHierarchy() || !c->enabled() || c->pendingDestroy())
      continue;
    m.canvases.push_back(c);
  }
  // Higher sortOrder is walked later and ends up on top; a stable sort keeps the Canvas::All()
  // order among equals.
  std::stable_sort(m.canvases.begin(), m.canvases.end(),
                   [](const Canvas* a, const Canvas* b) { return a->sortOrder < b->sortOrder; });
  for (Canvas* c : m.canvases) {
    const float s = Canvas::ScaleFor(glm::vec2(sz), c->referenceResolution, c->matchWidthOrHeight);
    c->scale_ = s;
    // Window size in canvas units: 1920 by 1080 at scale 1.5 is 1280 by 720.
    c->size_ = glm::vec2(sz) / s;
    // The canvas object's own rect is the whole window whatever its RectTransform says.
    const UIRect full{0, 0, c->size_.x, c->size_.y};
    GameObject* o = c->gameObject();
    if (auto* rt = o->GetComponent<RectTransform>()) {
      // Overwritten on every layout, so edits to a canvas object's own anchors or size do not
      // last.
      rt->anchorMin = {0, 0};
      rt->anchorMax = {1, 1};
      rt->sizeDelta = {0, 0};
      rt->anchoredPosition = {0, 0};
    }
    // The root starts with no animation (k 1, offset 0), full alpha, the whole window as clip and
    // no handlers.
    Impl::Ctx ctx{s, s, 1, {0, 0}, {0, 0}, 1, {0, 0, static_cast<float>(sz.x), static_cast<float>(sz.y)},
                  nullptr, nullptr, nullptr};
    if (m.building) m.list.rasterScale = s;
    m.Walk(o, full, ctx);
  }
}

// Runs the ordinary layout with building set, so quads, rects and hits come from one walk and
// agree. The returned list is reused and overwritten by the next build.
const UIDrawList& UISystem::BuildDrawList() {
  const glm::ivec2 sz = screenSize();
  impl_->list.Clear(sz.x, sz.y);
  impl_->building = true;
  Layout();
  impl_->building = false;
  return impl_->list;
}

size_t UISystem::lastQuadCount() const { return impl_->list.quadCount(); }

const std::vector<UIVisibleObject>& UISystem::visibleObjects() const { return impl_->visible; }

// Takes top-left pixels and flips y to match the stored rects: y 100 on a 720-high screen becomes
// 620. The point must also lie within the entry's clip, so content scrolled out of view is not
// hit.
UIBehaviour* UISystem::HitTest(glm::vec2 pixel) const {
  const glm::vec2 p{pixel.x, static_cast<float>(impl_->screenH) - pixel.y};
  for (auto it = impl_->hits.rbegin(); it != impl_->hits.rend(); ++it)
    if (it->px.Contains(p) && it->clip.Contains(p)) return it->widget;
  return nullptr;
}

// Reports the handler of the topmost widget, which may be null: a plain panel on top blocks the
// buttons under it.
UIBehaviour* UISystem::HandlerAt(glm::vec2 pixel) const {
  const glm::vec2 p{pixel.x, static_cast<float>(impl_->screenH) - pixel.y};
  for (auto it = impl_->hits.rbegin(); it != impl_->hits.rend(); ++it)
    if (it->px.Contains(p) && it->clip.Contains(p)) return it->handler;
  return nullptr;
}

// Uses the pointers gathered by the last BeginFrame, tested against the latest layout.
bool UISystem::IsPointerOverUI() const {
  for (const PointerState& p : impl_->pointers)
    if (HitTest(p.position)) return true;
  return false;
}

// Reads the real mouse directly, so a pointer override has no effect on it.
bool UISystem::IsMouseOverUI() const {
#ifdef QORM_UI_INPUT
  return !Input::pointerLocked() && HitTest(Input::mousePosition()) != nullptr;
#else
  return false;
#endif
}

// Gathers pointers, lays out, then turns each pointer into hover, press, drag, release and scroll
// calls, in that order. Tracks carry the state from frame to frame; those whose pointer
// disappeared are closed at the end.
void UISystem::BeginFrame() {
  Impl& m = *impl_;
  HookOverlay();
  // Gather pointers.
  m.pointers.clear();
  if (m.useOverride) {
    m.pointers = m.override_;
  } else {
#ifdef QORM_UI_INPUT
    // A locked pointer aims the camera; wherever it froze, it clicks nothing in the UI.
    const bool mouseFree = !Input::pointerLocked();
    PointerState mouse;
    mouse.id = -1;
    mouse.position = Input::mousePosition();
    mouse.down = Input::GetMouseButton(0);
    mouse.pressed = Input::GetMouseButtonDown(0);
    mouse.released = Input::GetMouseButtonUp(0);
    mouse.scroll = Input::mouseScrollDelta().y;
    const auto& touches = Input::touches();
    // While any finger is down, touches stand in for the mouse, so one contact does not act as two
    // pointers.
    if (touches.empty() && mouseFree) m.pointers.push_back(mouse);
    for (const Touch& t : touches) {
      PointerState p;
      p.id = t.fingerId;
      p.position = t.position;
      p.hover = false;
      p.pressed = t.phase == TouchPhase::Began;
      p.released = t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
      // A touch counts as down from its first frame until the one in which it ends or is
      // cancelled.
      p.down = !p.released;
      m.pointers.push_back(p);
    }
#endif
  }
  // Has to come before routing, so pointers are tested against where widgets are now.
  Layout();

  for (Track& t : m.tracks) t.seen = false;
  for (const PointerState& p : m.pointers) {
    Track* tr = nullptr;
    for (Track& t : m.tracks)
      if (t.id == p.id) tr = &t;
    if (!tr) {
      m.tracks.push_back({});
      tr = &m.tracks.back();
      tr->id = p.id;
      // Seeding the last position makes a new pointer's first delta zero.
      tr->lastPx = p.position;
    }
    tr->seen = true;
    const glm::vec2 px{p.position.x, static_cast<float>(m.screenH) - p.position.y};
    const HitEntry* hit = nullptr;
    for (auto it = m.hits.rbegin(); it != m.hits.rend(); ++it)
      if (it->px.Contains(px) && it->clip.Contains(px)) {
        hit = &*it;
        break;
      }
    UIBehaviour* handler = hit ? hit->handler : nullptr;
    // Off all widgets, the scale remembered from the last press is used.
    const float scale = hit ? hit->scale : tr->scale;
    // Converts to canvas units with y up. At scale 2, moving from x 100 to 120 pixels gives a
    // delta of 10.
    auto event = [&](float s) {
      UIPointerEvent e;
      e.pointerId = p.id;
      e.position = px / s;
      e.delta = (px - glm::vec2(tr->lastPx.x, static_cast<float>(m.screenH) - tr->lastPx.y)) / s;
      return e;
    };
    // Hover (mouse only).
    UIBehaviour* hoverNow = p.hover && !p.released ? handler : (p.hover ? handler : nullptr);
    if (tr->hover.Get() != hoverNow) {
      // The old widget is told to leave before the new one is told it was entered.
      if (UIBehaviour* old = tr->hover.Get()) old->OnPointerExit();
      tr->hover = hoverNow;
      if (hoverNow && hoverNow->interactableNow()) hoverNow->OnPointerEnter();
    }
    if (p.pressed) {
      tr->press = handler && handler->interactableNow() ? handler : nullptr;
      // Recorded even when the handler is not interactable, so a scroll can still start on a
      // disabled button.
      tr->drag = hit ? hit->dragHandler : nullptr;
      tr->dragging = false;
      tr->pressPx = p.position;
      tr->scale = scale;
      if (UIBehaviour* h = tr->press.Get()) {
        h->OnPointerDown(event(scale));
        // When one widget handles both press and drag, there is nothing to decide between and no
        // threshold to cross.
        if (tr->drag.Get() == h) tr->dragging = true;  // sliders and scroll backgrounds drag at once
      }
    } else if (p.down) {
      UIBehaviour* d = tr->drag.Get();
      // Measured from the press point in window pixels, so slow movement adds up until it passes
      // 10.
      if (d && !tr->dragging && glm::length(p.position - tr->pressPx) > 10.0f) {
        // A drag that starts on a button inside a scroll view becomes a scroll.
        if (UIBehaviour* h = tr->press.Get()) h->OnPointerUp(event(tr->scale), false);
        // From here the drag handler owns the press and gets the release. The first widget was
        // already sent an up with false, so it does not count as a click.
        tr->press = d;
        tr->dragging = true;
        d->OnPointerDown(event(tr->scale));
      }
      if (tr->dragging && d && p.position != tr->lastPx) d->OnDrag(event(tr->scale));
    }
    if (p.released) {
      // The flag is true when the pointer is still over the pressed widget, or when a drag is
      // ending, which may finish anywhere.
      if (UIBehaviour* h = tr->press.Get()) h->OnPointerUp(event(tr->scale), handler == h || tr->dragging);
      tr->press = nullptr;
      tr->drag = nullptr;
      tr->dragging = false;
      if (!p.hover)
        if (UIBehaviour* old = tr->hover.Get()) {
          old->OnPointerExit();
          tr->hover = nullptr;
        }
    }
    // Goes to the nearest scroll view at or above the widget, so the wheel works over buttons
    // inside it.
    if (p.scroll != 0 && hit && hit->scroller) hit->scroller->OnScroll(p.scroll);
    // Must come last: deltas and the drag movement test above compare against the previous
    // position.
    tr->lastPx = p.position;
  }
  // Pointers that vanished (touch cancelled, override cleared): end their presses.
  for (Track& t : m.tracks)
    if (!t.seen) {
      // An empty event with false ends the press without treating it as a click.
      if (UIBehaviour* h = t.press.Get()) h->OnPointerUp({}, false);
      if (UIBehaviour* h = t.hover.Get()) h->OnPointerExit();
    }
  // Once erased, a later pointer with the same id starts with a fresh track.
  m.tracks.erase(std::remove_if(m.tracks.begin(), m.tracks.end(), [](const Track& t) { return !t.seen; }),
                 m.tracks.end());
}

// With a window, Draw does its own layout, so only the windowless case needs this.
void UISystem::LateFrame() {
  // Widgets changed in Update: lay out again so queries after the frame see fresh rects.
  if (!window_) Layout();
}

void UISystem::Render() {
#ifdef QORM_UI_RENDER
  // Clearing the flag lets this call draw directly, and the next BeginFrame tries to hook the new
  // renderer.
  if (overlay_ && RenderSystem::Current() != overlayOwner_) overlay_ = false;  // renderer went away
#endif
  // A hooked overlay already draws inside the renderer's frame; drawing here too would double the
  // interface.
  if (!window_ || overlay_) return;
  const glm::ivec2 sz = screenSize();
  Draw(sz.x, sz.y);
}

// Rebuilds the list so it shows changes made since BeginFrame. The renderer is set up on the first
// draw rather than at construction, because it needs a current GL context.
void UISystem::Draw(int w, int h) {
  if (w <= 0 || h <= 0) return;
  BuildDrawList();
  if (!impl_->renderer.ready()) {
    bool gles = false;
#ifdef QORM_UI_WINDOW
    if (window_) gles = window_->isGles();
#endif
    gles = gles || gles_;
    if (!impl_->renderer.Init(gles)) {
      // Init keeps returning false after a failure, so this flag limits the message to one.
      if (!impl_->warnedNoGl) Log::Error("UI: renderer unavailable; the interface will not draw");
      impl_->warnedNoGl = true;
      return;
    }
  }
  drawCalls_ = impl_->renderer.Draw(impl_->list, w, h);
}

// ---------------- helpers ----------------

namespace UI {

// Reads the value as 0xRRGGBBAA: 0x2A3142FF is 42, 49, 66 and 255, each divided by 255.
glm::vec4 Hex(uint32_t v) {
  return {((v >> 24) & 0xFF) / 255.f, ((v >> 16) & 0xFF) / 255.f, ((v >> 8) & 0xFF) / 255.f, (v & 0xFF) / 255.f};
}

GameObject* CreateObject(const std::string& name, GameObject* parent) {
  // Without a parent the object goes into the current scene, which must exist.
  Scene* scene = parent ? parent->scene() : Scene::Current();
  GameObject* o = scene->CreateObject(name, parent);
  o->AddComponent<RectTransform>();
  return o;
}

Canvas* CreateCanvas(Scene& scene, const std::string& name, glm::vec2 ref, float match) {
  GameObject* o = scene.CreateObject(name);
  o->AddComponent<RectTransform>()->Stretch();
  auto* c = o->AddComponent<Canvas>();
  c->referenceResolution = ref;
  c->matchWidthOrHeight = match;
  return c;
}

Image* CreatePanel(GameObject* parent, const std::string& name, glm::vec4 color, float radius) {
  GameObject* o = CreateObject(name, parent);
  auto* img = o->AddComponent<Image>();
  img->color = color;
  img->cornerRadius = radius;
  // Square panels get no shadow, but its other settings are filled in and ready if it is enabled
  // later.
  img->shadow.enabled = radius > 0;
  img->shadow.color = {0, 0, 0, 0.45f};
  img->shadow.offset = {0, -8};
  img->shadow.softness = 28;
  return img;
}

static void ReadableText(TextGraphic* t) {
  t->outline.width = 0;
  t->textShadow.enabled = true;
  t->textShadow.color = {0, 0, 0, 0.55f};
  t->textShadow.offset = {0, -2};
}

RichLabel* CreateLabel(GameObject* parent, const std::string& name, const std::string& text, float size) {
  GameObject* o = CreateObject(name, parent);
  auto* l = o->AddComponent<RichLabel>();
  l->SetText(text);
  l->fontSize = size;
  ReadableText(l);
  return l;
}

BasicLabel* CreateBasicLabel(GameObject* parent, const std::string& name, const std::string& text, float size) {
  GameObject* o = CreateObject(name, parent);
  auto* l = o->AddComponent<BasicLabel>();
  l->SetText(text);
  l->fontSize = size;
  ReadableText(l);
  return l;
}

// The Image and Button share one object, so a hit on the image resolves to the button. Empty text
// creates no label child, leaving room for custom content.
Button* CreateButton(GameObject* parent, const std::string& name, const std::string& text, glm::vec4 color) {
  GameObject* o = CreateObject(name, parent);
  o->GetComponent<RectTransform>()->sizeDelta = {320, 96};
  auto* img = o->AddComponent<Image>();
  img->color = color;
  img->cornerRadius = 28;
  img->shadow.enabled = true;
  img->shadow.color = {0, 0, 0, 0.4f};
  img->shadow.offset = {0, -6};
  img->shadow.softness = 18;
  auto* b = o->AddComponent<Button>();
  b->targetGraphic = img;
  if (!text.empty()) {
    RichLabel* l = CreateLabel(o, "Label", text, 40);
    l->rectTransform()->Stretch(8);
    l->alignment = HAlign::Center;
    l->verticalAlignment = VAlign::Middle;
    l->fontSize = 40;
    l->font = Font::DefaultBold();
  }
  return b;
}

Toggle* CreateToggle(GameObject* parent, const std::string& name) {
  GameObject* o = CreateObject(name, parent);
  o->GetComponent<RectTransform>()->sizeDelta = {64, 64};
  auto* bg = o->AddComponent<Image>();
  bg->color = Hex(0x2A3142FF);
  bg->cornerRadius = 16;
  auto* t = o->AddComponent<Toggle>();
  t->targetGraphic = bg;
  GameObject* check = CreateObject("Checkmark", o);
  check->GetComponent<RectTransform>()->Stretch(12);
  auto* mark = check->AddComponent<Image>();
  mark->color = Hex(0x4CD964FF);
  mark->cornerRadius = 10;
  // Takes no hits itself, so a click on the mark reaches the background and its Toggle.
  mark->raycastTarget = false;
  t->graphic = mark;
  return t;
}

Slider* CreateSlider(GameObject* parent, const std::string& name, float minValue, float maxValue, float value) {
  GameObject* o = CreateObject(name, parent);
  o->GetComponent<RectTransform>()->sizeDelta = {480, 48};
  auto* track = o->AddComponent<Image>();
  track->color = Hex(0x2A3142FF);
  track->cornerRadius = 24;
  auto* s = o->AddComponent<Slider>();
  // The range goes in before the value, so the value is set against these limits and not the
  // defaults.
  s->minValue = minValue;
  s->maxValue = maxValue;
  s->SetValueWithoutNotify(value);
  s->targetGraphic = track;
  GameObject* fill = CreateObject("Fill", o);
  auto* fillRt = fill->GetComponent<RectTransform>();
  fillRt->SetOffsets({0, 0}, {0, 0});
  auto* fillImg = fill->AddComponent<Image>();
  fillImg->color = Hex(0x3D8BFFFF);
  fillImg->cornerRadius = 24;
  fillImg->raycastTarget = false;
  GameObject* handle = CreateObject("Handle", o);
  auto* hrt = handle->GetComponent<RectTransform>();
  // Slightly taller than the 48-unit track, so the knob stands out by 4 units on each side when
  // centred.
  hrt->sizeDelta = {56, 56};
  auto* himg = handle->AddComponent<Image>();
  himg->color = {1, 1, 1, 1};
  himg->cornerRadius = 28;
  himg->raycastTarget = false;
  himg->shadow.enabled = true;
  himg->shadow.softness = 10;
  himg->shadow.offset = {0, -3};
  s->fillRect = fillRt;
  s->handleRect = hrt;
  return s;
}

ScrollView* CreateScrollView(GameObject* parent, const std::string& name, GameObject** contentOut) {
  GameObject* o = CreateObject(name, parent);
  auto* bg = o->AddComponent<Image>();
  bg->color = {0, 0, 0, 0.2f};
  bg->cornerRadius = 16;
  auto* sv = o->AddComponent<ScrollView>();
  GameObject* content = CreateObject("Content", o);
  auto* crt = content->GetComponent<RectTransform>();
  // Anchored along the top edge with a top-left pivot: the width follows the view and added rows
  // extend the content downwards.
  crt->anchorMin = {0, 1};
  crt->anchorMax = {1, 1};
  crt->pivot = {0, 1};
  crt->sizeDelta = {0, 0};
  crt->anchoredPosition = {0, 0};
  auto* group = content->AddComponent<VerticalLayoutGroup>();
  group->fitContent = true;
  group->controlChildWidth = true;
  group->spacing = 12;
  group->padding = {12, 12, 12, 12};
  sv->content = crt;
  // Passing null is fine when the caller does not need the content object; it stays reachable as
  // sv->content.
  if (contentOut) *contentOut = content;
  return sv;
}

namespace {
// Depth-first search for the first enabled text, checking the object before its children. Inactive
// objects end their branch, and depth 3 reaches three levels below the start.
const TextGraphic* FirstLabel(GameObject* o, int depth) {
  if (!o || !o->activeSelf()) return nullptr;
  if (auto* t = o->GetComponent<TextGraphic>(); t && t->enabled()) return t;
  if (depth <= 0) return nullptr;
  for (Transform* c : o->transform().children())
    if (const TextGraphic* t = FirstLabel(c->gameObject(), depth - 1)) return t;
  return nullptr;
}
}  // namespace

// Summarises an object for inspection: kind, pointer handler, whether it can be used now, and its
// text. A null object, or one without a recognised widget, gives the default info.
UIWidgetInfo Describe(GameObject* o) {
  UIWidgetInfo info;
  if (!o) return info;
  int rank = 0;  // the most telling component names the kind
  auto take = [&](int r, const std::string& kind) {
    // Strictly greater, so the first of two equal ranks wins: an Image and then a Button reports
    // Button, and a Toggle after that does not replace it.
    if (r > rank) {
      rank = r;
      info.kind = kind;
    }
  };
  for (auto& c : o->components()) {
    auto* u = dynamic_cast<UIBehaviour*>(c.get());
    if (!u || !u->enabled() || u->pendingDestroy()) continue;
    if (dynamic_cast<LayoutGroup*>(u)) continue;  // arranges others, is not a widget itself
    if (dynamic_cast<Button*>(u)) take(9, "Button");
    else if (dynamic_cast<Toggle*>(u)) take(9, "Toggle");
    else if (dynamic_cast<Slider*>(u)) take(9, "Slider");
    else if (dynamic_cast<ScrollView*>(u)) take(8, "ScrollView");
    else if (dynamic_cast<AnimatedContainer*>(u)) take(6, "Container");
    else if (dynamic_cast<TextGraphic*>(u)) take(5, "Label");
    else if (dynamic_cast<Image*>(u)) take(4, "Image");
    else take(7, u->TypeName());  // the game's own widgets (joysticks, hold buttons)
    // The first handler found is kept. An AnimatedContainer does not count, so a panel is not
    // reported as interactable merely for being one.
    if (!info.handler && u->HandlesPointer() && !dynamic_cast<AnimatedContainer*>(u)) info.handler = u;
  }
  if (rank == 0) return info;
  info.interactable = info.handler && info.handler->interactableNow();
  // An object's own text wins. Otherwise only widgets with a handler borrow a label from below, so
  // a plain Image does not claim the text of its children.
  if (auto* t = o->GetComponent<TextGraphic>(); t && t->enabled())
    info.text = t->text();
  else if (info.handler)
    if (const TextGraphic* l = FirstLabel(o, 3)) info.text = l->text();
  return info;
}

}  // namespace UI

}  // namespace qorm
