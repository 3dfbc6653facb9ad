#include "game/structure/StructureContent.h"

#include <chrono>

#include "engine/core/GameObject.h"
#include "engine/core/JsonFile.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/physics/Collider.h"
#include "engine/physics/FixedJoint.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "game/structure/ProceduralTextures.h"
#include "game/structure/BlockType.h"
#include "game/structure/Destructable.h"
#include "game/structure/MaterialType.h"
#include "game/structure/fracture/Fracture.h"

namespace qorm {

namespace {
using nlohmann::json;

std::shared_ptr<Material> MakeLook(JsonReader& r, const json& look, const std::string& where, const std::string& name) {
  auto m = Material::Create(name);
  std::string tex = r.String(look, "texture", where, "", false);
  if (!tex.empty()) {
    m->albedo = ProceduralTexture(tex);
    if (!m->albedo) r.Fail(where, "unknown texture '" + tex + "'");
  }
  float c[4] = {1, 1, 1, 1};
  if (r.Vec(look, "color", where, c, 4, false)) m->color = glm::vec4(c[0], c[1], c[2], c[3]);
  float e[3] = {0, 0, 0};
  if (r.Vec(look, "emissive", where, e, 3, false)) m->emissive = glm::vec3(e[0], e[1], e[2]);
  m->specular = r.Float(look, "specular", where, m->specular);
  m->shininess = r.Float(look, "shininess", where, m->shininess);
  m->rim = r.Float(look, "rim", where, m->rim);
  m->doubleSided = r.Bool(look, "doubleSided", where, false);
  const std::string blend = r.String(look, "blend", where, "opaque", false);
  if (blend == "transparent")
    m->blend = BlendMode::Transparent;
  else if (blend == "additive")
    m->blend = BlendMode::Additive;
  else if (blend != "opaque")
    r.Fail(where, "blend must be opaque, transparent or additive, not '" + blend + "'");
  // Pieces and blocks keep a steady texel size whatever their shape.
  m->triplanarScale = r.Float(look, "tilesPerUnit", where, 1.0f);
  return m;
}

std::shared_ptr<Mesh> ToMesh(const std::string& name, const std::vector<glm::vec3>& pos,
                             const std::vector<glm::vec3>& nrm, const std::vector<glm::vec2>& uv,
                             const std::vector<uint32_t>& outer, const std::vector<uint32_t>* inner) {
  auto mesh = std::make_shared<Mesh>();
  mesh->name = name;
  mesh->positions = pos;
  mesh->normals = nrm;
  mesh->uvs = uv;
  mesh->indices = outer;
  if (inner) {
    mesh->indices.insert(mesh->indices.end(), inner->begin(), inner->end());
    mesh->submeshes = {{0, static_cast<uint32_t>(outer.size())},
                       {static_cast<uint32_t>(outer.size()), static_cast<uint32_t>(inner->size())}};
  }
  mesh->MarkChanged();
  return mesh;
}

bool ShapeByName(const std::string& n, fracture::Shape& out) {
  if (n == "cube") out = fracture::MakeCube();
  else if (n == "slab") out = fracture::MakeSlab();
  else if (n == "beam") out = fracture::MakeBeam();
  else if (n == "column") out = fracture::MakeColumn();
  else if (n == "wedge") out = fracture::MakeWedge();
  else return false;
  return true;
}
}  // namespace

StructureContent::StructureContent() = default;
StructureContent::~StructureContent() = default;

MaterialType* StructureContent::FindMaterial(const std::string& name) const {
  for (auto& m : materials)
    if (m->name == name) return m.get();
  return nullptr;
}

BlockType* StructureContent::FindBlock(const std::string& name) const {
  for (auto& b : blocks)
    if (b->name == name) return b.get();
  return nullptr;
}

bool StructureContent::Load(Scene& scene, const std::string& dir, std::string& error) {
  const auto t0 = std::chrono::steady_clock::now();
  // Materials.
  const std::string matPath = dir + "/materials.json";
  json mj;
  if (!LoadJsonFile(matPath, mj, error)) return false;
  JsonReader mr(matPath);
  const json* list = mj.is_object() ? mr.Array(mj, "materials", "top level") : nullptr;
  if (!mj.is_object()) mr.Fail("top level", "must be an object");
  if (list) {
    for (size_t i = 0; i < list->size() && mr.ok(); ++i) {
      const json& e = (*list)[i];
      const std::string where = "materials[" + std::to_string(i) + "]";
      if (!e.is_object()) {
        mr.Fail(where, "must be an object");
        break;
      }
      auto m = std::make_unique<MaterialType>();
      m->name = mr.String(e, "name", where);
      m->sprite = mr.String(e, "sprite", where, m->name, false);
      m->description = mr.String(e, "description", where, "", false);
      m->descriptionRU = mr.String(e, "descriptionRU", where, m->description, false);
      m->health = mr.Float(e, "health", where, 100, true);
      m->connectionMultiplier = mr.Float(e, "connectionMultiplier", where, 1);
      m->massMultiplier = mr.Float(e, "massMultiplier", where, 1);
      m->singleMaterial = mr.Bool(e, "singleMaterial", where, true);
      m->burnable = mr.Bool(e, "burnable", where, false);
      const std::string cat = mr.String(e, "category", where, "None", false);
      static const std::pair<const char*, MaterialType::Category> cats[] = {
          {"None", MaterialType::Category::None}, {"Galss", MaterialType::Category::Galss},
          {"Stone", MaterialType::Category::Stone}, {"Metal", MaterialType::Category::Metal},
          {"Wood", MaterialType::Category::Wood}};
      bool found = false;
      for (auto& [n, c] : cats)
        if (cat == n) m->category = c, found = true;
      if (!found) mr.Fail(where, "unknown category '" + cat + "'");
      if (!e.contains("look") || !e["look"].is_object()) {
        mr.Fail(where, "'look' is missing");
        break;
      }
      m->mainMaterial = MakeLook(mr, e["look"], where + ".look", m->name);
      m->innerMaterial = e.contains("inner") ? MakeLook(mr, e["inner"], where + ".inner", m->name + " inner")
                                             : m->mainMaterial;
      if (e.contains("burningAnimated"))
        m->flammable_BurningMat_Animated = MakeLook(mr, e["burningAnimated"], where + ".burningAnimated", m->name + " burning");
      if (e.contains("burning")) m->fire_Burning = MakeLook(mr, e["burning"], where + ".burning", m->name + " burning");
      if (e.contains("burnt")) m->fire_Burnt = MakeLook(mr, e["burnt"], where + ".burnt", m->name + " burnt");
      if (FindMaterial(m->name)) mr.Fail(where, "material '" + m->name + "' is defined twice");
      materials.push_back(std::move(m));
    }
    if (mr.ok() && materials.empty()) mr.Fail("materials", "no material defined");
  }
  if (!mr.ok()) {
    error = mr.error();
    return false;
  }

  // Block types and their templates.
  const std::string blockPath = dir + "/blocks.json";
  json bj;
  if (!LoadJsonFile(blockPath, bj, error)) return false;
  JsonReader br(blockPath);
  if (!bj.is_object()) {
    error = blockPath + ": top level: must be an object";
    return false;
  }
  fracture::TemplateSetOptions topts;
  int variants = 4;
  uint32_t seed = 1;
  if (bj.contains("fracture") && bj["fracture"].is_object()) {
    const json& f = bj["fracture"];
    variants = std::max(1, br.Int(f, "variantsPerShape", "fracture", 4));
    seed = static_cast<uint32_t>(br.Int(f, "seed", "fracture", 1));
    topts.minPieces = br.Int(f, "minPieces", "fracture", 8);
    topts.maxPieces = br.Int(f, "maxPieces", "fracture", 12);
    topts.fracture.maxHullPoints = br.Int(f, "maxHullPoints", "fracture", 0);
  }
  const json* blist = br.Array(bj, "blocks", "top level");
  std::vector<fracture::Shape> shapes;
  if (blist) {
    for (size_t i = 0; i < blist->size() && br.ok(); ++i) {
      const json& e = (*blist)[i];
      const std::string where = "blocks[" + std::to_string(i) + "]";
      if (!e.is_object()) {
        br.Fail(where, "must be an object");
        break;
      }
      auto b = std::make_unique<BlockType>();
      b->name = br.String(e, "name", where);
      const std::string shapeName = br.String(e, "shape", where);
      fracture::Shape shape;
      if (br.ok() && !ShapeByName(shapeName, shape)) br.Fail(where, "unknown shape '" + shapeName + "'");
      b->healthMult = br.Float(e, "healthMult", where, 1);
      b->massMultiplier = br.Float(e, "massMultiplier", where, 1);
      b->mass = br.Float(e, "mass", where, 10);
      if (!br.ok()) break;
      shape.name = b->name;
      fracture::ShapeMesh sm = fracture::BuildShapeMesh(shape);
      b->mesh = ToMesh(b->name, sm.positions, sm.normals, sm.uvs, sm.indices, nullptr);
      b->hullPoints = shape.vertices;
      if (b->hullPoints.size() != 8) b->hull = ConvexHull::Create(b->hullPoints);
      b->size = shape.Size();
      if (FindBlock(b->name)) br.Fail(where, "block '" + b->name + "' is defined twice");
      blocks.push_back(std::move(b));
      shapes.push_back(std::move(shape));
    }
    if (br.ok() && blocks.empty()) br.Fail("blocks", "no block defined");
  }
  if (!br.ok()) {
    error = br.error();
    return false;
  }

  // Pre-fractured templates: prefabs the registry prepares and copies into every block.
  fracture::TemplateSet set = fracture::BuildTemplateSet(shapes, variants, seed, topts);
  GameObject* root = scene.CreateObject("Prefractured templates");
  root->MarkAsPrefab();
  templatesRoot = root;
  auto placeholder = Material::Create("piece");
  for (size_t s = 0; s < set.shapes.size(); ++s) {
    BlockType* bt = blocks[s].get();
    for (int listIndex = 0; listIndex < 2; ++listIndex) {
      const bool two = listIndex == 0;
      const auto& models = two ? set.shapes[s].twoMaterial : set.shapes[s].singleMaterial;
      for (size_t v = 0; v < models.size(); ++v) {
        const fracture::FracturedModel& model = models[v];
        GameObject* t = scene.CreateObject(bt->name + (two ? " model " : " single model ") + std::to_string(v), root);
        auto* info = t->AddComponent<PrefracturedModel>();
        info->blockType = bt;
        info->twoMaterial = two;
        for (size_t p = 0; p < model.pieces.size(); ++p) {
          const fracture::Piece& piece = model.pieces[p];
          GameObject* po = scene.CreateObject("piece " + std::to_string(p), t);
          po->layer = kBlockLayer;
          po->transform().SetLocalPosition(piece.centroid);
          const auto& pm = piece.mesh;
          auto mesh = two ? ToMesh(po->name, pm.positions, pm.normals, pm.uvs, pm.outer.indices, &pm.inner.indices)
                          : ToMesh(po->name, pm.positions, pm.normals, pm.uvs, pm.outer.indices, nullptr);
          if (!two) {  // one slot: inner faces join the outer ones
            mesh->indices.insert(mesh->indices.end(), pm.inner.indices.begin(), pm.inner.indices.end());
            mesh->MarkChanged();
          }
          po->AddComponent<MeshRenderer>(mesh, placeholder);
          auto* mc = po->AddComponent<MeshCollider>();
          mc->convex = true;
          mc->SetHull(ConvexHull::Create(piece.hullPoints));
          ++piecesBuilt;
        }
        (two ? twoMaterialTemplates : singleMaterialTemplates).emplace_back(t);
        (two ? bt->demolishedPrefabs : bt->demolishedPrefabsSinglMat).emplace_back(t);
      }
    }
  }
  buildMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  Log::Info("Structure content: ", materials.size(), " materials, ", blocks.size(), " blocks, ", piecesBuilt,
            " template pieces in ", buildMs, " ms");
  return true;
}

GameObject* StructureContent::CreateBlock(Scene& scene, BlockType* type, MaterialType* material,
                                          const glm::vec3& position, const glm::quat& rotation,
                                          GameObject* parent) const {
  GameObject* go = scene.CreateObject(type->name, parent);
  go->layer = kBlockLayer;
  go->transform().SetPositionAndRotation(position, rotation);
  go->AddComponent<MeshRenderer>(type->mesh, material->mainMaterial);
  const bool boxy = type->hullPoints.size() == 8;
  if (boxy) {
    auto* box = go->AddComponent<BoxCollider>();
    box->SetSize(type->size);
  } else {
    auto* mc = go->AddComponent<MeshCollider>();
    mc->convex = true;
    mc->SetHull(type->hull);
  }
  auto* rb = go->AddComponent<Rigidbody>();
  rb->SetMass(type->mass);
  auto* d = go->AddComponent<Destructable>();
  d->blockType = type;
  d->materialType = material;
  return go;
}

}  // namespace qorm
