/*
 * Loads the armoury in two passes over one JSON document: CheckArmoury vets all of it, then the
 * same reader pulls the values into Gun and SpecialDeal objects. Each gun also gets its templates
 * built under the given root, and the components on them are pointed back at the gun. Results are
 * appended to the output as they are read, while faults collect in the reader and decide the
 * return value at the end. A false from the second pass can therefore leave guns in the output and
 * templates in the scene.
 */
#include "game/weapons/ArmouryReader.h"

#include "engine/core/GameObject.h"
#include "engine/core/JsonFile.h"
#include "engine/core/Scene.h"
#include "game/weapons/ArmouryChecks.h"
#include "game/weapons/Barrel.h"
#include "game/weapons/Cascade.h"
#include "game/weapons/Missile.h"
#include "game/weapons/WeaponTemplates.h"

namespace qorm {

namespace {

GameObject* BuildTemplate(Scene& s, GameObject* root, const std::string& name, JsonReader& r, const std::string& where) {
  // An empty name is no fault here, because explosion, split and broken may be left out. The
  // result is then null, and the callers test for that before touching components.
  if (name.empty()) return nullptr;
  auto it = WeaponTemplateBuilders().find(name);
  if (it == WeaponTemplateBuilders().end()) {
    r.Fail(where, "unknown template \"" + name + "\"");
    return nullptr;
  }
  return it->second(s, root);
}

}  // namespace

bool LoadArmoury(Scene& s, GameObject* templates, const std::string& path, LoadedArmoury& out, std::string& error) {
  nlohmann::json doc;
  if (!LoadJsonFile(path, doc, error)) return false;
  JsonReader r(path);
  // Runs before any template is built, so a document refused here leaves the scene and the output
  // untouched.
  if (!CheckArmoury(doc, r)) {
    error = r.error();
    return false;
  }
  const nlohmann::json* guns = r.Array(doc, "guns", "armoury");
  if (guns) {
    for (size_t i = 0; i < guns->size(); ++i) {
      const nlohmann::json& j = (*guns)[i];
      const std::string where = "guns[" + std::to_string(i) + "]";
      if (!j.is_object()) {
        r.Fail(where, "not an object");
        continue;
      }
      auto g = std::make_unique<Gun>();
      g->goodsName = r.String(j, "goodsName", where);
      const std::string type = r.String(j, "type", where);
      if (!type.empty() && !Gun::TypeFromName(type, g->type)) r.Fail(where, "unknown type \"" + type + "\"");
      // Kept as whole numbers in the file's units: a radius of 25 is 2.5 units, a duration of 50
      // half a second.
      g->radius = r.Int(j, "radius", where, 20, true);
      g->force = r.Int(j, "force", where, 100, true);
      g->duration = r.Int(j, "duration", where, 20, true);
      g->firepower = r.Int(j, "firepower", where, 30, true);
      g->preoceduralExplosion = r.Bool(j, "preoceduralExplosion", where, false);
      g->affectedByTimer = r.Bool(j, "affectedByTimer", where, false);
      g->isDefault = r.Bool(j, "isDefault", where, false);
      g->description = r.String(j, "description", where);
      g->descriptionRU = r.String(j, "descriptionRU", where);
      g->descriptionCN = r.String(j, "descriptionCN", where);
      // goodsName is the fallback for both translated names, so it has to be read before them.
      g->nameRU = r.String(j, "nameRU", where, g->goodsName, false);
      g->nameCN = r.String(j, "nameCN", where, g->goodsName, false);
      if (j.contains("unlockKeys")) {
        if (const nlohmann::json* keys = r.Array(j, "unlockKeys", where))
          for (const auto& k : *keys) {
            if (k.is_string())
              g->unlockKeys.push_back(k.get<std::string>());
            else
              r.Fail(where + ".unlockKeys", "not a string");
          }
      }
      if (g->radius < 0 || g->duration < 0) r.Fail(where, "radius and duration must not be negative");
      GameObject* place = BuildTemplate(s, templates, r.String(j, "template", where), r, where + ".template");
      GameObject* expl = BuildTemplate(s, templates, r.String(j, "explosion", where, "", false), r, where + ".explosion");
      GameObject* split = BuildTemplate(s, templates, r.String(j, "split", where, "", false), r, where + ".split");
      GameObject* broken = BuildTemplate(s, templates, r.String(j, "broken", where, "", false), r, where + ".broken");
      // The components keep this raw pointer. It stays good when g is moved into the list and when
      // the list grows, because only the owning pointer moves, not the Gun. It ends with the Gun,
      // so the list must outlive the use of these components.
      Gun* gun = g.get();
      if (place) {
        place->name = g->goodsName;
        // The flight settings matter only for a template with a Missile component; on another
        // template the missile block is not read here.
        if (auto* m = place->GetComponent<Missile>()) {
          if (j.contains("missile")) {
            const nlohmann::json& mj = j["missile"];
            const std::string mt = r.String(mj, "type", where + ".missile");
            const char* names[] = {"Stright", "OneShot", "FallFly", "Fireworks"};
            bool found = false;
            for (int t = 0; t < 4; ++t)
              if (mt == names[t]) {
                // The position in the table is cast straight to the enum, so its order must follow
                // ChargeType: "OneShot" gives 1.
                m->type = static_cast<Missile::ChargeType>(t);
                found = true;
              }
            if (!found) r.Fail(where + ".missile", "unknown flight type \"" + mt + "\"");
            m->speed = r.Float(mj, "speed", where + ".missile", 10);
          }
        }
        if (auto* c = place->GetComponent<Cascade>()) {
          c->gun = gun;
          // Without a cascade block the component keeps the amount its template was built with.
          if (j.contains("cascade")) c->splitAmount = r.Int(j["cascade"], "splitAmount", where + ".cascade", 6);
        }
        if (auto* b = place->GetComponent<Barrel>()) {
          b->gun = gun;
          // The radius is copied, while Barrel reads force and duration through the gun when it
          // breaks.
          b->radius = gun->radius;
        }
      }
      if (split)
        if (auto* c = split->GetComponent<Cascade>()) c->gun = gun;
      g->placePrefab = place;
      g->explosionPrefab = expl;
      g->splitExplosionPrefab = split;
      g->brokenPrefab = broken;
      // g is empty after this move, so anything that needs the gun has to come before it.
      out.guns->push_back(std::move(g));
    }
  }
  if (doc.contains("deals"))
    if (const nlohmann::json* deals = r.Array(doc, "deals", "armoury"))
      for (size_t i = 0; i < deals->size(); ++i) {
        const std::string where = "deals[" + std::to_string(i) + "]";
        auto d = std::make_unique<SpecialDeal>();
        d->goodsName = r.String((*deals)[i], "goodsName", where);
        d->bundleName = r.String((*deals)[i], "bundleName", where);
        d->unlockKey = r.String((*deals)[i], "unlockKey", where);
        out.deals.push_back(std::move(d));
      }
  out.barrelWeapon = r.String(doc, "barrelWeapon", "armoury", "", false);
  if (doc.contains("barrels"))
    if (const nlohmann::json* bs = r.Array(doc, "barrels", "armoury"))
      for (size_t i = 0; i < bs->size(); ++i) {
        const auto& b = (*bs)[i];
        // The array and size tests come first, because indexing a const JSON array past its end is
        // undefined.
        if (!b.is_array() || b.size() != 3 || !b[0].is_number() || !b[1].is_number() || !b[2].is_number()) {
          r.Fail("barrels[" + std::to_string(i) + "]", "expected [x, y, z]");
          continue;
        }
        out.barrels.emplace_back(b[0].get<float>(), b[1].get<float>(), b[2].get<float>());
      }
  if (out.guns->empty()) r.Fail("guns", "the armoury has no weapons");
  // A fault in one entry does not stop the loops above, so the verdict waits until everything has
  // been read.
  if (!r.ok()) {
    error = r.error();
    return false;
  }
  return true;
}

}  // namespace qorm
