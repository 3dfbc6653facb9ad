#pragma once
#include "app/CommandLine.h"

namespace qorm {
// Builds the scene and runs the frame loop until a stop condition; returns the exit status.
int RunApp(const AppOptions& options);
}  // namespace qorm
