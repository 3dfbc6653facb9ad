// Unreadable store files are moved aside and replaced, never a crash.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <random>

#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/prefs/Prefs.h"
#include "tests/engine/prefs/PrefsTestUtil.h"

namespace qorm {
namespace {
using namespace prefs_test;

// Breaks store files in different ways, opens them through PrefsStore and checks where the old
// file went, what the new store holds and what was logged. One test runs a table of damage
// functions over a fresh folder each time; the other steps through permission cases in a forked
// child and gets the number of failed checks back as its exit code. MakeStore supplies the valid
// files to be damaged, and its store is closed on return, so the values are in the file before the
// damage is done.
void MakeStore(const std::string& file, int keys) {
  auto s = PrefsStore::Open(file);
  for (int i = 0; i < keys; ++i) s->SetString("key" + std::to_string(i), std::string(40, char('a' + i % 26)));
}

// The seed is fixed, so each run damages files with the same bytes and a failure can be repeated.
std::string RandomBytes(size_t n) {
  std::mt19937 rng(7);
  std::string out(n, '\0');
  for (char& c : out) c = static_cast<char>(rng());
  return out;
}

struct DamageCase {
  const char* name;
  std::function<void(const std::string& file)> damage;
  // When false, the test expects no moved-aside file and no error from Prefs.
  bool movedAside;
  size_t keysAfter;  // once a key is written to the store that was opened
};

TEST(PrefsRecovery, DamagedFilesAreMovedAsideAndAFreshStoreIsUsed) {
  const DamageCase cases[] = {
      {"garbage bytes", [](const std::string& f) { WriteAll(f, RandomBytes(8192)); }, true, 1},
      {"text file", [](const std::string& f) { WriteAll(f, "MoneyBalance=100\n"); }, true, 1},
      {"truncated to half",
       [](const std::string& f) {
         MakeStore(f, 3000);
         // 3000 values of 40 characters take at least 120000 bytes, so the cut loses whole pages
         // of data while the header at the front stays intact.
         fs::resize_file(f, fs::file_size(f) / 2);
       },
       true, 1},
      {"truncated inside the header",
       [](const std::string& f) {
         MakeStore(f, 10);
         // A SQLite header is 100 bytes long, so 50 leaves even that incomplete.
         fs::resize_file(f, 50);
       },
       true, 1},
      {"directory in its place",
       [](const std::string& f) {
         fs::create_directories(f);
         WriteAll(fs::path(f) / "inside", "x");
       },
       true, 1},
      {"someone else's database",
       [](const std::string& f) {
         sqlite3* db = nullptr;
         sqlite3_open(f.c_str(), &db);
         // SQLite itself opens this file without complaint. Only the columns tell it apart, since
         // a store's prefs table has key and value.
         sqlite3_exec(db, "CREATE TABLE prefs(name TEXT); INSERT INTO prefs VALUES('x');", nullptr, nullptr, nullptr);
         sqlite3_close(db);
       },
       true, 1},
      {"garbage WAL beside a good file",
       [](const std::string& f) {
         MakeStore(f, 3);
         // SQLite ignores a log whose header does not check out, so the three keys stay readable
         // and "fresh" makes four.
         WriteAll(f + "-wal", RandomBytes(5000));
       },
       false, 4},
      {"empty file", [](const std::string& f) { WriteAll(f, ""); }, false, 1},
  };
  for (const DamageCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    const std::string file = dir.File();
    c.damage(file);
    // Has to be asked before the open, which puts a regular file at this path.
    const bool wasDirectory = fs::is_directory(file);
    const std::string damaged = wasDirectory ? "" : ReadAll(file);
    // Created after the damage, so messages from MakeStore are not counted.
    MemoryLogSink log;
    {
      auto s = PrefsStore::Open(file);
      EXPECT_TRUE(s->persistent());
      auto aside = MovedAside(dir.path());
      if (c.movedAside) {
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(s->movedAsidePath(), aside[0].string());
        EXPECT_EQ(log.Count(LogLevel::Error, "moved it to '" + aside[0].string() + "'"), 1);
        // Moved, not rewritten: the player's bytes are kept for inspection.
        if (wasDirectory) {
          EXPECT_TRUE(fs::is_directory(aside[0]));
        } else {
          EXPECT_TRUE(ReadAll(aside[0]) == damaged);  // (no dump of binary bytes)
        }
        EXPECT_EQ(s->size(), 0u);
      } else {
        EXPECT_TRUE(aside.empty());
        EXPECT_EQ(log.Count(LogLevel::Error, "Prefs"), 0);
      }
      s->SetInt("fresh", 1);
    }
    log.Clear();
    // The second open proves that the replacement is a sound file on disk: the value written
    // before closing is there and nothing is reported again.
    auto s = PrefsStore::Open(file);
    EXPECT_EQ(s->GetInt("fresh", 0), 1);
    EXPECT_EQ(log.Count(LogLevel::Error, "Prefs"), 0);
    EXPECT_EQ(s->size(), c.keysAfter);
  }
}

// Permissions mean nothing to root, so as root the case runs as "nobody" in a child process.
// The child's exit code is the number of failed checks.
int RunUnprivileged(const fs::path& dir, const std::function<int()>& fn) {
  const bool root = geteuid() == 0;
  if (root) {
    // Others get execute permission only, which lets the unprivileged user pass through the
    // scratch folder to reach dir.
    fs::permissions(dir.parent_path(), fs::perms::owner_all | fs::perms::others_exec, fs::perm_options::replace);
    // Results from 100 to 103 stand for trouble in the setup or the child, not for a count of
    // failed checks.
    if (chown(dir.c_str(), 65534, 65534) != 0) return 100;
  }
  pid_t pid = fork();
  if (pid < 0) return 101;
  if (pid == 0) {
    // The group goes first, because after setuid the process may no longer change it.
    if (root && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(102);
    // _exit skips the destructors of the caller's objects, so the child's copy of ScratchDir does
    // not delete the folder the parent still uses.
    _exit(fn());
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 103;
}

// A gtest failure recorded in the child would never reach the parent, so this prints and counts
// instead. It needs a local int named failed, and later checks still run.
#define CHILD_CHECK(cond)                                                          \
  do {                                                                             \
    if (!(cond)) {                                                                 \
      std::fprintf(stderr, "child check failed, line %d: %s\n", __LINE__, #cond); \
      ++failed;                                                                    \
    }                                                                              \
  } while (0)

TEST(PrefsRecovery, UnreadableAndReadOnlyFilesAreReplaced) {
  ScratchDir scratch;
  const fs::path dir = scratch.path() / "profile";
  fs::create_directories(dir);
  const std::string file = (dir / "prefs.sqlite").string();
  int rc = RunUnprivileged(dir, [&] {
    int failed = 0;
    MemoryLogSink log;
    // No permission at all: nothing to carry over.
    MakeStore(file, 5);
    chmod(file.c_str(), 0);
    {
      auto s = PrefsStore::Open(file);
      CHILD_CHECK(s->persistent());
      CHILD_CHECK(s->size() == 0);
      CHILD_CHECK(MovedAside(dir).size() == 1);
      CHILD_CHECK(log.Contains("moved it to"));
      s->SetInt("after", 2);
    }
    {
      auto s = PrefsStore::Open(file);
      CHILD_CHECK(s->GetInt("after", 0) == 2);
    }
    // Readable but not writable: its values move into the fresh file.
    chmod(file.c_str(), 0444);
    log.Clear();
    {
      auto s = PrefsStore::Open(file);
      CHILD_CHECK(s->persistent());
      CHILD_CHECK(s->GetInt("after", 0) == 2);
      // One file from the unreadable case and one from this one.
      CHILD_CHECK(MovedAside(dir).size() == 2);
      CHILD_CHECK(log.Contains("read-only"));
    }
    {
      // Opening once more shows that the carried value reached the fresh file and was not just
      // held in memory.
      auto s = PrefsStore::Open(file);
      CHILD_CHECK(s->GetInt("after", 0) == 2);
      s->SetInt("after", 3);
    }
    // Cannot move it aside (folder not writable): memory only, said in the log.
    WriteAll(dir / "garbage.sqlite", RandomBytes(4096));
    // Renaming an entry needs write permission on its folder, so this blocks the move while the
    // file itself stays readable.
    chmod(dir.c_str(), 0555);
    log.Clear();
    {
      auto s = PrefsStore::Open((dir / "garbage.sqlite").string());
      CHILD_CHECK(!s->persistent());
      CHILD_CHECK(log.Contains("could not be moved aside"));
      CHILD_CHECK(log.Contains("kept in memory"));
      s->SetString("k", "v");
      CHILD_CHECK(s->GetString("k") == "v");
    }
    chmod(dir.c_str(), 0755);
    return failed;
  });
  EXPECT_EQ(rc, 0);
}

}  // namespace
}  // namespace qorm
