// Values, types, persistence across restarts and the once-per-frame commit.
#include "engine/prefs/Prefs.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cfloat>
#include <chrono>
#include <thread>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <limits>

#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "tests/engine/prefs/PrefsTestUtil.h"

namespace qorm {
namespace {
using namespace prefs_test;

// Each row: a key and what every typed read returns with the defaults -1, -1.5f and "dflt".
struct TypedCase {
  const char* key;
  int32_t asInt;
  float asFloat;
  const char* asString;
};
// "marker" holds an empty string, which counts as present and must not turn into "dflt". "retyped"
// was an int first, so its int read has to fall back to -1 instead of finding the old 3.
const TypedCase kTyped[] = {
    {"i", 7, -1.5f, "dflt"},
    {"f", -1, 2.25f, "dflt"},
    {"s", -1, -1.5f, "text"},
    {"marker", -1, -1.5f, ""},
    {"absent", -1, -1.5f, "dflt"},
    {"retyped", -1, -1.5f, "now a string"},
};

// Runs on the same table before the commit and after a reopen, so pending values and stored ones
// must answer alike.
void ExpectTyped(PrefsStore& s, const char* when) {
  for (const TypedCase& c : kTyped) {
    SCOPED_TRACE(std::string(when) + " key " + c.key);
    EXPECT_EQ(s.GetInt(c.key, -1), c.asInt);
    EXPECT_EQ(s.GetFloat(c.key, -1.5f), c.asFloat);
    EXPECT_EQ(s.GetString(c.key, "dflt"), c.asString);
    EXPECT_EQ(s.HasKey(c.key), std::string(c.key) != "absent");
  }
}

TEST(Prefs, TypedReadsReturnTheDefaultOnMismatchBeforeAndAfterRestart) {
  ScratchDir dir;
  {
    auto s = PrefsStore::Open(dir.File());
    ASSERT_TRUE(s->persistent());
    s->SetInt("i", 7);
    s->SetFloat("f", 2.25f);
    s->SetString("s", "text");
    s->SetString("marker", "");
    s->SetInt("retyped", 3);
    s->SetString("retyped", "now a string");
    ExpectTyped(*s, "before commit");
  }  // closing commits
  auto s = PrefsStore::Open(dir.File());
  ExpectTyped(*s, "after reopen");
  // i, f, s, marker and retyped: changing a type replaces the entry, and reading "absent" with a
  // default does not create it.
  EXPECT_EQ(s->size(), 5u);
}

TEST(Prefs, DeleteKeyHasKeyAndDeleteAllPersist) {
  ScratchDir dir;
  {
    auto s = PrefsStore::Open(dir.File());
    for (const char* k : {"a", "b", "c", "AcceptedEULA"}) s->SetString(k, "");
    // Puts all four keys on disk, so the deletes below must remove stored rows and not merely drop
    // pending writes.
    s->Commit();
    s->DeleteKey("a");
    // Deleting an unknown key must do no harm to the rest of the commit.
    s->DeleteKey("never-there");
    s->SetInt("b", 1);
    s->DeleteKey("b");  // written and deleted within one frame
    s->DeleteKey("c");
    s->SetInt("c", 9);  // deleted and written again
    EXPECT_FALSE(s->HasKey("a"));
    EXPECT_FALSE(s->HasKey("b"));
    EXPECT_EQ(s->GetInt("b", -4), -4);
    EXPECT_EQ(s->GetInt("c", 0), 9);
  }
  {
    auto s = PrefsStore::Open(dir.File());
    EXPECT_FALSE(s->HasKey("a"));
    EXPECT_FALSE(s->HasKey("b"));
    EXPECT_EQ(s->GetInt("c", 0), 9);
    EXPECT_TRUE(s->HasKey("AcceptedEULA"));
    s->DeleteAll();
    EXPECT_FALSE(s->HasKey("c"));
    s->SetInt("after", 1);  // survives the DeleteAll committed with it
  }
  auto s = PrefsStore::Open(dir.File());
  // Only "after" is left, so the DeleteAll reached the disk and took "c" and "AcceptedEULA" with
  // it.
  EXPECT_EQ(s->size(), 1u);
  EXPECT_EQ(s->GetInt("after", 0), 1);
}

TEST(Prefs, EntriesListEveryLiveKeyWithItsTypeInKeyOrder) {
  using Entries = std::vector<std::pair<std::string, PrefsStore::StoredValue>>;
  // The values are spelled with their exact types because comparing variants also compares which
  // type is held. The keys are written below in another order, so the sorting has to come from
  // Entries.
  const Entries expected = {{"AcceptedEULA", std::string()}, {"Language", std::string("CN")},
                            {"MoneyBalance", int32_t{250}}, {"Volume", 0.5f}};
  ScratchDir dir;
  {
    auto s = PrefsStore::Open(dir.File());
    s->SetFloat("Volume", 0.5f);
    s->SetString("Language", "CN");
    s->SetString("gone", "x");
    s->SetInt("MoneyBalance", 250);
    s->SetString("AcceptedEULA", "");
    s->DeleteKey("gone");
    EXPECT_EQ(s->Entries(), expected) << "before the commit";
  }
  EXPECT_EQ(PrefsStore::Open(dir.File())->Entries(), expected) << "after reopening";
}

TEST(Prefs, UnicodeAndEdgeValuesRoundTrip) {
  ScratchDir dir;
  // The explicit length keeps the NUL and the b; without it the string would end after "a".
  const std::string nulInside("a\0b", 3);
  const std::string longText(100000, 'x');
  struct StrCase {
    std::string key, value;
  };
  const StrCase strings[] = {
      {"Language", "CN"},
      {"Карта0", "Привет, мир"},
      {"地图", "破坏一切 🚀💥"},
      {"emoji🔥key", "ключ 键"},
      {"nul", nulInside},
      {nulInside, "key with a NUL"},
      {"long", longText},
      {"", "empty key"},
      {"quote'\"; DROP TABLE prefs;--", "x'); DELETE FROM prefs; --"},
  };
  const int32_t ints[] = {0, 1, -1, INT32_MIN, INT32_MAX};
  // Covers values that are easily lost in conversion: negative zero, the smallest subnormal, a
  // fraction with no short decimal form, the infinities and NaN.
  const float floats[] = {0.0f, -0.0f, 1.0f / 3.0f, FLT_MAX, -FLT_MIN, FLT_TRUE_MIN,
                          std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                          std::numeric_limits<float>::quiet_NaN()};
  {
    auto s = PrefsStore::Open(dir.File());
    for (auto& c : strings) s->SetString(c.key, c.value);
    for (size_t i = 0; i < std::size(ints); ++i) s->SetInt("int" + std::to_string(i), ints[i]);
    for (size_t i = 0; i < std::size(floats); ++i) s->SetFloat("float" + std::to_string(i), floats[i]);
  }
  auto s = PrefsStore::Open(dir.File());
  for (auto& c : strings) EXPECT_EQ(s->GetString(c.key, "missing"), c.value) << c.key;
  // The default 5 is not among the stored ints, so a lost key cannot pass as a match.
  for (size_t i = 0; i < std::size(ints); ++i) EXPECT_EQ(s->GetInt("int" + std::to_string(i), 5), ints[i]);
  for (size_t i = 0; i < std::size(floats); ++i) {
    float got = s->GetFloat("float" + std::to_string(i), 5.0f);
    // NaN is not equal to itself, so it needs its own check.
    if (std::isnan(floats[i])) {
      EXPECT_TRUE(std::isnan(got));
    } else {
      EXPECT_EQ(got, floats[i]) << i;
      // 0.0f and -0.0f compare equal, so only the sign bit shows whether the negative zero
      // survived.
      EXPECT_EQ(std::signbit(got), std::signbit(floats[i])) << i;
    }
  }
}

// Writes from Update and from OnDestroy (deferred destruction) land in the frame's one commit.
struct Writer : Component {
  QORM_COMPONENT(Writer)
  int n = 0;
  // Every frame changes all 300 values, so a commit for each write would show up as hundreds of
  // commits instead of one.
  void Update() override {
    ++n;
    for (int i = 0; i < 300; ++i) Prefs::SetInt("k" + std::to_string(i), n);
  }
  void OnDestroy() override { Prefs::SetString("destroyed", "yes"); }
};

TEST(PrefsSystem, CommitsEachFramesWritesInOneTransaction) {
  ScratchDir dir;
  auto store = PrefsStore::Open(dir.File());
  Prefs::SetCurrent(store.get());
  Scene scene;
  auto sys = PrefsSystem::Install(scene, *store);
  const std::string wal = dir.File() + "-wal";

  auto* w = scene.CreateObject("w")->AddComponent<Writer>();
  scene.Frame(1.0 / 60);  // Start
  // The count is taken after the first frame, so setup and start-up writes stay out of the
  // difference measured for the next one.
  int before = WalCommits(wal);
  scene.Frame(1.0 / 60);
  EXPECT_EQ(WalCommits(wal) - before, 1);
  // RawValue reads through a connection of its own and so sees committed data only. k299 is the
  // last key written in Update, which shows the commit came after the whole loop.
  EXPECT_EQ(RawValue(dir.File(), "k299"), std::to_string(w->n));
  EXPECT_EQ(store->pendingWrites(), 0u);

  // Written outside a frame: not on disk until the frame ends.
  Prefs::SetInt("outside", 5);
  EXPECT_EQ(RawValue(dir.File(), "outside"), std::nullopt);
  // OnDestroy runs during the next frame and writes "destroyed", which must share a single commit
  // with "outside". The pointer w is not used after this.
  Destroy(w->gameObject());
  before = WalCommits(wal);
  scene.Frame(1.0 / 60);
  EXPECT_EQ(WalCommits(wal) - before, 1);
  EXPECT_EQ(RawValue(dir.File(), "outside"), "5");
  EXPECT_EQ(RawValue(dir.File(), "destroyed"), "yes");

  // Frames that write nothing, or only what is already stored, write no transaction.
  Prefs::SetInt("outside", 5);
  before = WalCommits(wal);
  scene.Frame(1.0 / 60);
  scene.Frame(1.0 / 60);
  // Setting "outside" to the 5 it already holds must not count as a change, and neither may an
  // idle frame.
  EXPECT_EQ(WalCommits(wal) - before, 0);

  // Save commits at once.
  Prefs::SetInt("saved", 2);
  Prefs::Save();
  EXPECT_EQ(RawValue(dir.File(), "saved"), "2");
  // The current store is shared by all tests in the process, so it is cleared before this one goes
  // away.
  Prefs::SetCurrent(nullptr);
}

TEST(PrefsSystem, StoreClosedBeforeTheSystemLeavesItIdle) {
  ScratchDir dir;
  Scene scene;
  auto store = PrefsStore::Open(dir.File());
  Prefs::SetCurrent(store.get());
  auto sys = PrefsSystem::Install(scene, *store);
  store->SetInt("x", 1);
  // Closing writes the pending x and detaches the store from both the system and Prefs. The frame
  // below then runs with a system that has no store.
  store.reset();
  EXPECT_EQ(sys->store(), nullptr);
  EXPECT_NE(Prefs::Current(), nullptr);  // detached: a stand-in answers, not the dead store
  scene.Frame(1.0 / 60);
  EXPECT_EQ(RawValue(dir.File(), "x"), "1");
}

TEST(Prefs, ALockedFileKeepsChangesPendingAndSavesOnceFree) {
  ScratchDir dir;
  MemoryLogSink log;
  auto store = PrefsStore::Open(dir.File());
  store->SetInt("k", 1);
  ASSERT_TRUE(store->Commit());

  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(dir.File().c_str(), &other), SQLITE_OK);
  // BEGIN IMMEDIATE takes SQLite's write lock at once, so the store's own commit is refused until
  // the ROLLBACK.
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  store->SetInt("k", 2);
  EXPECT_FALSE(store->Commit());
  // The second failure belongs to the same streak, so the log must still hold one message.
  EXPECT_FALSE(store->Commit());
  EXPECT_EQ(log.Count(LogLevel::Error, "settings are not being saved"), 1);  // once per streak
  EXPECT_EQ(store->GetInt("k"), 2);
  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(other);

  // Nothing is set again here: the 2 that failed to save twice must still be pending for this
  // commit to write it.
  EXPECT_TRUE(store->Commit());
  EXPECT_EQ(RawValue(dir.File(), "k"), "2");
}

TEST(Prefs, ALockedFileNeverStallsAFrameAndSavesOnceFree) {
  ScratchDir dir;
  MemoryLogSink log;
  Scene scene;
  auto store = PrefsStore::Open(dir.File());
  auto system = PrefsSystem::Install(scene, *store);
  store->SetInt("k", 1);
  scene.Frame(1.0 / 60);
  ASSERT_EQ(RawValue(dir.File(), "k"), "1");

  // Another program holds the write lock: frames go on at full speed, values stay in memory.
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(dir.File().c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  const auto start = std::chrono::steady_clock::now();
  // The last pass sets 2 + 29 = 31, the value expected in memory now and on disk after the lock is
  // gone.
  for (int i = 0; i < 30; ++i) {
    store->SetInt("k", 2 + i);
    scene.Frame(1.0 / 60);
  }
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  EXPECT_LT(ms, 1000.0) << "30 frames waited on the lock";  // a 100 ms wait per frame would be 3 s
  EXPECT_EQ(store->GetInt("k"), 31);
  EXPECT_EQ(log.Count(LogLevel::Error, "settings are not being saved"), 1);
  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(other);

  // No new writes are made, so the system has to retry the pending value by itself. The 40 frames
  // leave room for retries that do not happen on every frame.
  for (int i = 0; i < 40; ++i) scene.Frame(1.0 / 60);
  EXPECT_EQ(RawValue(dir.File(), "k"), "31");
  EXPECT_TRUE(log.Contains("works again"));
}

TEST(Prefs, ClosingWaitsOutABriefLockInsteadOfLosingTheLastWrite) {
  ScratchDir dir;
  MemoryLogSink log;
  auto store = PrefsStore::Open(dir.File());
  store->SetInt("k", 1);
  ASSERT_TRUE(store->Commit());
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(dir.File().c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  store->SetInt("k", 5);
  EXPECT_FALSE(store->Commit());  // in a frame: no wait
  // While this thread runs, only it touches the other connection. It holds the lock for about 300
  // ms, so the close below starts while the file is still locked.
  std::thread release([other] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  });
  store.reset();  // the exit: waits for the lock
  // The join must come before sqlite3_close, or the connection could be closed while the thread is
  // still rolling back.
  release.join();
  sqlite3_close(other);
  EXPECT_EQ(RawValue(dir.File(), "k"), "5");
}

TEST(Prefs, AChildProcessWritesAndTheParentReads) {
  ScratchDir dir;
  // The fork happens before any store is opened, since a SQLite connection must not be carried
  // into a child process.
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // No close: the end-of-frame commit alone must make the values last.
    auto store = PrefsStore::Open(dir.File()).release();
    Prefs::SetCurrent(store);
    Scene* scene = new Scene();
    auto sys = PrefsSystem::Install(*scene, *store).release();
    (void)sys;
    Prefs::SetInt("MoneyBalance", 1234);
    Prefs::SetFloat("FXV", 0.75f);
    Prefs::SetString("Language", "RU");
    scene->Frame(1.0 / 60);
    // Ends the child without running destructors or the rest of the test program. Together with
    // the released pointers this leaves the single frame above as the only chance to save.
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  auto s = PrefsStore::Open(dir.File());
  EXPECT_EQ(s->GetInt("MoneyBalance", 0), 1234);
  EXPECT_EQ(s->GetFloat("FXV", 0), 0.75f);
  EXPECT_EQ(s->GetString("Language", ""), "RU");
}

// Prefs must work with no store set, and must survive the current store being destroyed.
TEST(Prefs, StaticApiUsesTheCurrentStoreOrAMemoryStandIn) {
  ScratchDir dir;
  Prefs::SetCurrent(nullptr);
  Prefs::SetInt("standin", 3);  // no store: kept for this run, never a crash
  EXPECT_EQ(Prefs::GetInt("standin", 0), 3);
  EXPECT_FALSE(Prefs::Current()->persistent());

  auto store = PrefsStore::Open(dir.File());
  Prefs::SetCurrent(store.get());
  EXPECT_FALSE(Prefs::HasKey("standin"));
  Prefs::SetString("Rated", "");
  EXPECT_TRUE(store->HasKey("Rated"));
  Prefs::DeleteKey("Rated");
  EXPECT_FALSE(Prefs::HasKey("Rated"));
  store.reset();
  EXPECT_NE(Prefs::Current(), nullptr);
}

TEST(PrefsStore, DefaultPathUsesTheProfileOrTheUserDataFolder) {
  ScratchDir dir;
  fs::path profile = dir.path() / "p" / "nested";
  EXPECT_EQ(PrefsStore::DefaultPath(profile.string()), (profile / "prefs.sqlite").string());
  // Neither "p" nor "nested" existed, so asking for the path also creates the folders.
  EXPECT_TRUE(fs::is_directory(profile));

  const char* old = std::getenv("XDG_DATA_HOME");
  // Copied because setenv may invalidate the text that getenv returned. Afterwards old serves only
  // to tell an unset variable from an empty one.
  std::string saved = old ? old : "";
  setenv("XDG_DATA_HOME", (dir.path() / "data").c_str(), 1);
  fs::path expected = dir.path() / "data" / "Qorm" / "Qorm" / "prefs.sqlite";
  // Without a profile the path comes from the user data folder, which the variable has just
  // pointed into the scratch folder. Normalizing removes differences in spelling such as doubled
  // separators.
  EXPECT_EQ(fs::path(PrefsStore::DefaultPath(std::nullopt)).lexically_normal(), expected);
  EXPECT_TRUE(fs::is_directory(expected.parent_path()));
  if (old)
    setenv("XDG_DATA_HOME", saved.c_str(), 1);
  else
    unsetenv("XDG_DATA_HOME");

  // A file that cannot exist there (its folder is a file) gives a working memory store.
  WriteAll(dir.path() / "afile", "x");
  MemoryLogSink log;
  auto s = PrefsStore::Open((dir.path() / "afile" / "prefs.sqlite").string());
  EXPECT_FALSE(s->persistent());
  EXPECT_TRUE(log.Contains("kept in memory"));
  s->SetInt("k", 4);
  EXPECT_EQ(s->GetInt("k"), 4);
  // A memory store reports success although nothing goes to disk, so callers do not see it as a
  // failed save.
  EXPECT_TRUE(s->Commit());
}

}  // namespace
}  // namespace qorm
