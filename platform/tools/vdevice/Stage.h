// "vdevice stage <bin-folder>": installs the built deliverables into the
// device's program folder, as the device's installer would.
#pragma once

#include <string>

// Returns the process exit code: 0 done, 1 a host or registry error
// (reported on stderr).
int StageDeliverables(const std::string& binFolder);
