// Layout math, graphics and widgets.
#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/time/Time.h"
#include "engine/ui/UI.h"
#include "engine/ui/UIDraw.h"

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_NO_STDIO_WARNINGS
#include <stb/stb_image.h>

namespace qorm {

// ---------------- RectTransform ----------------

void RectTransform::SetOffsets(glm::vec2 offMin, glm::vec2 offMax) {
  // Inverse of the offset form: with offMin {10,10}, offMax {-10,-10} and pivot 0.5, sizeDelta is
  // -20 and anchoredPosition is 10 + -20 * 0.5 = 0. The current pivot enters the result, so set
  // the pivot before the offsets.
  sizeDelta = offMax - offMin;
  anchoredPosition = offMin + sizeDelta * pivot;
}

void RectTransform::Stretch(float inset) {
  anchorMin = {0, 0};
  anchorMax = {1, 1};
  SetOffsets({inset, inset}, {-inset, -inset});
}

// The pivot moves together with the anchors, so a = {1,1} pins the element's own top-right corner
// to the parent's top-right, shifted by position.
void RectTransform::Place(glm::vec2 a, glm::vec2 size, glm::vec2 position) {
  anchorMin = anchorMax = pivot = a;
  sizeDelta = size;
  anchoredPosition = position;
}

// Each corner is an anchor fraction of the parent plus an offset. A parent spanning 0..200 with
// Stretch(10) gives 0 + 10 = 10 and 200 - 10 = 190.
UIRect RectTransform::ComputeRect(const UIRect& p) const {
  const glm::vec2 ps = p.size();
  const glm::vec2 lo = glm::vec2(p.xMin, p.yMin) + anchorMin * ps + offsetMin();
  const glm::vec2 hi = glm::vec2(p.xMin, p.yMin) + anchorMax * ps + offsetMax();
  return {lo.x, lo.y, hi.x, hi.y};
}

// Scales canvas units to pixels and flips y, so yMax supplies the smaller screen y. With screenH_
// 1080 and scale 2, y 100..150 becomes 780..880.
UIRect RectTransform::screenRect() const {
  const float s = canvasScale_;
  return {rect_.xMin * s, screenH_ - rect_.yMax * s, rect_.xMax * s, screenH_ - rect_.yMin * s};
}

// ---------------- Canvas ----------------

static std::vector<Canvas*>& CanvasList() {
  // A function-local static is built on first use, so a Canvas constructed during static
  // initialisation still finds a valid list. The pointers are non-owning.
  static std::vector<Canvas*> list;
  return list;
}

Canvas::Canvas() { CanvasList().push_back(this); }
// A copy has its own address and must register itself, otherwise All() would miss it. A new Canvas
// field has to be added to this initialiser list to survive copying.
Canvas::Canvas(const Canvas& o)
    : Component(o), referenceResolution(o.referenceResolution), matchWidthOrHeight(o.matchWidthOrHeight),
      sortOrder(o.sortOrder) {
  CanvasList().push_back(this);
}
Canvas::~Canvas() {
  auto& l = CanvasList();
  l.erase(std::remove(l.begin(), l.end(), this), l.end());
}
// This is the live list, not a snapshot: creating or destroying a Canvas while iterating over it
// invalidates the iterators.
const std::vector<Canvas*>& Canvas::All() { return CanvasList(); }

// Blends the width and height ratios in log space so that doubling and halving cancel out. With
// twice the reference width, half the height and match 0.5, the logs 1 and -1 average to 0 and the
// scale is 1, where a plain average would give 1.25.
float Canvas::ScaleFor(glm::vec2 screen, glm::vec2 ref, float match) {
  // A zero or negative size has no usable logarithm, so fall back to unscaled.
  if (ref.x <= 0 || ref.y <= 0 || screen.x <= 0 || screen.y <= 0) return 1;
  const float lw = std::log2(screen.x / ref.x), lh = std::log2(screen.y / ref.y);
  return std::exp2(lw + (lh - lw) * std::clamp(match, 0.0f, 1.0f));
}

// ---------------- UIBehaviour ----------------

RectTransform* UIBehaviour::rectTransform() const { return GetComponent<RectTransform>(); }

// ---------------- UITexture ----------------

std::shared_ptr<UITexture> UITexture::FromRGBA(int w, int h, std::vector<uint8_t> pixels) {
  auto t = std::make_shared<UITexture>();
  t->width = w;
  t->height = h;
  t->rgba = std::move(pixels);
  // Forces the buffer to exactly w * h * 4 bytes: a short one is padded with 255, so an empty
  // vector yields opaque white, and a long one is cut.
  t->rgba.resize(static_cast<size_t>(std::max(w, 0)) * std::max(h, 0) * 4, 255);
  return t;
}

std::shared_ptr<UITexture> UITexture::Load(const std::string& path) {
  int w = 0, h = 0, n = 0;
  // Asking for 4 channels makes stb_image expand every source format to RGBA, which the w * h * 4
  // copy below relies on; n receives the file's own channel count.
  unsigned char* data = stbi_load(path.c_str(), &w, &h, &n, 4);
  if (!data) {
    Log::Warning("UI image: cannot load ", path);
    return nullptr;
  }
  auto t = FromRGBA(w, h, std::vector<uint8_t>(data, data + static_cast<size_t>(w) * h * 4));
  stbi_image_free(data);
  return t;
}

// ---------------- Image ----------------

void Image::Populate(UIDrawList& list, const UIRect& rect, float scale, float alpha) {
  const UIRect& px = rect;
  const float radius = cornerRadius * scale;
  // The shadow goes into the list first so the image covers it. It also precedes the fill
  // handling, so fillAmount neither clips nor shrinks it.
  if (shadow.enabled) {
    const float sp = shadow.spread * scale;
    UIRect s{px.xMin - sp, px.yMin - sp, px.xMax + sp, px.yMax + sp};
    s.xMin += shadow.offset.x * scale;
    s.xMax += shadow.offset.x * scale;
    s.yMin += shadow.offset.y * scale;
    s.yMax += shadow.offset.y * scale;
    glm::vec4 c = shadow.color;
    c.a *= alpha * color.a * tint.a;
    // Growing the radius by the spread keeps the shadow's corners concentric with the image's
    // corners.
    list.AddShape(s, c, radius + sp, std::max(shadow.softness * scale * 0.5f, 0.5f));
  }
  const glm::vec4 c = drawColor(alpha);
  const float fill = std::clamp(fillAmount, 0.0f, 1.0f);
  if (fillMethod != FillMethod::None && fill <= 0) return;
  UITexture* tex = sprite.get();
  // A full circle falls through to the ordinary drawing below. The sign of the fill passes the
  // direction: 0.25 is a clockwise quarter, -0.25 a counter-clockwise one.
  if (fillMethod == FillMethod::Radial360 && fill < 1) {
    list.AddRadial(px, c, tex, radius, fillClockwise ? fill : -fill);
    return;
  }
  bool clipped = false;
  if ((fillMethod == FillMethod::Horizontal || fillMethod == FillMethod::Vertical) && fill < 1) {
    // Fill by clipping keeps rounded corners and the sprite where they are.
    UIRect clip = px;
    // fillOrigin 0 keeps the xMin or yMin edge fixed, any other value the opposite edge. A rect
    // from x 50 to 250 with fill 0.25 is clipped to 50..100, or to 200..250 from the other side.
    if (fillMethod == FillMethod::Horizontal) {
      if (fillOrigin == 0) clip.xMax = px.xMin + px.width() * fill;
      else clip.xMin = px.xMax - px.width() * fill;
    } else {
      if (fillOrigin == 0) clip.yMax = px.yMin + px.height() * fill;
      else clip.yMin = px.yMax - px.height() * fill;
    }
    list.PushClip(clip);
    clipped = true;
  }
  // A sprite takes precedence over the border: borderWidth has an effect just when no sprite is
  // set.
  if (borderWidth > 0 && !tex)
    list.AddShape(px, c, radius, 0, borderWidth * scale);
  else if (tex)
    list.AddImage(px, c, tex, {0, 0, 1, 1}, radius);
  else
    list.AddShape(px, c, radius);
  if (clipped) list.PopClip();
}

// ---------------- labels ----------------

TextGraphic::TextGraphic() { raycastTarget = false; }

// No layout happens here; the new text changes the key, and the next Measure picks that up.
void TextGraphic::SetText(std::string t) { text_ = std::move(t); }
void TextGraphic::SetFont(Font* f) { font = f; }

// Gathers the inputs that decide the layout. A new property that affects layout must go into the
// key, or Measure will keep returning the old result. The default font is resolved here, so a
// changed default also counts as a change.
TextGraphic::Key TextGraphic::MakeKey(float w, float h) const {
  Key k;
  k.text = text_;
  k.font = font ? font : Font::Default();
  k.size = fontSize;
  k.width = w;
  k.height = h;
  k.spacing = lineSpacing;
  k.h = alignment;
  k.v = verticalAlignment;
  k.wrap = wrap;
  FillKey(k);
  return k;
}

void TextGraphic::Relayout(float w, float h) {
  TextStyle base;
  base.size = fontSize;
  ParseRichText(text_, base, rich(), cps_, runs_);
  LayoutSettings s;
  s.width = w;
  s.height = h;
  s.wrap = wrap;
  s.halign = alignment;
  s.valign = verticalAlignment;
  s.lineSpacing = lineSpacing;
  LayoutText(key_.font, cps_, runs_, s, layout_);
}

// With best fit, the text is parsed at the maximum size, then BestFitSize picks a size between the
// limits and receives layout_ to fill. resolvedSize_ is set on both paths.
void BasicLabel::Relayout(float w, float h) {
  if (!bestFit) {
    TextGraphic::Relayout(w, h);
    resolvedSize_ = fontSize;
    return;
  }
  TextStyle base;
  base.size = static_cast<float>(bestFitMaxSize);
  ParseRichText(text_, base, false, cps_, runs_);
  LayoutSettings s;
  s.width = w;
  s.height = h;
  s.wrap = wrap;
  s.halign = alignment;
  s.valign = verticalAlignment;
  s.lineSpacing = lineSpacing;
  resolvedSize_ = static_cast<float>(
      BestFitSize(key_.font, cps_, runs_, base.size, bestFitMinSize, bestFitMaxSize, s, layout_));
}

// A cache with a single entry: asking alternately for two sizes lays the text out every time. The
// returned reference is to layout_, so a later call with other inputs changes what it shows.
const TextLayout& TextGraphic::Measure(float w, float h) {
  Key k = MakeKey(w, h);
  if (!(k == key_)) {
    // The key has to be stored before Relayout, which reads the resolved font from key_.
    key_ = std::move(k);
    Relayout(w, h);
  }
  return layout_;
}

// A width of zero or less means unlimited. This goes through the same cache as drawing, so calling
// it every frame with a width other than the drawn one forces repeated layouts.
glm::vec2 TextGraphic::preferredSize(float width) {
  const TextLayout& l = Measure(width > 0 ? width : 1e6f, 1e6f);
  return {l.width, l.height};
}

void TextGraphic::Populate(UIDrawList& list, const UIRect& rect, float scale, float alpha) {
  Font* f = font ? font : Font::Default();
  if (f->faceCount() == 0 || text_.empty()) return;
  // Lay out in canvas units; quantised so animated rects do not relayout every frame.
  auto units = [scale](float px) { return std::round(px / scale * 16.0f) / 16.0f; };
  // Sizes snap to sixteenths of a unit: widths 100.01 and 100.03 both become 100 and share one
  // layout.
  const TextLayout& l = Measure(units(rect.width()), units(rect.height()));
  if (l.glyphs.empty()) return;
  const float raster = list.rasterScale > 0 ? list.rasterScale : scale;
  // With scale 1 and raster 2, k is 0.5, so a glyph bitmap 32 pixels wide is drawn 16 wide.
  const float k = scale / raster;  // container animation scale: quads scale, bitmaps do not
  const glm::vec4 base = drawColor(alpha);
  const float ow = std::min(outline.width, 3.0f);
  const float ox = rect.xMin, oy = rect.yMax;
  // Passes: shadow, outline, fill, each over every glyph so outlines never cover neighbours.
  for (int pass = 0; pass < 3; ++pass) {
    if (pass == 0 && !textShadow.enabled) continue;
    if (pass == 1 && ow <= 0) continue;
    for (const LayoutGlyph& g : l.glyphs) {
      const int pxSize = std::max(1, static_cast<int>(std::lround(g.size * raster)));
      const AtlasGlyph& ag = g.font->Glyph(g.glyph, pxSize);
      if (ag.empty) continue;
      // Snapping the pen to whole pixels keeps glyph bitmaps aligned with the pixel grid. Layout y
      // grows downwards from the top edge, hence the subtraction from yMax.
      const float penX = std::round(ox + g.x * scale), penY = std::round(oy - g.y * scale);
      UIRect q{penX + ag.left * k, penY + (ag.top - ag.h) * k, penX + (ag.left + ag.w) * k, penY + ag.top * k};
      const float inv = 1.0f / AtlasPage::kSize;
      glm::vec4 uv{ag.x * inv, ag.y * inv, (ag.x + ag.w) * inv, (ag.y + ag.h) * inv};
      const TextStyle& st = runs_[std::min<size_t>(g.run, runs_.size() - 1)].style;
      // A colour from the run replaces the label's colour but is still multiplied by its alpha, so
      // fades reach coloured text too: 0.5 in the run and 0.4 on the label give 0.2.
      glm::vec4 c = st.hasColor ? st.color * glm::vec4(1, 1, 1, base.a) : base;
      if (pass == 0) {
        glm::vec4 sc = textShadow.color;
        sc.a *= c.a;
        UIRect s = q;
        const float dx = std::round(textShadow.offset.x * scale), dy = std::round(textShadow.offset.y * scale);
        s.xMin += dx;
        s.xMax += dx;
        s.yMin += dy;
        s.yMax += dy;
        // With an outline, the shadow is widened by the same amount so that it matches the
        // outlined silhouette.
        if (ow > 0)
          list.AddGlyph(s, uv, ag.page, sc, ow);
        else
          list.AddGlyph(s, uv, ag.page, sc);
      } else if (pass == 1) {
        glm::vec4 oc = outline.color;
        oc.a *= c.a;
        list.AddGlyph(q, uv, ag.page, oc, ow);
      } else {
        list.AddGlyph(q, uv, ag.page, c);
      }
    }
  }
}

// ---------------- selectables ----------------

void Selectable::OnLayout(const UIRect&) {
  Graphic* g = targetGraphic ? targetGraphic.Get() : GetComponent<Graphic>();
  if (!g) return;
  // The order sets the priority: disabled beats pressed, and pressed beats hovered. The tint is
  // rewritten on each layout, so a value assigned elsewhere does not last.
  g->tint = !interactable ? colors.disabled : pressed_ ? colors.pressed : hovered_ ? colors.highlighted : colors.normal;
}

void Button::Click() {
  if (!interactable || !isActiveAndEnabled()) return;
  onClick.Invoke();
}

// Releasing outside the button cancels the click.
void Button::OnPointerUp(const UIPointerEvent& e, bool inside) {
  Selectable::OnPointerUp(e, inside);
  if (inside) Click();
}

// The state is stored before the event fires, so listeners read the new value, and a listener
// setting the same value again stops at the early return instead of recursing.
void Toggle::SetIsOn(bool on) {
  if (on == isOn_) return;
  isOn_ = on;
  onValueChanged.Invoke(on);
}

void Toggle::OnPointerUp(const UIPointerEvent& e, bool inside) {
  Selectable::OnPointerUp(e, inside);
  if (inside && interactable) SetIsOn(!isOn_);
}

void Toggle::OnLayout(const UIRect& r) {
  Selectable::OnLayout(r);
  // Runs after the base call because that call overwrites the whole tint; if both use the same
  // graphic, the on/off alpha must win.
  if (Graphic* g = graphic.Get()) g->tint.a = isOn_ ? 1.0f : 0.0f;
}

// The limits are sorted because std::clamp requires lo <= hi; this permits a reversed slider with
// minValue above maxValue.
float Slider::Clamp(float v) const {
  const float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
  v = std::clamp(v, lo, hi);
  if (wholeNumbers) v = std::round(v);
  return v;
}

void Slider::SetValue(float v) {
  v = Clamp(v);
  if (v == value_) return;
  value_ = v;
  onValueChanged.Invoke(v);
}

void Slider::SetValueWithoutNotify(float v) { value_ = Clamp(v); }

// Reversed limits work because both differences turn negative: from 10 to 0, a value of 8 gives -2
// / -10 = 0.2. Equal limits return 0 to avoid dividing by zero.
float Slider::normalizedValue() const {
  if (maxValue == minValue) return 0;
  return std::clamp((value_ - minValue) / (maxValue - minValue), 0.0f, 1.0f);
}

// A press counts as a drag, so the value jumps to the pointer at once.
void Slider::OnPointerDown(const UIPointerEvent& e) {
  Selectable::OnPointerDown(e);
  OnDrag(e);
}

// Uses the rect saved by the last OnLayout. For a rect from x 100 to 300, a pointer at 150 gives
// 0.25.
void Slider::OnDrag(const UIPointerEvent& e) {
  if (!interactable || rect_.width() <= 0) return;
  SetNormalizedValue(std::clamp((e.position.x - rect_.xMin) / rect_.width(), 0.0f, 1.0f));
}

void Slider::OnLayout(const UIRect& r) {
  Selectable::OnLayout(r);
  rect_ = r;
  // Limits may have changed since the value was set; this correction does not notify listeners.
  value_ = Clamp(value_);
  const float t = normalizedValue();
  if (RectTransform* f = fillRect.Get()) {
    f->anchorMin = {0, 0};
    // The fill is sized through its anchors, so at t = 0.25 it spans the first quarter of its
    // parent, plus its own offsets.
    f->anchorMax = {t, 1};
  }
  if (RectTransform* h = handleRect.Get()) {
    h->anchorMin = {t, 0.5f};
    h->anchorMax = {t, 0.5f};
  }
}

// ---------------- scroll view ----------------

static glm::vec2 Overflow(const RectTransform* content, const UIRect& view) {
  const UIRect& c = content->rect();
  return glm::max(glm::vec2(0), c.size() - view.size());
}

// y runs from 1 at the top to 0 at the bottom. Content 500 high in a view of 300 overflows by 200,
// so anchoredPosition.y = 50 gives 1 - 0.25 = 0.75. An axis without overflow reports its start, 0
// for x and 1 for y.
glm::vec2 ScrollView::normalizedPosition() const {
  const RectTransform* c = content.Get();
  if (!c) return {0, 1};
  glm::vec2 over = Overflow(c, view_);
  return {over.x > 0 ? std::clamp(-c->anchoredPosition.x / over.x, 0.0f, 1.0f) : 0.0f,
          over.y > 0 ? 1.0f - std::clamp(c->anchoredPosition.y / over.y, 0.0f, 1.0f) : 1.0f};
}

void ScrollView::SetNormalizedPosition(glm::vec2 p) {
  RectTransform* c = content.Get();
  if (!c) return;
  glm::vec2 over = Overflow(c, view_);
  if (horizontal) c->anchoredPosition.x = -over.x * std::clamp(p.x, 0.0f, 1.0f);
  if (vertical) c->anchoredPosition.y = over.y * (1.0f - std::clamp(p.y, 0.0f, 1.0f));
  // Leftover inertia would otherwise carry the content away from the requested position.
  velocity_ = {0, 0};
}

// The limits are applied on both axes even when one is disabled, so Move({0, 0}) acts as a pure
// clamp.
void ScrollView::Move(glm::vec2 d) {
  RectTransform* c = content.Get();
  if (!c) return;
  if (!horizontal) d.x = 0;
  if (!vertical) d.y = 0;
  c->anchoredPosition += d;
  // Content is anchored at the view's top-left: x runs 0..-overflow, y runs 0..+overflow.
  glm::vec2 over = Overflow(c, view_);
  c->anchoredPosition.x = std::clamp(c->anchoredPosition.x, -over.x, 0.0f);
  c->anchoredPosition.y = std::clamp(c->anchoredPosition.y, 0.0f, over.y);
}

void ScrollView::OnPointerDown(const UIPointerEvent&) {
  dragging_ = true;
  velocity_ = {0, 0};
}

void ScrollView::OnDrag(const UIPointerEvent& e) {
  Move(e.delta);
  const float dt = std::max(Time::unscaledDeltaTime(), 1e-4f);
  // Averages each sample with the previous velocity to damp jitter: from rest, 8 units in 0.016 s
  // is 500 per second, stored as 250. The floor on dt prevents a division by zero, and unscaled
  // time keeps scrolling independent of the time scale.
  velocity_ = glm::mix(velocity_, e.delta / dt, 0.5f);
  lastDragTime_ = Time::unscaledTime();
}

void ScrollView::OnPointerUp(const UIPointerEvent&, bool) {
  dragging_ = false;
  // A pointer held still for more than 0.1 s before release should not fling the content, although
  // velocity_ still holds the last drag speed.
  if (!inertia || Time::unscaledTime() - lastDragTime_ > 0.1f) velocity_ = {0, 0};
}

void ScrollView::OnScroll(float amount) {
  Move({0, -amount * scrollSensitivity});
  velocity_ = {0, 0};
}

void ScrollView::OnLayout(const UIRect& r) {
  view_ = r;
  if (!dragging_ && inertia && glm::length(velocity_) > 1.0f) {
    const float dt = Time::unscaledDeltaTime();
    Move(velocity_ * dt);
    // Raising the rate to dt makes the decay independent of frame rate: decelerationRate is the
    // share of speed left after one second, so 0.25 leaves half after 0.5 s.
    velocity_ *= std::pow(decelerationRate, dt);
  }
  if (content) Move({0, 0});  // keep inside limits after content changes
}

// ---------------- layout groups ----------------

namespace {
struct ChildRef {
  RectTransform* rt;
};
// Collects children in sibling order, which becomes the visual order. Inactive and LayoutIgnore
// children take up no space and keep their own placement.
void Children(const UIBehaviour* group, std::vector<RectTransform*>& out) {
  out.clear();
  for (Transform* t : group->transform().children()) {
    GameObject* o = t->gameObject();
    if (!o->activeSelf() || o->GetComponent<LayoutIgnore>()) continue;
    if (auto* rt = o->GetComponent<RectTransform>()) out.push_back(rt);
  }
}
// Place a child by its top-left corner relative to the parent's top-left (y down).
void PlaceTopLeft(RectTransform* rt, float x, float y, float w, float h) {
  // The anchors collapse to a point, so sizeDelta becomes the child's actual size, which the
  // groups read back when they next add up sizes.
  rt->anchorMin = rt->anchorMax = {0, 1};
  rt->pivot = {0, 1};
  rt->sizeDelta = {w, h};
  rt->anchoredPosition = {x, -y};
}
// Scratch storage shared by the groups on a thread to reuse its allocation. Each Children call
// replaces the contents, so arranging one group must not start arranging another midway.
thread_local std::vector<RectTransform*> t_children;
}  // namespace

// Sums the child heights, then places the children from the top down. Padding is left, right, top,
// bottom in x, y, z, w. Three children of 30 with spacing 10 total 110.
void VerticalLayoutGroup::ArrangeChildren(const UIRect& self, float) {
  Children(this, t_children);
  const float innerW = self.width() - padding.x - padding.y;
  float total = 0;
  for (auto* c : t_children) total += c->sizeDelta.y;
  total += spacing * std::max<int>(0, static_cast<int>(t_children.size()) - 1);
  if (fitContent) {
    if (RectTransform* me = rectTransform()) {
      // Adds the difference to sizeDelta instead of assigning the height, which stays correct with
      // stretched anchors: needing 130 with 100 present adds 30.
      me->sizeDelta.y += total + padding.z + padding.w - self.height();
    }
  }
  // self still holds the size from before the fitContent change, so the needed total stands in for
  // it and leaves no slack to distribute.
  const float innerH = fitContent ? total : self.height() - padding.z - padding.w;
  // childAlignment.y = 1 means top. With 60 units of slack, 0.5 starts the stack 30 lower.
  float y = padding.z + (innerH - total) * (1.0f - childAlignment.y);
  for (auto* c : t_children) {
    float w = controlChildWidth ? innerW : c->sizeDelta.x;
    float x = padding.x + (innerW - w) * childAlignment.x;
    PlaceTopLeft(c, x, y, w, c->sizeDelta.y);
    y += c->sizeDelta.y + spacing;
  }
}

void HorizontalLayoutGroup::ArrangeChildren(const UIRect& self, float) {
  Children(this, t_children);
  const float innerH = self.height() - padding.z - padding.w;
  float total = 0;
  for (auto* c : t_children) total += c->sizeDelta.x;
  total += spacing * std::max<int>(0, static_cast<int>(t_children.size()) - 1);
  if (fitContent) {
    if (RectTransform* me = rectTransform()) me->sizeDelta.x += total + padding.x + padding.y - self.width();
  }
  // As in the vertical group, self is outdated once fitContent has resized the element.
  const float innerW = fitContent ? total : self.width() - padding.x - padding.y;
  float x = padding.x + (innerW - total) * childAlignment.x;
  for (auto* c : t_children) {
    float h = controlChildHeight ? innerH : c->sizeDelta.y;
    float y = padding.z + (innerH - h) * (1.0f - childAlignment.y);
    PlaceTopLeft(c, x, y, c->sizeDelta.x, h);
    x += c->sizeDelta.x + spacing;
  }
}

void GridLayoutGroup::ArrangeChildren(const UIRect& self, float) {
  Children(this, t_children);
  const float innerW = self.width() - padding.x - padding.y;
  // One extra gap is added because the last column has none after it: 320 wide with cells of 100
  // and gaps of 10 gives 330 / 110 = 3 columns. At least one column is kept, so automatic sizing
  // never divides by zero below.
  int cols = columns > 0 ? columns
                         : std::max(1, static_cast<int>((innerW + cellSpacing.x) / std::max(cellSize.x + cellSpacing.x, 1.0f)));
  const int n = static_cast<int>(t_children.size());
  // Rounds up so a partial last row counts: 7 children in 3 columns give 9 / 3 = 3 rows, and no
  // children give 0.
  const int rows = (n + cols - 1) / cols;
  const float usedW = cols * cellSize.x + (cols - 1) * cellSpacing.x;
  const float usedH = rows * cellSize.y + std::max(0, rows - 1) * cellSpacing.y;
  if (fitContent) {
    if (RectTransform* me = rectTransform()) me->sizeDelta.y += usedH + padding.z + padding.w - self.height();
  }
  const float innerH = fitContent ? usedH : self.height() - padding.z - padding.w;
  // The block is aligned as a whole using the full column count, so a partial last row starts at
  // the same left edge as the others.
  const float x0 = padding.x + (innerW - usedW) * childAlignment.x;
  const float y0 = padding.z + (innerH - usedH) * (1.0f - childAlignment.y);
  for (int i = 0; i < n; ++i) {
    // Fills row by row: with 3 columns, index 4 lands in column 1 of row 1. The cell size replaces
    // each child's own size.
    const int cx = i % cols, cy = i / cols;
    PlaceTopLeft(t_children[i], x0 + cx * (cellSize.x + cellSpacing.x), y0 + cy * (cellSize.y + cellSpacing.y),
                 cellSize.x, cellSize.y);
  }
}

}  // namespace qorm
