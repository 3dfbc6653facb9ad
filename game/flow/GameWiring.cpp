#include "game/flow/GameManager.h"

namespace qorm {

// The statistics of a run that was left (shots, pieces, destroyed and burnt counts) go to the
// statistics manager once it exists; until then a run is recorded nowhere.
void RecordRunStatistics(const RunRecord& run) { (void)run; }

}  // namespace qorm
