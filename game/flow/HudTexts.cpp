#include "game/flow/HudTexts.h"

#include <fstream>
#include <map>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/ui/UI.h"

namespace qorm {

namespace {
const std::map<std::string, std::string, std::less<>>& Table() {
  static const std::map<std::string, std::string, std::less<>> table = [] {
    std::map<std::string, std::string, std::less<>> t;
    std::ifstream in(std::string(QORM_CONTENT_DIR) + "/texts/hud.json");
    nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
    if (!j.is_object()) {
      Log::Error("HUD texts: content/texts/hud.json is missing or not an object");
      return t;
    }
    for (auto& [k, v] : j.items())
      if (v.is_object() && v.contains("en") && v["en"].is_string()) t[k] = v["en"].get<std::string>();
    return t;
  }();
  return table;
}
}  // namespace

std::string HudText(std::string_view key) {
  auto it = Table().find(key);
  return it != Table().end() ? it->second : std::string(key);
}

void SetHudText(TextGraphic* label, std::string_view key) {
  if (label) label->SetText(HudText(key));
}

}  // namespace qorm
