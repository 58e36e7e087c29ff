/*
 * Detects Wine by looking up an ntdll export that only Wine has; builds for other systems answer
 * false and an empty string.
 */
#include "support/platform.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace tidewell::test {

namespace {
#ifdef _WIN32
using WineGetVersion = const char*(__cdecl*)();

WineGetVersion wineGetVersionFunction() {
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  if (ntdll == nullptr) return nullptr;
  // The detour through void* avoids the compiler's warning about casts between unrelated function
  // pointer types.
  return reinterpret_cast<WineGetVersion>(
      reinterpret_cast<void*>(GetProcAddress(ntdll, "wine_get_version")));
}
#endif
}  // namespace

bool isRunningUnderWine() {
#ifdef _WIN32
  return wineGetVersionFunction() != nullptr;
#else
  return false;
#endif
}

std::string wineVersion() {
#ifdef _WIN32
  if (WineGetVersion get = wineGetVersionFunction()) return get();
#endif
  return {};
}

}  // namespace tidewell::test
