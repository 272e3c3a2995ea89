// The address helpers of navigation: pure functions over zero-terminated texts, used by the
// URL bar, the dialogs, the QuickList and the launcher. Thread-safe except where a result
// lives in a shared buffer (said below).
#pragma once
#include <cstdint>

// Backslashes become slashes in text itself; the copy is trimmed, cut to 255 characters,
// freed of carriage returns, and a bare "file:" drive or root gets its final "." (see the
// table tests). The result lives in one buffer that the next call overwrites (main thread).
const char* NormalizeAddress(char* text);
// Trims text in place; a text without a known scheme, not beginning with "/", that holds
// a "." becomes "http://" + text. Result in a buffer the next call overwrites (main thread).
const char* CompleteAddress(char* text);
// 1 web, 2 mail ("mailto:"), 3 ftp ("ftp:"), 4 file ("file:"); letter case ignored.
int32_t ClassifyLink(const char* url);
// 1 when the tag check should scan url (reads browserState.currentUrl).
int32_t IsHtmlAddress(const char* url);
