// Writing the whole default profile and reading it back through the settings, each against
// the goal of 5 ms median and against the floor of the same bytes written and read as a
// plain file with the same durability (write, sync, rename, sync of the folder). Then the
// store's reading of large and of crafted files, whose cost must follow their size.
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

#include "platform/profile.h"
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

using Bytes = std::vector<uint8_t>;

void put16(Bytes* b, uint32_t v) {
  b->push_back(uint8_t(v));
  b->push_back(uint8_t(v >> 8));
}
void put32(Bytes* b, uint32_t v) {
  put16(b, v & 0xFFFF);
  put16(b, v >> 16);
}
void putName(Bytes* b, const std::string& name) {
  b->insert(b->end(), name.begin(), name.end());
  b->push_back(0);
}
void setLength(Bytes* b) {
  const uint32_t total = uint32_t(b->size());
  for (int i = 0; i < 4; ++i) (*b)[8 + i] = uint8_t(total >> (8 * i));
}

// One application of keys with 16-byte values, laid out as the system writes it.
Bytes genuineProfile(uint32_t keys) {
  Bytes b;
  put32(&b, 0xFFFFFFFF); put32(&b, 20); put32(&b, 0); put32(&b, 0); put32(&b, 0);
  put32(&b, 0); put32(&b, 20 + 20 + 5); put32(&b, 0); put16(&b, 5); put16(&b, 5); put32(&b, 40);
  putName(&b, "Many");
  for (uint32_t i = 0; i < keys; ++i) {
    const std::string name = "key" + std::to_string(i);
    const uint32_t at = uint32_t(b.size()), length = uint32_t(name.size() + 1);
    put32(&b, i + 1 < keys ? at + 24 + length + 16 : 0); put32(&b, 0);
    put16(&b, length); put16(&b, length); put32(&b, at + 24);
    put16(&b, 16); put16(&b, 16); put32(&b, at + 24 + length);
    putName(&b, name);
    b.insert(b.end(), 16, uint8_t(i));
  }
  setLength(&b);
  return b;
}

// 2,000 key records on one value of the largest length and on names inside one another.
Bytes craftedProfile() {
  const uint32_t keys = 2000, records = 49, names = records + 24 * keys, value = names + keys + 1;
  Bytes b;
  put32(&b, 0xFFFFFFFF); put32(&b, 20); put32(&b, 0); put32(&b, 0); put32(&b, 0);
  put32(&b, 0); put32(&b, records); put32(&b, 0); put16(&b, 9); put16(&b, 9); put32(&b, 40);
  putName(&b, "Seltrano");
  for (uint32_t i = 0; i < keys; ++i) {
    put32(&b, i + 1 < keys ? records + 24 * (i + 1) : 0); put32(&b, 0);
    put16(&b, keys + 1 - i); put16(&b, keys + 1 - i); put32(&b, names + i);
    put16(&b, 65535); put16(&b, 65535); put32(&b, value);
  }
  putName(&b, std::string(keys, 'n'));
  b.resize(value + 65535, 0x5A);
  setLength(&b);
  return b;
}

void putBytes(const std::string& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              std::streamsize(bytes.size()));
}

// Opening reads the whole file; the store's own handles only.
void openProfile(benchmark::State& state, const std::string& path) {
  for (auto _ : state) {
    pm::HINI h = pm::profileOpen(path.c_str());
    if (!h) state.SkipWithError("profile not opened");
    pm::profileClose(h);
  }
}

void BM_OpenGenuineProfile(benchmark::State& state) {
  const std::string path = folder + "/genuine" + std::to_string(state.range(0)) + ".ini";
  putBytes(path, genuineProfile(uint32_t(state.range(0))));
  openProfile(state, path);
}

void BM_OpenCraftedProfile(benchmark::State& state) {
  const std::string path = folder + "/crafted.ini";
  putBytes(path, craftedProfile());
  openProfile(state, path);
}

BENCHMARK(BM_WriteDefaultProfile)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_PlainFileWrite)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_ReadProfileBack)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_PlainFileRead)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);
// About 1 MB and 8 MB.
BENCHMARK(BM_OpenGenuineProfile)->Arg(23000)->Arg(184000)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_OpenCraftedProfile)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);

// Prints each median against the goal and against its plain-file floor.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs)
      if (r.aggregate_name == "median")
        medianMs[r.run_name.function_name + (r.run_name.args.empty() ? "" : "/" + r.run_name.args)] = r.GetAdjustedRealTime();   // in the unit, ms
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    report("write the default profile", "BM_WriteDefaultProfile", "BM_PlainFileWrite");
    report("read it back (LoadSettings)", "BM_ReadProfileBack", "BM_PlainFileRead");
    // Time per megabyte: the same at both sizes when reading costs in proportion to the
    // size, but for the caches, which hold the smaller file's structures and not the larger.
    double small = medianMs["BM_OpenGenuineProfile/23000"], large = medianMs["BM_OpenGenuineProfile/184000"];
    std::printf("open a profile of 1 MB: %.3f ms, of 8 MB: %.3f ms; per MB %.2f and %.2f ms = %.2f\n",
                small, large, small, large / 8, small > 0 ? large / 8 / small : 0.0);
    double crafted = medianMs["BM_OpenCraftedProfile"];
    std::printf("open the crafted profile of 115 KB (refused as damaged): %.3f ms = %.2f x the 1 MB profile\n",
                crafted, small > 0 ? crafted / small : 0.0);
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
