// Posting and dispatching messages through a window's queue; the goal is two million a
// second on one core, and the run prints its rate against that goal and against a bare
// queue of the same messages without the window layer.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <deque>

#include "platform/queue.h"
#include "platform/window.h"

namespace {

constexpr int kMessages = 1000000;
long counted = 0;

pm::MRESULT countingProc(pm::HWND, uint32_t msg, pm::MPARAM mp1, pm::MPARAM) {
  if (msg == pm::WM_USER) counted += mp1;
  return 0;
}

void BM_PostAndDispatch(benchmark::State& state) {
  pm::registerClass("BenchCounter", countingProc, 0, 0);
  pm::HWND hwnd = pm::createWindow(pm::HWND_OBJECT, "BenchCounter", "", 0, 0, 0, 0, 0, 0,
                                   pm::HWND_TOP, 1);
  for (auto _ : state) {
    counted = 0;
    for (int i = 0; i < kMessages; ++i) pm::postMsg(hwnd, pm::WM_USER, 1, 0);
    pm::postQueueMsg(pm::WM_QUIT, 0, 0);
    pm::QMSG q;
    while (pm::getMsg(&q)) pm::dispatchMsg(&q);
    if (counted != kMessages) state.SkipWithError("messages lost");
  }
  state.SetItemsProcessed(state.iterations() * kMessages);
  pm::destroyWindow(hwnd);
}
BENCHMARK(BM_PostAndDispatch)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The floor: the same messages through a plain deque and a function pointer call.
void BM_BareQueue(benchmark::State& state) {
  pm::WndProc proc = countingProc;
  for (auto _ : state) {
    counted = 0;
    std::deque<pm::QMSG> queue;
    for (int i = 0; i < kMessages; ++i) queue.push_back(pm::QMSG{1, pm::WM_USER, 1, 0, 0, {}});
    while (!queue.empty()) {
      pm::QMSG q = queue.front();
      queue.pop_front();
      proc(q.hwnd, q.msg, q.mp1, q.mp2);
    }
    benchmark::DoNotOptimize(counted);
  }
  state.SetItemsProcessed(state.iterations() * kMessages);
}
BENCHMARK(BM_BareQueue)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Prints each rate against the goal and the layer against the bare queue.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      double seconds = r.real_accumulated_time / static_cast<double>(r.iterations);
      double rate = kMessages / seconds;
      if (r.benchmark_name().find("PostAndDispatch") != std::string::npos) layerRate = rate;
      else bareRate = rate;
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("layer: %.2f million messages/s = %.2f x the goal of 2 million/s\n",
                layerRate / 1e6, layerRate / 2e6);
    if (bareRate > 0)
      std::printf("bare queue: %.2f million messages/s; layer / bare = %.2f\n", bareRate / 1e6,
                  layerRate / bareRate);
  }

 private:
  double layerRate = 0, bareRate = 0;
};

}  // namespace

int main(int argc, char** argv) {
  if (!pm::initialize()) {
    std::fprintf(stderr, "no display: run under Xvfb (make bench)\n");
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  return 0;
}
