// Explosion feedback: the sound mix, the thinning of visuals, break sounds and a big salvo.
#include <cmath>

#include "WeaponsFixture.h"
#include "engine/audio/Audio.h"
#include "game/flow/ProceduralSounds.h"
#include "game/weapons/Charge.h"
#include "game/weapons/ExplosionManager.h"
#include "game/weapons/ExplosionVisualization.h"
#include "game/weapons/SoundManager.h"
#include "game/weapons/VFXManager.h"
#include "game/weapons/VolumeController.h"

namespace qorm::testing {
namespace {

// Builds sounds and explosion visuals straight from their components, so each mixing or thinning
// rule can be checked without firing a weapon; the salvo at the end sends fifty rockets through
// the whole chain. Results are read from the sound manager's list and counters and from the
// multiplier of a visual. Those lists and counters belong to the world and carry over from step to
// step within a test, so the steps clear the visual list or compare with an earlier count.
class Feedback : public WeaponsTest {
 protected:
  SoundManager* sm() const { return world.sound; }
  // An effect sound of `kind` at `at`, woken like a template copy.
  GameObject* Sound(glm::vec3 at, uint8_t kind = 0, float maxDistance = 80) {
    // The object stays inactive until clip, distance and kind are set, so whatever runs on
    // activation sees the final values and not the defaults.
    GameObject* go = scene.CreateObject("Sound");
    go->SetActive(false);
    go->transform().SetPosition(at);
    auto* src = go->AddComponent<AudioSource>();
    src->clip = ProceduralSounds::Get("explosion_small");
    src->playOnAwake = false;
    src->maxDistance = maxDistance;
    go->AddComponent<VolumeController>()->type = kind;
    go->SetActive(true);
    return go;
  }
  // The multiplier is ready when SetExplosion returns, so callers read it without running a frame.
  // The position has to be set first, because the thinning depends on where the visual is.
  ExplosionVisualization* Visual(glm::vec3 at, float radius) {
    GameObject* go = scene.CreateObject("Visual");
    go->transform().SetPosition(at);
    auto* v = go->AddComponent<ExplosionVisualization>();
    v->SetExplosion(radius, 0.6f);
    return v;
  }
};

TEST_F(Feedback, NearSimultaneousSoundsAreAbsorbedUpToFive) {
  // No frame runs between the three, so they count as simultaneous. The first enters the list and
  // the others are added to it: 1 + 2 absorbed = 3 included.
  for (int i = 0; i < 3; ++i) Sound({0.1f * static_cast<float>(i), 1, 0});
  ASSERT_EQ(sm()->fxSounds.size(), 1u);
  VolumeController* first = sm()->fxSounds[0].Get();
  EXPECT_EQ(first->explosionsIncluded, 3);
  EXPECT_EQ(sm()->soundsAbsorbed, 2);
  // Two of these three fill the first sound up to five, which makes 2 + 2 = 4 absorbed. The sixth
  // finds it full, and whether it gets an entry of its own is left open below.
  for (int i = 0; i < 3; ++i) Sound({0.05f, 1, 0});
  EXPECT_EQ(first->explosionsIncluded, 5);
  EXPECT_EQ(sm()->soundsAbsorbed, 4) << "one sound stands for at most five";
  EXPECT_GE(sm()->fxSounds.size(), 1u);
  // Another kind is mixed on its own.
  Sound({0, 1, 0}, 2);
  int kind2 = 0;
  for (auto& r : sm()->fxSounds) kind2 += r->type == 2;
  EXPECT_EQ(kind2, 1);
}

TEST_F(Feedback, QuietEffectsVolumeMakesNoSoundsAndSilencesBreaks) {
  // A volume this low is stored as exactly 0, and that zero is what stops both effects and break
  // sounds below.
  sm()->SetNewSFXVolume(0.03f);
  EXPECT_EQ(sm()->SFXvolume, 0);
  // Held as a Ref because the object is destroyed within the next frame, and a Ref then tests
  // false where a raw pointer would dangle.
  Ref<GameObject> s = Sound({0, 1, 0});
  Frames(1);
  EXPECT_FALSE(s);
  EXPECT_TRUE(sm()->fxSounds.empty());
  const int breaks = sm()->breakSoundsPlayed;
  for (int i = 0; i < 4; ++i) sm()->PlayStoneBreakSound({0, 1, 0});
  EXPECT_EQ(sm()->breakSoundsPlayed, breaks);
  sm()->SetNewSFXVolume(0.5f);
  // Break sounds alternate between played and skipped, so four calls give two whichever comes
  // first.
  for (int i = 0; i < 4; ++i) sm()->PlayStoneBreakSound({0, 1, 0});
  EXPECT_EQ(sm()->breakSoundsPlayed, breaks + 2) << "every other break sound";
}

TEST_F(Feedback, VisualsFadeWithTheCrowdAndTheCameraDistance) {
  camera()->transform().SetPosition({0, 1, 0});
  EXPECT_FLOAT_EQ(Visual({0, 1, 0}, 3)->multiplier, 1);
  // Emptying the list takes away the crowding from the earlier visual, which leaves camera
  // distance as the one cause of fading.
  world.vfx->explosionVisualList.clear();
  // Fading starts at twice the radius. At 106 units, 100 lie beyond 2 * 3, and 100^0.68 is about
  // 22.9, so the multiplier is about 1 - 22.9 / 60 = 0.62.
  ExplosionVisualization* far = Visual({2 * 3 + 100, 1, 0}, 3);
  EXPECT_NEAR(far->multiplier, 1 - std::pow(100.0f, 0.68f) / 60, 1e-3f);
  world.vfx->explosionVisualList.clear();
  // A visual exactly on another is not reduced by it; a near one is.
  ExplosionVisualization* a = Visual({0, 1, 0}, 3);
  ExplosionVisualization* same = Visual({0, 1, 0}, 3);
  EXPECT_FLOAT_EQ(same->multiplier, a->multiplier);
  ExplosionVisualization* near = Visual({1, 1, 0}, 3);
  EXPECT_LT(near->multiplier, 0.5f);
}

// Fifty rockets in one second into the same wall.
TEST_F(Feedback, AFiftyMissileSalvoStaysReadableAndNeverLoud) {
  for (int x = 0; x < 8; ++x)
    for (int y = 0; y < 5; ++y) Block("Cube", "Stone", {static_cast<float>(x) - 3.5f, 0.5f + static_cast<float>(y), 14});
  Arm();
  Gun* rocket = GunOf("Rocket");
  camera()->transform().SetPosition({0, 4, -4});
  camera()->transform().LookAt({0, 2, 14});
  int peakVisuals = 0, peakLoud = 0;
  float weakest = 1;
  // Four seconds at 60 frames a second: one for the launches and three for the last rockets to
  // land and their effects to die down.
  for (int f = 0; f < 240; ++f) {
    if (f < 60 && f % 6 < 5) {  // 50 launches spread over the first second
      // Numbers the launches without gaps although each sixth frame is skipped: frame 4 gives 4,
      // frame 6 gives 5 and frame 58 gives 49.
      const int i = f - f / 6;
      const glm::vec3 from(-3.0f + 0.6f * static_cast<float>(i % 10), 1.0f + 0.6f * static_cast<float>((i / 10) % 5), 0);
      // Down at the foot of the wall, so every rocket meets something.
      const glm::vec3 target(from.x, 0, 11);
      // Forward is +Z here, hence the left-handed look rotation. The direction always has a large
      // z part, so it cannot line up with the up vector.
      const glm::quat look = glm::quatLookAtLH(glm::normalize(target - from), glm::vec3(0, 1, 0));
      GameObject* r = scene.Instantiate(rocket->placePrefab.Get(), from, look);
      r->AddComponent<Charge>()->Initialize(rocket);
    }
    Frames(1);
    // Sampled after each frame, because visuals leave the list again and a check at the end would
    // miss the peak.
    peakVisuals = std::max(peakVisuals, static_cast<int>(world.vfx->explosionVisualList.size()));
    peakLoud = std::max(peakLoud, sm()->LoudCount(0));
    for (auto& v : world.vfx->explosionVisualList)
      if (v) weakest = std::min(weakest, v->multiplier);
  }
  // Most of the fifty must really detonate, otherwise the upper limits below would hold for a
  // salvo that did nothing.
  EXPECT_GE(weapons.explosions->requests, 40);
  EXPECT_LE(sm()->peakLoud, 6) << "a handful of loud explosion sounds at most";
  std::printf("salvo: requests %d, peak loud %d, peak explosion sounds %d, all %d, absorbed %d, dropped %d, "
              "visuals %d/%d, weakest %.2f\n", weapons.explosions->requests, sm()->peakLoud,
              sm()->peakPlayingOfKind[0], sm()->peakPlaying, sm()->soundsAbsorbed, sm()->soundsDropped,
              world.vfx->visualsApproved, world.vfx->visualsDropped, weakest);
  // The manager's own peak is checked above; this one is the count seen at the ends of frames.
  EXPECT_LE(peakLoud, 6);
  EXPECT_GT(sm()->soundsAbsorbed + sm()->soundsDropped, 0);
  EXPECT_LT(weakest, 0.5f) << "crowded visuals are thinned";
  EXPECT_LT(peakVisuals, 30);
}

}  // namespace
}  // namespace qorm::testing
