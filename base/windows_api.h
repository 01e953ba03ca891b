// The Windows API, included one way everywhere: without the min/max macros
// that break std::min, and without the rarely used parts that slow builds.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
