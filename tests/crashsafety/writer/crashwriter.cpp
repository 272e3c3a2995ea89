// The writer the crash-safety test kills: crashwriter NAME PATH saves generation after
// generation of the data file NAME at PATH, from the one after what the file holds, and
// writes each saved generation's number to its standard output (four bytes), so the test
// knows the last save that ended before the kill.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "crashsafety/datafiles.h"

namespace {

void reportSaved(uint32_t n) {
  if (write(STDOUT_FILENO, &n, sizeof n) != sizeof n) _exit(3);   // the test is gone
}

}  // namespace

int main(int argc, char** argv) {
  const crashsafety::DataFile* file = argc == 3 ? crashsafety::findDataFile(argv[1]) : nullptr;
  if (!file) {
    fprintf(stderr, "usage: crashwriter NAME PATH\n");
    return 2;
  }
  uint32_t held = 0;
  std::string why;
  if (!file->readBack(argv[2], &held, &why)) {
    fprintf(stderr, "crashwriter: %s: %s\n", argv[2], why.c_str());
    return 1;
  }
  file->saveForever(argv[2], held + 1, reportSaved);
  fprintf(stderr, "crashwriter: a save of %s failed\n", argv[2]);
  return 1;
}
