#pragma once
// The one way this code base includes <windows.h>: lean, without the min/max
// macros, and with the wide (UTF-16) forms of the Win32 calls. Include it first
// in Win32 implementation files only, never in a portable header.

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef UNICODE
#define UNICODE
#endif
#ifndef _UNICODE
#define _UNICODE
#endif

#include <windows.h>
