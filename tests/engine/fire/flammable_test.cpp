// Fire simulation: burning on game time, looks by stage, spreading, flame triggers, effects.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "engine/audio/Audio.h"
#include "engine/core/Scene.h"
#include "engine/fire/FireSystem.h"
#include "engine/fire/Flammable.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"

namespace qorm {
namespace {

constexpr double kFrame = 1.0 / 60;

// Gives each test its own scene with physics and silent audio, plus one material for each look so
// that a test can tell by pointer which one a body wears. Time moves only through Run, RunUntil or
// a direct scene.Frame.
class Fire : public ::testing::Test {
 protected:
  void SetUp() override {
    FireSettings::shaderAnimation = true;
    FireSettings::effectMultiplier = 1.0f;
    PhysicsWorld::Install(scene);
    AudioSystem::Options silent;
    silent.forceSilent = true;
    AudioSystem::Install(scene, silent);
  }
  // These settings are static and outlive the scene, so a test that switches effects or animation
  // off would otherwise change the tests after it.
  void TearDown() override {
    FireSettings::shaderAnimation = true;
    FireSettings::effectMultiplier = 1.0f;
  }

  // A wooden block of `size` whose flame area is its own box collider.
  Flammable* Block(const glm::vec3& pos, const glm::vec3& size = glm::vec3(1), GameObject* parent = nullptr) {
    // The default body is a unit cube, so a centre at y 0.5 puts its base at 0 and two blocks one
    // unit apart share a face. It burns for 2 + 1 = 3 s in all, and a neighbour catches after
    // about 0.3 / 0.8 = 0.375 s of contact. Tests that need a longer fire raise burnOutStart
    // afterwards.
    GameObject* go = scene.CreateObject("Block", parent);
    go->transform().SetPosition(pos);
    go->transform().SetLocalScale(size);
    go->AddComponent<MeshRenderer>(box, wood);
    auto* col = go->AddComponent<BoxCollider>();
    auto* f = go->AddComponent<Flammable>();
    f->flameColliders.emplace_back(col);
    f->burnOutStart = 2.0f;
    f->burnOutLength = 1.0f;
    f->ignitionTime = 0.3f;
    f->fireCrawlSpeed = 0.8f;
    f->burningMaterial = burning;
    f->burningAnimatedMaterial = animated;
    f->burntMaterial = burnt;
    return f;
  }
  void Run(double seconds) {
    // Counts whole frames instead of adding up time, so the number of frames does not depend on
    // rounding in a sum: 0.25 s is 15 frames, and Run(kFrame) is one.
    for (long i = std::lround(seconds / kFrame); i > 0; --i) scene.Frame(kFrame);
  }
  // Seconds of frames until pred holds (nullopt if it does not within `limit`).
  template <typename P>
  std::optional<double> RunUntil(P pred, double limit) {
    // The predicate is tested before each frame, so a condition that already holds returns 0
    // without moving time. The result is the time run since the call, not the scene's own time.
    for (double t = 0; t <= limit; t += kFrame) {
      if (pred()) return t;
      scene.Frame(kFrame);
    }
    return std::nullopt;
  }
  // The effects hang under the body as a child named "Fire". Null means the body has none at
  // present, which several tests use as their check that the effects are gone.
  static GameObject* EffectsOf(Flammable* f) {
    Transform* t = f->transform().Find("Fire");
    return t ? t->gameObject() : nullptr;
  }

  Scene scene;
  std::shared_ptr<Mesh> box = Mesh::Box();
  std::shared_ptr<Material> wood = Material::Create("wood"), burning = Material::Create("burning"),
                            animated = Material::Create("burning_animated"), burnt = Material::Create("burnt");
};

TEST_F(Fire, BurnsOnScaledGameTimeAndBurnsOut) {
  Flammable* f = Block({0, 0.5f, 0});
  EXPECT_FALSE(f->onFire());
  f->IgniteFromCenter();
  EXPECT_TRUE(f->onFire());
  Run(1.0);
  EXPECT_NEAR(f->timeOnFire, 1.0f, 0.02f);
  EXPECT_NEAR(f->BurnState(), 1.0f / 3.0f, 0.01f);

  Time::SetTimeScale(0.0f);
  Run(1.0);
  EXPECT_NEAR(f->timeOnFire, 1.0f, 0.02f) << "frozen time does not burn";
  // Half speed turns one second of frames into 0.5 s of burning, from 1.0 to 1.5. That leaves 1.5
  // s of the 3 s burn, which the wait below measures once the scale is back at 1.
  Time::SetTimeScale(0.5f);
  Run(1.0);
  EXPECT_NEAR(f->timeOnFire, 1.5f, 0.02f);
  Time::SetTimeScale(1.0f);

  auto out = RunUntil([&] { return f->burntOut(); }, 3.0);
  ASSERT_TRUE(out);
  EXPECT_NEAR(*out, 1.5, 0.05) << "burnt out at burnOutStart + burnOutLength";
  EXPECT_FALSE(f->onFire());
  EXPECT_FALSE(f->extinguished());
  EXPECT_FLOAT_EQ(f->BurnState(), 1.0f);
  const float at = f->timeOnFire;
  Run(1.0);
  EXPECT_FLOAT_EQ(f->timeOnFire, at) << "a burnt-out body stops counting";
  EXPECT_TRUE(f->burntOut());
}

TEST_F(Fire, BurnStateIsTimeOnFireOverTheWholeBurn) {
  // The result is clamped to 0..1: 7 / 3 gives 1 and -1 / 3 gives 0. With a burn of no length
  // there is nothing to divide by, so time 0 counts as unburnt and a later time as fully burnt. No
  // frame runs here, so BurnState works from the fields as they stand.
  struct Case {
    float time, start, length, expected;
  } cases[] = {{0, 2, 1, 0}, {1.5f, 2, 1, 0.5f}, {3, 2, 1, 1}, {7, 2, 1, 1}, {-1, 2, 1, 0}, {1, 3, 1, 0.25f},
               {0, 0, 0, 0}, {1, 0, 0, 1}};
  Flammable* f = Block({0, 0.5f, 0});
  for (const Case& c : cases) {
    f->timeOnFire = c.time;
    f->burnOutStart = c.start;
    f->burnOutLength = c.length;
    EXPECT_FLOAT_EQ(f->BurnState(), c.expected) << c.time << " / (" << c.start << " + " << c.length << ")";
  }
}

TEST_F(Fire, ExtinguishStopsTheFireAndItCanBeLitAgain) {
  Flammable* f = Block({0, 0.5f, 0});
  f->IgniteFromCenter();
  Run(0.5);
  f->Extinguish();
  EXPECT_FALSE(f->onFire());
  EXPECT_TRUE(f->extinguished());
  EXPECT_FALSE(f->burntOut());
  const float at = f->timeOnFire;
  Run(0.5);
  EXPECT_FLOAT_EQ(f->timeOnFire, at);

  // Relighting depends on how the fire ended. After Extinguish the burn time is kept and counts
  // on, here from about 0.5 to 1.0 s, while after a full burn-out it starts again from 0.
  f->IgniteFromCenter();
  EXPECT_TRUE(f->onFire());
  EXPECT_FALSE(f->extinguished());
  Run(0.5);
  EXPECT_NEAR(f->timeOnFire, at + 0.5f, 0.02f) << "a relit fire carries on from its stage";

  // Burnt out and lit again: a fresh fire.
  ASSERT_TRUE(RunUntil([&] { return f->burntOut(); }, 3.0));
  f->IgniteFromCenter();
  EXPECT_TRUE(f->onFire());
  EXPECT_FALSE(f->burntOut());
  EXPECT_FLOAT_EQ(f->timeOnFire, 0.0f);
}

TEST_F(Fire, LooksFollowTheStage) {
  // The names with "To" stand for blends of two looks. The stage decides: a lit body blends in at
  // first, shows the burning look until 2 s, then blends towards burnt until 3 s. A body that is
  // not lit goes by its burn state alone, so 1 / 3 is a blend of wood and burnt, and 2.95 / 3
  // already counts as burnt.
  enum Want { Wood, Burning, Animated, Burnt, WoodToBurning, BurningToBurnt, WoodToBurnt };
  struct Case {
    const char* what;
    bool lit;
    float time;
    bool materialAnimation, shaderAnimation;
    Want want;
  } cases[] = {
      {"unlit", false, 0.0f, true, true, Wood},
      {"just caught", true, 0.1f, true, true, WoodToBurning},
      {"burning, animated", true, 1.0f, true, true, Animated},
      {"burning, body animation off", true, 1.0f, false, true, Burning},
      {"burning, global animation off", true, 1.0f, true, false, Burning},
      {"burning out", true, 2.5f, false, true, BurningToBurnt},
      {"nearly out", true, 2.99f, false, true, BurningToBurnt},
      {"put out a third of the way", false, 1.0f, true, true, WoodToBurnt},
      {"put out at the end", false, 2.95f, true, true, Burnt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Flammable* f = Block({0, 0.5f, 0});
    auto* r = f->GetComponent<MeshRenderer>();
    r->materials = {wood, wood};  // outer and inner faces both take the look
    FireSettings::shaderAnimation = c.shaderAnimation;
    f->materialAnimation = c.materialAnimation;
    if (c.lit) f->IgniteFromCenter();
    // Set after lighting, so the case's time is the one in force. RefreshShaders then applies the
    // look at once, without a frame that would move the time on.
    f->timeOnFire = c.time;
    f->RefreshShaders();
    ASSERT_EQ(r->materials.size(), 2u);
    for (const auto& m : r->materials) {
      switch (c.want) {
        case Wood: EXPECT_EQ(m, wood); break;
        case Burning: EXPECT_EQ(m, burning); break;
        case Animated: EXPECT_EQ(m, animated); break;
        case Burnt: EXPECT_EQ(m, burnt); break;
        // A blend is a material of its own, so it can only be recognised as present and different
        // from the four fixed ones.
        default:
          ASSERT_TRUE(m);
          EXPECT_NE(m, wood);
          EXPECT_NE(m, burning);
          EXPECT_NE(m, animated);
          EXPECT_NE(m, burnt);
      }
    }
    // The next case builds its block in the same place, so this one has to be gone at once and not
    // at the end of some frame.
    scene.DestroyImmediate(f->gameObject());
  }
}

TEST_F(Fire, LooksChangeWhileItBurnsAndComeBackOnlyWhenReset) {
  Flammable* f = Block({0, 0.5f, 0});
  // With no burnt material of its own, the body falls back to the one shared through FireSettings,
  // which is compared by pointer after the burn-out.
  f->burntMaterial = nullptr;  // the global charred wood
  auto* r = f->GetComponent<MeshRenderer>();
  f->IgniteFromCenter();
  Run(1.0);
  EXPECT_EQ(r->material(), animated);
  FireSettings::shaderAnimation = false;
  Run(0.1);
  EXPECT_EQ(r->material(), burning) << "switching the animation off takes effect while burning";
  ASSERT_TRUE(RunUntil([&] { return f->burntOut(); }, 3.0));
  EXPECT_EQ(r->material(), FireSettings::BurntWoodMaterial());
  ASSERT_TRUE(FireSettings::BurntWoodMaterial());

  // The body is burnt out here, so setting the time to 0 is not enough. Lighting it clears the
  // burnt-out state and Extinguish stops the new fire, which leaves a body that is neither burning
  // nor burnt. RefreshShaders is needed because no frame follows to update the look.
  f->timeOnFire = 0;
  f->IgniteFromCenter();
  f->Extinguish();
  f->timeOnFire = 0;
  f->RefreshShaders();
  EXPECT_EQ(r->material(), wood) << "a body reset to no burn gets its own look back";
}

TEST_F(Fire, AnimatedLookFlickers) {
  Flammable* f = Block({0, 0.5f, 0});
  // The flicker is written into the shared material itself, which is why the test can read it
  // there and why bodies with the same material would flicker together. The bounds ask for a
  // visible swing around the base value of 2 that neither goes dark nor flares past 3.
  animated->emissive = glm::vec3(2.0f);
  f->IgniteFromCenter();
  float lo = 1e9f, hi = -1e9f;
  for (int i = 0; i < 60; ++i) {
    scene.Frame(kFrame);
    lo = std::min(lo, animated->emissive.x);
    hi = std::max(hi, animated->emissive.x);
  }
  EXPECT_GT(hi - lo, 0.2f);
  EXPECT_GT(lo, 0.5f);
  EXPECT_LT(hi, 3.0f);
}

TEST_F(Fire, SpreadsToTouchingNeighboursAfterIgnitionTimeOverCrawlSpeed) {
  float z = 0;
  for (float crawl : {0.8f, 2.0f}) {
    SCOPED_TRACE(crawl);
    z += 50.0f;  // each case far from the last
    // Shifts each case along z, to 50 and then 100, because the blocks of the first case stay in
    // the scene. A burnOutStart of 10 s keeps the source alight for the whole 6 s watch.
    auto block = [&](const glm::vec3& p) {
      Flammable* f = Block(p + glm::vec3(0, 0, z));
      f->burnOutStart = 10.0f;
      f->fireCrawlSpeed = crawl;
      return f;
    };
    Flammable* source = block({0, 0.5f, 0});
    Flammable* touching = block({1, 0.5f, 0});    // face to face
    Flammable* above = block({0, 1.5f, 0});       // stacked on top
    Flammable* distant = block({0, 0.5f, 4.0f});  // three units of air between
    source->IgniteFromCenter();
    // 0.3 / 0.8 is 0.375 s and 0.3 / 2 is 0.15 s. The upper bounds below add one spread interval,
    // since heat is passed on in steps of that length and not in every frame, plus two frames of
    // slack.
    const double expected = 0.3 / crawl;
    // -1 means not caught yet. A neighbour that never catches keeps it and fails the lower bound,
    // so no separate check is needed.
    double caughtSide = -1, caughtTop = -1;
    for (double t = kFrame; t < 6.0; t += kFrame) {
      scene.Frame(kFrame);
      if (caughtSide < 0 && touching->onFire()) caughtSide = t;
      if (caughtTop < 0 && above->onFire()) caughtTop = t;
    }
    EXPECT_GE(caughtSide, expected - kFrame);
    EXPECT_LE(caughtSide, expected + FireSystem::kSpreadInterval + 2 * kFrame);
    EXPECT_GE(caughtTop, expected - kFrame);
    EXPECT_LE(caughtTop, expected + FireSystem::kSpreadInterval + 2 * kFrame);
    EXPECT_FALSE(distant->onFire());
    EXPECT_FLOAT_EQ(distant->exposure(), 0.0f);
  }
}

TEST_F(Fire, HeatFromABriefTouchCoolsOff) {
  Flammable* source = Block({0, 0.5f, 0});
  source->burnOutStart = 20.0f;
  Flammable* n = Block({1, 0.5f, 0});
  source->IgniteFromCenter();
  const double need = 0.3 / 0.8;  // 0.375 s of contact
  Run(0.25);
  EXPECT_FALSE(n->onFire());
  EXPECT_GT(n->exposure(), 0.1f);
  // The gap is now four units, so contact ends and the heat gained so far drains away during the
  // next second. If it were kept, the second touch would bring the total to 0.5 s, past the 0.375
  // s needed, and the block would catch.
  n->transform().SetPosition({5, 0.5f, 0});
  Run(1.0);
  n->transform().SetPosition({1, 0.5f, 0});
  Run(0.25);
  EXPECT_FALSE(n->onFire()) << "0.5 s of contact in all, but the first 0.25 s cooled off";
  Run(need);
  EXPECT_TRUE(n->onFire());
}

TEST_F(Fire, FlameAreaIsTheFlameColliders) {
  // A trigger wider than the body lets the flames reach across a gap the body itself does not touch.
  struct Case {
    float triggerSize;
    bool catches;
  } cases[] = {{1.0f, false}, {1.6f, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.triggerSize);
    Flammable* source = Block({0, 0.5f, 10.0f * c.triggerSize});
    // Drops the body's own collider, so that the trigger alone decides how far the flames reach.
    source->flameColliders.clear();
    auto* trigger = source->gameObject()->AddComponent<BoxCollider>();
    trigger->SetIsTrigger(true);
    trigger->SetSize(glm::vec3(c.triggerSize));
    source->flameColliders.emplace_back(trigger);
    source->burnOutStart = 20.0f;
    // The near face of this block is at 1.25 - 0.5 = 0.75. A trigger of size 1.0 reaches only 0.5
    // and misses it, while one of size 1.6 reaches 0.8 and overlaps by 0.05.
    Flammable* n = Block({1.25f, 0.5f, 10.0f * c.triggerSize});  // a quarter unit of air between
    source->IgniteFromCenter();
    Run(1.5);
    EXPECT_EQ(n->onFire(), c.catches);
    scene.DestroyImmediate(source->gameObject());
    scene.DestroyImmediate(n->gameObject());
  }
}

TEST_F(Fire, BurntOutAndInactiveBodiesDoNotCatch) {
  Flammable* source = Block({0, 0.5f, 0});
  source->burnOutStart = 20.0f;
  Flammable* done = Block({1, 0.5f, 0});
  done->IgniteFromCenter();
  // Far past the 3 s burn, so the next frames finish it. This has to happen before the source is
  // lit, so that the block is already burnt out when the flames touch it. Flames do not relight
  // such a body, although a direct IgniteFromCenter does.
  done->timeOnFire = 100.0f;
  Run(0.1);
  ASSERT_TRUE(done->burntOut());
  Flammable* hidden = Block({-1, 0.5f, 0});
  hidden->gameObject()->SetActive(false);
  source->IgniteFromCenter();
  Run(2.0);
  EXPECT_FALSE(done->onFire());
  EXPECT_TRUE(done->burntOut());
  EXPECT_FALSE(hidden->onFire());
}

TEST_F(Fire, FlameTriggerCallsItsListenersOncePerIgnitionAfterItsDelay) {
  // A direct ignition is a call to IgniteFromCenter, as opposed to catching from a neighbour. It
  // reaches the listeners only when callOnDirectIgnition is set, hence the 0 in the third case.
  struct Case {
    float delay;
    bool direct, callOnDirect;
    int expectedCalls;
  } cases[] = {{0.0f, false, false, 1}, {0.5f, false, false, 1}, {0.0f, true, false, 0}, {0.3f, true, true, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "delay " << c.delay << " direct " << c.direct);
    Flammable* source = Block({0, 0.5f, 20.0f * c.delay + (c.direct ? 7 : 0)});
    source->burnOutStart = 20.0f;
    Flammable* n = Block(source->transform().position() + glm::vec3(1, 0, 0));
    auto* trigger = n->gameObject()->AddComponent<FlameTrigger>();
    trigger->delay = c.delay;
    trigger->callOnDirectIgnition = c.callOnDirect;
    std::vector<double> calls;
    FireSystem* sys = FireSystem::Find(scene);
    ASSERT_TRUE(sys);
    // The listeners hold references to locals of this loop pass, so both blocks are destroyed at
    // the end of the pass, before those locals go. The time noted is the fire system's clock, the
    // same one litAt is read from.
    trigger->listeners.push_back([&] { calls.push_back(sys->clock()); });
    int second = 0;
    trigger->listeners.push_back([&] { ++second; });

    double litAt = -1;
    if (c.direct) {
      n->IgniteFromCenter();
      litAt = sys->clock();
    } else {
      source->IgniteFromCenter();
      // Stops at the first frame in which the block burns, so litAt is exact to a frame. The limit
      // of 120 frames is 2 s, well over the 0.375 s of contact it takes.
      for (int i = 0; i < 120 && !n->onFire(); ++i) scene.Frame(kFrame);
      ASSERT_TRUE(n->onFire());
      litAt = sys->clock();
    }
    Run(c.delay + 0.3);
    ASSERT_EQ(static_cast<int>(calls.size()), c.expectedCalls);
    EXPECT_EQ(second, c.expectedCalls) << "every listener is called";
    if (!calls.empty()) {
      EXPECT_GE(calls[0], litAt + c.delay - 1e-6);
      EXPECT_LE(calls[0], litAt + c.delay + 2 * kFrame);
    }
    Run(1.0);
    EXPECT_EQ(static_cast<int>(calls.size()), c.expectedCalls) << "once per ignition";

    // Put out and caught again: another ignition, another call.
    n->Extinguish();
    // In the other cases the source is still burning next to the block and lights it again by
    // itself. The 0.8 s below leave room for that contact time on top of the trigger's delay.
    if (c.direct) n->IgniteFromCenter();
    Run(c.delay + 0.8);
    EXPECT_TRUE(n->onFire());
    EXPECT_EQ(static_cast<int>(calls.size()), 2 * c.expectedCalls);
    scene.DestroyImmediate(source->gameObject());
    scene.DestroyImmediate(n->gameObject());
  }
}

TEST_F(Fire, BurningBodyShowsFlamesSmokeAndCrackleThatGoWhenItBurnsOut) {
  Flammable* f = Block({0, 0.5f, 0});
  f->soundVolume = 0.4f;
  f->IgniteFromCenter();
  Run(0.8);
  GameObject* fx = EffectsOf(f);
  ASSERT_TRUE(fx);
  std::vector<ParticleSystem*> systems;
  fx->GetComponentsInChildren(systems);
  ASSERT_GE(systems.size(), 3u) << "flames, embers, smoke";
  int additive = 0, blended = 0;
  for (ParticleSystem* p : systems) {
    EXPECT_GT(p->particleCount(), 0);
    (p->blend == BlendMode::Additive ? additive : blended)++;
  }
  EXPECT_GE(additive, 1);
  EXPECT_GE(blended, 1) << "smoke darkens";
  auto* crackle = fx->GetComponent<AudioSource>();
  ASSERT_TRUE(crackle);
  EXPECT_TRUE(crackle->loop);
  EXPECT_TRUE(crackle->isPlaying());
  // soundVolume is the ceiling for the crackle, so the volume must be clearly audible but no
  // higher than the 0.4 set above.
  EXPECT_GT(crackle->volume(), 0.1f);
  EXPECT_LE(crackle->volume(), 0.4f);

  // The Ref turns false when the object is destroyed, whereas the raw pointer would dangle. The 5
  // s after the burn-out give the remaining particles and the effects object time to disappear.
  Ref<GameObject> fxRef(fx);
  ASSERT_TRUE(RunUntil([&] { return f->burntOut(); }, 3.0));
  Run(5.0);
  EXPECT_FALSE(fxRef) << "the effects clean up after the fire";
  EXPECT_FALSE(EffectsOf(f));
}

TEST_F(Fire, FlamesGrowWithTheBurnAndFadeInBurnOut) {
  Flammable* f = Block({0, 0.5f, 0});
  f->IgniteFromCenter();
  // Read before any frame, so a new fire must already have some strength. The second reading falls
  // before burnOutStart, and the third comes with about 0.8 of the 1 s burn-out gone.
  const float start = f->FlameStrength();
  Run(1.0);
  const float full = f->FlameStrength();
  f->timeOnFire = 2.8f;  // most of the burn-out gone
  Run(kFrame);
  const float dying = f->FlameStrength();
  EXPECT_GT(start, 0.1f);
  EXPECT_GT(full, start);
  EXPECT_LT(dying, 0.3f * full);
}

TEST_F(Fire, NoParticlesWhenEffectsAreOff) {
  // Has to come after SetUp, which sets it to 1, and before the block is lit. Only the particles
  // depend on it: the burn itself goes on.
  FireSettings::effectMultiplier = 0.0f;
  Flammable* f = Block({0, 0.5f, 0});
  f->IgniteFromCenter();
  Run(0.5);
  std::vector<ParticleSystem*> systems;
  f->gameObject()->GetComponentsInChildren(systems);
  EXPECT_TRUE(systems.empty());
  EXPECT_TRUE(f->onFire());
}

TEST_F(Fire, DetachedEffectsOutliveTheBodyAndCleanThemselvesUp) {
  GameObject* map = scene.CreateObject("Map");
  Flammable* f = Block({0, 0.5f, 0}, glm::vec3(1), map);
  f->IgniteFromCenter();
  Run(0.5);
  Ref<GameObject> fx(EffectsOf(f));
  ASSERT_TRUE(fx);
  // Must come before the body is destroyed, as effects still attached would go with it. Detaching
  // moves them to the body's parent, here the map, where they burn on briefly and then remove
  // themselves.
  f->DetachFireEffects();
  scene.Destroy(f->gameObject());
  Run(kFrame);
  ASSERT_TRUE(fx) << "the effects stay when the body goes";
  EXPECT_EQ(fx->transform().parent(), &map->transform());
  Run(0.3);
  ParticleSystem* flames = fx->GetComponent<ParticleSystem>();
  ASSERT_TRUE(flames);
  EXPECT_TRUE(flames->isEmitting()) << "they burn on for a moment";
  EXPECT_GT(flames->particleCount(), 0);
  Run(8.0);
  EXPECT_FALSE(fx) << "then fade and destroy themselves";
}

TEST_F(Fire, RemovingTheComponentTakesItsEffectsAlong) {
  Flammable* f = Block({0, 0.5f, 0});
  f->IgniteFromCenter();
  Run(0.2);
  Ref<GameObject> fx(EffectsOf(f));
  ASSERT_TRUE(fx);
  // Fetched first, because f is no longer valid once the component is gone. Only the component is
  // destroyed: the body stays, but its effects must not.
  GameObject* body = f->gameObject();
  scene.Destroy(f);
  Run(2 * kFrame);
  EXPECT_FALSE(fx);
  EXPECT_FALSE(body->GetComponent<Flammable>());
}

// Keeps a count on its own object, so the test can tell whether a copied listener acts on the copy
// or still on the original.
struct Counter : Component {
  QORM_COMPONENT(Counter)
 public:
  int calls = 0;
};

TEST_F(Fire, CopyOfABurningBodyKeepsItsStageButDoesNotBurn) {
  Flammable* f = Block({0, 0.5f, 0});
  auto* counter = f->gameObject()->AddComponent<Counter>();
  auto* trigger = f->gameObject()->AddComponent<FlameTrigger>();
  // A listener holding a Ref follows the copy (Refs inside a copied tree are remapped).
  trigger->listeners.push_back([c = Ref<Counter>(counter)] {
    if (c) c->calls++;
  });
  f->IgniteFromCenter();
  Run(0.5);
  // The copy takes over the burn time and settings but not the fire itself. The effects child is
  // copied along with the tree and removed during the frames that follow, as the copy is not
  // burning.
  GameObject* copy = scene.Instantiate(f->gameObject(), glm::vec3(10, 0.5f, 0), glm::quat(1, 0, 0, 0));
  auto* cf = copy->GetComponent<Flammable>();
  ASSERT_TRUE(cf);
  EXPECT_FALSE(cf->onFire());
  EXPECT_FLOAT_EQ(cf->timeOnFire, f->timeOnFire);
  EXPECT_FLOAT_EQ(cf->burnOutStart, f->burnOutStart);
  EXPECT_EQ(cf->flameColliders.size(), 1u);
  EXPECT_EQ(cf->flameColliders[0].Get(), copy->GetComponent<BoxCollider>()) << "flame area follows the copy";
  Run(0.2);
  EXPECT_FALSE(EffectsOf(cf)) << "the copied effects go";
  EXPECT_TRUE(EffectsOf(f));
  EXPECT_TRUE(f->onFire());

  // Lit by a neighbour's flames, the copy's trigger counts on the copy.
  Flammable* lighter = Block({11, 0.5f, 0});
  lighter->IgniteFromCenter();
  ASSERT_TRUE(RunUntil([&] { return cf->onFire(); }, 1.0));
  Run(0.1);
  EXPECT_EQ(copy->GetComponent<Counter>()->calls, 1);
  // The original stays at 0 because it was lit directly and its trigger was not set to call in
  // that case. A listener still tied to the original would have raised this count instead of the
  // copy's.
  EXPECT_EQ(counter->calls, 0);
}

TEST_F(Fire, SystemKeepsTheBooks) {
  Flammable* a = Block({0, 0.5f, 0});
  Flammable* b = Block({5, 0.5f, 0});
  FireSystem* sys = FireSystem::Find(scene);
  ASSERT_TRUE(sys);
  EXPECT_EQ(sys->flammableCount(), 2u);
  a->IgniteFromCenter();
  b->IgniteFromCenter();
  // Both counts are read without running a frame: lighting, putting out and immediate destruction
  // update them at once. A body destroyed while burning has to leave both counts.
  EXPECT_EQ(sys->burningCount(), 2u);
  scene.DestroyImmediate(a->gameObject());
  EXPECT_EQ(sys->flammableCount(), 1u);
  EXPECT_EQ(sys->burningCount(), 1u);
  b->Extinguish();
  EXPECT_EQ(sys->burningCount(), 0u);
  // Runs frames after a burning body was destroyed, so that the system updates once more with that
  // body gone from its lists.
  Run(0.2);
}

}  // namespace
}  // namespace qorm
