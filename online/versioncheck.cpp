#include "online/versioncheck.h"

// This build has no network code: no check starts and no outcome is ever reported, so the
// setup window shows nothing in the version area.
bool start_version_check(void*) { return false; }

bool version_check_report(VersionReport*) { return false; }
