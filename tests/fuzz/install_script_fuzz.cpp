// libFuzzer target: the installer's script reader on any bytes. A script either reads or
// gives a message naming its line; every field it fills stays within its size.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "install/script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FILE* file = size > 0 ? fmemopen(const_cast<uint8_t*>(data), size, "rb") : nullptr;
  if (!file) return 0;
  static InstallScript script;
  std::string message;
  bool read = ReadInstallScript(file, &script, &message);
  std::fclose(file);
  if (read) {
    if (script.fileCount < 0 || script.fileCount > INSTALL_MAX_FILES || script.objectCount < 0 ||
        script.objectCount > INSTALL_MAX_OBJECTS || (script.fileCount > 0 && script.totalWeight <= 0))
      std::abort();
    for (int32_t i = 0; i < script.fileCount; ++i)
      if (strnlen(script.files[i].name, sizeof script.files[i].name) == sizeof script.files[i].name)
        std::abort();
  } else if (message.empty()) {
    std::abort();
  }
  return 0;
}
