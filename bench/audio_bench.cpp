// Audio: many sources started at once and mixed every frame.
#include <memory>
#include <vector>

#include "bench/Bench.h"
#include "engine/audio/Audio.h"
#include "game/flow/ProceduralSounds.h"
#include "engine/core/Scene.h"

namespace {

using namespace qorm;

// One sample = the mean cost of a frame (ms): 64 sources start in the first, then all move for
// `frames` frames. Runs on whatever backend the machine gives, or OpenAL on its null driver.
bench::Result Run(bool openAlNull) {
  constexpr int kSources = 64, kFrames = 120;
  std::unique_ptr<Scene> scene;
  std::vector<AudioSource*> sources;
  auto clip = ProceduralSounds::Get("explosion_large");
  bool al = false;
  auto setup = [&] {
    sources.clear();
    scene.reset();
    scene = std::make_unique<Scene>();
    AudioOptions o;
    o.acceptNullDevice = openAlNull;
    al = AudioSystem::Install(*scene, o)->backend() == AudioSystem::Backend::OpenAL;
    scene->CreateObject("Camera")->AddComponent<AudioListener>();
    for (int i = 0; i < kSources; ++i) {
      GameObject* go = scene->CreateObject("Boom");
      go->transform().SetPosition({i * 0.5f, 0, 10});
      auto* s = go->AddComponent<AudioSource>();
      s->playOnAwake = false;
      s->clip = clip;
      s->spatialBlend = 1;
      s->maxDistance = 80;
      sources.push_back(s);
    }
    scene->Frame(1.0 / 60);
  };
  auto work = [&] {
    for (AudioSource* s : sources) s->Play();
    for (int f = 0; f < kFrames; ++f) {
      for (size_t i = 0; i < sources.size(); ++i) {
        sources[i]->transform().SetPosition({i * 0.5f, 0.01f * f, 10});
        sources[i]->SetPitch(1 + 0.001f * f);
      }
      scene->Frame(1.0 / 60);
    }
  };
  bench::Result r;
  for (int i = 0; i < 15; ++i) {
    setup();
    r.samplesMs.push_back(bench::TimeMs(work) / kFrames);
  }
  r.extra["sources"] = kSources;
  r.extra["budget_ms_per_frame"] = 0.5;
  r.notes["backend"] = al ? "OpenAL" : "silent";
  scene.reset();
  return r;
}

QORM_BENCH_CASE("audio_sources_64", [] { return Run(false); });
QORM_BENCH_CASE("audio_sources_64_openal_null", [] { return Run(true); });

}  // namespace
