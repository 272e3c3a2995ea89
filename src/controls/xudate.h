// Today's local date as text in the four forms the data files and titles use.
#pragma once
#include <cstdint>
#include <ctime>

// Kind 0 "YYMMDD", 1 "(YYMMDD/HH:MM)", 2 "YYYYMMDD", 3 "(YYYYMMDD/HH:MM)", where YY is the
// year modulo 100. All kinds share one buffer that the next call overwrites; any other
// kind returns that buffer as the previous call left it.
const char* XuDateString(int32_t kind);

// The same for the local time of when, for callers and tests with a clock of their own.
const char* XuDateStringAt(int32_t kind, time_t when);
