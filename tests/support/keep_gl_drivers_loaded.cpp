// Under LeakSanitizer: keep the EGL and Mesa driver libraries mapped after SDL unloads them,
// so the driver's own one-off allocations resolve to a library and can be told apart from ours.
#include <dlfcn.h>

namespace {
const int kPinned = [] {
  dlopen("libEGL_mesa.so.0", RTLD_NOW | RTLD_NODELETE);
  dlopen("libgallium_dri.so", RTLD_NOW | RTLD_NODELETE);
  dlopen("/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", RTLD_NOW | RTLD_NODELETE);
  return 0;
}();
}  // namespace

extern "C" const char* __lsan_default_suppressions() {
  return "leak:libEGL_mesa.so\nleak:swrast_dri.so\nleak:libgallium\nleak:libLLVM\nleak:libglapi.so\n";
}
