// Runs the files named on the command line, and every file in a folder named there, through
// a fuzz target's LLVMFuzzerTestOneInput, as libFuzzer runs a corpus; options ("-runs=0"
// and the like, which a libFuzzer build takes) are passed over. Linked to every fuzz target
// when the build is not a libFuzzer one, so that the targets build and their corpus runs
// with the tests.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

bool runFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    fprintf(stderr, "fuzz driver: cannot read %s\n", path.c_str());
    return false;
  }
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
  return true;
}

// A folder's files in name order, so that a run is the same every time.
bool runFolder(const std::string& path, int* count) {
  DIR* dir = opendir(path.c_str());
  if (!dir) {
    fprintf(stderr, "fuzz driver: cannot read the folder %s\n", path.c_str());
    return false;
  }
  std::vector<std::string> names;
  while (dirent* e = readdir(dir))
    if (e->d_name[0] != '.') names.emplace_back(e->d_name);
  closedir(dir);
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    if (!runFile(path + "/" + name)) return false;
    ++*count;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  int count = 0;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg.starts_with("-")) continue;
    struct stat st;
    bool ok = stat(arg.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? runFolder(arg, &count)
                                                                  : (runFile(arg) && ++count);
    if (!ok) return 1;
  }
  if (count == 0) {
    fprintf(stderr, "fuzz driver: no input given\n");
    return 1;
  }
  printf("fuzz driver: %d inputs ran\n", count);
  return 0;
}
