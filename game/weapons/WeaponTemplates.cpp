/*
 * Builds the weapons' objects in code. Each builder creates a game object under a given root,
 * attaches physics, gameplay and particle components, fills in their fields and returns the
 * object. Callers reach the builders through a keyed table whose entries pass shapes, colours and
 * flags to the shared helpers. Break sounds take another route: they are built under a given
 * parent and written straight into the sound manager's slots. Child order is part of the result
 * for explosions and lightning, so new children there cannot be slipped in just anywhere.
 */
#include "game/weapons/WeaponTemplates.h"

#include "engine/audio/Audio.h"
#include "game/flow/ProceduralSounds.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Render.h"
#include "game/structure/Layers.h"
#include "game/weapons/Barrel.h"
#include "game/weapons/BlackHole.h"
#include "game/weapons/Cascade.h"
#include "game/weapons/DelayDestroy.h"
#include "game/weapons/ExplosionVisualization.h"
#include "game/weapons/Lightning.h"
#include "game/weapons/Missile.h"
#include "game/weapons/SoundManager.h"
#include "game/weapons/TornadoControl.h"
#include "game/weapons/VolumeController.h"

namespace qorm {

namespace {

constexpr int kPlacedLayer = Layers::kAimSkip;  // placed weapons never catch the aiming ray

// Returned as a shared pointer so that a caller can go on changing it before a renderer gets it,
// as the black hole does with blending and shadows. Emissive defaults to black, so a plain
// material adds no glow.
std::shared_ptr<Material> Mat(const char* name, glm::vec4 color, glm::vec3 emissive = glm::vec3(0), float shine = 0.3f) {
  auto m = Material::Create(name, color);
  m->emissive = emissive;
  m->specular = shine;
  return m;
}

// Copies the parent's layer at the moment of the call, so a parent must get its layer before its
// parts are added; a later change does not reach them. The parent may be null, which gives layer
// 0.
GameObject* MeshChild(Scene& s, GameObject* parent, const char* name, std::shared_ptr<Mesh> mesh,
                      std::shared_ptr<Material> mat, glm::vec3 pos = glm::vec3(0), glm::vec3 euler = glm::vec3(0),
                      glm::vec3 scale = glm::vec3(1)) {
  GameObject* go = s.CreateObject(name, parent);
  go->layer = parent ? parent->layer : 0;
  // Position, angles and scale are relative to the parent, with angles in degrees, so the part
  // follows the weapon wherever it is placed.
  go->transform().SetLocalPosition(pos);
  go->transform().SetLocalEulerAngles(euler);
  go->transform().SetLocalScale(scale);
  go->AddComponent<MeshRenderer>(std::move(mesh), std::move(mat));
  return go;
}

// Starts from a system that neither loops, starts by itself nor emits steadily. A caller turns on
// what it needs: the smoke trail sets looping, playOnAwake and a rate, while the fireball sets a
// burst. Unlike MeshChild, it does not copy the parent's layer.
ParticleSystem* Particles(Scene& s, GameObject* parent, const char* name) {
  GameObject* go = s.CreateObject(name, parent);
  auto* ps = go->AddComponent<ParticleSystem>();
  ps->looping = false;
  ps->playOnAwake = false;
  ps->rateOverTime = 0;
  return ps;
}

// Returns the body so that callers can chain further settings, as the projectiles do with their
// collision mode. Interpolation smooths the drawn motion between physics steps.
Rigidbody* Body(GameObject* go, float mass, bool gravity) {
  auto* rb = go->AddComponent<Rigidbody>();
  rb->SetMass(mass);
  rb->SetUseGravity(gravity);
  rb->interpolate = true;
  return rb;
}

// Hangs two looping systems behind the shell, lasting smoke and short flames. Both start on awake
// and have no end of their own, so they run for as long as the shell keeps them.
void SmokeTrail(Scene& s, GameObject* parent, glm::vec4 color) {
  ParticleSystem* ps = Particles(s, parent, "Trail");
  // The offset is fixed and does not follow the shell's length: it is exactly the tail of the 0.8
  // long rocket, but 0.1 behind the tail of the 0.6 long firework.
  ps->transform().SetLocalPosition({0, 0, -0.4f});
  ps->looping = true;
  ps->playOnAwake = true;
  // At 70 a second and lifetimes of 0.5 to 0.9 seconds, about 35 to 63 puffs are alive at once for
  // each flying shell.
  ps->rateOverTime = 70;
  ps->startLifetime = MinMax(0.5f, 0.9f);
  ps->startSpeed = MinMax(0.2f, 0.6f);
  ps->startSize = MinMax(0.25f, 0.4f);
  ps->shape = ParticleShape::Sphere;
  ps->radius = 0.05f;
  ps->blend = BlendMode::Transparent;
  ps->startColor = color;
  ps->softness = 1;
  ps->sizeOverLifetimeEnabled = true;
  ps->sizeOverLifetime = Curve::Linear(0.6f, 2.0f);
  ps->colorOverLifetimeEnabled = true;
  ps->colorOverLifetime.keys = {{0.0f, {1, 1, 1, 1}}, {1.0f, {1, 1, 1, 0}}};
  ParticleSystem* fire = Particles(s, parent, "Exhaust");
  fire->transform().SetLocalPosition({0, 0, -0.4f});
  fire->looping = true;
  fire->playOnAwake = true;
  fire->rateOverTime = 60;
  fire->startLifetime = MinMax(0.08f, 0.15f);
  fire->startSpeed = MinMax(0.5f, 1.0f);
  fire->startSize = MinMax(0.25f, 0.35f);
  fire->shape = ParticleShape::Sphere;
  fire->radius = 0.03f;
  fire->startColor = {1.0f, 0.6f, 0.2f, 1};
}

// ---- placed templates ----

GameObject* Projectile(Scene& s, GameObject* root, const char* name, float length, float radius, glm::vec4 color,
                       bool gravity, bool trail) {
  // The root carries the body, the collider and the Missile component, while the two mesh children
  // are there to be seen. The shell points along +z, which the collider, nose and trail all rely
  // on.
  GameObject* go = s.CreateObject(name, root);
  // Set before the MeshChild calls below, which copy it; set later, the visible parts would stay
  // on the old layer.
  go->layer = kPlacedLayer;
  // Continuous detection sweeps the shape along its path, so a small fast shell does not skip
  // through a thin wall between two physics steps.
  Body(go, 1, gravity)->SetCollisionDetectionMode(CollisionDetectionMode::ContinuousDynamic);
  auto* cap = go->AddComponent<CapsuleCollider>();
  // Direction 2 is the z axis, the way the shell flies. The upright barrel leaves its capsule on
  // the default y axis.
  cap->SetDirection(2);
  cap->SetRadius(radius);
  cap->SetHeight(length);
  // The cylinder mesh stands along y, so a quarter turn about x lays it along z. It takes 0.8 of
  // the length, which puts the nose ball's centre on its front end: a length of 0.8 gives a body
  // 0.64 long, reaching 0.32 forward, and a nose at 0.32.
  MeshChild(s, go, "Body", Mesh::Cylinder(radius, length * 0.8f, 12), Mat("Shell", color), {0, 0, 0}, {90, 0, 0});
  MeshChild(s, go, "Nose", Mesh::Sphere(radius, 12, 8), Mat("Nose", {0.85f, 0.2f, 0.15f, 1}), {0, 0, length * 0.4f});
  go->AddComponent<Missile>();
  if (trail) SmokeTrail(s, go, {0.75f, 0.75f, 0.75f, 0.55f});
  return go;
}

// Gives a rolling body with no behaviour of its own. The table entries add that, since it differs:
// the cannonball gets Missile, the bomblet Cascade, and the grenade both.
GameObject* Ball(Scene& s, GameObject* root, const char* name, float radius, float mass, glm::vec4 color) {
  GameObject* go = s.CreateObject(name, root);
  go->layer = kPlacedLayer;
  Body(go, mass, true)->SetCollisionDetectionMode(CollisionDetectionMode::ContinuousDynamic);
  // The same radius goes to the collider and the mesh, so the ball touches things where it is seen
  // to.
  go->AddComponent<SphereCollider>()->SetRadius(radius);
  MeshChild(s, go, "Mesh", Mesh::Sphere(radius, 16, 12), Mat(name, color, glm::vec3(0), 0.6f));
  return go;
}

// Adds a collider but no rigid body, so gravity does not pull the charge off the surface it is put
// on. Any code that needs it to move has to add a body or move the transform.
GameObject* StickyBox(Scene& s, GameObject* root, const char* name, glm::vec3 size, glm::vec4 color, glm::vec3 glow) {
  GameObject* go = s.CreateObject(name, root);
  go->layer = kPlacedLayer;
  go->AddComponent<BoxCollider>()->SetSize(size);
  MeshChild(s, go, "Mesh", Mesh::Box(size), Mat(name, color, glow));
  return go;
}

// Does not take kPlacedLayer as the projectiles and charges do; its parts copy whatever layer the
// new object starts with.
GameObject* BarrelTemplate(Scene& s, GameObject* root) {
  GameObject* go = s.CreateObject("Barrel", root);
  Body(go, 2, true);
  auto* cap = go->AddComponent<CapsuleCollider>();
  cap->SetRadius(0.4f);
  cap->SetHeight(1.2f);
  // Raised by half the height, so the capsule runs from 0 to 1.2 and the origin lies at the base.
  // A barrel put at a point on the floor stands on it, and the drum mesh uses the same offset.
  cap->SetCenter({0, 0.6f, 0});
  MeshChild(s, go, "Drum", Mesh::Cylinder(0.4f, 1.2f, 18), Mat("Barrel red", {0.78f, 0.12f, 0.08f, 1}, {0.05f, 0, 0}, 0.5f),
            {0, 0.6f, 0});
  // The band is 0.01 wider than the drum; with equal radii the two surfaces would flicker through
  // each other.
  MeshChild(s, go, "Band", Mesh::Cylinder(0.41f, 0.12f, 18), Mat("Barrel band", {0.95f, 0.8f, 0.15f, 1}), {0, 0.75f, 0});
  go->AddComponent<Barrel>();
  return go;
}

// ---- explosion visuals ----

GameObject* ExplosionTemplate(Scene& s, GameObject* root, const char* name, bool large) {
  // Serves both sizes: `large` changes the particle counts, the clips and the hearing distances,
  // while speeds, lifetimes and particle sizes stay the same. The children must be made in the
  // order sound, flash, then the rest.
  GameObject* go = s.CreateObject(name, root);
  ParticleSystem* core = go->AddComponent<ParticleSystem>();
  core->looping = false;
  core->playOnAwake = false;
  core->rateOverTime = 0;
  core->shape = ParticleShape::Sphere;
  core->radius = 0.3f;
  core->startColor = {1.0f, 0.85f, 0.5f, 1};
  auto* ev = go->AddComponent<ExplosionVisualization>();
  // Records the radius that the fireball, smoke and sparks below are drawn for. Change their sizes
  // or speeds to suit another radius and this number has to change with them.
  ev->templateRadius = 3;
  // Child 0: the sound (it leaves the visual when the visual is set off).
  GameObject* snd = s.CreateObject("Sound", go);
  auto* src = snd->AddComponent<AudioSource>();
  // The source must not start by itself, because the VolumeController beside it has to settle its
  // share of the mix first.
  src->playOnAwake = false;
  src->spatialBlend = 1;
  // Full volume holds up to the minimum distance, so a large blast is loud within 10 units and a
  // small one within 6.
  src->minDistance = large ? 10.0f : 6.0f;
  src->maxDistance = large ? 60.0f : 40.0f;
  auto* vc = snd->AddComponent<VolumeController>();
  vc->type = 0;
  vc->randomClips = {ProceduralSounds::Get(large ? "explosion_large" : "explosion_small")};
  // A large explosion ends up with two clips in its list and a small one with a single clip.
  if (large) vc->randomClips.push_back(ProceduralSounds::Get("explosion_small"));
  // Child 1: the flash, sized by the explosion.
  ParticleSystem* flash = Particles(s, go, "Flash");
  flash->startLifetime = MinMax(0.16f);
  // No speed and a tiny radius keep the flash at the centre of the blast.
  flash->startSpeed = MinMax(0.0f);
  flash->shape = ParticleShape::Sphere;
  flash->radius = 0.01f;
  flash->startColor = {1.0f, 0.93f, 0.75f, 1};
  flash->softness = 0.9f;
  flash->sizeOverLifetimeEnabled = true;
  flash->sizeOverLifetime = Curve::Linear(0.7f, 1.15f);
  flash->colorOverLifetimeEnabled = true;
  flash->colorOverLifetime.keys = {{0.0f, {1, 1, 1, 1}}, {1.0f, {1, 0.6f, 0.3f, 0}}};
  // Children 2+: fireball, smoke, sparks, sized for a radius of 3.
  ParticleSystem* fire = Particles(s, go, "Fireball");
  fire->duration = 0.3f;
  // With a steady rate of 0, this burst at time 0 is the whole fireball: 30 particles when large,
  // 22 when small.
  fire->bursts = {{0.0f, large ? 30 : 22}};
  fire->shape = ParticleShape::Sphere;
  fire->radius = 1.0f;
  fire->startLifetime = MinMax(0.45f, 0.9f);
  fire->startSpeed = MinMax(1.5f, 4.5f);
  fire->startSize = MinMax(2.4f, 3.8f);
  fire->drag = 2.5f;
  // Negative gravity makes the flames drift upwards, as it does for the smoke; the sparks have a
  // positive value and fall.
  fire->gravityModifier = -0.15f;
  // Blended, not added: over a bright sky added orange reads as white.
  fire->blend = BlendMode::Transparent;
  fire->startColor = {1.0f, 0.42f, 0.08f, 0.95f};
  // The two start colours are the ends of a range, here from deep orange to yellow-orange, so the
  // fireball is not one flat tone.
  fire->startColorMax = {1.0f, 0.7f, 0.22f, 0.95f};
  fire->softness = 0.9f;
  fire->sizeOverLifetimeEnabled = true;
  fire->sizeOverLifetime = Curve::Linear(0.8f, 1.5f);
  fire->colorOverLifetimeEnabled = true;
  fire->colorOverLifetime.keys = {{0.0f, {1, 1, 1, 1}}, {0.45f, {0.95f, 0.6f, 0.4f, 0.85f}}, {1.0f, {0.3f, 0.22f, 0.18f, 0}}};
  ParticleSystem* smoke = Particles(s, go, "Smoke");
  smoke->duration = 0.5f;
  smoke->bursts = {{0.0f, large ? 22 : 16}};
  smoke->shape = ParticleShape::Hemisphere;
  smoke->radius = 1.2f;
  // The smoke outlives the fire. Both burst at time 0, the last flame ends by 0.9 seconds and the
  // first smoke at 2.0, so smoke alone is left for at least 1.1 seconds.
  smoke->startLifetime = MinMax(2.0f, 3.6f);
  smoke->startSpeed = MinMax(1.0f, 3.0f);
  smoke->startSize = MinMax(2.0f, 3.4f);
  smoke->drag = 1.4f;
  smoke->gravityModifier = -0.06f;
  smoke->blend = BlendMode::Transparent;
  smoke->startColor = {0.28f, 0.26f, 0.24f, 0.85f};
  smoke->startColorMax = {0.5f, 0.47f, 0.43f, 0.6f};
  smoke->softness = 1;
  smoke->sizeOverLifetimeEnabled = true;
  smoke->sizeOverLifetime = Curve::Linear(0.6f, 1.9f);
  smoke->colorOverLifetimeEnabled = true;
  smoke->colorOverLifetime.keys = {{0.0f, {1, 1, 1, 0.9f}}, {1.0f, {1, 1, 1, 0}}};
  ParticleSystem* sparks = Particles(s, go, "Sparks");
  sparks->duration = 0.2f;
  sparks->bursts = {{0.0f, large ? 50 : 36}};
  sparks->shape = ParticleShape::Sphere;
  sparks->radius = 0.3f;
  sparks->startLifetime = MinMax(0.5f, 1.2f);
  // The sparks start far faster than the flames, 7 to 15 against 1.5 to 4.5, so they fly clear of
  // the fireball before gravity bends them down.
  sparks->startSpeed = MinMax(7.0f, 15.0f);
  sparks->startSize = MinMax(0.08f, 0.16f);
  sparks->gravityModifier = 1.0f;
  sparks->drag = 0.6f;
  sparks->softness = 0.2f;
  sparks->startColor = {1.0f, 0.8f, 0.35f, 1};
  return go;
}

// Makes a glow with sparks at the impact, then a row of empty points for the bolt, all under one
// root that carries the Lightning component.
GameObject* LightningTemplate(Scene& s, GameObject* root) {
  GameObject* go = s.CreateObject("Lightning bolt", root);
  auto* l = go->AddComponent<Lightning>();
  l->audioClip = ProceduralSounds::Get("thunder");
  // Child 0: the glow at the impact point.
  ParticleSystem* glow = Particles(s, go, "Glow");
  // The glow and its sparks start as soon as the object becomes active, unlike the explosion's
  // effects, which wait to be set off.
  glow->playOnAwake = true;
  glow->duration = 0.3f;
  glow->bursts = {{0.0f, 3}};
  glow->startLifetime = MinMax(0.35f, 0.5f);
  glow->startSpeed = MinMax(0.0f, 0.5f);
  glow->startSize = MinMax(5.0f, 7.0f);
  glow->shape = ParticleShape::Sphere;
  glow->radius = 0.2f;
  glow->startColor = {0.75f, 0.85f, 1.0f, 1};
  glow->colorOverLifetimeEnabled = true;
  glow->colorOverLifetime.keys = {{0.0f, {1, 1, 1, 1}}, {1.0f, {0.6f, 0.7f, 1, 0}}};
  // Lightning gets the glow's object to place at the impact. The sparks hang beneath it, so they
  // move along with it.
  l->explosionTransform = glow->gameObject();
  // A child of the glow, not of the root: under the root it would become child 1 and push every
  // bolt point along by one.
  ParticleSystem* sparks = Particles(s, glow->gameObject(), "Sparks");
  sparks->playOnAwake = true;
  sparks->duration = 0.2f;
  sparks->bursts = {{0.0f, 40}};
  sparks->shape = ParticleShape::Hemisphere;
  sparks->radius = 0.3f;
  sparks->startLifetime = MinMax(0.4f, 0.9f);
  sparks->startSpeed = MinMax(5.0f, 12.0f);
  sparks->startSize = MinMax(0.08f, 0.15f);
  sparks->gravityModifier = 1;
  sparks->startColor = {0.8f, 0.9f, 1.0f, 1};
  // Bolt points; the last one draws the line.
  const int n = 14;
  // Starts at 1 because the glow is child 0, so the child index equals i. With n at 14 this adds
  // 13 points, children 1 to 13.
  for (int i = 1; i < n; ++i) {
    GameObject* p = s.CreateObject("Point", go);
    // True for i = 13 alone, so a single renderer draws the bolt and the other points are bare
    // positions.
    if (i == n - 1) {
      auto* line = p->AddComponent<LineRenderer>();
      line->startWidth = 0.5f;
      line->endWidth = 0.9f;
      line->startColor = {0.85f, 0.92f, 1.0f, 1};
      line->endColor = {0.55f, 0.65f, 1.0f, 1};
      line->intensity = 4;
    }
  }
  return go;
}

// The look is built from nested shapes round one centre: a core of radius 1.6, a halo of 2.1 and a
// disk of 3.4. None of them has a collider; the BlackHole component on the root stands for the
// behaviour.
GameObject* BlackHoleTemplate(Scene& s, GameObject* root) {
  GameObject* go = s.CreateObject("Black hole", root);
  go->AddComponent<BlackHole>();
  auto core = Mat("Event horizon", {0.01f, 0.0f, 0.02f, 1}, glm::vec3(0), 0.0f);
  // With no shadows received, no shine and almost no colour, the core stays an even black under
  // any light.
  core->receiveShadows = false;
  MeshChild(s, go, "Core", Mesh::Sphere(1.6f, 32, 20), core)->GetComponent<MeshRenderer>()->castShadows = false;
  auto halo = Mat("Halo", {0.45f, 0.2f, 0.9f, 0.18f}, {0.25f, 0.08f, 0.45f});
  // The halo encloses the core, so without blending its 0.18 alpha would count for nothing and the
  // core would be hidden.
  halo->blend = BlendMode::Transparent;
  MeshChild(s, go, "Halo", Mesh::Sphere(2.1f, 32, 20), halo)->GetComponent<MeshRenderer>()->castShadows = false;
  auto disk = Mat("Accretion disk", {1.0f, 0.55f, 0.2f, 0.8f}, {1.4f, 0.6f, 0.2f});
  // Additive blending brightens what lies behind the disk, and drawing both sides adds its far
  // faces too.
  disk->blend = BlendMode::Additive;
  disk->doubleSided = true;
  MeshChild(s, go, "Disk", Mesh::Cylinder(3.4f, 0.04f, 40), disk, {0, 0, 0}, {12, 0, 8})
      ->GetComponent<MeshRenderer>()
      ->castShadows = false;
  ParticleSystem* in = Particles(s, go, "Infall");
  in->looping = true;
  in->playOnAwake = true;
  in->rateOverTime = 120;
  in->shape = ParticleShape::Sphere;
  in->radius = 6;
  // A negative speed sends particles inwards from the emitting sphere. One born 6 units out at
  // speed -3.5 with a life of 1.0 ends 2.5 from the centre, and one at -5 with the same life ends
  // 1 from it.
  in->startSpeed = MinMax(-5.0f, -3.5f);
  in->startLifetime = MinMax(1.0f, 1.4f);
  in->startSize = MinMax(0.15f, 0.35f);
  in->startColor = {0.75f, 0.45f, 1.0f, 1};
  in->startColorMax = {1.0f, 0.6f, 0.25f, 1};
  in->colorOverLifetimeEnabled = true;
  // Alpha is 0 at both ends, so particles fade in at the rim and out near the core instead of
  // popping.
  in->colorOverLifetime.keys = {{0.0f, {1, 1, 1, 0}}, {0.3f, {1, 1, 1, 1}}, {1.0f, {1, 1, 1, 0}}};
  return go;
}

GameObject* TornadoTemplate(Scene& s, GameObject* root) {
  GameObject* go = s.CreateObject("Tornado", root);
  auto* cap = go->AddComponent<CapsuleCollider>();
  // A trigger reports overlaps without pushing, so objects can enter the funnel instead of
  // bouncing off it.
  cap->SetIsTrigger(true);
  cap->SetHeight(16);
  // Half of the 16 height, so the capsule stands on the origin and reaches from 0 to 16.
  cap->SetCenter({0, 8, 0});
  auto* tc = go->AddComponent<TornadoControl>();
  // A rising column that widens as it climbs: particles float up from the base.
  ParticleSystem* funnel = Particles(s, go, "Funnel");
  funnel->looping = true;
  funnel->playOnAwake = true;
  // At lifetimes of 1.6 to 2.0 seconds this keeps about 416 to 520 large blended particles alive
  // for each tornado, the costliest part of the effect to draw.
  funnel->rateOverTime = 260;
  funnel->shape = ParticleShape::Sphere;
  funnel->radius = 0.6f;
  funnel->startSpeed = MinMax(0.3f, 1.2f);
  // Negative gravity speeds the particles up as they climb, and the size curve widens them on the
  // way, which together give the funnel its shape.
  funnel->gravityModifier = -0.9f;
  funnel->startLifetime = MinMax(1.6f, 2.0f);
  funnel->startSize = MinMax(1.0f, 1.6f);
  funnel->blend = BlendMode::Transparent;
  funnel->startColor = {0.36f, 0.35f, 0.34f, 0.8f};
  funnel->startColorMax = {0.5f, 0.48f, 0.45f, 0.7f};
  funnel->softness = 1;
  funnel->sizeOverLifetimeEnabled = true;
  funnel->sizeOverLifetime = Curve::Linear(0.6f, 4.0f);
  funnel->colorOverLifetimeEnabled = true;
  funnel->colorOverLifetime.keys = {{0.0f, {1, 1, 1, 0.3f}}, {0.15f, {1, 1, 1, 1}}, {0.8f, {1, 1, 1, 0.8f}}, {1.0f, {1, 1, 1, 0}}};
  // TornadoControl is given the funnel alone; the swirl and dust below run on their own settings.
  tc->ps = funnel;
  ParticleSystem* debris = Particles(s, go, "Swirl");
  debris->looping = true;
  debris->playOnAwake = true;
  debris->rateOverTime = 60;
  debris->shape = ParticleShape::Sphere;
  debris->radius = 1.5f;
  debris->gravityModifier = -0.7f;
  debris->startSpeed = MinMax(1.0f, 3.0f);
  debris->startLifetime = MinMax(1.2f, 1.8f);
  debris->startSize = MinMax(0.12f, 0.25f);
  debris->blend = BlendMode::Transparent;
  debris->softness = 0.2f;
  debris->startColor = {0.25f, 0.2f, 0.15f, 1};
  ParticleSystem* dust = Particles(s, go, "Dust");
  dust->looping = true;
  dust->playOnAwake = true;
  dust->rateOverTime = 45;
  dust->shape = ParticleShape::Hemisphere;
  dust->radius = 2.5f;
  dust->startSpeed = MinMax(1.0f, 2.5f);
  dust->startLifetime = MinMax(1.2f, 2.0f);
  dust->startSize = MinMax(1.5f, 2.8f);
  dust->blend = BlendMode::Transparent;
  dust->softness = 1;
  dust->startColor = {0.6f, 0.52f, 0.4f, 0.45f};
  dust->colorOverLifetimeEnabled = true;
  dust->colorOverLifetime.keys = {{0.0f, {1, 1, 1, 0.8f}}, {1.0f, {1, 1, 1, 0}}};
  return go;
}

}  // namespace

// The table is made on the first call and the same one is returned afterwards, so the reference
// stays good for later use. It holds functions, not objects: each call of an entry builds a new
// object. A const map has no operator[], so callers must look keys up with find or at and deal
// with an unknown one.
const std::map<std::string, WeaponTemplateBuilder>& WeaponTemplateBuilders() {
  static const std::map<std::string, WeaponTemplateBuilder> b = {
      {"rocket", [](Scene& s, GameObject* r) { return Projectile(s, r, "Rocket", 0.8f, 0.12f, {0.85f, 0.85f, 0.82f, 1}, false, true); }},
      {"shell", [](Scene& s, GameObject* r) { return Projectile(s, r, "Shell", 0.7f, 0.14f, {0.35f, 0.4f, 0.3f, 1}, true, true); }},
      {"heavy_shell", [](Scene& s, GameObject* r) { return Projectile(s, r, "Heavy shell", 1.0f, 0.18f, {0.3f, 0.3f, 0.32f, 1}, true, false); }},
      {"firework", [](Scene& s, GameObject* r) { return Projectile(s, r, "Firework", 0.6f, 0.1f, {0.9f, 0.2f, 0.6f, 1}, true, true); }},
      {"grenade", [](Scene& s, GameObject* r) {
         GameObject* g = Ball(s, r, "Grenade", 0.2f, 1, {0.25f, 0.35f, 0.2f, 1});
         g->AddComponent<Missile>();
         g->AddComponent<Cascade>();
         return g;
       }},
      {"grenade_fragment", [](Scene& s, GameObject* r) {
         GameObject* g = Ball(s, r, "Bomblet", 0.12f, 0.3f, {0.9f, 0.5f, 0.1f, 1});
         // Marks the bomblet as unable to split, so that a grenade's fragments do not break into
         // fragments in turn.
         g->AddComponent<Cascade>()->canSplit = false;
         return g;
       }},
      {"grenade_shell", [](Scene& s, GameObject* r) {
         GameObject* g = s.CreateObject("Grenade remains", r);
         MeshChild(s, g, "Mesh", Mesh::Sphere(0.2f, 10, 6), Mat("Remains", {0.15f, 0.15f, 0.12f, 1}));
         g->AddComponent<ParticleSystem>();  // a puff of smoke where it split
         auto* ps = g->GetComponent<ParticleSystem>();
         // Set up without the Particles helper, so playOnAwake keeps the component's own default
         // here.
         ps->looping = false;
         ps->rateOverTime = 0;
         ps->bursts = {{0.0f, 8}};
         ps->blend = BlendMode::Transparent;
         ps->startColor = {0.5f, 0.5f, 0.5f, 0.6f};
         ps->startSize = MinMax(0.6f, 1.0f);
         ps->startSpeed = MinMax(0.5f, 1.5f);
         ps->startLifetime = MinMax(1.0f, 1.6f);
         ps->shape = ParticleShape::Sphere;
         // The delay outlasts the longest puff, 1.6 seconds, so the smoke has faded before the
         // remains go.
         g->AddComponent<DelayDestroy>()->destroyDelay = 2;
         return g;
       }},
      {"sticky", [](Scene& s, GameObject* r) { return StickyBox(s, r, "Sticky charge", {0.35f, 0.14f, 0.35f}, {0.2f, 0.55f, 0.2f, 1}, {0.1f, 0.3f, 0.05f}); }},
      {"bomb", [](Scene& s, GameObject* r) {
         // Made by hand and not with Ball, whose collider and mesh sit on the origin; here both
         // are raised so that the origin is at the foot of the bomb.
         GameObject* g = s.CreateObject("Bomb", r);
         g->layer = kPlacedLayer;
         Body(g, 3, true);
         auto* sc = g->AddComponent<SphereCollider>();
         sc->SetRadius(0.35f);
         // A radius of 0.35 with the centre at 0.36 leaves the bomb 0.01 above its origin, so it
         // does not start inside the floor.
         sc->SetCenter({0, 0.36f, 0});
         MeshChild(s, g, "Mesh", Mesh::Sphere(0.35f, 18, 12), Mat("Bomb", {0.08f, 0.08f, 0.1f, 1}, glm::vec3(0), 0.8f), {0, 0.36f, 0});
         // The fuse spans heights 0.68 to 0.88 and the ball's top is at 0.71, so its lower end is
         // sunk in and no gap shows.
         MeshChild(s, g, "Fuse", Mesh::Cylinder(0.05f, 0.2f, 8), Mat("Fuse", {0.9f, 0.4f, 0.1f, 1}, {1.2f, 0.4f, 0.05f}), {0, 0.78f, 0});
         return g;
       }},
      {"cannonball", [](Scene& s, GameObject* r) {
         // Twenty times the grenade's mass, so it pushes much harder at the same speed.
         GameObject* g = Ball(s, r, "Cannonball", 0.35f, 20, {0.12f, 0.12f, 0.13f, 1});
         g->AddComponent<Missile>();
         return g;
       }},
      {"barrel", [](Scene& s, GameObject* r) { return BarrelTemplate(s, r); }},
      {"lightning_rod", [](Scene& s, GameObject* r) { return StickyBox(s, r, "Lightning rod", {0.2f, 0.2f, 0.2f}, {0.6f, 0.7f, 1.0f, 1}, {0.4f, 0.5f, 1.0f}); }},
      {"blackhole_seed", [](Scene& s, GameObject* r) { return StickyBox(s, r, "Singularity seed", {0.3f, 0.3f, 0.3f}, {0.2f, 0.05f, 0.3f, 1}, {0.4f, 0.1f, 0.7f}); }},
      {"explosion", [](Scene& s, GameObject* r) { return ExplosionTemplate(s, r, "Explosion", false); }},
      {"explosion_large", [](Scene& s, GameObject* r) { return ExplosionTemplate(s, r, "Large explosion", true); }},
      {"lightning", [](Scene& s, GameObject* r) { return LightningTemplate(s, r); }},
      {"blackhole", [](Scene& s, GameObject* r) { return BlackHoleTemplate(s, r); }},
      {"tornado", [](Scene& s, GameObject* r) { return TornadoTemplate(s, r); }},
  };
  return b;
}

// The sound manager must not be null, since the addresses of its slots are taken at once. Whatever
// the four slots referred to before is replaced.
void BuildBreakSounds(Scene& s, GameObject* templates, SoundManager* sm) {
  // Matched by index with the slots below; reorder one list without the other and glass would
  // break with the sound of stone.
  const char* kinds[4] = {"glass_break", "stone_break", "metal_break", "wood_break"};
  Ref<GameObject>* slots[4] = {&sm->glassBreakPrefab, &sm->stoneBreakPrefab, &sm->metalBreakPrefab, &sm->woodBreakPrefab};
  for (int i = 0; i < 4; ++i) {
    GameObject* so = s.CreateObject(kinds[i], templates);
    auto* src = so->AddComponent<AudioSource>();
    src->clip = ProceduralSounds::Get(kinds[i]);
    src->playOnAwake = false;
    src->spatialBlend = 1;
    src->minDistance = 4;
    src->maxDistance = 60;
    // Type 1 keeps break sounds a separate kind from explosions, which use 0. The clip sits on the
    // source itself, so the controller's clip list stays empty.
    so->AddComponent<VolumeController>()->type = 1;
    *slots[i] = so;
  }
}

}  // namespace qorm
