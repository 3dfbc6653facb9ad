#pragma once
// The render service: include this to get all of it.
// Units: metres, degrees, pixels for targets. Threading: main thread only (the GL thread).
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/TextureSynth.h"
#include "engine/render/RenderSystem.h"
