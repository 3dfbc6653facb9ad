// libFuzzer entry: one executable per content kind (QORM_FUZZ_KIND).
#include <cstdio>
#include <cstdlib>

#include "ContentInputs.h"
#include "engine/core/Log.h"

// The world and fonts are made once, before the leak checks start counting per input.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qorm::Log::SetStderrLevel(qorm::LogLevel::Error);
  qorm::fuzz::Prepare(QORM_FUZZ_KIND);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const qorm::fuzz::Outcome o = qorm::fuzz::Feed(QORM_FUZZ_KIND, std::string(reinterpret_cast<const char*>(data), size));
  if (!qorm::fuzz::WellFormed(o)) {
    std::fprintf(stderr, "refusal not in the form file: place: fault: [%s]\n", o.error.c_str());
    std::abort();
  }
  return 0;
}
