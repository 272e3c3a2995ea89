// The window core: messages, queues, timers, subclassing, geometry, z-order and
// destruction, on real GTK windows.
#include <gtest/gtest.h>
#include <atomic>

#include <thread>
#include <vector>

#include "platform/error.h"
#include "platform/internal.h"
#include "platform/queue.h"
#include "platform/system.h"
#include "platform/window.h"
#include "support/desktop.h"
#include "support/displaypoint.h"
#include "support/pump.h"

using namespace pm;
using testsupport::pumpFor;
using testsupport::pumpUntil;

namespace {

struct Seen {
  HWND hwnd;
  uint32_t msg;
  MPARAM mp1, mp2;
  std::thread::id thread;
};
std::vector<Seen> seen;

// Records every message of interest; everything else goes to the default procedure.
MRESULT recorderProc(HWND hwnd, uint32_t msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_PAINT: {
      seen.push_back({hwnd, msg, mp1, mp2, std::this_thread::get_id()});
      return 0;
    }
    case WM_USER:
    case WM_USER + 1:
    case WM_TIMER:
    case WM_DESTROY:
    case WM_SIZE:
    case WM_BUTTON1DOWN:
    case WM_BUTTON1UP:
    case WM_BUTTON1CLICK:
    case WM_BUTTON1DBLCLK:
    case WM_CREATE:
      seen.push_back({hwnd, msg, mp1, mp2, std::this_thread::get_id()});
      return 0;
    default:
      return defWindowProc(hwnd, msg, mp1, mp2);
  }
}

// What arrived of one message; a paint that a loaded machine brings late is not among it.
std::vector<Seen> seenOf(uint32_t msg) {
  std::vector<Seen> out;
  for (auto& s : seen)
    if (s.msg == msg) out.push_back(s);
  return out;
}

std::vector<uint32_t> messagesOf(HWND hwnd, std::initializer_list<uint32_t> only) {
  std::vector<uint32_t> out;
  for (auto& s : seen)
    if (s.hwnd == hwnd && std::find(only.begin(), only.end(), s.msg) != only.end())
      out.push_back(s.msg);
  return out;
}

class WindowCore : public ::testing::Test {
 protected:
  void SetUp() override {
    registerClass("TestRecorder", recorderProc, CS_SIZEREDRAW, 8);
    seen.clear();
    top = createWindow(HWND_DESKTOP, "TestRecorder", "", WS_VISIBLE, 100, 100, 300, 200, 0,
                       HWND_TOP, 1);
    ASSERT_NE(top, 0u);
    pumpUntil([&] { return gtk_widget_get_mapped(detail::find(top)->widget); });
    seen.clear();
  }
  void TearDown() override {
    destroyWindow(top);
    pumpFor(10);
  }
  HWND child(int32_t x, int32_t y, int32_t cx, int32_t cy, uint16_t id = 2) {
    return createWindow(top, "TestRecorder", "", WS_VISIBLE, x, y, cx, cy, top, HWND_TOP, id);
  }
  HWND top = 0;
};

TEST_F(WindowCore, SendRunsAtOnceWhilePostWaitsForTheLoop) {
  postMsg(top, WM_USER, 1, 0);
  sendMsg(top, WM_USER + 1, 2, 0);
  EXPECT_EQ(messagesOf(top, {WM_USER, WM_USER + 1}), std::vector<uint32_t>{WM_USER + 1});
  ASSERT_TRUE(pumpUntil([&] { return messagesOf(top, {WM_USER}).size() == 1; }));
  EXPECT_EQ(messagesOf(top, {WM_USER, WM_USER + 1}),
            (std::vector<uint32_t>{WM_USER + 1, WM_USER}));
}

TEST_F(WindowCore, PostedMessagesKeepTheirOrder) {
  for (int i = 0; i < 100; ++i) postMsg(top, WM_USER, i, 0);
  ASSERT_TRUE(pumpUntil([&] { return seenOf(WM_USER).size() == 100; }));
  for (int i = 0; i < 100; ++i) EXPECT_EQ(seenOf(WM_USER)[i].mp1, i);
}

TEST_F(WindowCore, PostFromAWorkerArrivesOnTheMainThread) {
  std::thread worker([h = top] {
    createMsgQueue();
    postMsg(h, WM_USER, 42, 0);
    destroyMsgQueue();
  });
  worker.join();
  ASSERT_TRUE(pumpUntil([&] { return !seenOf(WM_USER).empty(); }));
  EXPECT_EQ(seenOf(WM_USER)[0].mp1, 42);
  EXPECT_EQ(seenOf(WM_USER)[0].thread, std::this_thread::get_id());
}

TEST_F(WindowCore, SendFromAWorkerRunsOnTheOwningThreadAndReturnsTheResult) {
  MRESULT got = -1;
  std::thread worker([&, h = top] { got = sendMsg(h, WM_USER, 7, 0) + 5; });
  // Joined only once the send was answered: the worker waits for this thread's loop.
  EXPECT_TRUE(pumpUntil([&] { return !seenOf(WM_USER).empty(); }, 20000));
  worker.join();
  EXPECT_EQ(got, 5);
  ASSERT_FALSE(seenOf(WM_USER).empty());
  EXPECT_EQ(seenOf(WM_USER)[0].thread, std::this_thread::get_id());
}

// A window of a worker thread that, asked by the main thread, asks the main thread's
// window back while the main thread still waits for its answer.
HWND askBackTo = 0;
MRESULT askBackProc(HWND hwnd, uint32_t msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_USER) return sendMsg(askBackTo, WM_USER + 1, 3, 0) + 10;
  return defWindowProc(hwnd, msg, mp1, mp2);
}

TEST_F(WindowCore, SendsBetweenTwoThreadsWaitingOnEachOtherAreAnswered) {
  registerClass("AskBack", askBackProc, 0, 0);
  askBackTo = top;
  std::atomic<HWND> workerWindow{0};
  std::thread worker([&] {
    createMsgQueue();
    workerWindow = createWindow(HWND_OBJECT, "AskBack", "", 0, 0, 0, 0, 0, 0, HWND_TOP, 0);
    QMSG q;
    while (getMsg(&q)) dispatchMsg(&q);
    destroyWindow(workerWindow);
    destroyMsgQueue();
  });
  ASSERT_TRUE(pumpUntil([&] { return workerWindow != 0u; }));
  EXPECT_EQ(sendMsg(workerWindow, WM_USER, 0, 0), 10);
  EXPECT_EQ(messagesOf(top, {WM_USER + 1}), std::vector<uint32_t>{WM_USER + 1});
  EXPECT_EQ(seen.back().thread, std::this_thread::get_id());
  postMsg(workerWindow, WM_QUIT, 0, 0);
  worker.join();
}

// A worker's window that answers WM_USER + 1 with mp1 + 1 and, after a few posts, ends
// its thread's loop by itself, so that the end races whatever other threads still ask.
std::atomic<int> postsUntilQuit{0};
MRESULT endingProc(HWND hwnd, uint32_t msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_USER + 1) return mp1 + 1;
  if (msg == WM_USER) {
    if (postsUntilQuit.fetch_sub(1) == 1) postQueueMsg(WM_QUIT);
    return 0;
  }
  return defWindowProc(hwnd, msg, mp1, mp2);
}

// Posts, sends from a thread without a queue and sends from a thread with one keep coming
// while the window's thread takes WM_QUIT, destroys its window and its queue. Each round
// is a fresh race; a call that lost it is refused (false or 0), one that won is answered,
// and no caller is left waiting.
TEST(QueueLifetime, CallsRacingTheOwnersEndAreAnsweredOrRefused) {
  registerClass("EndingWorker", endingProc, 0, 0);
  for (int round = 0; round < 300; ++round) {
    postsUntilQuit = 1 + round % 8;
    std::atomic<HWND> h{0};
    std::atomic<int> wrongAnswers{0};
    std::thread owner([&] {
      createMsgQueue();
      h = createWindow(HWND_OBJECT, "EndingWorker", "", 0, 0, 0, 0, 0, 0, HWND_TOP, 0);
      QMSG q;
      while (getMsg(&q)) dispatchMsg(&q);
      destroyWindow(h);
      destroyMsgQueue();
    });
    while (h == 0u) std::this_thread::yield();
    HWND target = h;
    auto asker = [&](bool ownQueue) {
      if (ownQueue) createMsgQueue();
      while (isWindow(target)) {
        MRESULT r = sendMsg(target, WM_USER + 1, 5, 0);
        if (r != 6 && r != 0) ++wrongAnswers;
      }
      if (ownQueue) destroyMsgQueue();
    };
    std::thread poster([&] {
      while (postMsg(target, WM_USER, 0, 0)) {
      }
    });
    std::thread bareSender(asker, false);
    std::thread queuedSender(asker, true);
    poster.join();
    bareSender.join();
    queuedSender.join();
    owner.join();
    ASSERT_EQ(wrongAnswers, 0) << "round " << round;
    EXPECT_FALSE(postMsg(target, WM_USER, 0, 0));
    EXPECT_EQ(sendMsg(target, WM_USER + 1, 5, 0), 0);
  }
}

// Workers set the text of a main-thread window (carried to the main thread) and try to
// start a timer on it (refused: timers belong to the owner) while the main thread destroys
// the window; their last calls fail instead of looking at the freed window.
TEST(QueueLifetime, CallsOnTheOwnerRacingTheWindowsEndFail) {
  registerClass("EndingWorker", endingProc, 0, 0);
  for (int round = 0; round < 300; ++round) {
    HWND h = createWindow(HWND_OBJECT, "EndingWorker", "", 0, 0, 0, 0, 0, 0, HWND_TOP, 0);
    std::atomic<int> applied{0}, done{0};
    std::atomic<bool> timerStarted{false};
    std::thread texter([&] {
      while (setWindowText(h, "text")) ++applied;
      ++done;
    });
    auto askForTimers = [&] {
      while (isWindow(h))
        if (startTimer(h, 1, 1000)) timerStarted = true;
      ++done;
    };
    std::thread timerAsker(askForTimers), secondTimerAsker(askForTimers);
    ASSERT_TRUE(pumpUntil([&] { return applied > round % 4; }, 5000));
    destroyWindow(h);
    ASSERT_TRUE(pumpUntil([&] { return done == 3; }, 5000));
    texter.join();
    timerAsker.join();
    secondTimerAsker.join();
    EXPECT_FALSE(timerStarted);
    EXPECT_FALSE(setWindowText(h, "text"));
  }
}

// A thread that ends its queue but leaves its window: the window stays, and what others
// post or send to it is refused instead of reaching the queue that is gone.
TEST(QueueLifetime, AWindowWhoseThreadEndedItsQueueRefusesPostsAndSends) {
  registerClass("EndingWorker", endingProc, 0, 0);
  HWND left = 0;
  std::thread owner([&] {
    createMsgQueue();
    left = createWindow(HWND_OBJECT, "EndingWorker", "", 0, 0, 0, 0, 0, 0, HWND_TOP, 0);
    destroyMsgQueue();
  });
  owner.join();
  ASSERT_TRUE(isWindow(left));
  EXPECT_FALSE(postMsg(left, WM_USER, 0, 0));
  EXPECT_EQ(sendMsg(left, WM_USER + 1, 5, 0), 0);
  std::thread bareSender([&] { EXPECT_EQ(sendMsg(left, WM_USER + 1, 5, 0), 0); });
  bareSender.join();
}

TEST_F(WindowCore, TimersTickWithTheirIdUntilStopped) {
  ASSERT_EQ(startTimer(top, 124, 20), 124u);
  ASSERT_TRUE(pumpUntil([&] { return messagesOf(top, {WM_TIMER}).size() >= 3; }));
  for (auto& s : seen) {
    if (s.msg == WM_TIMER) {
      EXPECT_EQ(s.mp1, 124);
    }
  }
  // A tick already queued when the timer stops is not delivered either.
  ASSERT_TRUE(pumpUntil([&] {
    QMSG q;
    return peekMsg(&q, false) && q.msg == WM_TIMER;
  }));
  EXPECT_TRUE(stopTimer(top, 124));
  size_t ticks = messagesOf(top, {WM_TIMER}).size();
  pumpFor(120);
  EXPECT_EQ(messagesOf(top, {WM_TIMER}).size(), ticks);
  EXPECT_FALSE(stopTimer(top, 124));
}

MRESULT (*savedProc)(HWND, uint32_t, MPARAM, MPARAM) = nullptr;
MRESULT subclassProc(HWND hwnd, uint32_t msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_USER) return 99;   // handled here, the old procedure never sees it
  return savedProc(hwnd, msg, mp1, mp2);
}

TEST_F(WindowCore, SubclassHandlesItsOwnAndPassesOnTheRest) {
  savedProc = subclassWindow(top, subclassProc);
  ASSERT_EQ(savedProc, recorderProc);
  EXPECT_EQ(sendMsg(top, WM_USER, 0, 0), 99);
  sendMsg(top, WM_USER + 1, 0, 0);
  EXPECT_EQ(messagesOf(top, {WM_USER, WM_USER + 1}), std::vector<uint32_t>{WM_USER + 1});
}

TEST_F(WindowCore, ChildKeepsItsPlaceFromTheBottomLeftWhenTheParentGrows) {
  HWND c = child(10, 20, 50, 30);
  setWindowPos(top, 0, 0, 0, 400, 300, SWP_SIZE);
  ASSERT_TRUE(pumpUntil([&] {
    GtkAllocation a;
    gtk_widget_get_allocation(detail::find(top)->widget, &a);
    return a.height == 300;
  }));
  SWP swp;
  ASSERT_TRUE(queryWindowPos(c, &swp));
  EXPECT_EQ(swp.x, 10);
  EXPECT_EQ(swp.y, 20);
  GtkAllocation a;
  gtk_widget_get_allocation(detail::find(c)->widget, &a);
  EXPECT_EQ(a.x, 10);
  EXPECT_EQ(a.y, 300 - 20 - 30);   // GTK counts from the top
  POINTL p{0, 0};
  mapWindowPoints(c, top, &p, 1);
  EXPECT_EQ(p.x, 10);
  EXPECT_EQ(p.y, 20);
}

TEST_F(WindowCore, SizeChangeSendsOldAndNewSize) {
  HWND c = child(0, 0, 50, 30);
  seen.clear();
  setWindowPos(c, 0, 0, 0, 70, 40, SWP_SIZE);
  ASSERT_EQ(messagesOf(c, {WM_SIZE}).size(), 1u);
  EXPECT_EQ(seen.back().mp1, mpFrom2Short(50, 30));
  EXPECT_EQ(seen.back().mp2, mpFrom2Short(70, 40));
}

TEST_F(WindowCore, TheRaisedOfTwoOverlappingSiblingsGetsTheClick) {
  HWND a = child(10, 10, 100, 100, 2);
  HWND b = child(50, 50, 100, 100, 3);   // created later, so on top
  EXPECT_EQ(queryWindow(top, QW_TOP), b);
  setWindowPos(a, HWND_TOP, 0, 0, 0, 0, SWP_ZORDER);
  EXPECT_EQ(queryWindow(top, QW_TOP), a);
  pumpFor(50);
  seen.clear();
  // (80, 80) from the bottom left lies in both; GDK finds the window under the point.
  // A real pointer click through the X server's test extension.
  SWP t;
  queryWindowPos(top, &t);
  std::string cmd =
      "xdotool mousemove " + testsupport::displayPoint(t.x + 80, t.y + 80) + " click 1";
  ASSERT_TRUE(g_spawn_command_line_sync(cmd.c_str(), nullptr, nullptr, nullptr, nullptr));
  ASSERT_TRUE(pumpUntil([&] { return !messagesOf(a, {WM_BUTTON1CLICK}).empty(); }));
  EXPECT_EQ(messagesOf(a, {WM_BUTTON1DOWN, WM_BUTTON1UP, WM_BUTTON1CLICK}),
            (std::vector<uint32_t>{WM_BUTTON1DOWN, WM_BUTTON1UP, WM_BUTTON1CLICK}));
  EXPECT_TRUE(messagesOf(b, {WM_BUTTON1DOWN}).empty());
  // The point is in a's coordinates: (80 - 10, 80 - 10).
  for (auto& s : seen) {
    if (s.hwnd == a && s.msg == WM_BUTTON1CLICK) {
      EXPECT_EQ(s.mp1, mpFrom2Short(70, 70));
    }
  }

  // A double click: its second press is the double click, and no second click follows.
  // A loaded machine may hold xdotool between the clicks for longer than a double click
  // takes, so that they are two clicks: the pair is tried again then.
  const std::vector<uint32_t> doubleClick{WM_BUTTON1DOWN, WM_BUTTON1UP, WM_BUTTON1CLICK,
                                          WM_BUTTON1DBLCLK, WM_BUTTON1UP};
  std::vector<uint32_t> got;
  for (int attempt = 0; attempt < 3 && got != doubleClick; ++attempt) {
    pumpFor(querySysValue(SV_DBLCLKTIME) + 200);
    seen.clear();
    ASSERT_TRUE(g_spawn_command_line_sync("xdotool click --repeat 2 --delay 60 1", nullptr,
                                          nullptr, nullptr, nullptr));
    ASSERT_TRUE(pumpUntil([&] { return messagesOf(a, {WM_BUTTON1UP}).size() == 2; }));
    pumpFor(50);
    got = messagesOf(a, {WM_BUTTON1DOWN, WM_BUTTON1UP, WM_BUTTON1CLICK, WM_BUTTON1DBLCLK});
  }
  EXPECT_EQ(got, doubleClick);
}

TEST_F(WindowCore, ShowingAWindowKeepsItsPlaceInTheZOrder) {
  HWND below = createWindow(top, "TestRecorder", "", 0, 10, 10, 100, 100, top, HWND_TOP, 2);
  HWND above = child(10, 10, 100, 100, 3);
  pumpFor(30);
  showWindow(below, true);   // shown last, yet still below
  pumpFor(30);
  seen.clear();
  SWP t;
  queryWindowPos(top, &t);
  std::string cmd =
      "xdotool mousemove " + testsupport::displayPoint(t.x + 50, t.y + 50) + " click 1";
  ASSERT_TRUE(g_spawn_command_line_sync(cmd.c_str(), nullptr, nullptr, nullptr, nullptr));
  ASSERT_TRUE(pumpUntil([&] { return !messagesOf(above, {WM_BUTTON1CLICK}).empty(); }));
  EXPECT_TRUE(messagesOf(below, {WM_BUTTON1DOWN}).empty());
}

TEST_F(WindowCore, DestroyedWindowsAnswerNothingAndHandlesAreNotReused) {
  HWND c = child(0, 0, 10, 10);
  HWND grand = createWindow(c, "TestRecorder", "", WS_VISIBLE, 0, 0, 5, 5, c, HWND_TOP, 9);
  seen.clear();
  ASSERT_TRUE(destroyWindow(c));
  // The parent hears of its end first, then its child.
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].hwnd, c);
  EXPECT_EQ(seen[1].hwnd, grand);
  EXPECT_FALSE(isWindow(c));
  EXPECT_FALSE(isWindow(grand));
  EXPECT_EQ(sendMsg(c, WM_USER, 0, 0), 0);
  EXPECT_FALSE(postMsg(c, WM_USER, 0, 0));
  EXPECT_FALSE(setWindowPos(c, 0, 1, 1, 1, 1, SWP_MOVE));
  EXPECT_FALSE(destroyWindow(c));
  HWND next = child(0, 0, 10, 10);
  EXPECT_NE(next, c);
  EXPECT_NE(next, grand);
  queryLastError();
  EXPECT_EQ(sendMsg(0xDEADBEEF, WM_USER, 0, 0), 0);
  EXPECT_EQ(queryLastError(), makeErrorId(SEVERITY_ERROR, PMERR_INVALID_HWND));
  EXPECT_EQ(queryLastError(), 0u);   // asking clears it
}

TEST_F(WindowCore, WindowWordsHoldPointersAndRefuseBadIndexes) {
  int value = 5;
  EXPECT_TRUE(setWindowPtr(top, QWL_USER, reinterpret_cast<MPARAM>(&value)));
  EXPECT_EQ(reinterpret_cast<int*>(queryWindowPtr(top, QWL_USER)), &value);
  EXPECT_TRUE(setWindowPtr(top, 4, 7));
  EXPECT_FALSE(setWindowPtr(top, 8, 1));   // the class has 8 bytes
  EXPECT_FALSE(setWindowPtr(top, 2, 1));
  EXPECT_EQ(queryWindowPtr(top, 8), 0);
}

TEST_F(WindowCore, PaintComesAfterInvalidation) {
  HWND c = child(0, 0, 20, 20);
  ASSERT_TRUE(pumpUntil([&] { return !messagesOf(c, {WM_PAINT}).empty(); }));
  seen.clear();
  invalidateRect(c, nullptr, false);
  updateWindow(c);
  EXPECT_EQ(messagesOf(c, {WM_PAINT}).size(), 1u);
  updateWindow(c);   // nothing invalid any more
  EXPECT_EQ(messagesOf(c, {WM_PAINT}).size(), 1u);
}

TEST_F(WindowCore, PresentationParametersAreInheritedUnlessAsked) {
  HWND c = child(0, 0, 20, 20);
  setPresParamFont(top, "10.Courier");
  setPresParam(top, PP_FOREGROUNDCOLORINDEX, 2);
  EXPECT_EQ(queryPresParamFont(c), "10.Courier");
  EXPECT_EQ(queryPresParamFont(c, QPF_NOINHERIT), "");
  int32_t v = 0;
  EXPECT_TRUE(queryPresParam(c, PP_FOREGROUNDCOLORINDEX, &v));
  EXPECT_EQ(v, 2);
  EXPECT_FALSE(queryPresParam(c, PP_FOREGROUNDCOLORINDEX, &v, QPF_NOINHERIT));
}

MRESULT quitClientProc(HWND hwnd, uint32_t msg, MPARAM mp1, MPARAM mp2) {
  return defWindowProc(hwnd, msg, mp1, mp2);
}

TEST(Frame, CloseRequestReachesTheClientWhoseDefaultPostsQuit) {
  registerClass("TestQuitClient", quitClientProc, 0, 0);
  uint32_t fl = FCF_TITLEBAR | FCF_SIZEBORDER | FCF_SHELLPOSITION;
  HWND client = 0;
  HWND frame = createStdWindow(HWND_DESKTOP, WS_VISIBLE, &fl, "TestQuitClient", "Frame test",
                               0, 0, 1, &client);
  ASSERT_NE(frame, 0u);
  ASSERT_NE(client, 0u);
  EXPECT_EQ(frameClient(frame), client);
  EXPECT_EQ(queryWindowId(client), FID_CLIENT);
  sendMsg(frame, WM_CLOSE, 0, 0);
  QMSG q;
  while (getMsg(&q)) dispatchMsg(&q);
  EXPECT_EQ(q.msg, WM_QUIT);
  destroyWindow(frame);
  EXPECT_FALSE(isWindow(client));
}

TEST(Frame, TheDesktopsCloseRequestEndsTheLoop) {
  registerClass("TestQuitClient", quitClientProc, 0, 0);
  uint32_t fl = FCF_TITLEBAR | FCF_SYSMENU | FCF_SHELLPOSITION;
  HWND client = 0;
  HWND frame = createStdWindow(HWND_DESKTOP, WS_VISIBLE, &fl, "TestQuitClient", "Close me", 0,
                               0, 1, &client);
  // What a window manager's close button sends: a delete request to the toplevel.
  gtk_window_close(GTK_WINDOW(detail::find(frame)->toplevel));
  QMSG q;
  while (getMsg(&q)) dispatchMsg(&q);
  EXPECT_EQ(q.msg, WM_QUIT);
  EXPECT_TRUE(isWindow(frame));   // closing asks; destroying is the program's decision
  destroyWindow(frame);
}

TEST(Frame, AFrameInsideAWindowHasItsClientFillIt) {
  registerClass("TestQuitClient", quitClientProc, 0, 0);
  uint32_t pfl = FCF_TITLEBAR | FCF_SHELLPOSITION;
  HWND outerClient = 0;
  HWND outer = createStdWindow(HWND_DESKTOP, WS_VISIBLE, &pfl, "TestQuitClient", "Outer", 0, 0,
                               1, &outerClient);
  uint32_t fl = FCF_BORDER | FCF_NOBYTEALIGN;
  HWND client = 0;
  HWND inner = createStdWindow(outerClient, 0, &fl, "TestQuitClient", "", 0, 0, 0, &client);
  ASSERT_NE(inner, 0u);
  EXPECT_EQ(queryWindow(inner, QW_PARENT), outerClient);
  setWindowPos(inner, HWND_TOP, 10, 10, 120, 30, SWP_MOVE | SWP_SIZE | SWP_SHOW | SWP_ZORDER);
  SWP s;
  queryWindowPos(client, &s);
  EXPECT_EQ(s.cx, 120);
  EXPECT_EQ(s.cy, 30);
  destroyWindow(outer);
}

TEST(Frame, AFrameWithoutSizingBorderStillTakesTheProgramsSize) {
  registerClass("TestQuitClient", quitClientProc, 0, 0);
  uint32_t fl = FCF_BORDER;
  HWND client = 0;
  HWND frame = createStdWindow(HWND_DESKTOP, 0, &fl, "TestQuitClient", "", 0, 0, 0, &client);
  setWindowPos(frame, 0, 200, 200, 150, 40, SWP_MOVE | SWP_SIZE | SWP_SHOW);
  ASSERT_TRUE(pumpUntil([&] {
    SWP s;
    queryWindowPos(client, &s);
    return s.cx == 150 && s.cy == 40;
  }));
  destroyWindow(frame);
}

TEST(Frame, TheDesktopsWindowsCanBeEnumeratedAndEveryWindowHasAUserWord) {
  registerClass("TestQuitClient", quitClientProc, 0, 0);
  HWND a = createWindow(HWND_DESKTOP, "TestQuitClient", "", 0, 0, 0, 10, 10, 0, HWND_TOP, 1);
  HWND henum = beginEnumWindows(HWND_DESKTOP);
  ASSERT_NE(henum, 0u);
  bool seenA = false;
  for (HWND h; (h = getNextWindow(henum));) seenA |= h == a;
  endEnumWindows(henum);
  EXPECT_TRUE(seenA);
  EXPECT_TRUE(setWindowPtr(a, QWL_USER, 77));   // a class without words of its own
  EXPECT_EQ(queryWindowPtr(a, QWL_USER), 77);
  destroyWindow(a);
}

TEST(Frame, ClientFillsTheFrameAndFollowsItsSize) {
  registerClass("TestQuitClient", quitClientProc, 0, 0);
  uint32_t fl = FCF_TITLEBAR | FCF_SIZEBORDER;
  HWND client = 0;
  HWND frame = createStdWindow(HWND_DESKTOP, 0, &fl, "TestQuitClient", "Frame test", 0, 0, 1,
                               &client);
  setWindowPos(frame, 0, 100, 100, 500, 400, SWP_MOVE | SWP_SIZE | SWP_SHOW);
  ASSERT_TRUE(pumpUntil([&] {
    SWP s;
    queryWindowPos(client, &s);
    return s.cx == 500 && s.cy == 400;
  }));
  SWP f;
  queryWindowPos(frame, &f);
  EXPECT_EQ(f.x, 100);
  EXPECT_EQ(f.y, 100);
  destroyWindow(frame);
}

// What the display says of a frame's place and size, in the layer's desktop coordinates.
SWP displayedPos(HWND frame) {
  GdkWindow* win = gtk_widget_get_window(detail::find(frame)->toplevel);
  SWP s{};
  gdk_window_get_origin(win, &s.x, &s.y);
  s.cx = gdk_window_get_width(win);
  s.cy = gdk_window_get_height(win);
  s.y = desktopHeight() - s.y - s.cy;
  return s;
}

// Applies a record and waits until the display has carried it out and the frame has heard
// of it; returns the record read back then.
SWP applyRecord(HWND frame, const SWP& r) {
  setWindowPos(frame, 0, r.x, r.y, r.cx, r.cy, SWP_MOVE | SWP_SIZE);
  SWP back{};
  bool settled = pumpUntil([&] {
    queryWindowPos(frame, &back);
    SWP shown = displayedPos(frame);
    return shown.cx == r.cx && shown.cy == r.cy && back.x == shown.x && back.y == shown.y &&
           back.cx == shown.cx && back.cy == shown.cy;
  });
  EXPECT_TRUE(settled) << "the frame never learnt where the display put it";
  return back;
}

// Saved places, leaving presentation mode and the floating window all apply records read
// from the frame; with or without a window manager, the frame stays where it is.
TEST(Frame, APositionRecordAppliedAndReadBackIsTheSameRecord) {
  registerClass("TestQuitClient", quitClientProc, 0, 0);
  uint32_t fl = FCF_TITLEBAR | FCF_SYSMENU | FCF_SIZEBORDER | FCF_MINMAX;
  HWND client = 0;
  HWND frame = createStdWindow(HWND_DESKTOP, 0, &fl, "TestQuitClient", "Record", 0, 0, 1,
                               &client);
  setWindowPos(frame, 0, 200, 300, 500, 400, SWP_MOVE | SWP_SIZE | SWP_SHOW);
  ASSERT_TRUE(pumpUntil([&] { return gtk_widget_get_mapped(detail::find(frame)->toplevel); }));
  SWP record{};
  record.x = 240, record.y = 260, record.cx = 520, record.cy = 380;
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    SWP back = applyRecord(frame, record);
    EXPECT_EQ(back.x, record.x);
    EXPECT_EQ(back.y, record.y);
    EXPECT_EQ(back.cx, record.cx);
    EXPECT_EQ(back.cy, record.cy);
    record = back;
    record.cx += 10;   // each round a size of its own, so that its arrival can be seen
  }
  // Presentation mode takes the window manager's frame away and gives it back.
  GdkWindow* win = gtk_widget_get_window(detail::find(frame)->toplevel);
  for (bool present : {false, true}) {
    SCOPED_TRACE(present ? "frame controls back" : "frame controls away");
    setFrameControls(frame, present);
    SWP back{};
    EXPECT_TRUE(pumpUntil([&] {
      GdkRectangle outer;
      gdk_window_get_frame_extents(win, &outer);
      bool decorated = outer.width > gdk_window_get_width(win);
      queryWindowPos(frame, &back);
      SWP shown = displayedPos(frame);
      return decorated == (present && testsupport::windowManagerRuns()) &&
             back.x == shown.x && back.y == shown.y;
    }));
    EXPECT_EQ(back.x, record.x);
    EXPECT_EQ(back.y, record.y);
  }
  destroyWindow(frame);
}

}  // namespace

namespace {

std::vector<uint32_t> minMaxStates;
std::vector<std::pair<HWND, MPARAM>> focusChanges;   // (window, gaining flag)
std::vector<MPARAM> chars;
std::vector<MPARAM> contextMenus;   // mp2 of each WM_CONTEXTMENU

MRESULT stateClientProc(HWND hwnd, uint32_t msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_MINMAXFRAME:
      minMaxStates.push_back(reinterpret_cast<SWP*>(mp2)->fl &
                             (SWP_MINIMIZE | SWP_MAXIMIZE | SWP_RESTORE));
      return 0;
    case WM_SETFOCUS:
      focusChanges.push_back({hwnd, mp2});
      return 0;
    case WM_CHAR:
      chars.push_back(mp2);
      return 1;
    case WM_CONTEXTMENU:
      contextMenus.push_back(mp2);
      return 1;
    default:
      return defWindowProc(hwnd, msg, mp1, mp2);
  }
}

// Asks the window manager as a task bar does: "windowminimize" or "windowactivate".
void askWindowManager(const char* what, HWND frame) {
  GdkWindow* win = gtk_widget_get_window(detail::find(frame)->toplevel);
  gchar* cmd = g_strdup_printf("xdotool %s %lu", what, gdk_x11_window_get_xid(win));
  ASSERT_TRUE(g_spawn_command_line_sync(cmd, nullptr, nullptr, nullptr, nullptr));
  g_free(cmd);
}

TEST(Frame, MinimiseMaximiseAndRestoreReachTheClientOnce) {
  registerClass("TestStateClient", stateClientProc, 0, 0);
  uint32_t fl = FCF_TITLEBAR | FCF_SIZEBORDER | FCF_SHELLPOSITION;
  HWND client = 0;
  HWND frame = createStdWindow(HWND_DESKTOP, WS_VISIBLE, &fl, "TestStateClient", "State", 0, 0,
                               1, &client);
  // A window manager takes state changes of a window it has not taken on yet as the state
  // it starts in, and may start it in one of them only.
  ASSERT_TRUE(pumpUntil([&] { return testsupport::onScreen(detail::find(frame)->toplevel); }));
  minMaxStates.clear();
  if (testsupport::windowManagerRuns()) {
    // What the user does through the window manager is announced.
    askWindowManager("windowminimize", frame);
    EXPECT_TRUE(pumpUntil([] { return minMaxStates.size() == 1; }));
    askWindowManager("windowactivate", frame);
    EXPECT_TRUE(pumpUntil([] { return minMaxStates.size() == 2; }));
    EXPECT_EQ(minMaxStates, (std::vector<uint32_t>{SWP_MINIMIZE, SWP_RESTORE}));
    ASSERT_TRUE(pumpUntil([&] { return testsupport::onScreen(detail::find(frame)->toplevel); }));
    minMaxStates.clear();
  }
  setWindowPos(frame, 0, 0, 0, 0, 0, SWP_MAXIMIZE);
  setWindowPos(frame, 0, 0, 0, 0, 0, SWP_MAXIMIZE);   // no change, no message
  setWindowPos(frame, 0, 0, 0, 0, 0, SWP_MINIMIZE);
  setWindowPos(frame, 0, 0, 0, 0, 0, SWP_RESTORE);
  pumpFor(100);   // state events from the display must not repeat what was announced
  EXPECT_EQ(minMaxStates, (std::vector<uint32_t>{SWP_MAXIMIZE, SWP_MINIMIZE, SWP_RESTORE}));
  destroyWindow(frame);
}

std::vector<std::pair<HWND, uint16_t>> typed;   // (client, character)
MRESULT typingClientProc(HWND hwnd, uint32_t msg, MPARAM mp1, MPARAM mp2) {
  if (msg != WM_CHAR) return defWindowProc(hwnd, msg, mp1, mp2);
  if (!(short1FromMp(mp1) & KC_KEYUP)) typed.push_back({hwnd, short1FromMp(mp2)});
  return 1;
}

// Another program may move the focus after the user's last key into ours (xdotool here,
// to a window it finds); a frame activated then still gets the keys, with or without a
// window manager.
TEST(Frame, AFrameActivatedAfterAnotherProgramMovedTheFocusGetsTheKeys) {
  registerClass("TestTypingClient", typingClientProc, 0, 0);
  uint32_t fl = FCF_TITLEBAR | FCF_SIZEBORDER | FCF_SHELLPOSITION;
  HWND clients[2] = {0, 0}, frames[2];
  GtkWidget* tops[2];
  for (int i : {0, 1}) {
    frames[i] = createStdWindow(HWND_DESKTOP, WS_VISIBLE, &fl, "TestTypingClient", "Keys", 0, 0,
                                1, &clients[i]);
    tops[i] = detail::find(frames[i])->toplevel;
    ASSERT_TRUE(pumpUntil([&] { return testsupport::onScreen(tops[i]); }));
  }
  auto typeInto = [&](int i, const char* key) {
    typed.clear();
    ASSERT_TRUE(g_spawn_command_line_sync((std::string("xdotool key ") + key).c_str(), nullptr,
                                          nullptr, nullptr, nullptr));
    ASSERT_TRUE(pumpUntil([] { return !typed.empty(); }));
    EXPECT_EQ(typed[0], std::make_pair(clients[i], static_cast<uint16_t>(key[0])));
  };
  setActiveWindow(frames[0]);
  ASSERT_TRUE(pumpUntil([&] { return gtk_window_is_active(GTK_WINDOW(tops[0])); }));
  typeInto(0, "x");
  gchar* cmd = g_strdup_printf("xdotool windowfocus %lu",
                               gdk_x11_window_get_xid(gtk_widget_get_window(tops[1])));
  ASSERT_TRUE(g_spawn_command_line_sync(cmd, nullptr, nullptr, nullptr, nullptr));
  g_free(cmd);
  ASSERT_TRUE(pumpUntil([&] { return gtk_window_is_active(GTK_WINDOW(tops[1])); }));
  setActiveWindow(frames[0]);
  EXPECT_TRUE(pumpUntil([&] { return gtk_window_is_active(GTK_WINDOW(tops[0])); }));
  typeInto(0, "y");
  for (HWND f : frames) destroyWindow(f);
}

TEST(Frame, FocusMovesWithMessagesAndKeysReachTheFocusWindow) {
  registerClass("TestStateClient", stateClientProc, 0, 0);
  uint32_t fl = FCF_TITLEBAR | FCF_SIZEBORDER | FCF_SHELLPOSITION;
  HWND client = 0;
  HWND frame = createStdWindow(HWND_DESKTOP, WS_VISIBLE, &fl, "TestStateClient", "Focus", 0, 0,
                               1, &client);
  HWND a = createWindow(client, "TestStateClient", "", WS_VISIBLE, 0, 0, 50, 50, client,
                        HWND_TOP, 5);
  setActiveWindow(frame);
  pumpFor(50);
  focusChanges.clear();
  chars.clear();
  ASSERT_TRUE(setFocus(client));
  ASSERT_TRUE(setFocus(a));
  EXPECT_EQ(queryFocus(), a);
  EXPECT_EQ(focusChanges, (std::vector<std::pair<HWND, MPARAM>>{{client, 1}, {client, 0}, {a, 1}}));
  ASSERT_TRUE(g_spawn_command_line_sync("xdotool key x", nullptr, nullptr, nullptr, nullptr));
  ASSERT_TRUE(pumpUntil([] { return !chars.empty(); }));
  EXPECT_EQ(short1FromMp(chars[0]), 'x');
  contextMenus.clear();
  ASSERT_TRUE(g_spawn_command_line_sync("xdotool key shift+F10", nullptr, nullptr, nullptr, nullptr));
  ASSERT_TRUE(pumpUntil([] { return !contextMenus.empty(); }));
  EXPECT_EQ(short2FromMp(contextMenus[0]), 0);   // asked for with the keyboard
  SWP t;
  queryWindowPos(frame, &t);
  std::string cmd =
      "xdotool mousemove " + testsupport::displayPoint(t.x + 20, t.y + 20) + " click 3";
  ASSERT_TRUE(g_spawn_command_line_sync(cmd.c_str(), nullptr, nullptr, nullptr, nullptr));
  ASSERT_TRUE(pumpUntil([] { return contextMenus.size() == 2; }));
  EXPECT_EQ(short2FromMp(contextMenus[1]), 1);   // with the pointer
  destroyWindow(frame);
}

}  // namespace
