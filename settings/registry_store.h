// The ValueStore over the registry of the current user (Windows builds only).
#pragma once
#include "settings/value_store.h"

// Keys are opened with RegCreateKeyExA (a missing key is created), for KEY_QUERY_VALUE to
// read and KEY_WRITE to write, and closed again after the one read or write.
ValueStore& registry_store();
