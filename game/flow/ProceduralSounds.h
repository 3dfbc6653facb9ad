#pragma once
// The game's sounds, made in code and deterministic (fixed seeds): "explosion_small",
// "explosion_large", "glass_break", "stone_break", "metal_break", "wood_break", "thunder",
// "fire_crackle" (loops; the fire's own, see FireSettings) and "music_loop" (loops).
// Main thread only; MakeAsync's work runs on a worker thread.
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/Audio.h"

namespace qorm::ProceduralSounds {

// The clip, built on first use and shared; unknown names give null and a log line.
std::shared_ptr<AudioClip> Get(const std::string& name);
const std::vector<std::string>& Names();
// The same sound made on a worker thread (the music loop takes a few hundred milliseconds).
std::shared_ptr<PendingClip> MakeAsync(const std::string& name);

}  // namespace qorm::ProceduralSounds
