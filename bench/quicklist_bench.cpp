// The QuickList's file and bookmark import: loading and saving a QUIKLIST.DAT of 250
// items, each against the goal of 1 ms median and against the same bytes read, or written
// with the same durability, as a plain file; importing a bookmark file of 240 links
// against the goal of 10 ms; and a file of 10,000 links read into a full tree, timed, with
// the memory it costs set against the file's size.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "platform/queue.h"
#include "platform/window.h"
#include "quicklist/bookmarks.h"
#include "quicklist/quicklist.h"
#include "quicklist/quicklistfile.h"
#include "state/browserstate.h"

namespace {

std::string folder;

void writeFile(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

std::vector<char> readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<char>(std::istreambuf_iterator<char>(in), {});
}

std::string record(int depth, int kind, const std::string& title, const std::string& link) {
  return std::to_string(depth) + "\r\n" + std::to_string(kind) + "\r\n" + title + "\r\n" + link +
         "\r\n20240101\r\n20240202\r\n3\r\n0\r\n";
}

// 250 items: the root, 9 folders and 240 links with titles and addresses of common length.
std::string fileOf250() {
  std::string file = "104\r\n" + record(0, 0, "Korvid QuickList", "-----------");
  for (int f = 0; f < 9; ++f) {
    file += record(1, 0, "Folder of pages number " + std::to_string(f), "--------------");
    for (int l = 0; l < (f < 6 ? 27 : 26); ++l)
      file += record(2, 1, "A page with a title of a usual length " + std::to_string(l),
                     "https://www.example.com/some/path/to/page" + std::to_string(l) + ".html");
  }
  return file;
}

std::string bookmarksOf(int links) {
  std::string file = "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<META HTTP-EQUIV=\"Content-Type\" "
                     "CONTENT=\"text/html; charset=UTF-8\">\n<TITLE>Bookmarks</TITLE>\n<H1>Bookmarks</H1>\n<DL><p>\n";
  for (int i = 0; i < links; ++i) {
    if (i % 40 == 0) file += (i ? "    </DL><p>\n" : "") + std::string("    <DT><H3 ADD_DATE=\"1700000000\">Folder ") +
                             std::to_string(i / 40) + "</H3>\n    <DL><p>\n";
    file += "        <DT><A HREF=\"https://www.example.com/some/path/" + std::to_string(i) +
            ".html\" ADD_DATE=\"1700000000\" LAST_MODIFIED=\"1700000000\">A page &amp; its title " +
            std::to_string(i) + "</A>\n";
  }
  return file + "    </DL><p>\n</DL>\n";
}

void BM_QuickListLoad250(benchmark::State& state) {
  writeFile(QuickListFilePath(), fileOf250());
  for (auto _ : state) {
    state.PauseTiming();
    QuickListRemoveAll();   // the load runs on an empty tree, as at start-up
    state.ResumeTiming();
    QuickListLoad();
  }
  if (browserState.quickList.count != QUICKLIST_PLACES) state.SkipWithError("the tree is not full");
}

void BM_QuickListSave250(benchmark::State& state) {
  writeFile(QuickListFilePath(), fileOf250());
  QuickListRemoveAll();
  QuickListLoad();
  for (auto _ : state)
    if (!QuickListSave()) state.SkipWithError("not saved");
}

void BM_PlainFileRead(benchmark::State& state) {
  writeFile(folder + "/plain", fileOf250());
  for (auto _ : state) benchmark::DoNotOptimize(readBytes(folder + "/plain"));
}

void BM_PlainFileWrite(benchmark::State& state) {
  const std::string text = fileOf250();
  const std::string path = folder + "/plain", temp = path + ".tmp";
  for (auto _ : state) {
    int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    bool ok = fd >= 0 && write(fd, text.data(), text.size()) == ssize_t(text.size()) && fsync(fd) == 0;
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

void BM_ImportBookmarks240(benchmark::State& state) {
  const std::string path = folder + "/bookmarks.html";
  writeFile(path, bookmarksOf(240));
  for (auto _ : state) {
    state.PauseTiming();
    QuickListRemoveAll();
    QuickListSelect(QuickListInsertDefaultRoot());
    state.ResumeTiming();
    if (!ImportBookmarks(0, path.c_str())) state.SkipWithError("not imported");
  }
}

BENCHMARK(BM_QuickListLoad250)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_PlainFileRead)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_QuickListSave250)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_PlainFileWrite)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_ImportBookmarks240)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);

long residentKb() {
  long pages = 0, resident = 0;
  if (FILE* f = fopen("/proc/self/statm", "r")) {
    if (fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    fclose(f);
  }
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// A file of 10,000 links into a tree with no place left: read through, counted, not kept.
void tenThousandIntoAFullTree() {
  const std::string path = folder + "/many.html";
  const std::string file = bookmarksOf(10000);
  writeFile(path, file);
  QuickListRemoveAll();
  QuickListItem* root = QuickListInsertDefaultRoot();
  QuickListSelect(root);
  while (QuickListAddLink("filler", "http://f/")) {}
  // A small file first pays what the first import of a run pays once (the parser's tables,
  // the message box's theme and fonts), so that what follows is the reading alone.
  const std::string small = folder + "/small.html";
  writeFile(small, bookmarksOf(300));
  ImportBookmarks(0, small.c_str());
  long before = residentKb();
  auto start = std::chrono::steady_clock::now();
  ImportBookmarks(0, path.c_str());
  double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  long grown = residentKb() - before;
  std::printf("10,000 links into a full tree: %.1f ms; resident memory grew by %ld KB for a file of %zu KB "
              "(ratio %.2f, goal: below 1)\n",
              ms, grown, file.size() / 1024, double(grown) / double(file.size() / 1024));
}

// Prints each median against the goal and against its plain-file floor.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs)
      if (r.aggregate_name == "median") medianMs[r.run_name.function_name] = r.GetAdjustedRealTime();
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    report("load QUIKLIST.DAT of 250 items", "BM_QuickListLoad250", 1.0, "BM_PlainFileRead");
    report("save it", "BM_QuickListSave250", 1.0, "BM_PlainFileWrite");
    report("import bookmarks of 240 links", "BM_ImportBookmarks240", 10.0, nullptr);
  }

 private:
  void report(const char* what, const char* name, double goalMs, const char* floor) {
    double ms = medianMs[name];
    std::printf("%s: %.3f ms median = %.2f x the goal of %.0f ms", what, ms, ms / goalMs, goalMs);
    if (floor) {
      double plain = medianMs[floor];
      std::printf("; / plain file (%.3f ms) = %.2f", plain, plain > 0 ? ms / plain : 0.0);
    }
    std::printf("\n");
  }
  std::map<std::string, double> medianMs;
};

}  // namespace

int main(int argc, char** argv) {
  // QUICKLIST_BENCH_BASE names the file system: a disk's, where syncing the file costs
  // what the disk takes, or memory's (/dev/shm), where only the program's own work counts.
  const char* base = getenv("QUICKLIST_BENCH_BASE");
  std::string templ = std::string(base && *base ? base : "/tmp") + "/korvid-quicklist-bench.XXXXXX";
  if (!mkdtemp(templ.data())) return 1;
  folder = templ;
  std::printf("data home: %s\n", folder.c_str());
  setenv("KORVID_HOME", folder.c_str(), 1);
  if (!pm::initialize() || !pm::createMsgQueue()) {
    std::fprintf(stderr, "no display: run under Xvfb (make bench)\n");
    return 1;
  }
  pm::registerClass("QuickListBenchOwner", pm::defWindowProc, 0, 4);
  pm::HWND owner = pm::createWindow(pm::HWND_DESKTOP, "QuickListBenchOwner", "", pm::WS_VISIBLE, 0,
                                    0, 300, 300, 0, pm::HWND_TOP, 0);
  browserState.clientWindow = owner;
  QuickListCreate(owner);
  // The message of a full tree ends at once, as if closed: a WM_QUIT waits in the queue.
  pm::postQueueMsg(pm::WM_QUIT);
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  tenThousandIntoAFullTree();
  std::string cleanup = "rm -rf '" + folder + "'";
  return std::system(cleanup.c_str()) == 0 ? 0 : 1;
}
