#pragma once
// Stored settings: a persistent key-value store of 32-bit ints, 32-bit floats and strings.
//
//   auto store = PrefsStore::Open(PrefsStore::DefaultPath(options.profile));
//   Prefs::SetCurrent(store.get());
//   auto prefsSystem = PrefsSystem::Install(scene, *store);   // destroy before the scene
//   Prefs::SetInt("MoneyBalance", Prefs::GetInt("MoneyBalance", 0) + 10);
//
// Values are typed: reading a key as another type than it was stored with returns the caller's
// default, as does reading an absent key. Marker keys are stored with "" and only HasKey matters.
//
// Reads come from an in-memory map loaded at open. Writes change the map at once and are written
// to one SQLite file (WAL journal) in a single transaction per frame by PrefsSystem (EndFrame),
// by Prefs::Save(), and when the store closes. A frame's writes land whole or not at all, even if
// the process is killed mid-commit.
//
// A store file that cannot be read (not a database, corrupt, a directory, no permission) is
// renamed to "<file>.corrupt-<UTC timestamp>" with a log line and a fresh file is used; when
// that fails too, the store keeps values in memory only for this run (and says so in the log).
// Nothing here throws.
//
// Another program holding the file locked never stalls a frame: a commit inside the frame does
// not wait for the lock, the changes stay pending in memory (reads see them), the log says once
// that settings are not being saved, and later frames retry (every few frames) until it is free.
// Only closing the store waits for the lock, a couple of seconds at most, before it gives up
// and says how many changes were lost.
// Threading: main thread only; the store never blocks a frame (see PrefsSystem).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "engine/core/Scene.h"

struct sqlite3;
struct sqlite3_stmt;

namespace qorm {

class PrefsSystem;

class PrefsStore {
 public:
  // Opens (or creates) the store file at `path`, creating its folder when missing. Never fails:
  // an unusable file is moved aside; an empty path or an unusable location gives a memory store.
  static std::unique_ptr<PrefsStore> Open(const std::string& path);
  // A store that keeps nothing beyond this run (tests, fallbacks).
  static std::unique_ptr<PrefsStore> OpenInMemory();
  // "<profileDir>/prefs.sqlite" when a profile folder is given, otherwise the file in the user's
  // data folder (SDL_GetPrefPath("Qorm", "Qorm")). The folder is created when missing. Empty
  // when no location can be found (Open then gives a memory store).
  static std::string DefaultPath(const std::optional<std::string>& profileDir);
  static constexpr const char* kFileName = "prefs.sqlite";

  ~PrefsStore();  // commits pending writes
  PrefsStore(const PrefsStore&) = delete;
  PrefsStore& operator=(const PrefsStore&) = delete;

  int32_t GetInt(std::string_view key, int32_t defaultValue = 0) const;
  float GetFloat(std::string_view key, float defaultValue = 0.0f) const;
  std::string GetString(std::string_view key, std::string_view defaultValue = {}) const;
  void SetInt(std::string_view key, int32_t value);
  void SetFloat(std::string_view key, float value);
  void SetString(std::string_view key, std::string_view value);
  bool HasKey(std::string_view key) const;
  // Every stored key with its typed value, sorted by key (reports, debugging).
  using StoredValue = std::variant<int32_t, float, std::string>;
  std::vector<std::pair<std::string, StoredValue>> Entries() const;
  void DeleteKey(std::string_view key);
  void DeleteAll();

  // Writes every pending change in one transaction, waiting at most `waitMs` for another
  // program's lock. False (logged) when the file refused it or stayed locked; the changes then
  // stay pending and the next commit tries again.
  bool Commit(int waitMs = 0);
  // The last commit failed because another program held the file locked.
  bool locked() const { return locked_; }

  bool persistent() const { return db_ != nullptr; }
  const std::string& path() const { return path_; }  // empty for a memory store
  // Where an unreadable file was moved at open, or empty.
  const std::string& movedAsidePath() const { return movedAside_; }
  size_t pendingWrites() const { return dirty_.size() + (clearAll_ ? 1 : 0); }
  size_t size() const { return liveCount_; }

 private:
  friend class PrefsSystem;
  enum class Type : int { Int = 0, Float = 1, String = 2 };
  using Value = std::variant<int32_t, float, std::string>;
  struct Entry {
    Value value;
    bool live = true;   // false: deleted, kept until the delete is committed
    bool dirty = false;
  };
  struct KeyHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
  };
  using Map = std::unordered_map<std::string, Entry, KeyHash, std::equal_to<>>;

  PrefsStore() = default;
  const Entry* Find(std::string_view key) const;
  Entry& Touch(std::string_view key);
  bool OpenFile(const std::string& path, int& errorCode, std::string& error, bool& readOnly);
  bool Prepare(std::string& error);
  bool Load(std::string& error);
  void CloseDb();
  bool Exec(const char* sql, std::string* error = nullptr);
  void Rollback();

  std::string path_;
  std::string movedAside_;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* upsert_ = nullptr;
  sqlite3_stmt* delete_ = nullptr;
  sqlite3_stmt* clear_ = nullptr;
  Map map_;
  std::vector<Map::value_type*> dirty_;  // node pointers stay valid across rehashing
  size_t liveCount_ = 0;
  bool clearAll_ = false;
  bool failing_ = false;  // the last commit failed; log the next failure quietly
  bool locked_ = false;   // ... because the file was locked
  std::vector<PrefsSystem*> systems_;
};

// The game's store, reached statically like the engine's other services.
class Prefs {
 public:
  // The store the static calls use; nullptr detaches. A destroyed store detaches itself.
  static void SetCurrent(PrefsStore* store);
  // Never null: without a current store, a memory-only store stands in (with one warning).
  static PrefsStore* Current();

  static int32_t GetInt(std::string_view key, int32_t defaultValue = 0) { return Current()->GetInt(key, defaultValue); }
  static float GetFloat(std::string_view key, float defaultValue = 0.0f) { return Current()->GetFloat(key, defaultValue); }
  static std::string GetString(std::string_view key, std::string_view defaultValue = {}) {
    return Current()->GetString(key, defaultValue);
  }
  static void SetInt(std::string_view key, int32_t value) { Current()->SetInt(key, value); }
  static void SetFloat(std::string_view key, float value) { Current()->SetFloat(key, value); }
  static void SetString(std::string_view key, std::string_view value) { Current()->SetString(key, value); }
  static bool HasKey(std::string_view key) { return Current()->HasKey(key); }
  static void DeleteKey(std::string_view key) { Current()->DeleteKey(key); }
  static void DeleteAll() { Current()->DeleteAll(); }
  // Commits now instead of at the end of the frame; false (logged) when the file refused it.
  static bool Save() { return Current()->Commit(); }
};

// Commits a store's pending writes once per frame, after the frame's deferred destruction.
class PrefsSystem : public FrameSystem {
 public:
  static constexpr int kOrder = 200;
  // Adds the system to `scene`. Keep the result alive no longer than the scene; it removes
  // itself from the scene when destroyed. The store may go first (the system then idles).
  [[nodiscard]] static std::unique_ptr<PrefsSystem> Install(Scene& scene, PrefsStore& store);
  ~PrefsSystem() override;
  PrefsSystem(const PrefsSystem&) = delete;
  PrefsSystem& operator=(const PrefsSystem&) = delete;

  void EndFrame() override;
  PrefsStore* store() const { return store_; }

 private:
  friend class PrefsStore;
  PrefsSystem(Scene& scene, PrefsStore& store) : scene_(&scene), store_(&store) {}
  Scene* scene_;
  PrefsStore* store_;
  int framesSinceRetry_ = 0;  // while the file is locked, retries are a few frames apart
};

}  // namespace qorm
