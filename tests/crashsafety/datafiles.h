// The data files that must survive a crash in the middle of a save, each with the way a
// writer saves numbered generations of it and the way a check reads back the one it holds.
// A new data file is one more entry in dataFiles() (and its library in tests/CMakeLists.txt).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace crashsafety {

struct DataFile {
  const char* name;       // how the test and the writer name it
  const char* fileName;   // the file in its folder
  const char* companion;  // a file that the store keeps beside it (nullptr: none)
  // How often its writer is killed: a writer that starts the window layer takes longer to
  // start, and is killed less often.
  int kills;
  // Saves generations first, first + 1, ... until the process is killed, through the
  // store's own code, calling saved(n) once generation n is whole on disk. Returns only
  // when a save fails.
  void (*saveForever)(const std::string& path, uint32_t first, void (*saved)(uint32_t));
  // Opens the file as the program does and reads back the generation it holds (0 for no
  // file); false, with the reason in *why, when it holds anything no save wrote.
  bool (*readBack)(const std::string& path, uint32_t* generation, std::string* why);
};

const std::vector<DataFile>& dataFiles();
const DataFile* findDataFile(const std::string& name);

}  // namespace crashsafety
