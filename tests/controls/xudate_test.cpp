// The four date kinds on fixed local times.
#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "controls/xudate.h"

namespace {

// Checks date texts for local times built from calendar fields, so the expected strings hold in
// whatever time zone the test runs. A table covers fixed moments, and a second test compares
// today's text with one made from the clock.
time_t localTime(int year, int month, int day, int hour, int minute) {
  struct tm when {};
  when.tm_year = year - 1900;
  when.tm_mon = month - 1;
  when.tm_mday = day;
  when.tm_hour = hour;
  when.tm_min = minute;
  // Lets mktime work out whether daylight saving applies on that date.
  when.tm_isdst = -1;
  return mktime(&when);
}

struct DateCase {
  int32_t kind;
  time_t when;
  std::string expected;
};

TEST(XuDateTest, KindsOnFixedTimes) {
  const time_t newYear = localTime(2000, 1, 1, 0, 0);
  const time_t evening = localTime(2024, 11, 5, 21, 7);
  // The order matters: the last two rows expect the text left by the kind 3 row before them.
  const DateCase cases[] = {
      {0, newYear, "000101"},        {1, newYear, "(000101/00:00)"},
      {2, newYear, "20000101"},      {3, newYear, "(20000101/00:00)"},
      {0, evening, "241105"},        {1, evening, "(241105/21:07)"},
      {2, evening, "20241105"},      {3, evening, "(20241105/21:07)"},
      {4, newYear, "(20241105/21:07)"},  // other kinds leave the buffer as it was
      {-1, newYear, "(20241105/21:07)"},
  };
  for (const auto& c : cases) EXPECT_EQ(XuDateStringAt(c.kind, c.when), c.expected) << c.kind;
}

TEST(XuDateTest, TodayIsTheLocalDate) {
  const time_t before = time(nullptr);
  const std::string today = XuDateString(2);
  const std::string expected = XuDateStringAt(2, before);
  // A day may begin between the two readings.
  if (today != expected) {
    EXPECT_EQ(today, XuDateStringAt(2, time(nullptr)));
  }
  EXPECT_EQ(today.size(), 8u);
}

}  // namespace
