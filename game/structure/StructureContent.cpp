/*
 * Turns the JSON files into materials, block types and prefab trees of pre-cut pieces, and
 * assembles block objects from them. Load works in a fixed order: materials, then blocks, then
 * templates, and a fault in either file returns false before any template is built. Shapes are
 * collected in step with the blocks list, so one index finds a block type and its cut models.
 * CreateBlock and the templates keep raw pointers to the types and materials owned here, so this
 * object must outlive them. The world position readers stand apart and only check coordinates.
 */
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

// Returns a material even when the JSON is faulty. Faults are left in the reader, so the caller
// must check r.ok() before relying on the result.
std::shared_ptr<Material> MakeLook(JsonReader& r, const json& look, const std::string& where, const std::string& name) {
  auto m = Material::Create(name);
  if (!r.IsObject(look, where)) return m;
  r.OnlyKeys(look, where, {"texture", "color", "emissive", "specular", "shininess", "rim", "doubleSided", "blend",
                           "tilesPerUnit"});
  std::string tex = r.String(look, "texture", where, "", Need::Optional, 64);
  // An empty or absent name means no texture and is no fault; a name that yields no texture is.
  if (!tex.empty()) {
    m->albedo = ProceduralTexture(tex);
    if (!m->albedo) r.Fail(JsonReader::Path(where, "texture"), "unknown texture '" + tex + "'");
  }
  // The colour is assigned only when Vec succeeds, so an absent key keeps what Material::Create
  // set. The limit of 16 lets a look go brighter than 1.
  float c[4] = {1, 1, 1, 1};
  if (r.Vec(look, "color", where, c, 4, Limits::NotNegative(16), Need::Optional))
    m->color = glm::vec4(c[0], c[1], c[2], c[3]);
  float e[3] = {0, 0, 0};
  if (r.Vec(look, "emissive", where, e, 3, Limits::NotNegative(100), Need::Optional))
    m->emissive = glm::vec3(e[0], e[1], e[2]);
  m->specular = r.Float(look, "specular", where, m->specular, Limits::NotNegative(100));
  m->shininess = r.Float(look, "shininess", where, m->shininess, Limits::NotNegative(10000));
  m->rim = r.Float(look, "rim", where, m->rim, Limits::NotNegative(100));
  m->doubleSided = r.Bool(look, "doubleSided", where, false);
  // The order must match the names passed to Choice below: "additive" is index 2 and picks
  // BlendMode::Additive.
  static constexpr BlendMode blends[] = {BlendMode::Opaque, BlendMode::Transparent, BlendMode::Additive};
  m->blend = blends[r.Choice(look, "blend", where, {"opaque", "transparent", "additive"}, 0)];
  // Pieces and blocks keep a steady texel size whatever their shape.
  m->triplanarScale = r.Float(look, "tilesPerUnit", where, 1.0f, Limits::Positive(1000));
  return m;
}

// Both index lists refer to the same vertex arrays. With inner given, the mesh gets two ranges of
// {first index, count}: 36 outer and 12 inner indices give {0, 36} and {36, 12}. With null it
// holds the outer indices and no submesh list.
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

// On an unknown name it returns false and leaves out untouched.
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

// Both are defaulted here and not in the header, where MaterialType and BlockType are only forward
// declared: destroying the unique_ptr lists needs the full types.
StructureContent::StructureContent() = default;
StructureContent::~StructureContent() = default;

// Searches in file order and returns null when nothing matches. Each material is allocated on its
// own, so the pointer stays valid while the list grows.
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

// Meant for one call on an empty object: the lists are appended to and never cleared, so a second
// run over the same files would report its first material as defined twice. After a failure,
// entries read so far remain in the lists.
bool StructureContent::Load(Scene& scene, const std::string& dir, std::string& error) {
  const auto t0 = std::chrono::steady_clock::now();
  // Materials.
  const std::string matPath = dir + "/materials.json";
  json mj;
  if (!LoadJsonFile(matPath, mj, error)) return false;
  JsonReader mr(matPath);
  const json* list = nullptr;
  if (mr.IsObject(mj, "")) {
    mr.OnlyKeys(mj, "", {"materials"});
    list = mr.Array(mj, "materials", "", kMaxMaterials);
  }
  // list stays null when the root is not an object, and the ok() test ends the loop at the first
  // fault.
  for (size_t i = 0; list && i < list->size() && mr.ok(); ++i) {
    const json& e = (*list)[i];
    const std::string where = JsonReader::Path("materials", i);
    if (!mr.IsObject(e, where)) break;
    mr.OnlyKeys(e, where, {"name", "category", "sprite", "health", "connectionMultiplier", "massMultiplier",
                           "singleMaterial", "burnable", "description", "descriptionRU", "look", "inner",
                           "burningAnimated", "burning", "burnt"});
    auto m = std::make_unique<MaterialType>();
    m->name = mr.String(e, "name", where, "", Need::Required, 64);
    // Testing ok() first keeps a missing name from being reported as an empty one as well.
    if (mr.ok() && m->name.empty()) mr.Fail(JsonReader::Path(where, "name"), "must not be empty");
    // The icon falls back to the material's name, and the Russian text below falls back to the
    // plain description.
    m->sprite = mr.String(e, "sprite", where, m->name, Need::Optional, 64);
    m->description = mr.String(e, "description", where, "", Need::Optional);
    m->descriptionRU = mr.String(e, "descriptionRU", where, m->description, Need::Optional);
    m->health = mr.Float(e, "health", where, 100, Limits::Positive(1e6), Need::Required);
    // 0 leaves blocks of the material unjoined; the eased break force grows with it.
    m->connectionMultiplier = mr.Float(e, "connectionMultiplier", where, 1, Limits::NotNegative(1000));
    m->massMultiplier = mr.Float(e, "massMultiplier", where, 1, Limits::Positive(1000));
    m->singleMaterial = mr.Bool(e, "singleMaterial", where, true);
    m->burnable = mr.Bool(e, "burnable", where, false);
    // The cast relies on the names standing in enum order: "Stone" is index 2, as is
    // Category::Stone. The file must use the spelling "Galss", like the enum.
    m->category = static_cast<MaterialType::Category>(
        mr.Choice(e, "category", where, {"None", "Galss", "Stone", "Metal", "Wood"}, 0));
    const json* look = mr.Object(e, "look", where, Need::Required);
    // This check must stay ahead of the next line, which dereferences look; a missing look is a
    // fault, not a default.
    if (!mr.ok()) break;
    m->mainMaterial = MakeLook(mr, *look, where + ".look", m->name);
    // Without an "inner" entry both members share one Material, so a change made through either
    // shows in both.
    m->innerMaterial = e.contains("inner") ? MakeLook(mr, e["inner"], where + ".inner", m->name + " inner")
                                           : m->mainMaterial;
    if (e.contains("burningAnimated"))
      m->flammable_BurningMat_Animated =
          MakeLook(mr, e["burningAnimated"], where + ".burningAnimated", m->name + " burning");
    if (e.contains("burning")) m->fire_Burning = MakeLook(mr, e["burning"], where + ".burning", m->name + " burning");
    if (e.contains("burnt")) m->fire_Burnt = MakeLook(mr, e["burnt"], where + ".burnt", m->name + " burnt");
    // The search runs before push_back; afterwards it would find the new material itself and
    // reject every name.
    if (mr.ok() && FindMaterial(m->name))
      mr.Fail(JsonReader::Path(where, "name"), "material '" + m->name + "' is defined twice");
    materials.push_back(std::move(m));
  }
  if (mr.ok() && materials.empty()) mr.Fail("materials", "no material defined");
  if (!mr.ok()) {
    error = mr.error();
    return false;
  }

  // Block types and their templates.
  const std::string blockPath = dir + "/blocks.json";
  json bj;
  if (!LoadJsonFile(blockPath, bj, error)) return false;
  JsonReader br(blockPath);
  fracture::TemplateSetOptions topts;
  // These values hold when the file has no "fracture" section; the piece limits then come from
  // TemplateSetOptions itself.
  int variants = 4;
  uint32_t seed = 1;
  const json* blist = nullptr;
  if (br.IsObject(bj, "")) {
    br.OnlyKeys(bj, "", {"fracture", "blocks"});
    if (const json* f = br.Object(bj, "fracture", "")) {
      br.OnlyKeys(*f, "fracture", {"variantsPerShape", "seed", "minPieces", "maxPieces", "maxHullPoints"});
      // Every variant is cut at start for every shape twice (both material lists): the start-up
      // cost and the templates' memory follow variants x shapes.
      variants = br.Int(*f, "variantsPerShape", "fracture", 4, Limits::Between(1, kMaxVariantsPerShape));
      // The range is exactly that of uint32_t, 0 to 4294967295, so the cast loses nothing.
      seed = static_cast<uint32_t>(br.Int64(*f, "seed", "fracture", 1, Limits::Between(0, 4294967295.0)));
      const Limits pieces = Limits::Between(fracture::kMinPieces, fracture::kMaxPieces);
      topts.minPieces = br.Int(*f, "minPieces", "fracture", 8, pieces);
      topts.maxPieces = br.Int(*f, "maxPieces", "fracture", 12, pieces);
      // Each limit is valid alone, but the pair is checked too: a file that sets minPieces above
      // 12 must also raise maxPieces, which defaults to 12.
      if (br.ok() && topts.minPieces > topts.maxPieces)
        br.Fail("fracture.minPieces", "must not be above maxPieces (" + std::to_string(topts.maxPieces) + ")");
      topts.fracture.maxHullPoints = br.Int(*f, "maxHullPoints", "fracture", 0, Limits::Between(0, 256));
      // Three points or fewer cannot enclose a volume, so 1 to 3 are refused while 0 switches the
      // limit off.
      if (br.ok() && topts.fracture.maxHullPoints > 0 && topts.fracture.maxHullPoints < 4)
        br.Fail("fracture.maxHullPoints", "must be 0 (keep every corner) or at least 4");
    }
    blist = br.Array(bj, "blocks", "", kMaxBlockTypes);
  }
  std::vector<fracture::Shape> shapes;
  for (size_t i = 0; blist && i < blist->size() && br.ok(); ++i) {
    const json& e = (*blist)[i];
    const std::string where = JsonReader::Path("blocks", i);
    if (!br.IsObject(e, where)) break;
    br.OnlyKeys(e, where, {"name", "shape", "healthMult", "massMultiplier", "mass"});
    auto b = std::make_unique<BlockType>();
    b->name = br.String(e, "name", where, "", Need::Required, 64);
    if (br.ok() && b->name.empty()) br.Fail(JsonReader::Path(where, "name"), "must not be empty");
    const int shapeIndex =
        br.Choice(e, "shape", where, {"cube", "slab", "beam", "column", "wedge"}, 0, Need::Required);
    // Must list the names in the same order as the Choice call above: "beam" is index 2 in both.
    // ShapeByName knows all five, so its result needs no check.
    static const char* const shapeNames[] = {"cube", "slab", "beam", "column", "wedge"};
    fracture::Shape shape;
    ShapeByName(shapeNames[shapeIndex], shape);
    b->healthMult = br.Float(e, "healthMult", where, 1, Limits::Positive(1e4));
    b->massMultiplier = br.Float(e, "massMultiplier", where, 1, Limits::Positive(1000));
    b->mass = br.Float(e, "mass", where, 10, Limits::Positive(1e5));
    if (!br.ok()) break;
    // The shape takes the block's name, so two block types cut from the same shape stay distinct.
    shape.name = b->name;
    fracture::ShapeMesh sm = fracture::BuildShapeMesh(shape);
    b->mesh = ToMesh(b->name, sm.positions, sm.normals, sm.uvs, sm.indices, nullptr);
    b->hullPoints = shape.vertices;
    // Eight corners count as a box and get no hull. CreateBlock makes the same test before it
    // reads hull, so the two conditions must change together.
    if (b->hullPoints.size() != 8) b->hull = ConvexHull::Create(b->hullPoints);
    b->size = shape.Size();
    if (FindBlock(b->name)) br.Fail(JsonReader::Path(where, "name"), "block '" + b->name + "' is defined twice");
    blocks.push_back(std::move(b));
    // Keeps shapes[i] matched to blocks[i], which the template loop below depends on. The move
    // comes last because the mesh, hull points and size were all taken from shape above.
    shapes.push_back(std::move(shape));
  }
  if (br.ok() && blocks.empty()) br.Fail("blocks", "no block defined");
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
    // Pass 0 builds the two-material models and pass 1 the single-material ones: with 4 variants,
    // each block type gets 8 templates.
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
          // Two-material pieces keep outer and inner faces as separate submeshes, so each can be
          // drawn with its own material.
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
  // The time covers the whole of Load, file reading included, not just the cutting.
  buildMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  Log::Info("Structure content: ", materials.size(), " materials, ", blocks.size(), " blocks, ", piecesBuilt,
            " template pieces in ", buildMs, " ms");
  return true;
}

// Writes out only when all three numbers pass, so on failure the caller's value is unchanged. [0,
// 1200, 0] fails at index 1, because y may not exceed 1000.
bool StructureContent::WorldPosition(JsonReader& r, const json& v, const std::string& place, glm::vec3& out) {
  if (!v.is_array() || v.size() != 3) {
    r.Fail(place, "must be an array of 3 numbers [x, y, z]");
    return false;
  }
  static const char* const axes[] = {"x", "y", "z"};
  float p[3];
  for (size_t a = 0; a < 3; ++a) {
    const std::string at = JsonReader::Path(place, a);
    if (!r.FloatValue(v[a], at, p[a])) return false;
    // Index 1 is y, which has its own range, -100 to 1000; x and z share -1000 to 1000.
    const Limits& l = a == 1 ? kWorldHeight : kWorldAcross;
    if (!l.Holds(p[a])) {
      r.Fail(at, std::string(axes[a]) + " = " + v[a].dump() + " is outside the world: must be " + l.Describe());
      return false;
    }
  }
  out = glm::vec3(p[0], p[1], p[2]);
  return true;
}

bool StructureContent::ReadWorldPosition(JsonReader& r, const json& obj, const char* key, const std::string& place,
                                         glm::vec3& out, Need need) {
  if (!r.IsObject(obj, place)) return false;
  auto it = obj.find(key);
  if (it == obj.end()) {
    // An absent optional key also returns false but records no fault, so callers tell it from a
    // bad value through the reader's state.
    if (need == Need::Required) r.Fail(JsonReader::Path(place, std::string(key)), "is missing");
    return false;
  }
  return WorldPosition(r, *it, JsonReader::Path(place, std::string(key)), out);
}

// type and material must not be null: both are dereferenced here and kept by the Destructable.
GameObject* StructureContent::CreateBlock(Scene& scene, BlockType* type, MaterialType* material,
                                          const glm::vec3& position, const glm::quat& rotation,
                                          GameObject* parent) const {
  GameObject* go = scene.CreateObject(type->name, parent);
  go->layer = kBlockLayer;
  go->transform().SetPositionAndRotation(position, rotation);
  // Blocks of one type share its mesh, and blocks of one material share its look, so changing
  // either affects them all.
  go->AddComponent<MeshRenderer>(type->mesh, material->mainMaterial);
  // Only types with another corner count had a hull built in Load; for a box type->hull is empty,
  // and the size describes the collider instead.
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
  // Only the type's base mass is applied here; the mass multipliers of type and material are not.
  rb->SetMass(type->mass);
  auto* d = go->AddComponent<Destructable>();
  // Both pointers are set after AddComponent returns, so nothing that runs during the add can read
  // them yet.
  d->blockType = type;
  d->materialType = material;
  return go;
}

}  // namespace qorm
