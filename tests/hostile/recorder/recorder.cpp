// The program the hostile-input test has the browser start: writes its working directory
// and each of its arguments, every one ended by a zero, to the file HOSTILE_RECORD names,
// which appears whole (written beside it and renamed). It runs no shell and reads nothing.
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

int main(int argc, char** argv) {
  const char* out = getenv("HOSTILE_RECORD");
  char* cwd = getcwd(nullptr, 0);
  if (!out || !*out || !cwd) return 2;
  std::string record = std::string(cwd) + '\0';
  free(cwd);
  for (int i = 1; i < argc; ++i) record += std::string(argv[i]) + '\0';
  const std::string part = std::string(out) + ".part";
  FILE* f = fopen(part.c_str(), "wb");
  if (!f) return 3;
  bool ok = fwrite(record.data(), 1, record.size(), f) == record.size();
  ok = fclose(f) == 0 && ok;
  return ok && rename(part.c_str(), out) == 0 ? 0 : 4;
}
