/*
 * Keeps settings in a memory map and writes changes to an SQLite file in batches. Reads are
 * answered from the map alone; writes and deletes mark entries dirty and list them, and Commit
 * sends the list as one transaction, usually from PrefsSystem at the end of a frame and a last
 * time from the store's destructor. Opening loads the whole file, moves an unusable one aside and
 * starts afresh, or falls back to a store without a database. In that state db_ is null and
 * everything else works the same, except that nothing is saved.
 */
#include "engine/prefs/Prefs.h"

#include <sqlite3.h>

#include <SDL_error.h>
#include <SDL_filesystem.h>
#include <SDL_stdinc.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <limits>
#include <system_error>

#include "engine/core/Log.h"

namespace qorm {
namespace fs = std::filesystem;

namespace {

// Not owned. The store's destructor clears it if it still points there.
PrefsStore* g_current = nullptr;

// Opening waits this long for another process's lock; frames never wait for one.
constexpr int kBusyTimeoutMs = 100;
// Closing (the exit) waits this long for a lock before its last changes are given up.
constexpr int kCloseWaitMs = 2500;
// While the file is locked, frames retry this many frames apart.
constexpr int kLockedRetryFrames = 10;

// Extended codes carry the primary code in the low byte: SQLITE_BUSY_SNAPSHOT is 517, and 517 &
// 0xff is 5, SQLITE_BUSY.
bool IsLockCode(int code) { return (code & 0xff) == SQLITE_BUSY || (code & 0xff) == SQLITE_LOCKED; }

constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS prefs("
    "key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value) WITHOUT ROWID";

// Errors after which the file itself is unusable, as opposed to busy or out of memory/space,
// where moving a healthy file aside would only hide the player's settings.
bool FileIsUnusable(int code) {
  // Masked for the same reason: a read error arrives as 266, which is SQLITE_IOERR (10) in its low
  // byte.
  switch (code & 0xff) {
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
    case SQLITE_CANTOPEN:
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH:
    case SQLITE_IOERR:
    case SQLITE_ERROR:  // a database, but not laid out as ours
    case SQLITE_FORMAT:
      return true;
    default:
      return false;
  }
}

// UTC to the second, without colons or spaces so it fits in a file name. Two calls within a second
// give the same text, which is why MoveAside also counts.
std::string UtcStamp() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&now, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%dT%H%M%SZ", &tm);
  return buf;
}

// Looks at the link itself, so a dangling symlink counts as present. A path that cannot be
// examined counts as absent.
bool Exists(const fs::path& p) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(p, ec));
}

// Renames the store file and its WAL sidecars to "<path>.corrupt-<stamp>[-n]". Returns the new
// name of the main file, or empty with `why` set.
std::string MoveAside(const std::string& path, std::string& why) {
  std::string base = path + ".corrupt-" + UtcStamp();
  std::string target = base;
  // The first choice has no number, the next ones end in -2, -3 and so on. The WAL name is tested
  // too, because a rename could replace an older file kept under it.
  for (int n = 2; Exists(target) || Exists(target + "-wal"); ++n) target = base + "-" + std::to_string(n);
  std::error_code ec;
  if (Exists(path)) {
    fs::rename(path, target, ec);
    if (ec) {
      why = ec.message();
      return {};
    }
  }
  // A stale WAL beside a fresh file would be replayed into it, so it must go too.
  for (const char* side : {"-wal", "-shm", "-journal"}) {
    if (!Exists(path + side)) continue;
    fs::rename(path + side, target + side, ec);
    // Losing a sidecar is acceptable, leaving it is not. Success is judged by whether the file is
    // gone, not by the error code.
    if (ec) fs::remove_all(path + side, ec);
    if (Exists(path + side)) {
      why = "could not move " + path + side;
      return {};
    }
  }
  return target;
}

}  // namespace

// ---- opening ------------------------------------------------------------------------------------

std::unique_ptr<PrefsStore> PrefsStore::OpenInMemory() { return std::unique_ptr<PrefsStore>(new PrefsStore()); }

// Never returns null. Each failure gives a usable store with an empty path_ and no database, whose
// Commit just drops the dirty marks.
std::unique_ptr<PrefsStore> PrefsStore::Open(const std::string& path) {
  std::unique_ptr<PrefsStore> s(new PrefsStore());
  if (path.empty()) {
    Log::Warning("Prefs: no location for the store file; settings are kept in memory for this run");
    return s;
  }
  std::error_code ec;
  fs::path parent = fs::path(path).parent_path();
  if (!parent.empty()) fs::create_directories(parent, ec);

  int code = SQLITE_OK;
  std::string error;
  bool readOnly = false;
  if (s->OpenFile(path, code, error, readOnly)) {
    s->path_ = path;
    return s;
  }

  // A locked file or a full disk says nothing against the file, so it stays where it is and this
  // run goes without it.
  if (!readOnly && !FileIsUnusable(code)) {
    Log::Error("Prefs: could not open store file '", path, "' (", error,
               "); settings are kept in memory for this run");
    return s;
  }
  // With nothing at the path there is nothing to move aside, and a second try would meet the same
  // obstacle.
  if (!Exists(path)) {
    Log::Error("Prefs: could not create store file '", path, "' (", error,
               "); settings are kept in memory for this run");
    return s;
  }

  // A read-only file was loaded whole: carry its values over into the fresh one.
  Map salvaged;
  // Taken out now because the second OpenFile may load into map_, and Load starts by clearing it.
  if (readOnly) salvaged.swap(s->map_);
  s->map_.clear();
  s->liveCount_ = 0;

  std::string why;
  std::string aside = MoveAside(path, why);
  if (aside.empty()) {
    Log::Error("Prefs: store file '", path, "' is unreadable (", error, ") and could not be moved aside (", why,
               "); settings are kept in memory for this run");
    // The loaded values still serve this run, though changes to them go nowhere.
    s->map_.swap(salvaged);
    s->liveCount_ = s->map_.size();
    return s;
  }
  s->movedAside_ = aside;

  int code2 = SQLITE_OK;
  std::string error2;
  bool readOnly2 = false;
  if (!s->OpenFile(path, code2, error2, readOnly2)) {
    Log::Error("Prefs: store file '", path, "' is unreadable (", error, "); moved it to '", aside,
               "' but could not start a fresh one (", error2, "); settings are kept in memory for this run");
    s->map_.clear();
    s->liveCount_ = 0;
    return s;
  }
  s->path_ = path;
  if (readOnly) {
    // Goes through Touch so that each value becomes dirty; filling map_ directly would leave the
    // new file empty.
    for (auto& [key, entry] : salvaged) {
      Entry& e = s->Touch(key);
      e.value = std::move(entry.value);
    }
    s->Commit();
    Log::Error("Prefs: store file '", path, "' is read-only; moved it to '", aside, "' and started a fresh store with its ",
               s->liveCount_, " values");
  } else {
    Log::Error("Prefs: store file '", path, "' is unreadable (", error, "); moved it to '", aside,
               "' and started a fresh store");
  }
  return s;
}

// The order matters: open, check, load, and only then the statements that write (journal mode,
// schema). On failure the database is closed and the code and text tell Open whether to move the
// file; on a read-only file map_ stays filled for Open to salvage.
bool PrefsStore::OpenFile(const std::string& path, int& errorCode, std::string& error, bool& readOnly) {
  readOnly = false;
  // The text comes in as a copy, since SQLite's message belongs to the connection that CloseDb is
  // about to close.
  auto fail = [&](int code, std::string text) {
    errorCode = code;
    error = std::move(text);
    CloseDb();
    return false;
  };
  int rc = sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  if (rc != SQLITE_OK) {
    // SQLite usually hands back a handle even when opening fails, to carry the message; it still
    // has to be closed, which fail does.
    std::string text = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
    return fail(rc, text);
  }
  sqlite3_extended_result_codes(db_, 1);
  sqlite3_busy_timeout(db_, kBusyTimeoutMs);
  auto dbFail = [&] { return fail(sqlite3_errcode(db_), sqlite3_errmsg(db_)); };

  // SQLite quietly opens a file it may not write as read-only; such a store could never save.
  const bool cannotWrite = sqlite3_db_readonly(db_, "main") == 1;

  // Only read until the file is known to be ours: a foreign file is moved aside unchanged.
  auto singleText = [&](const char* sql, std::string& out) {
    // Gives the first column of the first row. No row at all is a success with empty text, which
    // is how a missing prefs table is told from a failed query.
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db_, sql, -1, &st, nullptr) != SQLITE_OK) return false;
    int step = sqlite3_step(st);
    const unsigned char* t = step == SQLITE_ROW ? sqlite3_column_text(st, 0) : nullptr;
    out = t ? reinterpret_cast<const char*>(t) : "";
    sqlite3_finalize(st);
    return step == SQLITE_ROW || step == SQLITE_DONE;
  };
  std::string verdict;
  if (!singleText("PRAGMA quick_check(1)", verdict)) return dbFail();
  // quick_check answers a single "ok" or a description of the damage; the argument 1 stops it at
  // the first problem.
  if (verdict != "ok") return fail(SQLITE_CORRUPT, "integrity check: " + verdict);
  std::string table;
  if (!singleText("SELECT name FROM sqlite_master WHERE type = 'table' AND name = 'prefs'", table)) return dbFail();
  std::string text;
  // Without a prefs table there is nothing to load, and the schema below creates it. A prefs table
  // with other columns fails in Load with SQLITE_ERROR, which counts as unusable.
  if (!table.empty() && !Load(text))
    return fail(sqlite3_errcode(db_) != SQLITE_OK ? sqlite3_errcode(db_) : SQLITE_CORRUPT, text);
  if (cannotWrite) {
    // Loaded whole: the caller may carry the values over.
    readOnly = true;
    Map keep;
    keep.swap(map_);
    fail(SQLITE_READONLY, "read-only");
    map_.swap(keep);
    liveCount_ = map_.size();
    return false;
  }

  // WAL: a commit is one append, and a killed process leaves the last whole transaction.
  // synchronous=NORMAL keeps every commit across a process crash; only a power cut may lose
  // the last few frames (never consistency), and no frame pays for an fsync.
  std::string mode;
  if (!singleText("PRAGMA journal_mode=WAL", mode)) return dbFail();
  if (mode != "wal") Log::Warning("Prefs: store file '", path, "' runs in journal mode '", mode, "', not WAL");
  if (!Exec("PRAGMA synchronous=NORMAL") || !Exec(kSchema)) return dbFail();
  // Comes after the schema, because SQLite cannot prepare statements against a table that does not
  // exist.
  if (!Prepare(text)) return fail(sqlite3_errcode(db_), text);
  return true;
}

bool PrefsStore::Prepare(std::string& error) {
  const char* upsert =
      "INSERT INTO prefs(key, type, value) VALUES(?1, ?2, ?3) "
      "ON CONFLICT(key) DO UPDATE SET type = excluded.type, value = excluded.value";
  // If a later statement fails, the earlier ones remain set and are released by CloseDb.
  if (sqlite3_prepare_v3(db_, upsert, -1, SQLITE_PREPARE_PERSISTENT, &upsert_, nullptr) != SQLITE_OK ||
      sqlite3_prepare_v3(db_, "DELETE FROM prefs WHERE key = ?1", -1, SQLITE_PREPARE_PERSISTENT, &delete_, nullptr) !=
          SQLITE_OK ||
      sqlite3_prepare_v3(db_, "DELETE FROM prefs", -1, SQLITE_PREPARE_PERSISTENT, &clear_, nullptr) != SQLITE_OK) {
    error = sqlite3_errmsg(db_);
    return false;
  }
  return true;
}

bool PrefsStore::Load(std::string& error) {
  // dirty_ points into map_, so the two are emptied together.
  map_.clear();
  dirty_.clear();
  liveCount_ = 0;
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db_, "SELECT key, type, value FROM prefs", -1, &st, nullptr) != SQLITE_OK) {
    error = sqlite3_errmsg(db_);
    return false;
  }
  int skipped = 0;
  int rc;
  while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    const char* k = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    // The length is asked for after the text, as SQLite wants, and is passed on so that a key with
    // an embedded zero byte stays whole.
    std::string key(k ? k : "", static_cast<size_t>(sqlite3_column_bytes(st, 0)));
    Value value;
    switch (static_cast<Type>(sqlite3_column_int(st, 1))) {
      case Type::Int:
        value = static_cast<int32_t>(sqlite3_column_int(st, 2));
        break;
      case Type::Float:
        // SQLite keeps NaN as NULL.
        value = sqlite3_column_type(st, 2) == SQLITE_NULL ? std::numeric_limits<float>::quiet_NaN()
                                                          : static_cast<float>(sqlite3_column_double(st, 2));
        break;
      case Type::String: {
        const char* v = reinterpret_cast<const char*>(sqlite3_column_text(st, 2));
        value = std::string(v ? v : "", static_cast<size_t>(sqlite3_column_bytes(st, 2)));
        break;
      }
      default:
        // One row of an unknown type costs only that value; it stays in the file until its key is
        // written or everything is deleted.
        ++skipped;
        continue;
    }
    // Live and not dirty: a value just read is not written back.
    map_.insert_or_assign(std::move(key), Entry{std::move(value), true, false});
  }
  // Copied before the statement is finalized. Any end other than SQLITE_DONE means a partial read,
  // and half a set of settings must not pass for the whole.
  if (rc != SQLITE_DONE) error = sqlite3_errmsg(db_);
  sqlite3_finalize(st);
  if (rc != SQLITE_DONE) {
    map_.clear();
    return false;
  }
  liveCount_ = map_.size();
  if (skipped) Log::Warning("Prefs: skipped ", skipped, " stored values of unknown type");
  return true;
}

void PrefsStore::CloseDb() {
  // Statements go before their connection. Finalizing null does nothing and each pointer is reset,
  // so calling this twice or after a partial opening is fine.
  for (sqlite3_stmt** st : {&upsert_, &delete_, &clear_}) {
    sqlite3_finalize(*st);
    *st = nullptr;
  }
  if (db_) sqlite3_close_v2(db_);
  db_ = nullptr;
}

bool PrefsStore::Exec(const char* sql, std::string* error) {
  char* msg = nullptr;
  int rc = sqlite3_exec(db_, sql, nullptr, nullptr, &msg);
  if (rc != SQLITE_OK && error) *error = msg ? msg : sqlite3_errstr(rc);
  sqlite3_free(msg);
  return rc == SQLITE_OK;
}

void PrefsStore::Rollback() {
  // Autocommit is on when no transaction is open: BEGIN may have failed, or SQLite may have rolled
  // back by itself. A ROLLBACK would then be an error.
  if (db_ && !sqlite3_get_autocommit(db_)) Exec("ROLLBACK");
}

PrefsStore::~PrefsStore() {
  // The last chance to save, so it waits far longer for a lock than a frame does. Without a
  // database there is no loss to report.
  if (!Commit(kCloseWaitMs) && db_)
    Log::Error("Prefs: ", pendingWrites(), " changed settings were not saved to '", path_, "'",
               locked_ ? " (another program kept it locked)" : "");
  if (g_current == this) g_current = nullptr;
  // Systems may outlive the store; with a null store_ their EndFrame and destructor leave it
  // alone.
  for (PrefsSystem* sys : systems_) sys->store_ = nullptr;
  CloseDb();
}

// ---- values -------------------------------------------------------------------------------------

const PrefsStore::Entry* PrefsStore::Find(std::string_view key) const {
  // An entry that is not live is a deleted key whose DELETE has yet to be committed, so readers
  // must not see it.
  auto it = map_.find(key);
  return it != map_.end() && it->second.live ? &it->second : nullptr;
}

// Makes the key live and dirty and returns its entry for the caller to fill in. It creates a
// missing key, revives a deleted one, and keeps liveCount_ right in both cases.
PrefsStore::Entry& PrefsStore::Touch(std::string_view key) {
  auto it = map_.find(key);
  if (it == map_.end()) it = map_.emplace(std::string(key), Entry{int32_t{0}, false, false}).first;
  Entry& e = it->second;
  if (!e.live) {
    e.live = true;
    ++liveCount_;
  }
  // The flag keeps an entry from being listed twice, so ten writes to one key in a frame cost one
  // upsert of the last value.
  if (!e.dirty) {
    e.dirty = true;
    dirty_.push_back(&*it);
  }
  return e;
}

int32_t PrefsStore::GetInt(std::string_view key, int32_t defaultValue) const {
  const Entry* e = Find(key);
  // Types are not converted: a key stored with SetInt gives GetFloat its default.
  const int32_t* v = e ? std::get_if<int32_t>(&e->value) : nullptr;
  return v ? *v : defaultValue;
}

float PrefsStore::GetFloat(std::string_view key, float defaultValue) const {
  const Entry* e = Find(key);
  const float* v = e ? std::get_if<float>(&e->value) : nullptr;
  return v ? *v : defaultValue;
}

std::string PrefsStore::GetString(std::string_view key, std::string_view defaultValue) const {
  const Entry* e = Find(key);
  const std::string* v = e ? std::get_if<std::string>(&e->value) : nullptr;
  return v ? *v : std::string(defaultValue);
}

void PrefsStore::SetInt(std::string_view key, int32_t value) {
  const Entry* cur = Find(key);
  // Writing the value already saved leaves the entry clean, so setting the same thing every frame
  // causes no disk work. A dirty entry is listed anyway and skips the comparison.
  if (cur && !cur->dirty && std::holds_alternative<int32_t>(cur->value) && std::get<int32_t>(cur->value) == value) return;
  Touch(key).value = value;
}

void PrefsStore::SetFloat(std::string_view key, float value) {
  // -0 equals 0 in C++, hence the sign test: writing -0 over a saved 0 is a change. NaN never
  // equals itself and would otherwise be saved again each time.
  const Entry* cur = Find(key);
  // Bitwise: a stored NaN or -0 stays as written.
  if (cur && !cur->dirty && std::holds_alternative<float>(cur->value) &&
      std::signbit(std::get<float>(cur->value)) == std::signbit(value) &&
      (std::get<float>(cur->value) == value || (std::isnan(value) && std::isnan(std::get<float>(cur->value)))))
    return;
  Touch(key).value = value;
}

void PrefsStore::SetString(std::string_view key, std::string_view value) {
  const Entry* cur = Find(key);
  if (cur && !cur->dirty && std::holds_alternative<std::string>(cur->value) && std::get<std::string>(cur->value) == value)
    return;
  Entry& e = Touch(key);
  // Assigning into the existing string can reuse its buffer.
  if (auto* s = std::get_if<std::string>(&e.value))
    s->assign(value);
  else
    e.value = std::string(value);
}

bool PrefsStore::HasKey(std::string_view key) const { return Find(key) != nullptr; }

std::vector<std::pair<std::string, PrefsStore::StoredValue>> PrefsStore::Entries() const {
  std::vector<std::pair<std::string, StoredValue>> out;
  out.reserve(liveCount_);
  for (const auto& [key, e] : map_)
    if (e.live) out.emplace_back(key, e.value);
  // Sorted by key so the result does not depend on the map's own order.
  std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  return out;
}

void PrefsStore::DeleteKey(std::string_view key) {
  auto it = map_.find(key);
  if (it == map_.end() || !it->second.live) return;
  // The entry stays behind as a marker, since Commit needs the key for its DELETE, and is erased
  // once that succeeds.
  it->second.live = false;
  --liveCount_;
  if (!it->second.dirty) {
    it->second.dirty = true;
    dirty_.push_back(&*it);
  }
}

void PrefsStore::DeleteAll() {
  map_.clear();
  dirty_.clear();
  liveCount_ = 0;
  // Stands for deleting every row. Commit runs it before the dirty entries, so DeleteAll followed
  // by SetInt("a", 1) leaves just "a" in the file.
  clearAll_ = true;
}

// ---- committing ---------------------------------------------------------------------------------

bool PrefsStore::Commit(int waitMs) {
  if (!clearAll_ && dirty_.empty()) return true;
  if (db_) {
    sqlite3_busy_timeout(db_, std::max(waitMs, 0));
    // IMMEDIATE takes the write lock at once, so another writer is met here rather than halfway
    // through the batch.
    bool ok = Exec("BEGIN IMMEDIATE");
    if (ok && clearAll_) {
      ok = sqlite3_step(clear_) == SQLITE_DONE;
      sqlite3_reset(clear_);
    }
    for (size_t i = 0; ok && i < dirty_.size(); ++i) {
      const std::string& key = dirty_[i]->first;
      const Entry& e = dirty_[i]->second;
      sqlite3_stmt* st = e.live ? upsert_ : delete_;
      // SQLITE_STATIC means SQLite does not copy the bytes. They live in the map entry, which
      // stays unchanged until the step is done and the bindings are cleared.
      sqlite3_bind_text64(st, 1, key.data(), key.size(), SQLITE_STATIC, SQLITE_UTF8);
      if (e.live) {
        if (const auto* iv = std::get_if<int32_t>(&e.value)) {
          sqlite3_bind_int(st, 2, static_cast<int>(Type::Int));
          sqlite3_bind_int(st, 3, *iv);
        } else if (const auto* fv = std::get_if<float>(&e.value)) {
          sqlite3_bind_int(st, 2, static_cast<int>(Type::Float));
          sqlite3_bind_double(st, 3, *fv);
        } else {
          const std::string& sv = std::get<std::string>(e.value);
          sqlite3_bind_int(st, 2, static_cast<int>(Type::String));
          sqlite3_bind_text64(st, 3, sv.data(), sv.size(), SQLITE_STATIC, SQLITE_UTF8);
        }
      }
      ok = sqlite3_step(st) == SQLITE_DONE;
      sqlite3_reset(st);
      sqlite3_clear_bindings(st);
    }
    std::string error;
    int code = SQLITE_OK;
    if (!ok) {
      error = sqlite3_errmsg(db_);
      code = sqlite3_extended_errcode(db_);
    }
    // COMMIT can fail as well, and then counts like any failed statement.
    if (ok && !(ok = Exec("COMMIT", &error))) code = sqlite3_extended_errcode(db_);
    if (!ok) {
      // dirty_, the flags and clearAll_ are untouched, so the next Commit sends the full batch
      // again along with anything newer.
      Rollback();
      const bool lockedNow = IsLockCode(code);
      // Log a failure streak once, not every frame.
      if (!failing_) {
        if (lockedNow)
          Log::Error("Prefs: settings are not being saved: '", path_, "' is locked by another program; ",
                     pendingWrites(), " changes are kept in memory and saved once it is free");
        else
          Log::Error("Prefs: could not save ", pendingWrites(), " changes to '", path_, "' (", error,
                     "); will retry");
      }
      failing_ = true;
      locked_ = lockedNow;
      return false;
    }
    if (failing_) Log::Info("Prefs: saving to '", path_, "' works again");
    failing_ = false;
    locked_ = false;
  }
  // Reached after a successful commit or when there is no database. Erasing a deleted entry leaves
  // its pointer dangling, so dirty_ is emptied straight after the loop.
  for (Map::value_type* kv : dirty_) {
    kv->second.dirty = false;
    if (!kv->second.live) map_.erase(map_.find(kv->first));
  }
  dirty_.clear();
  clearAll_ = false;
  return true;
}

// ---- the static face ----------------------------------------------------------------------------

void Prefs::SetCurrent(PrefsStore* store) { g_current = store; }

PrefsStore* Prefs::Current() {
  if (g_current) return g_current;
  // Made once, on first use without a store, and kept until the program ends. Values written to it
  // are not carried over to a store set later.
  static std::unique_ptr<PrefsStore> standIn = [] {
    Log::Warning("Prefs: no store set; using a memory-only store");
    return PrefsStore::OpenInMemory();
  }();
  return standIn.get();
}

// ---- the frame system ---------------------------------------------------------------------------

std::unique_ptr<PrefsSystem> PrefsSystem::Install(Scene& scene, PrefsStore& store) {
  std::unique_ptr<PrefsSystem> sys(new PrefsSystem(scene, store));
  // Scene and store both hold a plain pointer while the caller owns the system; its destructor
  // signs off from both.
  store.systems_.push_back(sys.get());
  scene.AddSystem(sys.get(), kOrder);
  return sys;
}

PrefsSystem::~PrefsSystem() {
  if (scene_) scene_->RemoveSystem(this);
  if (store_) {
    auto& v = store_->systems_;
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
  }
}

void PrefsSystem::EndFrame() {
  if (!store_) return;
  // A locked file is not asked every frame; the changes wait in memory meanwhile.
  if (store_->locked() && ++framesSinceRetry_ < kLockedRetryFrames) return;
  // While locked, nine frames pass by and the tenth tries again. Other failures are retried each
  // frame.
  framesSinceRetry_ = 0;
  store_->Commit();
}

// ---- location -----------------------------------------------------------------------------------

std::string PrefsStore::DefaultPath(const std::optional<std::string>& profileDir) {
  std::error_code ec;
  if (profileDir && !profileDir->empty()) {
    fs::create_directories(*profileDir, ec);
    // Only a warning: the path is returned regardless, and Open tries to create the folder again
    // before falling back to memory.
    if (ec) Log::Warning("Prefs: could not create profile folder '", *profileDir, "' (", ec.message(), ")");
    return (fs::path(*profileDir) / kFileName).string();
  }
  char* dir = SDL_GetPrefPath("Qorm", "Qorm");  // creates the folder
  if (!dir) {
    Log::Warning("Prefs: no user data folder (", SDL_GetError(), ")");
    // An empty path makes Open choose a memory-only store.
    return {};
  }
  std::string path = (fs::path(dir) / kFileName).string();
  // SDL allocated this string, so SDL has to free it.
  SDL_free(dir);
  return path;
}

}  // namespace qorm
