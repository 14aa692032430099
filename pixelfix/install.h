// The texts and registry values of installing and uninstalling Glimmora. The Win32 side
// (install_win32.cpp) shows and writes them; building them here keeps them checkable.
#pragma once
#include <cstddef>

constexpr size_t kInstallTextMax = 1024;

// Values of the uninstall entry, in the order they are written.
struct UninstallEntry {
  static constexpr int kCount = 6;
  const char* names[kCount];
  char values[kCount][kInstallTextMax];
  int count;  // HelpLink only when there is one
};

// Fill `out` and return false when the result would not fit (nothing is cut short).
bool buildInstallTarget(char* out, size_t size, const char* windowsDir, const char* saverName);
bool buildInstallQuestion(char* out, size_t size, const char* saverName, bool replacing);
bool buildInstallError(char* out, size_t size, const char* systemText);
bool buildUninstallKey(char* out, size_t size, const char* saverName);
bool buildUninstallEntry(UninstallEntry* entry, const char* target, const char* saverName,
                         const char* helpLink);
bool buildUninstallProblem(char* out, size_t size, const char* modulePath);
