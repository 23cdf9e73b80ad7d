#pragma once
// The engine's API at the level the build chose: WebKitGTK 4.1 (on GTK 3)
// or 6.0 (on GTK 4). The code in this folder, what both backends share of
// the engine and of GTK, is written once against what both levels have and
// built for the chosen one; where they differ, it says so by LOMIR_WEBKIT_API.
#if LOMIR_WEBKIT_API == 60
#include <webkit/webkit.h>
#elif LOMIR_WEBKIT_API == 41
#include <webkit2/webkit2.h>
#else
#error "LOMIR_WEBKIT_API names no engine API level (41 or 60)"
#endif
