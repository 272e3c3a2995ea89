// Writing the whole default profile and reading it back through the settings, each against
// the goal of 5 ms median and against the floor of the same bytes written and read as a
// plain file with the same durability (write, sync, rename, sync of the folder).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "platform/window.h"
#include "settings/settings.h"
#include "state/browserstate.h"

namespace {

std::string folder;
std::string profilePath() { return folder + "/KORVID.INI"; }

void useProfile(const std::string& path) {
  snprintf(browserState.profileFile, sizeof browserState.profileFile, "%s", path.c_str());
}

void BM_WriteDefaultProfile(benchmark::State& state) {
  useProfile(profilePath());
  for (auto _ : state) {
    state.PauseTiming();
    unlink(profilePath().c_str());   // a fresh file each time: nothing is unchanged
    state.ResumeTiming();
    if (!WriteProfile()) state.SkipWithError("profile not written");
  }
}

void BM_ReadProfileBack(benchmark::State& state) {
  useProfile(profilePath());
  WriteProfile();
  for (auto _ : state) {
    settings = Settings{};
    LoadSettings();
    if (settings.MaxViewers != 13) state.SkipWithError("profile not read");
  }
}

std::vector<char> profileBytes() {
  std::ifstream in(profilePath(), std::ios::binary);
  return std::vector<char>(std::istreambuf_iterator<char>(in), {});
}

void BM_PlainFileWrite(benchmark::State& state) {
  const std::vector<char> bytes = profileBytes();
  const std::string path = folder + "/plain", temp = path + ".tmp";
  for (auto _ : state) {
    int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    bool ok = fd >= 0 && write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size()) &&
              fsync(fd) == 0;
    if (fd >= 0) close(fd);
    ok = ok && rename(temp.c_str(), path.c_str()) == 0;
    int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (dir >= 0) {
      fsync(dir);
      close(dir);
    }
    if (!ok) state.SkipWithError("plain write failed");
  }
}

void BM_PlainFileRead(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(profileBytes());
}

BENCHMARK(BM_WriteDefaultProfile)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_PlainFileWrite)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_ReadProfileBack)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_PlainFileRead)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);

// Prints each median against the goal and against its plain-file floor.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs)
      if (r.aggregate_name == "median")
        medianMs[r.run_name.function_name] = r.GetAdjustedRealTime();   // in the unit, ms
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    report("write the default profile", "BM_WriteDefaultProfile", "BM_PlainFileWrite");
    report("read it back (LoadSettings)", "BM_ReadProfileBack", "BM_PlainFileRead");
  }

 private:
  void report(const char* what, const char* name, const char* floor) {
    double ms = medianMs[name], plain = medianMs[floor];
    std::printf("%s: %.3f ms median = %.2f x the goal of 5 ms; / plain file (%.3f ms) = %.2f\n",
                what, ms, ms / 5.0, plain, plain > 0 ? ms / plain : 0.0);
  }
  std::map<std::string, double> medianMs;
};

}  // namespace

int main(int argc, char** argv) {
  if (!pm::initialize()) {
    std::fprintf(stderr, "no display: run under Xvfb (make bench)\n");
    return 1;
  }
  char templ[] = "/tmp/korvid-settings-bench.XXXXXX";
  if (!mkdtemp(templ)) return 1;
  folder = templ;
  useProfile(profilePath());
  LoadSettings();   // the first start's defaults, written once
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::string cleanup = "rm -rf '" + folder + "'";
  return std::system(cleanup.c_str()) == 0 ? 0 : 1;
}
