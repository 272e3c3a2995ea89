// The browser's entry: the start-up, the message loop and the shut-down, with the program's
// binding to its engine library.
#include <unistd.h>

#include <string>

#include "startup/enginebind.h"
#include "startup/startup.h"

namespace {

bool engineLibraryPresent(std::string* failure) {
  if (access(EngineLibraryFile().c_str(), R_OK) == 0) return true;
  *failure = "the engine library " + EngineLibraryFile() + " is missing";
  return false;
}

}  // namespace

int main(int argc, char** argv) { return BrowserMain(argc, argv, EngineBinding{engineLibraryPresent, BindEngine}); }
