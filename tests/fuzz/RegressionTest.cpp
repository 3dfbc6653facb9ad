// Every input the fuzzers found a fault with, fed through the same readers: each must load or be
// refused in one line naming the file, the place and the fault.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "ContentInputs.h"

namespace qorm::fuzz {
namespace {
namespace fs = std::filesystem;

std::string Read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class FuzzRegressions : public ::testing::TestWithParam<std::string> {};

TEST_P(FuzzRegressions, LoadOrRefuseInOneLine) {
  const fs::path dir = fs::path(QORM_FUZZ_DIR) / "regressions" / GetParam();
  if (!fs::exists(dir)) GTEST_SKIP() << "no cases for " << GetParam();
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.is_regular_file()) files.push_back(e.path());
  std::sort(files.begin(), files.end());
  for (const fs::path& f : files) {
    const Outcome o = Feed(GetParam(), Read(f));
    EXPECT_TRUE(WellFormed(o)) << f << ": " << o.error;
    // Each case was kept for a fault it showed; the ones named "refused-*" must stay refused.
    if (f.filename().string().rfind("refused-", 0) == 0) { EXPECT_FALSE(o.loaded) << f; }
  }
}

// The seeds are the real files: they load.
TEST_P(FuzzRegressions, SeedsLoad) {
  const fs::path dir = fs::path(QORM_FUZZ_DIR) / "seeds" / GetParam();
  ASSERT_TRUE(fs::exists(dir)) << dir;
  for (const auto& e : fs::directory_iterator(dir)) {
    const Outcome o = Feed(GetParam(), Read(e.path()));
    EXPECT_TRUE(o.loaded) << e.path() << ": " << o.error;
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, FuzzRegressions, ::testing::ValuesIn(Kinds()),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace qorm::fuzz
