// Path parts, the program's directory and the files of loaded libraries.
#include "controls/xupath.h"

#include <link.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {

// Cuts POSIX paths into parts and builds the directory, library and URL routines on that.
// splitPath does the cutting and returns views into the caller's text; the public routines copy
// what they need into static buffers or strings before handing it on. The static buffers are
// shared by all callers, so a result should be copied before the same routine is called again.
// Library lookup walks the loaded objects with matchLibraryCb, which leaves its find in a
// ModuleSearch.
constexpr size_t kPartSize = 256;
constexpr size_t kDirectorySize = 260;

struct PathParts {
  std::string_view directory, name, extension, fileName;
};

// "/usr/a.tar.gz" gives directory "/usr/", file name "a.tar.gz", name "a.tar" and extension ".gz".
// A name such as ".profile" is all extension and has an empty name.
PathParts splitPath(std::string_view path) {
  const size_t slash = path.rfind('/');
  PathParts parts;
  parts.directory = slash == std::string_view::npos ? std::string_view() : path.substr(0, slash + 1);
  parts.fileName = path.substr(parts.directory.size());
  const size_t dot = parts.fileName.rfind('.');
  // Without a dot, npos makes substr take the whole file name.
  parts.name = parts.fileName.substr(0, dot);
  parts.extension = dot == std::string_view::npos ? std::string_view() : parts.fileName.substr(dot);
  return parts;
}

const char* keepPart(char (&buffer)[kPartSize], std::string_view part) {
  const size_t length = part.size() < kPartSize - 1 ? part.size() : kPartSize - 1;
  part.copy(buffer, length);
  buffer[length] = '\0';
  return buffer;
}

std::string programFile() {
  char file[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", file, sizeof file);
  // readlink adds no terminating zero and cuts silently, so a completely filled buffer is treated
  // as a cut path and refused.
  if (length <= 0 || static_cast<size_t>(length) >= sizeof file) return {};
  return std::string(file, length);
}

// The name a library is known by apart from its file: without "lib" and the ".so" suffix.
std::string_view libraryBase(std::string_view fileName) {
  if (fileName.starts_with("lib")) fileName.remove_prefix(3);
  // A ".so" counts at the end or before another dot: "libx.sound.so" passes over the one in
  // ".sound" and gives "x.sound".
  for (size_t at = fileName.find(".so"); at != std::string_view::npos;
       at = fileName.find(".so", at + 1)) {
    if (at + 3 == fileName.size() || fileName[at + 3] == '.') return fileName.substr(0, at);
  }
  return fileName.substr(0, fileName.rfind('.'));
}

bool sameText(std::string_view a, std::string_view b) {
  // The sizes are compared first because the views need not end in a zero.
  return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

struct ModuleSearch {
  std::string_view module;
  std::string_view moduleBase;
  std::string file;
};

int matchLibraryCb(struct dl_phdr_info* info, size_t, void* data) {
  auto* search = static_cast<ModuleSearch*>(data);
  if (!info->dlpi_name || info->dlpi_name[0] == '\0') return 0;  // the program itself
  const std::string_view fileName = splitPath(info->dlpi_name).fileName;
  if (!sameText(fileName, search->module) && !sameText(libraryBase(fileName), search->moduleBase))
    return 0;
  search->file = info->dlpi_name;
  // A nonzero result ends the walk and becomes the result of dl_iterate_phdr, so the first match
  // wins.
  return 1;
}

}  // namespace

const char* XuPathDirectory(const char* path) {
  static char buffer[kPartSize];
  return keepPart(buffer, splitPath(path).directory);
}

const char* XuPathName(const char* path) {
  static char buffer[kPartSize];
  return keepPart(buffer, splitPath(path).name);
}

const char* XuPathExtension(const char* path) {
  static char buffer[kPartSize];
  return keepPart(buffer, splitPath(path).extension);
}

const char* XuPathFileName(const char* path) {
  static char buffer[kPartSize];
  return keepPart(buffer, splitPath(path).fileName);
}

int32_t XuChangeToPathDirectory(const char* path) {
  // chdir needs a terminated string, which a view into the middle of path is not.
  const std::string directory(splitPath(path).directory);
  if (directory.empty()) return 1;
  return chdir(directory.c_str()) == 0 ? 1 : 0;
}

const char* XuProgramDirectory() {
  static char buffer[kDirectorySize];
  const std::string file = programFile();
  const std::string_view directory = splitPath(file).directory;
  // A directory that is too long gives nullptr instead of a cut path that would name another
  // place.
  if (directory.empty() || directory.size() > kDirectorySize - 1) return nullptr;
  directory.copy(buffer, directory.size());
  buffer[directory.size()] = '\0';
  return buffer;
}

int32_t XuChangeToProgramDirectory() {
  const std::string file = programFile();
  if (file.empty()) return 0;
  return XuChangeToPathDirectory(file.c_str());
}

int32_t XuQueryModuleFile(const char* module, char* path, int32_t size) {
  ModuleSearch search{module, splitPath(module).name, {}};
  if (!dl_iterate_phdr(matchLibraryCb, &search)) return -1;
  // A library loaded by a relative name is resolved against the current directory; realpath
  // allocates the result, hence the free.
  if (search.file[0] != '/') {
    char* full = realpath(search.file.c_str(), nullptr);
    if (!full) return -1;
    search.file = full;
    std::free(full);
  }
  struct stat info;
  // The size is returned as int32_t, so a larger file counts as a failure.
  if (stat(search.file.c_str(), &info) != 0 || info.st_size > INT32_MAX) return -1;
  // Testing size < 1 first keeps size - 1 from wrapping to a huge unsigned value.
  if (size < 1 || search.file.size() > static_cast<size_t>(size) - 1) return -1;
  std::memcpy(path, search.file.c_str(), search.file.size() + 1);
  return static_cast<int32_t>(info.st_size);
}

std::string XuFileUrl(const std::string& path) {
  std::string url = "file://";
  if (path.empty() || path[0] != '/') url += '/';
  for (unsigned char c : path) {
    // The test of c itself is needed because strchr also finds the terminating zero.
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || (c && std::strchr("/-._~", c))) {
      url += static_cast<char>(c);
    } else {
      char escaped[4];
      // c is unsigned, so two digits are enough: a blank becomes %20 and byte 0xC3 becomes %C3.
      std::snprintf(escaped, sizeof escaped, "%%%02X", c);
      url += escaped;
    }
  }
  return url;
}
