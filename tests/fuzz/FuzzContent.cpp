// libFuzzer entry: one executable per content kind (QORM_FUZZ_KIND).
#include <cstdio>
#include <cstdlib>

#include "ContentInputs.h"
#include "engine/core/Log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = [] {
    qorm::Log::SetStderrLevel(qorm::LogLevel::Error);
    return true;
  }();
  (void)quiet;
  const qorm::fuzz::Outcome o = qorm::fuzz::Feed(QORM_FUZZ_KIND, std::string(reinterpret_cast<const char*>(data), size));
  if (!qorm::fuzz::WellFormed(o)) {
    std::fprintf(stderr, "refusal not in the form file: place: fault: [%s]\n", o.error.c_str());
    std::abort();
  }
  return 0;
}
