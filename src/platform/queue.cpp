// Message queues: one per thread. The main thread's queue is a GSource of the GLib main
// loop, so posted messages also flow while GTK runs a nested loop of its own. A queue is
// shared by its thread, its windows and the threads posting or sending to it at the moment,
// so it outlives an end of its thread that races them.
#include "platform/queue.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include "platform/internal.h"

namespace pm::detail {

struct SentMsg {
  HWND hwnd;
  uint32_t msg;
  MPARAM mp1, mp2;
  const std::function<MRESULT()>* call = nullptr;  // instead of a message
  // The sender's queue, woken at the end (the sender holds it while it waits); none: sentDone.
  ThreadQueue* from = nullptr;
  MRESULT result = 0;
  bool done = false;
};

struct ThreadQueue {
  std::thread::id thread;
  GMainContext* context = nullptr;   // only for the main thread
  GSource* source = nullptr;
  std::deque<QMSG> local;            // posted by the owning thread itself
  std::mutex lock;                   // guards incoming, sent and the waits below
  std::condition_variable wake;
  std::deque<QMSG> incoming;         // posted by other threads
  std::deque<SentMsg*> sent;         // sent by other threads, waiting for their result
  std::condition_variable sentDone;
  bool closed = false;               // ended by its thread: posts and sends are refused
  std::atomic<bool> hasIncoming{false};
  std::vector<int> getMsgDepths;     // main-loop depth of each getMsg now waiting
  uint32_t sinceIteration = 0;
};

namespace {

// The thread's queue: the reference that the thread holds, and the same as a plain pointer
// for the paths that post and send on the thread itself.
thread_local std::shared_ptr<ThreadQueue> tlsOwned;
thread_local ThreadQueue* tlsQueue = nullptr;
const gint64 startTime = g_get_monotonic_time();

// Timers are keyed by window and id; a tick that finds a WM_TIMER of the same key still
// queued does not post another, as timer messages are not meant to pile up.
struct TimerKey {
  HWND hwnd;
  uint32_t id;
  bool operator<(const TimerKey& o) const { return hwnd != o.hwnd ? hwnd < o.hwnd : id < o.id; }
};
struct TimerRec {
  guint source = 0;
  bool pending = false;
};
std::map<TimerKey, TimerRec> timers;   // main thread only
// Ticks still queued for timers that were stopped since: they are not delivered.
std::set<TimerKey> staleTicks;

QMSG makeMsg(HWND hwnd, uint32_t msg, MPARAM mp1, MPARAM mp2) {
  QMSG q{};
  q.hwnd = hwnd;
  q.msg = msg;
  q.mp1 = mp1;
  q.mp2 = mp2;
  q.time = queryMsgTime();
  return q;
}

// Answers what other threads sent. Closing, it shuts the queue in the same locked step that
// finds nothing more sent, so no sender is left waiting on a queue that is gone.
void runSent(ThreadQueue* q, bool close = false) {
  for (;;) {
    SentMsg* s;
    {
      std::lock_guard<std::mutex> g(q->lock);
      if (q->sent.empty()) {
        if (close) q->closed = true;
        return;
      }
      s = q->sent.front();
      q->sent.pop_front();
    }
    MRESULT r = s->call ? (find(s->hwnd) ? (*s->call)() : 0) : sendMsg(s->hwnd, s->msg, s->mp1, s->mp2);
    // A sender with a queue waits on its own queue, where sends to it also arrive.
    ThreadQueue* waiter = s->from ? s->from : q;
    std::lock_guard<std::mutex> g(waiter->lock);
    s->result = r;
    s->done = true;
    if (s->from) s->from->wake.notify_all();
    else q->sentDone.notify_all();
  }
}

void drainIncoming(ThreadQueue* q) {
  if (!q->hasIncoming.load(std::memory_order_acquire)) return;
  std::lock_guard<std::mutex> g(q->lock);
  for (auto& m : q->incoming) q->local.push_back(m);
  q->incoming.clear();
  q->hasIncoming.store(false, std::memory_order_release);
}

bool sentWaiting(ThreadQueue* q) {
  std::lock_guard<std::mutex> g(q->lock);
  return !q->sent.empty();
}

// The GSource dispatches only outside getMsg's own wait: getMsg takes its messages
// itself, while a nested loop (a GTK dialog, a drag) leaves them to the source.
bool sourceMayRun(ThreadQueue* q) {
  return q->getMsgDepths.empty() || g_main_depth() > q->getMsgDepths.back();
}

bool sourceReady(ThreadQueue* q) {
  if (!sourceMayRun(q)) return false;
  if (q->hasIncoming.load(std::memory_order_acquire)) return true;
  if (!q->local.empty() && q->local.front().msg != WM_QUIT) return true;
  return sentWaiting(q);
}

// The source holds a reference to its queue behind the GSource.
using SourceRef = std::shared_ptr<ThreadQueue>*;
ThreadQueue* sourceQueue(GSource* src) { return (*reinterpret_cast<SourceRef*>(src + 1))->get(); }

gboolean sourcePrepare(GSource* src, gint* timeout) {
  *timeout = -1;
  return sourceReady(sourceQueue(src));
}

gboolean sourceCheck(GSource* src) { return sourceReady(sourceQueue(src)); }

void sourceFinalize(GSource* src) { delete *reinterpret_cast<SourceRef*>(src + 1); }

gboolean sourceDispatch(GSource* src, GSourceFunc, gpointer) {
  ThreadQueue* q = sourceQueue(src);
  runSent(q);
  drainIncoming(q);
  // A bounded batch keeps input and painting going under a flood of posts.
  for (int n = 0; n < 256 && !q->local.empty() && q->local.front().msg != WM_QUIT; ++n) {
    QMSG m = q->local.front();
    q->local.pop_front();
    dispatchMsg(&m);
  }
  return G_SOURCE_CONTINUE;
}

GSourceFuncs sourceFuncs = {sourcePrepare, sourceCheck, sourceDispatch, sourceFinalize,
                            nullptr, nullptr};

// Whether hwnd is a window of the calling thread, whose own queue then takes its messages
// without a lock or a reference.
bool ownWindow(HWND hwnd) { return tlsQueue && queueIdentityOf(hwnd) == tlsQueue; }

// From another thread, which holds q while it wakes the owner.
bool enqueue(ThreadQueue* q, const QMSG& m) {
  {
    std::lock_guard<std::mutex> g(q->lock);
    if (q->closed) return false;
    q->incoming.push_back(m);
    q->hasIncoming.store(true, std::memory_order_release);
  }
  q->wake.notify_one();
  if (q->context) g_main_context_wakeup(q->context);
  return true;
}

gboolean timerTick(gpointer data) {
  auto* key = static_cast<TimerKey*>(data);
  auto it = timers.find(*key);
  if (it == timers.end()) return G_SOURCE_REMOVE;
  if (!find(key->hwnd)) {
    timers.erase(it);
    return G_SOURCE_REMOVE;
  }
  if (!it->second.pending) {
    it->second.pending = true;
    postMsg(key->hwnd, WM_TIMER, key->id, 0);
  }
  return G_SOURCE_CONTINUE;
}

}  // namespace

const std::shared_ptr<ThreadQueue>& currentQueue() { return tlsOwned; }

bool isOwnerThread(HWND hwnd) { return ownWindow(hwnd); }

namespace {
// q is another thread's queue, held by the caller until the answer has come.
MRESULT sendAcross(ThreadQueue* q, SentMsg* s) {
  std::shared_ptr<ThreadQueue> self = tlsOwned;
  s->from = self.get();
  {
    std::lock_guard<std::mutex> g(q->lock);
    if (q->closed) return 0;
    q->sent.push_back(s);
    q->wake.notify_all();
    if (q->context) g_main_context_wakeup(q->context);
  }
  if (!self) {
    std::unique_lock<std::mutex> g(q->lock);
    q->sentDone.wait(g, [&] { return s->done; });
    return s->result;
  }
  // While it waits, the thread answers what other threads send to it, so two threads
  // sending to each other's windows do not wait for ever.
  std::unique_lock<std::mutex> g(self->lock);
  for (;;) {
    self->wake.wait(g, [&] { return s->done || !self->sent.empty(); });
    if (s->done) return s->result;
    g.unlock();
    runSent(self.get());
    g.lock();
  }
}
}  // namespace

MRESULT callOnOwner(HWND hwnd, const std::function<MRESULT()>& fn) {
  if (ownWindow(hwnd)) return fn();
  std::shared_ptr<ThreadQueue> q = queueOf(hwnd);
  if (!q) return 0;
  SentMsg s{hwnd, 0, 0, 0};
  s.call = &fn;
  return sendAcross(q.get(), &s);
}

void stopWindowTimers(HWND hwnd) {
  auto it = timers.lower_bound(TimerKey{hwnd, 0});
  while (it != timers.end() && it->first.hwnd == hwnd) {
    g_source_remove(it->second.source);
    it = timers.erase(it);
  }
}

}  // namespace pm::detail

namespace pm {

using namespace detail;

bool createMsgQueue() {
  if (tlsQueue) return true;
  auto q = std::make_shared<ThreadQueue>();
  q->thread = std::this_thread::get_id();
  if (g_main_context_is_owner(g_main_context_default()) ||
      g_main_context_acquire(g_main_context_default())) {
    // The thread that owns the default context is the main (GTK) thread.
    q->context = g_main_context_default();
    q->source = g_source_new(&sourceFuncs, sizeof(GSource) + sizeof(SourceRef));
    *reinterpret_cast<SourceRef*>(q->source + 1) = new std::shared_ptr<ThreadQueue>(q);
    g_source_set_priority(q->source, G_PRIORITY_DEFAULT);
    g_source_attach(q->source, q->context);
  }
  tlsQueue = q.get();
  tlsOwned = std::move(q);
  return true;
}

void destroyMsgQueue() {
  ThreadQueue* q = tlsQueue;
  if (!q) return;
  if (q->source) {
    // The main thread's queue stays: windows and late posts may still refer to it.
    return;
  }
  // What was sent meanwhile still runs here, on the thread of its window.
  runSent(q, true);
  tlsQueue = nullptr;
  tlsOwned.reset();
}

MRESULT sendMsg(HWND hwnd, uint32_t msg, MPARAM mp1, MPARAM mp2) {
  // Another thread's window is looked at on that thread only, which may be destroying it.
  if (!ownWindow(hwnd)) {
    if (std::shared_ptr<ThreadQueue> q = queueOf(hwnd)) {
      SentMsg s{hwnd, msg, mp1, mp2};
      return sendAcross(q.get(), &s);
    }
  }
  Window* w = findOrFail(hwnd);
  if (!w) return 0;
  return w->proc ? w->proc(hwnd, msg, mp1, mp2) : 0;
}

bool postMsg(HWND hwnd, uint32_t msg, MPARAM mp1, MPARAM mp2) {
  if (ownWindow(hwnd)) {
    tlsQueue->local.push_back(makeMsg(hwnd, msg, mp1, mp2));
    return true;
  }
  std::shared_ptr<ThreadQueue> q = queueOf(hwnd);
  if (!q) {
    findOrFail(hwnd);
    return false;
  }
  return enqueue(q.get(), makeMsg(hwnd, msg, mp1, mp2));
}

bool postQueueMsg(uint32_t msg, MPARAM mp1, MPARAM mp2) {
  if (!tlsQueue) return false;
  tlsQueue->local.push_back(makeMsg(0, msg, mp1, mp2));
  return true;
}

bool peekMsg(QMSG* qmsg, bool remove) {
  ThreadQueue* q = tlsQueue;
  if (!q) return false;
  runSent(q);
  drainIncoming(q);
  if (q->local.empty()) return false;
  *qmsg = q->local.front();
  if (remove) q->local.pop_front();
  return true;
}

bool getMsg(QMSG* qmsg) {
  ThreadQueue* q = tlsQueue;
  if (!q) return false;
  for (;;) {
    runSent(q);
    drainIncoming(q);
    if (!q->local.empty()) {
      *qmsg = q->local.front();
      q->local.pop_front();
      if (q->context && ++q->sinceIteration >= 64) {
        // Let GTK handle input and painting now and then under a stream of posts.
        q->sinceIteration = 0;
        q->getMsgDepths.push_back(g_main_depth());
        while (g_main_context_iteration(q->context, FALSE)) {
        }
        q->getMsgDepths.pop_back();
      }
      return qmsg->msg != WM_QUIT;
    }
    if (q->context) {
      q->getMsgDepths.push_back(g_main_depth());
      g_main_context_iteration(q->context, TRUE);
      q->getMsgDepths.pop_back();
    } else {
      std::unique_lock<std::mutex> g(q->lock);
      q->wake.wait(g, [&] { return !q->incoming.empty() || !q->sent.empty(); });
    }
  }
}

MRESULT dispatchMsg(const QMSG* qmsg) {
  if (qmsg->msg == WM_TIMER) {
    TimerKey key{qmsg->hwnd, static_cast<uint32_t>(qmsg->mp1)};
    if (staleTicks.erase(key)) return 0;
    auto it = timers.find(key);
    if (it != timers.end()) it->second.pending = false;
  }
  if (!qmsg->hwnd) return 0;
  return sendMsg(qmsg->hwnd, qmsg->msg, qmsg->mp1, qmsg->mp2);
}

uint32_t startTimer(HWND hwnd, uint32_t id, uint32_t periodMs) {
  if (!isOwnerThread(hwnd) || periodMs == 0) return 0;
  stopTimer(hwnd, id);
  auto* key = new TimerKey{hwnd, id};
  TimerRec rec;
  rec.source = g_timeout_add_full(G_PRIORITY_DEFAULT, periodMs, timerTick, key,
                                  [](gpointer p) { delete static_cast<TimerKey*>(p); });
  timers[*key] = rec;
  return id;
}

bool stopTimer(HWND hwnd, uint32_t id) {
  auto it = timers.find(TimerKey{hwnd, id});
  if (it == timers.end()) return false;
  g_source_remove(it->second.source);
  if (it->second.pending) staleTicks.insert(it->first);
  timers.erase(it);
  return true;
}

uint32_t queryMsgTime() {
  return static_cast<uint32_t>((g_get_monotonic_time() - startTime) / 1000);
}

}  // namespace pm
