#include "game/localisation/LocalisedTexts.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

#include <nlohmann/json.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/JsonFile.h"
#include "engine/core/Log.h"
#include "engine/ui/UI.h"
#include "game/localisation/LanguageManager.h"
#include "game/localisation/TextLanguage.h"

namespace qorm {

namespace {

struct Table {
  std::map<std::string, LocalisedText, std::less<>> texts;
  std::set<std::string, std::less<>> reportedMissing;
};

Table& table() {
  static Table t;
  return t;
}

}  // namespace

const std::string& LocalisedText::Current() const { return LanguageManager::Pick(ru, eng, cn); }

bool LocalisedTexts::LoadFile(const std::string& path, std::string& error) {
  nlohmann::json j;
  if (!LoadJsonFile(path, j, error)) return false;
  const std::string file = path;
  auto fail = [&](const std::string& where, const std::string& what) {
    error = file + ": " + where + ": " + what;
    return false;
  };
  if (!j.is_object()) return fail("top level", "expected an object of key -> {ru, en, cn}");
  const std::string owner = std::filesystem::path(path).stem().string();
  std::map<std::string, LocalisedText, std::less<>> read;
  for (auto it = j.begin(); it != j.end(); ++it) {
    const std::string& key = it.key();
    if (key.empty()) return fail("\"\"", "empty key");
    const nlohmann::json& v = it.value();
    if (!v.is_object()) return fail(key, "expected {\"ru\": ..., \"en\": ..., \"cn\": ...}");
    LocalisedText t;
    struct Field {
      const char* name;
      std::string* out;
    } fields[3] = {{"ru", &t.ru}, {"en", &t.eng}, {"cn", &t.cn}};
    for (const Field& f : fields) {
      auto fv = v.find(f.name);
      if (fv == v.end()) return fail(key, std::string("missing \"") + f.name + "\"");
      if (!fv->is_string()) return fail(key + "." + f.name, "expected a string");
      *f.out = fv->get<std::string>();
      if (f.out->empty()) return fail(key + "." + f.name, "empty text");
      // The one-line export format separates the three texts with a bar.
      if (f.out->find('|') != std::string::npos) return fail(key + "." + f.name, "a text may not contain \"|\"");
    }
    for (auto fv = v.begin(); fv != v.end(); ++fv)
      if (fv.key() != "ru" && fv.key() != "en" && fv.key() != "cn")
        return fail(key + "." + fv.key(), "unknown field (expected ru, en, cn)");
    read[owner + "." + key] = std::move(t);
  }
  for (auto& [k, t] : read) table().texts[k] = std::move(t);
  return true;
}

bool LocalisedTexts::Load(const std::string& dir, std::string& error) {
  std::error_code ec;
  if (!std::filesystem::is_directory(dir, ec)) {
    // Partial content folders (tests, tools) may have no texts: keys then show as themselves.
    Log::Warning(dir, ": no texts folder; interface texts show their keys");
    return true;
  }
  std::vector<std::string> files;
  for (const auto& e : std::filesystem::directory_iterator(dir, ec))
    if (e.is_regular_file() && e.path().extension() == ".json") files.push_back(e.path().string());
  std::sort(files.begin(), files.end());
  for (const std::string& f : files)
    if (!LoadFile(f, error)) return false;
  return true;
}

void LocalisedTexts::Clear() {
  table().texts.clear();
  table().reportedMissing.clear();
}

size_t LocalisedTexts::size() { return table().texts.size(); }

const LocalisedText* LocalisedTexts::Find(std::string_view key) {
  auto it = table().texts.find(key);
  return it == table().texts.end() ? nullptr : &it->second;
}

std::string LocalisedTexts::Get(std::string_view key) {
  if (const LocalisedText* t = Find(key)) return t->Current();
  if (table().reportedMissing.emplace(key).second) Log::Error("texts: no text \"", std::string(key), "\"");
  return std::string(key);
}

TextLanguage* LocalisedTexts::Apply(TextGraphic* label, std::string_view key) {
  if (!label) return nullptr;
  const LocalisedText* t = Find(key);
  if (!t) {
    label->SetText(Get(key));
    return nullptr;
  }
  GameObject* go = label->gameObject();
  TextLanguage* tl = go->GetComponent<TextLanguage>();
  if (!tl) tl = go->AddComponent<TextLanguage>();
  tl->SetTexts(t->ru, t->eng, t->cn);
  return tl;
}

std::string FormatText(std::string pattern, std::initializer_list<std::string> args) {
  size_t i = 0;
  for (const std::string& a : args) {
    const std::string mark = "{" + std::to_string(i++) + "}";
    for (size_t at = pattern.find(mark); at != std::string::npos; at = pattern.find(mark, at + a.size()))
      pattern.replace(at, mark.size(), a);
  }
  return pattern;
}

}  // namespace qorm
