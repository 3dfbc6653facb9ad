/*
 * Prepares the break ahead of time, so that the moment itself mostly switches on objects that
 * already exist. Registration scales health and mass and parks an inactive chip effect under the
 * block; SetDemolishedModel parks the inactive pieces there and sets destroyable, without which
 * contacts do no damage. Once health runs out, BreakApart passes the block's motion and fire state
 * to the pieces. Pieces and chips are children of an object queued for destruction, so they have
 * to be moved to another parent within the same frame.
 */
#include "game/structure/Destructable.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/fire/Flammable.h"
#include "engine/physics/Collider.h"
#include "engine/physics/FixedJoint.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "game/flow/GameManager.h"
#include "game/maps/MapManager.h"
#include "game/structure/BlockType.h"
#include "game/structure/Connector.h"
#include "game/structure/DebriManager.h"
#include "game/structure/Debri.h"
#include "game/structure/ExplosionRigid.h"
#include "game/structure/MaterialType.h"
#include "game/weapons/SoundManager.h"
#include "game/weapons/VFXManager.h"

namespace qorm {

// SetForGame may have registered the block already. A second pass would add another connector and
// multiply the mass again.
void Destructable::Start() {
  if (!registered_) Register();
}

void Destructable::Register() {
  // Set before the type check, so a block without types logs its error once and is not tried
  // again.
  registered_ = true;
  if (!materialType || !blockType) {
    Log::Error("Block '", gameObject()->name, "' has no material or block type");
    return;
  }
  // The manager's objectHealth is multiplied in further down. Material health 100, block
  // multiplier 0.5 and objectHealth 2 give 100 * 0.5 * 2 = 100.
  health = materialType->health * blockType->healthMult;
  // A nonzero forceSetConnection adds the connector even to a disconnected block or to a material
  // whose multiplier is zero.
  if ((!disconnected && materialType->connectionMultiplier != 0) || forceSetConnection != 0) {
    connector = gameObject()->AddComponent<Connector>();
    connector->ConnectToNeighbors(false, materialType->connectionMultiplier);
  }
  auto* response = gameObject()->AddComponent<ExplosionRigid>();
  if (materialType->burnable) response->SetBurnable();
  if (DebriManager::instance) DebriManager::instance->DestructableApprove(this);
  health *= GameManager::Instance ? GameManager::Instance->objectHealth : 1.0f;
  rb = GetComponent<Rigidbody>();
  if (Rigidbody* body = rb.Get()) {
    // Scales whatever mass the body has now. SetForGame therefore sets a new body's base mass
    // before it calls Register.
    body->SetMass(body->mass() * materialType->massMultiplier * blockType->massMultiplier);
    if (GameManager::Interpolate) body->interpolate = true;
  }
  InitializeAdditionalDebrisEffect();
}

void Destructable::SetForPreview() {
  // Removed at once, not at the end of the frame, so a SetForGame later in the same frame finds no
  // old body and adds a new one.
  if (auto* body = GetComponent<Rigidbody>()) gameObject()->scene()->DestroyImmediate(body);
  SetEnabled(false);
}

void Destructable::SetForGame() {
  Rigidbody* body = GetComponent<Rigidbody>();
  if (!body) {
    body = gameObject()->AddComponent<Rigidbody>();
    if (blockType) body->SetMass(blockType->mass);
  }
  rb = body;
  SetEnabled(true);
  if (!registered_) Register();
}

// A null model changes nothing: the current pieces and the destroyable flag stay. Otherwise the
// old copy is destroyed and its list emptied first, so debri_list holds only the direct children
// of the newest copy.
void Destructable::SetDemolishedModel(GameObject* go) {
  if (demolishedModel && go) {
    gameObject()->scene()->DestroyImmediate(demolishedModel.Get());
    debri_list.clear();
  }
  if (!go) return;
  Scene* scene = gameObject()->scene();
  // Built inactive: copies of prepared pieces cost memory only until the break.
  GameObject* copy = scene->Instantiate(go, transform().position(), transform().rotation(), gameObject(), false);
  demolishedModel = copy;
  std::shared_ptr<Material> mat;
  if (auto* r = GetComponent<MeshRenderer>()) mat = r->material();
  for (Transform* child : copy->transform().children()) {
    GameObject* piece = child->gameObject();
    // Shapes now, while nothing is breaking: the burst that switches the pieces on builds none.
    if (auto* c = piece->GetComponent<Collider>()) c->PrepareShape();
    if (Debri* d = piece->GetComponent<Debri>()) {
      d->SetMassMultiplier(materialType);
      if (materialType && materialType->singleMaterial)
        d->SetupMaterials(mat);
      else
        d->SetupMaterials(mat, materialType ? materialType->innerMaterial : mat);
    }
    debri_list.emplace_back(piece);
  }
  copy->SetActive(false);
  // From here on contacts cost health, as there is now something to break into.
  destroyable = true;
}

// When the block type has no model to give, the null passes through and the block stays as it was.
void Destructable::SelfSetDemolishedModel() {
  if (!blockType || !materialType) return;
  GameObject* model = materialType->singleMaterial ? blockType->GetSingleMatModel() : blockType->GetDemolishedModel();
  SetDemolishedModel(model);
}

void Destructable::OnCollisionEnter(const Collision& collision) {
  const float magnitude = glm::length(collision.impulse);
  // Weak contacts are dropped, not added up: at health 90, any number of 0.4 impulses does
  // nothing, while 50 and then 40 bring it to 0 and break the block.
  if (magnitude < 0.5f || !destroyable) return;
  health -= magnitude;
  if (health <= 0) BreakApart();
}

// Does nothing without a prepared model. The flag is cleared before any other work, so a further
// contact or call in the same frame cannot break the block twice.
void Destructable::BreakApart() {
  if (!destroyable || !demolishedModel) return;
  destroyable = false;
  // It goes at the end of the frame either way; queued first, the physics does not rebuild its
  // body once the collider is off.
  gameObject()->scene()->Destroy(gameObject());
  glm::vec3 velocity(0), spin(0);
  if (Rigidbody* body = rb.Get()) {
    velocity = body->velocity();
    spin = body->angularVelocity();
  }
  if (DebriManager::instance) DebriManager::instance->RemoveDestructable(this);
  // The pieces appear inside the block's own volume, so its collider must be off before they are
  // switched on.
  if (auto* own = GetComponent<Collider>()) own->SetEnabled(false);
  GameObject* model = demolishedModel.Get();
  model->SetActive(true);

  float startState = 0;
  bool burning = false;
  if (auto* fire = GetComponent<Flammable>()) {
    // Share of the burn already done: timeOnFire 3 with burnOutStart 12 gives 0.25. A burnOutStart
    // of zero or less counts as unburnt.
    startState = fire->burnOutStart > 0 ? fire->timeOnFire / fire->burnOutStart : 0;
    burning = fire->onFire() && !fire->extinguished();
    if (burning) fire->DetachFireEffects();
  }
  VFXManager* vfx = VFXManager::instance;
  if (vfx && vfx->Dust && Random::Range(0, 10) <= 2) SpawnDust(velocity);
  if (vfx && vfx->AdditionalDebris && Random::Range(0, 10) <= 7) SpawnAdditionalDebris();

  for (auto& ref : debri_list) {
    GameObject* piece = ref.Get();
    if (!piece) continue;
    Debri* d = piece->GetComponent<Debri>();
    if (d) d->Initialize();
    if (Rigidbody* prb = piece->GetComponent<Rigidbody>()) {
      prb->SetVelocity(velocity);
      prb->SetAngularVelocity(spin);
    }
    // The share picks one of three outcomes: 0 leaves the piece merely burnable, 0.99 or more
    // gives it the burnt look without making it burnable, and a value between, such as 0.25, is
    // handed on so the piece continues from there.
    if (materialType && materialType->burnable) {
      auto* response = piece->GetComponent<ExplosionRigid>();
      if (!response) continue;
      if (startState == 0) {
        response->SetBurnable();
      } else if (startState >= 0.99f) {
        if (auto* r = piece->GetComponent<MeshRenderer>()) {
          auto burnt = FireSettings::BurntWoodMaterial();
          for (auto& m : r->materials) m = burnt;
        }
        startState = 1;
      } else {
        response->SetBurnable();
        response->SetOnFire(startState, burning);
      }
    }
  }
  // Takes the pieces out from under the block, which is destroyed at the end of the frame with its
  // children. The world pose is kept.
  Transform* parent = transform().parent();
  model->transform().SetParent(parent, true);

  if (SoundManager* sm = SoundManager::instance; sm && materialType) {
    const glm::vec3 pos = transform().position();
    switch (materialType->category) {
      case MaterialType::Category::Galss: sm->PlayGlassBreakSound(pos); break;
      case MaterialType::Category::Stone: sm->PlayStoneBreakSound(pos); break;
      case MaterialType::Category::Metal: sm->PlayMetalBreakSound(pos); break;
      case MaterialType::Category::Wood: sm->PlayWoodBreakSound(pos); break;
      case MaterialType::Category::None: break;
    }
  }
}

// Uses the new material for the inner faces too, unlike SetDemolishedModel, and a later call to
// that method puts the renderer's material back.
void Destructable::ResetDebrisMaterial(std::shared_ptr<Material> newMat) {
  for (auto& ref : debri_list) {
    GameObject* piece = ref.Get();
    if (!piece) continue;
    if (Debri* d = piece->GetComponent<Debri>()) {
      if (materialType && materialType->singleMaterial)
        d->SetupMaterials(newMat);
      else
        d->SetupMaterials(newMat, newMat);
    }
  }
}

void Destructable::SpawnDust(const glm::vec3& velocity) {
  VFXManager* vfx = VFXManager::instance;
  if (!vfx || !vfx->DustPrefab) return;
  GameObject* root = MapManager::MapRoot();
  GameObject* dust = gameObject()->scene()->Instantiate(vfx->DustPrefab.Get(), transform().position(),
                                                        glm::quat(1, 0, 0, 0), root);
  auto* ps = dust->GetComponent<ParticleSystem>();
  if (!ps) return;
  const float speed = glm::length(velocity);
  // At speed 8 the size is about 4.1 and the life about 4. At 1.5 or less the prefab's own size
  // and life stay.
  if (speed > 1.5f) {
    ps->startSize = MinMax(std::pow(speed, 0.35f) * 1.5f + 1);
    const float life = std::pow(speed, 0.33f) + 2;
    ps->startLifetime = MinMax(life);
    ps->duration = life;
  }
  // The one particle flies on with the block: aim the emitter along its velocity.
  ps->shape = ParticleShape::Cone;
  ps->angle = 0;
  ps->startSpeed = MinMax(speed);
  // A block at rest has no direction to look along, so the emitter keeps its rotation.
  if (speed > 1e-4f) dust->transform().LookAt(dust->transform().position() + velocity);
  ps->Emit(1);
}

void Destructable::InitializeAdditionalDebrisEffect() {
  VFXManager* vfx = VFXManager::instance;
  if (!vfx || !vfx->AdditionalDebrisPrefab) return;
  GameObject* fx = gameObject()->scene()->Instantiate(vfx->AdditionalDebrisPrefab.Get(), transform().position(),
                                                      transform().rotation(), gameObject(), false);
  // The chips take the colour of the block's material.
  if (auto* ps = fx->GetComponent<ParticleSystem>(); ps && materialType && materialType->mainMaterial) {
    glm::vec4 c = materialType->mainMaterial->color;
    // Chips are opaque even when the material is see-through.
    c.a = 1;
    ps->startColor = c;
  }
  AdditionalDebrisEffect = fx;
  initedAdditDebrisVFX = true;
}

void Destructable::SpawnAdditionalDebris() {
  if (!initedAdditDebrisVFX || !AdditionalDebrisEffect) return;
  GameObject* fx = AdditionalDebrisEffect.Get();
  fx->SetActive(true);
  GameObject* root = MapManager::MapRoot();
  // Leaves the block before it is destroyed. Without a map root the effect moves to the top level
  // of the scene.
  fx->transform().SetParent(root ? &root->transform() : nullptr, true);
}

}  // namespace qorm
