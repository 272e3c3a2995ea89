// System services: event semaphores across threads, threads with their stacks, the
// clipboard, system values and system information.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <pthread.h>
#include <sys/utsname.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <string>

#include "platform/system.h"
#include "platform/window.h"

using namespace pm;

namespace {

// Calls the services directly and compares the results with fixed values or with what GTK,
// pthreads, /proc and uname report. Semaphores are tried on one thread first, then as the signal
// between a started thread and the test. Objects handed to a thread sit on the test's stack, so
// waitThread has to return before they go out of scope. The desktop tests need a display that GTK
// can open.
TEST(EventSem, PostAndResetReportTheirState) {
  EventSem sem;
  // Starts at 99 so that the 0 below proves reset writes the count even when it reports
  // ERROR_ALREADY_RESET.
  uint32_t count = 99;
  EXPECT_EQ(sem.reset(&count), ERROR_ALREADY_RESET);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(sem.post(), NO_ERROR);
  EXPECT_EQ(sem.post(), ERROR_ALREADY_POSTED);
  EXPECT_EQ(sem.postCount(), 2u);
  EXPECT_EQ(sem.reset(&count), NO_ERROR);
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(sem.reset(), ERROR_ALREADY_RESET);
}

TEST(EventSem, WaitEndsAtItsLimitWhileReset) {
  EventSem sem;
  EXPECT_EQ(sem.wait(0), ERROR_TIMEOUT);
  EXPECT_EQ(sem.wait(30), ERROR_TIMEOUT);
  sem.post();
  EXPECT_EQ(sem.wait(0), NO_ERROR);
  EXPECT_EQ(sem.postCount(), 1u);   // waiting leaves the count alone
}

struct PostLater {
  EventSem* sem;
  EventSem started;
};

TEST(EventSem, WaitEndsWhenAnotherThreadPosts) {
  EventSem sem;
  PostLater job{&sem, {}};
  int tid = beginThread(
      [](void* p) {
        auto* job = static_cast<PostLater*>(p);
        job->started.post();
        g_usleep(20000);   // lets the main thread reach its wait first
        job->sem->post();
      },
      &job, 32768);
  ASSERT_GT(tid, 0);
  // Waits until the thread runs, so that its start-up time does not count against the pause before
  // its post.
  ASSERT_EQ(job.started.wait(SEM_INDEFINITE_WAIT), NO_ERROR);
  EXPECT_EQ(sem.wait(SEM_INDEFINITE_WAIT), NO_ERROR);
  EXPECT_TRUE(waitThread(tid));
}

struct StackProbe {
  std::atomic<size_t> stackSize{0};
};

// Runs on the new thread, since pthread_self has to name the thread being measured. A failed query
// stores 0, which falls short of the 512 KB case.
void probeStack(void* p) {
  pthread_attr_t attr;
  size_t size = 0;
  if (pthread_getattr_np(pthread_self(), &attr) == 0) {
    pthread_attr_getstacksize(&attr, &size);
    pthread_attr_destroy(&attr);
  }
  static_cast<StackProbe*>(p)->stackSize = size;
}

TEST(Threads, RunWithTheStackAskedForButNeverBelowTheFloor) {
  // The two small requests are held only to minThreadStack; the last must get its full 512 * 1024
  // = 524288 bytes.
  const struct {
    uint32_t asked;
    size_t atLeast;
  } cases[] = {{8192, minThreadStack}, {32768, minThreadStack}, {512 * 1024, 512 * 1024}};
  for (const auto& c : cases) {
    StackProbe probe;
    int tid = beginThread(probeStack, &probe, c.asked);
    ASSERT_GT(tid, 0) << c.asked;
    ASSERT_TRUE(waitThread(tid));
    EXPECT_GE(probe.stackSize.load(), c.atLeast) << c.asked;
    EXPECT_FALSE(waitThread(tid)) << "a thread is waited for once";
  }
  EXPECT_FALSE(waitThread(-1));
}

TEST(Clipboard, TextMakesTheRoundTrip) {
  // The bytes c3 bc form one UTF-8 character, so non-ASCII text and a line break are both covered.
  const char* text = "Korvid \xc3\xbc line one\nline two";
  ASSERT_TRUE(clipboardSetText(text));
  EXPECT_TRUE(clipboardHasText());
  EXPECT_EQ(clipboardQueryText(), text);
  ASSERT_TRUE(clipboardSetText("second"));
  EXPECT_EQ(clipboardQueryText(), "second");
}

TEST(Alarm, KnowsOnlyItsThreeKinds) {
  EXPECT_TRUE(alarm(WA_WARNING));
  EXPECT_TRUE(alarm(WA_ERROR));
  EXPECT_FALSE(alarm(3));
}

// The name must be that of an int property, as g_object_get writes through the pointer by the
// property's own type.
int settingInt(const char* name) {
  gint value = 0;
  g_object_get(gtk_settings_get_default(), name, &value, nullptr);
  return value;
}

TEST(SysValues, ComeFromTheDisplayAndTheDesktopSettings) {
  const struct {
    int sv;
    int32_t expected;
  } cases[] = {
      {SV_CXSCREEN, desktopWidth()},
      {SV_CYSCREEN, desktopHeight()},
      {SV_DBLCLKTIME, settingInt("gtk-double-click-time")},
      {SV_CXDBLCLK, settingInt("gtk-double-click-distance")},
      {SV_CXICON, 32},
      {SV_CYICON, 32},
      {SV_CXPOINTER, 32},
      {SV_CYPOINTER, 32},
      {SV_CXSIZEBORDER, 4},
      {SV_MOUSEPRESENT, 1},
      {SV_CMOUSEBUTTONS, 3},
      {SV_SWAPBUTTON, 0},
      {SV_DEBUG, 0},
      {SV_MONOICONS, 0},
      {7, 0},   // a number without a value
  };
  for (const auto& c : cases) EXPECT_EQ(querySysValue(c.sv), c.expected) << "SV " << c.sv;
  EXPECT_GT(querySysValue(SV_CXVSCROLL), 0);
  EXPECT_GT(querySysValue(SV_CYMENU), 0);
  EXPECT_GT(querySysValue(SV_CTIMERS), 100);
}

TEST(SysValues, WorkAreaLiesOnTheDesktop) {
  RECTL area{};
  ASSERT_TRUE(queryDesktopWorkArea(&area));
  EXPECT_GE(area.xLeft, 0);
  EXPECT_GE(area.yBottom, 0);
  EXPECT_LE(area.xRight, desktopWidth());
  EXPECT_LE(area.yTop, desktopHeight());
  // Panels may take some of the desktop, but not half: at a width of 1920 the area must be wider
  // than 960.
  EXPECT_GT(area.xRight - area.xLeft, desktopWidth() / 2);
  EXPECT_GT(area.yTop - area.yBottom, desktopHeight() / 2);
}

TEST(SystemInfo, ReportsMemoryAndKernelVersion) {
  SystemInfo info{};
  ASSERT_TRUE(querySystemInfo(&info));
  std::ifstream meminfo("/proc/meminfo");
  std::string key;
  uint64_t kb = 0;
  meminfo >> key >> kb;
  ASSERT_EQ(key, "MemTotal:");
  // The kernel counts in units of 1024 bytes here: 2048 kB is 2097152 bytes.
  EXPECT_EQ(info.totalMemory, kb * 1024);
  struct utsname names;
  ASSERT_EQ(uname(&names), 0);
  std::string prefix = std::to_string(info.versionMajor) + "." + std::to_string(info.versionMinor) +
                       "." + std::to_string(info.revision);
  // rfind with position 0 matches only at the start, so 6.1.0 fits a release such as
  // 6.1.0-18-generic.
  EXPECT_EQ(std::string(names.release).rfind(prefix, 0), 0u) << names.release;
  EXPECT_GT(info.versionMajor, 0u);
  EXPECT_EQ(info.bootDrive, 3u);
}

}  // namespace
