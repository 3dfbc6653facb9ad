/*
 * Holds the interface texts in one process-wide table keyed by file name and text key. Loading
 * checks a whole file before merging it, lookups then go through that table, and a label can be
 * bound to a key so that it follows later language switches. Texts composed in code take the
 * current string once and fill in its numbered marks.
 */
#include "game/localisation/LocalisedTexts.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

#include <nlohmann/json.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/JsonFile.h"
#include "engine/core/JsonRead.h"
#include "engine/core/Log.h"
#include "engine/ui/UI.h"
#include "game/localisation/LanguageManager.h"
#include "game/localisation/TextLanguage.h"

namespace qorm {

namespace {

constexpr size_t kMaxTextBytes = 1024;  // a paragraph at most

// The transparent comparator lets a string_view key be looked up without first building a
// std::string.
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
  JsonReader r(path);
  if (!j.is_object()) {
    r.Fail("", "must be an object of key -> {ru, en, cn}");
    error = r.error();
    return false;
  }
  // The file stem becomes the prefix: key "Play" in menu.json is stored as "menu.Play".
  const std::string owner = std::filesystem::path(path).stem().string();
  // Entries gather here first, so a file with a fault adds nothing to the shared table.
  std::map<std::string, LocalisedText, std::less<>> read;
  for (auto it = j.begin(); it != j.end() && r.ok(); ++it) {
    const std::string& key = it.key();
    if (key.empty()) {
      r.Fail("\"\"", "a text needs a key");
      break;
    }
    const nlohmann::json& v = it.value();
    if (!r.IsObject(v, key)) break;
    r.OnlyKeys(v, key, {"ru", "en", "cn"});
    LocalisedText t;
    const std::pair<const char*, std::string*> fields[3] = {{"ru", &t.ru}, {"en", &t.eng}, {"cn", &t.cn}};
    for (const auto& [name, out] : fields) {
      *out = r.String(v, name, key, "", Need::Required, kMaxTextBytes);
      if (!r.ok()) break;
      const std::string at = JsonReader::Path(key, name);
      if (out->empty()) r.Fail(at, "must not be empty");
      // The one-line export format separates the three texts with a bar.
      else if (out->find('|') != std::string::npos) r.Fail(at, "must not contain \"|\"");
    }
    read[owner + "." + key] = std::move(t);
  }
  if (!r.ok()) {
    error = r.error();
    return false;
  }
  // A full key that is already in the table gets its texts replaced, so loading a file again
  // updates it.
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
  // Directory order is unspecified; sorting fixes which file wins a shared key and which fault is
  // met first.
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

// The pointer leads into the table and is valid until Clear.
const LocalisedText* LocalisedTexts::Find(std::string_view key) {
  auto it = table().texts.find(key);
  return it == table().texts.end() ? nullptr : &it->second;
}

std::string LocalisedTexts::Get(std::string_view key) {
  if (const LocalisedText* t = Find(key)) return t->Current();
  // emplace reports true just for the first insertion, so a key asked for again and again logs one
  // error until Clear.
  if (table().reportedMissing.emplace(key).second) Log::Error("texts: no text \"", std::string(key), "\"");
  return std::string(key);
}

TextLanguage* LocalisedTexts::Apply(TextGraphic* label, std::string_view key) {
  if (!label) return nullptr;
  const LocalisedText* t = Find(key);
  if (!t) {
    // The label shows the key itself, and Get logs the miss.
    label->SetText(Get(key));
    return nullptr;
  }
  GameObject* go = label->gameObject();
  TextLanguage* tl = go->GetComponent<TextLanguage>();
  if (!tl) tl = go->AddComponent<TextLanguage>();
  tl->SetTexts(t->ru, t->eng, t->cn);
  return tl;
}

// "{0}/{1}" with "3" and "10" becomes "3/{1}", then "3/10". Marks without an argument stay in the
// text.
std::string FormatText(std::string pattern, std::initializer_list<std::string> args) {
  size_t i = 0;
  for (const std::string& a : args) {
    const std::string mark = "{" + std::to_string(i++) + "}";
    // The search resumes behind the inserted text; an argument that contains its own mark would
    // otherwise be replaced without end.
    for (size_t at = pattern.find(mark); at != std::string::npos; at = pattern.find(mark, at + a.size()))
      pattern.replace(at, mark.size(), a);
  }
  return pattern;
}

}  // namespace qorm
