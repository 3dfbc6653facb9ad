// A process killed in the middle of a burst of writes keeps every frame it committed, whole.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/prefs/Prefs.h"
#include "tests/engine/prefs/PrefsTestUtil.h"

namespace qorm {
namespace {
using namespace prefs_test;

constexpr int kCounters = 2000;  // big enough that a kill often lands inside a commit

std::string CounterKey(int i) { return "Stat_counter" + std::to_string(i); }

// Runs frames forever; after each frame (and so its commit) reports the frame number.
[[noreturn]] void WriterChild(const std::string& file, int reportFd) {
  std::vector<std::string> keys;
  for (int i = 0; i < kCounters; ++i) keys.push_back(CounterKey(i));
  PrefsStore* store = PrefsStore::Open(file).release();
  Prefs::SetCurrent(store);
  Scene* scene = new Scene();
  (void)PrefsSystem::Install(*scene, *store).release();
  for (int32_t n = 1;; ++n) {
    for (const std::string& k : keys) Prefs::SetInt(k, n);
    Prefs::SetString("tag", "frame " + std::to_string(n));
    Prefs::SetFloat("half", n * 0.5f);
    Prefs::SetInt("f" + std::to_string(n), n);
    Prefs::SetInt("frame", n);
    scene->Frame(1.0 / 60);
    if (write(reportFd, &n, sizeof n) != sizeof n) _exit(3);
  }
}

TEST(PrefsDurability, SigkillMidBurstKeepsEveryReportedFrameWhole) {
  const int killAfter[] = {3, 17, 40, 61};
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    ScratchDir dir;
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      close(fds[0]);
      WriterChild(dir.File(), fds[1]);
    }
    close(fds[1]);
    int32_t reported = 0, n = 0;
    while (reported < killAfter[round] && read(fds[0], &n, sizeof n) == sizeof n) reported = n;
    // Land somewhere inside the next frames' writes or commit.
    std::this_thread::sleep_for(std::chrono::microseconds(300 + 700 * round));
    kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    while (read(fds[0], &n, sizeof n) == sizeof n) reported = n;  // reports sent before death
    close(fds[0]);
    ASSERT_GE(reported, killAfter[round]);

    MemoryLogSink log;
    auto s = PrefsStore::Open(dir.File());
    EXPECT_TRUE(s->persistent());
    EXPECT_EQ(log.Count(LogLevel::Error, "Prefs"), 0);
    // The last frame on disk is the last reported one, or the one after if it committed
    // before the kill but had no time to report.
    const int32_t last = s->GetInt("frame", -1);
    EXPECT_GE(last, reported);
    EXPECT_LE(last, reported + 1);
    for (int32_t f = 1; f <= last; ++f) ASSERT_EQ(s->GetInt("f" + std::to_string(f), -1), f) << f;
    EXPECT_FALSE(s->HasKey("f" + std::to_string(last + 1)));
    // No half frame: every value belongs to the same last frame.
    int mismatched = 0;
    for (int i = 0; i < kCounters; ++i) mismatched += s->GetInt(CounterKey(i), -1) != last;
    EXPECT_EQ(mismatched, 0);
    EXPECT_EQ(s->GetString("tag"), "frame " + std::to_string(last));
    EXPECT_EQ(s->GetFloat("half"), last * 0.5f);
  }
}

}  // namespace
}  // namespace qorm
