/*
 * Carries one body through its life as fuel: unlit, burning, then burnt out or extinguished part
 * way. Ignite starts a fire, whether called directly or by FireSystem when heat has spread, and
 * registers the body, builds its effects and puts on the first look. From then on FireSystem calls
 * Advance, which ages the fire and refreshes effects and materials from timeOnFire and fireSpread.
 * Strength, flame area and look stage are computed from that state on demand, so flags must be set
 * before the look is applied. Ending a fire hands the effects object to FireFade and forgets it.
 */
#include "engine/fire/Flammable.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/Audio.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/fire/FireSystem.h"
#include "engine/fire/detail/FireEffects.h"
#include "engine/fire/detail/FireLooks.h"
#include "engine/physics/Collider.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"

namespace qorm {

namespace {

// Look stages: kind * 16 + blend step, plus a bit for the animated burning look.
enum LookKind { kOriginal = 0, kIgniting = 1, kBurning = 2, kDying = 3, kBurnt = 4, kCharred = 5 };
// Kinds and steps reach at most 5 * 16 + 15 = 95, so this bit cannot collide with them. Steps must
// stay below 16.
constexpr int kAnimatedBit = 256;
// Share of burnOutStart over which a fresh fire takes over the surface.
constexpr float kTakeOver = 0.2f;

// Until any is set, mn and mx hold nothing usable, so the first box is taken over whole.
void Merge(glm::vec3& mn, glm::vec3& mx, const glm::vec3& bmin, const glm::vec3& bmax, bool& any) {
  if (!any) {
    mn = bmin;
    mx = bmax;
    any = true;
  } else {
    mn = glm::min(mn, bmin);
    mx = glm::max(mx, bmax);
  }
}

// World box around an oriented box: centre moved, extents through the absolute matrix.
void WorldBox(const glm::mat4& m, const glm::vec3& center, const glm::vec3& half, glm::vec3& mn, glm::vec3& mx) {
  const glm::vec3 c(m * glm::vec4(center, 1.0f));
  glm::vec3 e(0.0f);
  // For a cube of half size 1 turned 45 degrees about Y, the x extent becomes 0.71 + 0.71 = 1.41.
  for (int col = 0; col < 3; ++col) e += glm::abs(glm::vec3(m[col])) * half[col];
  mn = c - e;
  mx = c + e;
}

// Fires flicker: a cheap sum of uneven waves per body, 0..1.
float Flicker(float t, float phase) {
  // The wave heights add up to 0.5 around a middle of 0.5, so the clamp only catches rounding.
  float v = 0.5f + 0.25f * std::sin(t * 9.7f + phase) + 0.15f * std::sin(t * 23.3f + phase * 1.9f) +
            0.10f * std::sin(t * 4.1f + phase * 0.6f);
  return std::clamp(v, 0.0f, 1.0f);
}

}  // namespace

// Settings, burn progress and the saved materials are copied. The burning flag, the system and the
// list positions are left out, so the copy does not claim its source's places in the lists; Awake
// registers it. With original_ along, a copy wearing a burnt look can still find its own
// materials.
Flammable::Flammable(const Flammable& o)
    : Component(o),
      materialAnimation(o.materialAnimation),
      fireCrawlSpeed(o.fireCrawlSpeed),
      ignitionTime(o.ignitionTime),
      burnOutStart(o.burnOutStart),
      burnOutLength(o.burnOutLength),
      smokeOpacity(o.smokeOpacity),
      flameColliders(o.flameColliders),
      fireSpread(o.fireSpread),
      timeOnFire(o.timeOnFire),
      burningAnimatedMaterial(o.burningAnimatedMaterial),
      burningMaterial(o.burningMaterial),
      burntMaterial(o.burntMaterial),
      soundVolume(o.soundVolume),
      extinguished_(o.extinguished_),
      burntOut_(o.burntOut_),
      hasOriginal_(o.hasOriginal_),
      original_(o.original_),
      effects_(o.effects_) {}  // remapped into the copy; Awake clears it away

// FireSystem holds raw pointers, so the body must be off its lists before the memory goes. Calling
// Unregister twice does no harm.
Flammable::~Flammable() { Unregister(); }

void Flammable::Awake() {
  // A copy of a burning body brings a copy of its effects along: a copy does not burn.
  if (GameObject* fx = effects_.Get(); fx && !onFire_ && fx->transform().parent() == &transform())
    gameObject()->scene()->Destroy(fx);
  effects_.Reset();
  Register();
}

void Flammable::OnDestroy() {
  // Removing only the component leaves the object: take our effects along.
  if (GameObject* fx = effects_.Get(); fx && !fx->pendingDestroy() && !gameObject()->destroying())
    gameObject()->scene()->Destroy(fx);
  effects_.Reset();
  Unregister();
}

// Does nothing while the system lives. If that system was destroyed, the body joins a new one; the
// old positions are reset because they belonged to the old lists, and a burning body goes back on
// the burning list.
void Flammable::Register() {
  if (system_ || !gameObject() || !gameObject()->scene()) return;
  FireSystem* s = FireSystem::For(*gameObject()->scene());
  system_ = s;
  allIndex_ = burningIndex_ = UINT32_MAX;
  s->Add(this);
  if (onFire_) s->StartBurning(this);
}

void Flammable::Unregister() {
  if (FireSystem* s = system_.Get()) s->Remove(this);
  system_.Reset();
  allIndex_ = burningIndex_ = UINT32_MAX;
}

// Share of the whole burn that has passed: 6 s into a fire of 10 + 5 s gives 0.4. With no duration
// at all the answer is 0 or 1, which avoids dividing by zero.
float Flammable::BurnState() const {
  const float total = burnOutStart + burnOutLength;
  if (total <= 0.0f) return (timeOnFire > 0.0f || burntOut_) ? 1.0f : 0.0f;
  return std::clamp(timeOnFire / total, 0.0f, 1.0f);
}

// Product of how much is covered, how far the fire has grown and how much burn-out is left. A
// fresh fire has 0.3 * 0.6 = 0.18, just above kMinSpreadStrength, so it can spread from the start.
// A fully covered body stops spreading in the last 15 percent of burnOutLength.
float Flammable::FlameStrength() const {
  if (!onFire_) return 0.0f;
  const float cover = 0.3f + 0.7f * std::clamp(fireSpread / std::max(radius_, 0.05f), 0.0f, 1.0f);
  const float grow = 0.6f + 0.4f * std::clamp(timeOnFire / std::max(burnOutStart * 0.5f, 1e-3f), 0.0f, 1.0f);
  float fade = 1.0f;
  if (timeOnFire > burnOutStart)
    fade = 1.0f - std::clamp((timeOnFire - burnOutStart) / std::max(burnOutLength, 1e-3f), 0.0f, 1.0f);
  return cover * grow * fade;
}

// Uses the flame colliders if at least one is alive, then the mesh, then a unit cube scaled to the
// body with its rotation ignored. The outputs are therefore filled in each case.
void Flammable::FlameBounds(glm::vec3& mn, glm::vec3& mx) const {
  bool any = false;
  for (const Ref<BoxCollider>& ref : flameColliders) {
    const BoxCollider* box = ref.Get();
    if (!box || !box->gameObject()) continue;
    glm::vec3 bmin, bmax;
    WorldBox(box->transform().localToWorldMatrix(), box->center(), box->size() * 0.5f, bmin, bmax);
    Merge(mn, mx, bmin, bmax, any);
  }
  if (any) return;
  if (const MeshRenderer* r = GetComponent<MeshRenderer>(); r && r->mesh) {
    const Bounds b = r->worldBounds();
    mn = b.min();
    mx = b.max();
    return;
  }
  const glm::vec3 half = glm::abs(transform().lossyScale()) * 0.5f;
  mn = transform().position() - half;
  mx = transform().position() + half;
}

void Flammable::IgniteFromCenter() { Ignite(Cause::Direct); }

void Flammable::Ignite(Cause cause) {
  if (onFire_ || !gameObject()) return;
  // An extinguished body does not come through here: it keeps timeOnFire and goes on burning from
  // where it stopped.
  if (burntOut_) {
    // Lit again after burning out: a fresh fire.
    burntOut_ = false;
    timeOnFire = fireSpread = 0.0f;
  }
  onFire_ = true;
  extinguished_ = false;
  exposure_ = 0.0f;
  lastExposed_ = -1.0;
  // Must precede StartBurning, as the body may have lost its system. If Register has already
  // listed it as burning, the second call is ignored.
  Register();
  FireSystem* s = system_.Get();
  if (s) s->StartBurning(this);
  glm::vec3 mn, mx;
  FlameBounds(mn, mx);
  const glm::vec3 half = (mx - mn) * 0.5f;
  // FlameStrength divides by this, so it is set before EnsureEffects, which ends by computing the
  // strength.
  radius_ = std::max({half.x, half.y, half.z});
  // Derived from the instance id, so neighbours lit together flicker out of step.
  flickerPhase_ = static_cast<float>(InstanceId() % 997) * 0.731f;
  EnsureEffects();
  ApplyLook(true);
  // Triggers are only armed here; their listeners run later from FireSystem, so Ignite returns
  // before game code reacts.
  if (s)
    for (FlameTrigger* t : gameObject()->GetComponents<FlameTrigger>())
      if (cause == Cause::Spread || t->callOnDirectIgnition) s->Arm(t);
}

// With burnOutStart 10 and burnOutLength 5 the fire ends in the step that reaches 15 s. The flags
// change before ApplyLook because LookStage reads them.
void Flammable::Advance(float dt) {
  timeOnFire += dt;
  fireSpread += fireCrawlSpeed * dt;
  if (timeOnFire >= burnOutStart + burnOutLength) {
    onFire_ = false;
    burntOut_ = true;
    if (FireSystem* s = system_.Get()) s->StopBurning(this);
    StopEffects(0.3f);
    ApplyLook(true);
    return;
  }
  UpdateEffects();
  ApplyLook(false);
}

// timeOnFire is kept, so the body shows as partly charred and can be lit again.
void Flammable::Extinguish() {
  if (!onFire_) return;
  onFire_ = false;
  extinguished_ = true;
  if (FireSystem* s = system_.Get()) s->StopBurning(this);
  StopEffects(0.3f);
  ApplyLook(true);
}

// ---- effects ----

void Flammable::EnsureEffects() {
  // Effects from an earlier fire were let go when it stopped, so a body lit again gets a new set
  // while the old one fades.
  if (GameObject* fx = effects_.Get(); fx && !fx->pendingDestroy()) return;
  effects_.Reset();
  Scene* scene = gameObject()->scene();
  glm::vec3 mn, mx;
  FlameBounds(mn, mx);
  // A floor for flat or thin bodies, whose emitters would otherwise shrink to nothing.
  half_ = glm::max((mx - mn) * 0.5f, glm::vec3(0.05f));
  // Stored in the body's own space, so the fire follows when the body moves.
  localCenter_ = transform().InverseTransformPoint((mn + mx) * 0.5f);

  // Effects hang upright over the body's centre whatever way it turns (UpdateEffects keeps them so).
  GameObject* fx = scene->CreateObject("Fire", gameObject());
  fx->layer = gameObject()->layer;
  effects_ = fx;
  // With effectMultiplier at 0 no emitters are made; empty Refs let UpdateEffects skip them
  // instead of reaching those of an earlier fire.
  flames_.Reset();
  core_.Reset();
  embers_.Reset();
  smoke_.Reset();
  crackle_.Reset();
  if (FireSettings::effectMultiplier > 0.0f) {
    auto* flames = fx->AddComponent<ParticleSystem>();
    fire::SetupFlames(*flames, half_);
    flames_ = flames;
    auto* core = fx->AddComponent<ParticleSystem>();
    fire::SetupFlameCore(*core, half_);
    core_ = core;
    auto* embers = fx->AddComponent<ParticleSystem>();
    fire::SetupEmbers(*embers, half_);
    embers_ = embers;
    GameObject* smokeObj = scene->CreateObject("Smoke", fx);
    auto* smoke = smokeObj->AddComponent<ParticleSystem>();
    fire::SetupSmoke(*smoke, half_, smokeOpacity);
    smoke_ = smoke;
  }
  PlaceEffects(true);
  FireSystem* s = system_.Get();
  // Beyond the limit a fire burns silently, and it does not pick up a sound later on.
  if (soundVolume > 0.0f && s && s->TakeCrackleSlot()) {
    auto* audio = fx->AddComponent<AudioSource>();
    audio->clip = FireSettings::CrackleClip();
    audio->loop = true;
    audio->spatialBlend = 1.0f;
    audio->minDistance = 2.0f;
    audio->maxDistance = 80.0f;
    audio->SetPitch(Random::Range(0.85f, 1.15f));
    // Silent until UpdateEffects, at the end, sets a volume that fits the young fire.
    audio->SetVolume(0.0f);
    if (audio->clip) {
      audio->Play();
      audio->SetTime(Random::Range(0.0f, audio->clipLength()));  // many fires, not one beat
    }
    crackle_ = audio;
    s->AddCrackle(audio);
  }
  UpdateEffects();
}

void Flammable::PlaceEffects(bool force) {
  GameObject* fx = effects_.Get();
  if (!fx) return;
  // Emitters shoot along forward: turn it to +Y, at the top of the flame area.
  static const glm::quat up = glm::angleAxis(glm::radians(-90.0f), glm::vec3(1, 0, 0));
  // The offset is along world up, so the emitters stay above the centre when the body rolls over.
  const glm::vec3 base = transform().TransformPoint(localCenter_) + glm::vec3(0, 0.85f * half_.y, 0);
  Transform& t = fx->transform();
  // Leaves the transform alone for shifts under 0.03 units and turns under about 1.6 degrees. The
  // absolute value is needed because a quaternion and its negative are the same rotation.
  if (!force && glm::distance(t.position(), base) < 0.03f && std::abs(glm::dot(t.rotation(), up)) > 0.9999f) return;
  t.SetPositionAndRotation(base, up);
  if (ParticleSystem* p = smoke_.Get())
    p->transform().SetPositionAndRotation(base + glm::vec3(0, 0.6f * std::max(half_.x, half_.z) + 0.2f, 0), up);
}

void Flammable::UpdateEffects() {
  if (!effects_) return;
  PlaceEffects(false);
  const float strength = FlameStrength();
  // Game time from the system's clock, so the flicker freezes along with the fire.
  const float t = system_ ? static_cast<float>(system_->clock()) : 0.0f;
  const float n = Flicker(t, flickerPhase_);
  const float cover = std::clamp(fireSpread / std::max(radius_, 0.05f), 0.0f, 1.0f);
  const float mult = std::max(FireSettings::effectMultiplier, 0.0f);
  // Bigger bodies carry more flame: rates follow the square root of their top area.
  const float area = std::sqrt(std::max(half_.x * half_.z * 4.0f, 0.05f));
  // A fresh fire starts at 35 percent of the body's half width and reaches all of it at full
  // cover.
  const float reach = (0.35f + 0.65f * cover) * std::max(half_.x, half_.z);  // flames crawl outwards
  if (ParticleSystem* p = flames_.Get()) {
    // Flicker swings the rate between 0.7 and 1.3 times. Only the multiplier is touched, which is
    // also what FireFade later picks up and lowers.
    p->rateOverTimeMultiplier = strength * mult * (0.7f + 0.6f * n) * area;
    p->sizeOverLifetimeMultiplier = (0.55f + 0.45f * strength) * (0.85f + 0.3f * n);
    p->radius = 0.9f * reach;
  }
  if (ParticleSystem* p = core_.Get()) {
    p->rateOverTimeMultiplier = strength * mult * (0.6f + 0.8f * n) * area;
    p->sizeOverLifetimeMultiplier = (0.6f + 0.4f * strength) * (0.8f + 0.4f * n);
    p->radius = 0.7f * reach;
  }
  if (ParticleSystem* p = embers_.Get()) p->rateOverTimeMultiplier = strength * mult * (0.4f + 1.2f * n) * area;
  // Reaches its full rate at a strength of 0.71 and has no flicker, so smoke stays thick while the
  // flames are already dying down.
  if (ParticleSystem* p = smoke_.Get()) p->rateOverTimeMultiplier = std::min(1.0f, strength * 1.4f) * mult * area;
  if (AudioSource* a = crackle_.Get()) a->SetVolume(soundVolume * std::min(1.0f, strength * 1.3f) * (0.85f + 0.15f * n));
}

void Flammable::StopEffects(float fade) {
  GameObject* fx = effects_.Get();
  // Let go before fading: otherwise UpdateEffects would keep raising the multipliers FireFade
  // lowers, should the body be lit again.
  effects_.Reset();
  if (!fx || fx->pendingDestroy()) return;
  auto* f = fx->AddComponent<fire::FireFade>();
  f->hold = 0.0f;
  f->fade = fade;
}

// Moves the effects up to the body's parent, so they outlast the body if it is destroyed next.
// They hold for 0.6 s and fade over 1.4 s. The body's own burning state is not changed.
void Flammable::DetachFireEffects() {
  GameObject* fx = effects_.Get();
  effects_.Reset();
  if (!fx || fx->pendingDestroy()) return;
  fx->transform().SetParent(transform().parent(), true);
  auto* f = fx->AddComponent<fire::FireFade>();
  f->hold = 0.6f;
  f->fade = 1.4f;
}

// ---- looks ----

int Flammable::LookStage() const {
  // Reduces the burn state to one number, so ApplyLook can tell by a single comparison whether the
  // materials need changing.
  constexpr int S = fire::kLookSteps;
  const bool animated = materialAnimation && FireSettings::shaderAnimation;
  int kind, step = 0;
  if (onFire_) {
    const float t = timeOnFire, in = kTakeOver * burnOutStart;
    if (t < burnOutStart) {
      if (in > 0.0f && t < in) {
        kind = kIgniting;
        // Runs from 1 to S - 1, so the surface changes at the moment of ignition and full burning
        // is left to the next kind. With burnOutStart 10 the take-over lasts 2 s.
        step = 1 + static_cast<int>(t / in * (S - 1));
      } else {
        kind = kBurning;
      }
    } else {
      // Counts through the burn-out: a quarter of the way gives a quarter of S. Step 0 still
      // counts as burning, so there is no blend without effect.
      step = static_cast<int>((t - burnOutStart) / std::max(burnOutLength, 1e-3f) * S);
      kind = step <= 0 ? kBurning : kDying;
      if (step >= S) kind = kBurnt;
    }
  } else if (burntOut_) {
    kind = kBurnt;
  } else if (timeOnFire <= 0.0f) {
    kind = kOriginal;
  } else {
    // Rounded up, so even a briefly lit body shows at least one step of charring.
    step = std::clamp(static_cast<int>(std::ceil(BurnState() * S)), 1, S);
    kind = step >= S ? kBurnt : kCharred;
  }
  // An animated kDying at step 3 gives 3 * 16 + 3 + 256 = 307. Burnt and charred looks ignore the
  // animation setting, so they do not carry the bit.
  return kind * 16 + step + (animated && (kind == kIgniting || kind == kBurning || kind == kDying) ? kAnimatedBit : 0);
}

// Forced because swapping a material or a setting need not change the stage number.
void Flammable::RefreshShaders() { ApplyLook(true); }

void Flammable::ApplyLook(bool force) {
  const int stage = LookStage();
  if (!force && stage == appliedStage_) return;
  appliedStage_ = stage;
  MeshRenderer* r = GetComponent<MeshRenderer>();
  if (!r) return;
  // Undoes the packing: 307 without the bit is 51, which gives kind 3 and step 3.
  const int kind = (stage & (kAnimatedBit - 1)) / 16, step = stage % 16;
  if (kind == kOriginal) {
    if (hasOriginal_) r->materials = original_;
    hasOriginal_ = false;
    original_.clear();
    return;
  }
  // Saved only on leaving the original look; saving again later would store burning materials as
  // the body's own.
  if (!hasOriginal_) {
    original_ = r->materials;
    hasOriginal_ = true;
  }
  std::shared_ptr<Material> burning;
  if (stage & kAnimatedBit) {
    burning = burningAnimatedMaterial ? burningAnimatedMaterial : fire::DefaultAnimatedBurningLook();
    if (FireSystem* s = system_.Get(); s && burning) s->AnimateLook(burning);
  } else {
    burning = burningMaterial ? burningMaterial : fire::DefaultBurningLook();
  }
  const std::shared_ptr<Material> burnt = burntMaterial ? burntMaterial : FireSettings::BurntWoodMaterial();
  // A renderer without materials still gets one slot, so the fire shows on it.
  const size_t n = std::max<size_t>(original_.size(), 1);
  if (r->materials.size() != n) r->materials.resize(n);
  for (size_t i = 0; i < n; ++i) {
    // A null original is fine: BlendedLook then returns the other look unblended.
    const std::shared_ptr<Material> o = i < original_.size() ? original_[i] : nullptr;
    std::shared_ptr<Material> look;
    switch (kind) {
      case kIgniting: look = fire::BlendedLook(o, burning, step); break;
      case kBurning: look = burning; break;
      case kDying: look = fire::BlendedLook(burning, burnt, step); break;
      case kBurnt: look = burnt; break;
      case kCharred: look = fire::BlendedLook(o, burnt, step); break;
      default: look = o; break;
    }
    r->materials[i] = look;
  }
}

// ---- flame trigger ----

FlameTrigger::FlameTrigger(const FlameTrigger& o)
    : Component(o), delay(o.delay), listeners(o.listeners), callOnDirectIgnition(o.callOnDirectIgnition) {}

}  // namespace qorm
