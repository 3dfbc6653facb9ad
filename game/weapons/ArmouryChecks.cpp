/*
 * Validates the parsed armoury document without keeping any of its values; LoadArmoury reads them
 * again once this passes. CheckArmoury walks the guns first, handing each to CheckGun and
 * collecting the names, then the deals, the barrel weapon and the barrel positions. Faults go into
 * the shared JsonReader, and the loops stop when its ok() turns false, so the caller gets the
 * first one.
 */
#include "game/weapons/ArmouryChecks.h"

#include <set>

#include "game/structure/StructureContent.h"

namespace qorm {

using nlohmann::json;

namespace {
void CheckGun(const json& g, const std::string& at, JsonReader& r) {
  // ArmouryReader looks these keys up by the same spelling, so renaming one means changing both
  // files and the content.
  r.OnlyKeys(g, at, {"goodsName", "type", "template", "explosion", "split", "broken", "missile", "cascade", "radius",
                     "force", "duration", "firepower", "preoceduralExplosion", "affectedByTimer", "isDefault",
                     "unlockKeys", "description", "descriptionRU", "descriptionCN", "nameRU", "nameCN"});
  const std::string name = r.String(g, "goodsName", at, "", Need::Required, 64);
  // Asked only while no fault is recorded, so a missing or mistyped name keeps its own message.
  if (r.ok() && name.empty()) r.Fail(JsonReader::Path(at, "goodsName"), "must not be empty");
  // The reader passes this name on to Gun::TypeFromName, so a type added here must be known there
  // too.
  r.Choice(g, "type", at, {"Missile", "Velcro", "Bomb", "Lightning", "OnTerrain", "Cannonball", "Blackhole", "Prop"},
           0, Need::Required);
  r.String(g, "template", at, "", Need::Required, 64);
  const std::string explosion = r.String(g, "explosion", at, "", Need::Optional, 64);
  r.String(g, "split", at, "", Need::Optional, 64);
  r.String(g, "broken", at, "", Need::Optional, 64);
  // A weapon that explodes needs a blast to explode with; one that does not (a cannonball) may say 0.
  using L = ArmouryLimits;
  const bool blast = !explosion.empty();
  // The lower bound depends on the explosion: with one named, a radius of 0 is refused and 1 to
  // 1000 accepted; without one, 0 passes as well.
  auto amount = [&](const char* key, int max) {
    r.Int(g, key, at, 0, blast ? Limits::Positive(max) : Limits::NotNegative(max), Need::Required);
  };
  amount("radius", L::kMaxRadius);
  amount("force", L::kMaxForce);
  amount("duration", L::kMaxDuration);
  // Stays outside the blast rule: even an exploding weapon may have a firepower of 0.
  r.Int(g, "firepower", at, 0, Limits::NotNegative(L::kMaxFirepower), Need::Required);
  r.Bool(g, "preoceduralExplosion", at, false);
  r.Bool(g, "affectedByTimer", at, false);
  r.Bool(g, "isDefault", at, false);
  if (const json* keys = r.Array(g, "unlockKeys", at, L::kMaxUnlockKeys, Need::Optional))
    for (size_t k = 0; k < keys->size(); ++k) {
      std::string s;
      r.StringValue((*keys)[k], JsonReader::Path(JsonReader::Path(at, "unlockKeys"), k), s, 64);
    }
  r.String(g, "description", at, "", Need::Required);
  r.String(g, "descriptionRU", at, "", Need::Required);
  r.String(g, "descriptionCN", at, "", Need::Required);
  // The shown names; goodsName stands in for a missing one.
  r.String(g, "nameRU", at, "", Need::Optional, 64);
  r.String(g, "nameCN", at, "", Need::Optional, 64);
  const std::string missileAt = JsonReader::Path(at, "missile");
  if (const json* m = r.Object(g, "missile", at)) {
    r.OnlyKeys(*m, missileAt, {"type", "speed"});
    // The reader has its own table of these four names, where the position becomes the charge
    // type. A name added only here passes this check but is unknown to that table.
    r.Choice(*m, "type", missileAt, {"Stright", "OneShot", "FallFly", "Fireworks"}, 0, Need::Required);
    r.Float(*m, "speed", missileAt, 10, Limits::Positive(L::kMaxFlightSpeed));
  }
  const std::string cascadeAt = JsonReader::Path(at, "cascade");
  if (const json* c = r.Object(g, "cascade", at)) {
    r.OnlyKeys(*c, cascadeAt, {"splitAmount"});
    r.Int(*c, "splitAmount", cascadeAt, 6, Limits::NotNegative(L::kMaxSplitAmount));
  }
}
}  // namespace

bool CheckArmoury(const json& doc, JsonReader& r) {
  using L = ArmouryLimits;
  if (!r.IsObject(doc, "")) return false;
  r.OnlyKeys(doc, "", {"guns", "deals", "barrelWeapon", "barrels"});
  // Serves two checks: finding duplicate guns, and resolving barrelWeapon further down, so the
  // guns have to be walked first.
  std::set<std::string> names;
  if (const json* guns = r.Array(doc, "guns", "", L::kMaxGuns)) {
    if (guns->empty()) r.Fail("guns", "the armoury has no weapons");
    for (size_t i = 0; i < guns->size() && r.ok(); ++i) {
      const std::string at = JsonReader::Path("guns", i);
      if (!r.IsObject((*guns)[i], at)) break;
      CheckGun((*guns)[i], at, r);
      const std::string name = (*guns)[i].value("goodsName", std::string());
      // insert reports false in second when the name is already in the set. The comparison is
      // exact, so names differing only in case count as two weapons.
      if (r.ok() && !names.insert(name).second)
        r.Fail(JsonReader::Path(at, "goodsName"), "weapon \"" + name + "\" is defined twice");
    }
  }
  if (const json* deals = r.Array(doc, "deals", "", L::kMaxDeals, Need::Optional))
    for (size_t i = 0; i < deals->size() && r.ok(); ++i) {
      const std::string at = JsonReader::Path("deals", i);
      const json& d = (*deals)[i];
      if (!r.IsObject(d, at)) break;
      r.OnlyKeys(d, at, {"goodsName", "bundleName", "unlockKey"});
      for (const char* key : {"goodsName", "bundleName", "unlockKey"}) r.String(d, key, at, "", Need::Required, 64);
    }
  const std::string barrelWeapon = r.String(doc, "barrelWeapon", "", "", Need::Optional, 64);
  // An absent or empty name is accepted. The ok() test matters because a fault in the guns ends
  // their loop early, and a valid barrel weapon could then be missing from the set.
  if (r.ok() && !barrelWeapon.empty() && !names.count(barrelWeapon))
    r.Fail("barrelWeapon", "no weapon \"" + barrelWeapon + "\" in guns");
  if (const json* barrels = r.Array(doc, "barrels", "", L::kMaxBarrels, Need::Optional))
    for (size_t i = 0; i < barrels->size() && r.ok(); ++i) {
      glm::vec3 p;
      // Called for its checks alone; the position it writes to p is dropped.
      StructureContent::WorldPosition(r, (*barrels)[i], JsonReader::Path("barrels", i), p);
    }
  return r.ok();
}

}  // namespace qorm
