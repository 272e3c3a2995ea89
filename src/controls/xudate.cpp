// Date texts of the library.
#include "controls/xudate.h"

#include <cstdio>

// Writes a local time into one static buffer, the date digits first and then, for odd kinds, the
// clock around them, so callers must copy a text they want to keep.
const char* XuDateString(int32_t kind) { return XuDateStringAt(kind, time(nullptr)); }

const char* XuDateStringAt(int32_t kind, time_t when) {
  static char buffer[64];
  struct tm local {};
  if (kind < 0 || kind > 3 || !localtime_r(&when, &local)) return buffer;
  const int year = local.tm_year + 1900;
  char digits[40];
  // 5 March 2009 becomes 090305 here and 20090305 below.
  if (kind < 2)
    snprintf(digits, sizeof digits, "%02d%02d%02d", year % 100, local.tm_mon + 1, local.tm_mday);
  else
    snprintf(digits, sizeof digits, "%04d%02d%02d", year, local.tm_mon + 1, local.tm_mday);
  if (kind % 2 == 1)
    snprintf(buffer, sizeof buffer, "(%s/%02d:%02d)", digits, local.tm_hour, local.tm_min);
  else
    snprintf(buffer, sizeof buffer, "%s", digits);
  return buffer;
}
