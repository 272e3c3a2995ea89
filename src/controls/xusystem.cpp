// Program start with the names the browser knows its helpers by, and the shared blocks
// over the window layer's shared memory.
#include "controls/xusystem.h"

#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "controls/xupath.h"
#include "platform/ipc.h"
#include "platform/process.h"

namespace {

constexpr const char* kShell = "/bin/sh";

bool is(const char* a, const char* b) { return strcasecmp(a, b) == 0; }

bool isProcessor(const char* executable) {
  return is(executable, "CMD.EXE") || is(executable, "COMMAND.COM");
}

bool isCommandFile(const char* executable) {
  const char* ext = XuPathExtension(executable);
  return is(ext, ".CMD") || is(ext, ".BAT");
}

// A name from the caller's current directory, which the child does not share.
bool fromCurrentDirectory(std::string* name) {
  if (name->empty() || (*name)[0] == '/') return true;
  char* here = getcwd(nullptr, 0);
  if (here == nullptr) return false;
  *name = std::string(here) + "/" + *name;
  free(here);
  return true;
}

// The shell would start on a command file it cannot read and fail only then, after the
// start was reported; a file that is not there fails the start instead.
bool readableFile(const std::string& name) {
  struct stat st;
  return stat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(name.c_str(), R_OK) == 0;
}

std::string editorProgram() {
  const char* chosen = getenv("KORVID_EDITOR");
  if (chosen != nullptr && *chosen != '\0') return chosen;
  const char* dir = XuProgramDirectory();
  return std::string(dir != nullptr ? dir : "") + "korvid-edit";
}

}  // namespace

std::vector<std::string> XuProgramArgv(const char* executable,
                                       const std::vector<std::string>& parameters) {
  std::vector<std::string> argv;
  auto rest = parameters.begin();
  if (is(executable, "E.EXE")) {
    argv.push_back(editorProgram());
  } else if (isProcessor(executable)) {
    argv.push_back(kShell);
    if (rest != parameters.end() && is(rest->c_str(), "/C")) ++rest;
  } else if (isCommandFile(executable)) {
    argv.push_back(kShell);
    argv.push_back(executable);
  } else {
    argv.push_back(executable);
  }
  argv.insert(argv.end(), rest, parameters.end());
  return argv;
}

int32_t XuStartProgram(pm::HWND notify, const char*, const char* executable,
                       const std::vector<std::string>& parameters, const char* workDir) {
  if (executable == nullptr || *executable == '\0') return 0;
  // A relative path names the program from the caller's directory, not the child's.
  std::string program = executable;
  if (program.find('/') != std::string::npos && !fromCurrentDirectory(&program)) return 0;
  std::vector<std::string> argv = XuProgramArgv(program.c_str(), parameters);
  // A command file, named to its processor or started itself, is the shell's first
  // argument; a bare name is the caller's too.
  if (isProcessor(executable) || isCommandFile(executable)) {
    if (argv.size() < 2 || !fromCurrentDirectory(&argv[1]) || !readableFile(argv[1])) return 0;
  }
  return pm::startProcess(argv[0].c_str(), argv, workDir, notify) > 0 ? 1 : 0;
}

int32_t XuStartProgram(pm::HWND notify, const char* title, const char* executable,
                       const char* parameter, const char* workDir) {
  std::vector<std::string> parameters;
  if (executable != nullptr && isProcessor(executable)) {
    // A command processor's parameters are its command line: "/C", the file and its words.
    if (!pm::splitCommandLine(parameter, &parameters)) return 0;
  } else if (parameter != nullptr && *parameter != '\0') {
    parameters.emplace_back(parameter);
  }
  return XuStartProgram(notify, title, executable, parameters, workDir);
}

uint32_t XuShareCreate(const char* name, uint32_t value) {
  uint32_t found = 0;
  return pm::shareCreate(name, value, &found) == pm::ShareOpen::found ? found : 0;
}

uint32_t XuShareGet(const char* name, void* destination, int32_t size) {
  if (destination == nullptr || size <= 0) return 0;
  uint32_t value = 0, length = 0;
  if (!pm::shareRead(name, &value, destination, uint32_t(size), &length)) return 0;
  // Whatever the block holds, the text ends inside the buffer: behind the data when there
  // is room, else in its last byte. A block left without the text's zero, or with no text
  // at all, then never leaves the caller reading past what was copied.
  static_cast<char*>(destination)[length < uint32_t(size) ? length : uint32_t(size) - 1] = '\0';
  return value;
}

uint32_t XuSharePut(const char* name, int32_t length, const void* source) {
  uint32_t value = 0;
  if (length < 0) return 0;
  return pm::shareWrite(name, source, uint32_t(length), &value) ? value : 0;
}

int32_t XuShareSend(const char* name, uint32_t msg, pm::MPARAM mp1, pm::MPARAM mp2,
                    pm::MRESULT* result, uint32_t limitMs) {
  return pm::shareSend(name, msg, mp1, mp2, result, limitMs) ? 1 : 0;
}
