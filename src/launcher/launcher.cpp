// The program launcher: the tools and browsers of the settings started with their templates
// filled in word by word, file names from texts, temporary files and HTML to text.
#include "launcher/launcher.h"

#include <errno.h>
#include <fcntl.h>
#include <pwd.h>
#include <stdlib.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "controls/xumsgbox.h"
#include "controls/xupath.h"
#include "controls/xusystem.h"
#include "platform/files.h"
#include "platform/process.h"
#include "settings/settings.h"
#include "state/browserstate.h"

namespace {

constexpr size_t kTextSize = 260;       // paths, addresses and filled-in templates
constexpr size_t kPieceCharacters = 127;
constexpr size_t kShortName = 8;

// A field of the settings or the state as a string: up to its zero, never past its end.
template <size_t N>
std::string fieldText(const char (&field)[N]) {
  return std::string(field, strnlen(field, N));
}

std::string textOf(const char* text) { return text != nullptr ? text : ""; }

bool continuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The bytes a character that begins with c announces. A byte that continues no character
// (invalid UTF-8) is a character of its own, so that a run of them never hides a cut or a
// count of characters.
size_t announcedLength(char c) {
  const unsigned char u = static_cast<unsigned char>(c);
  return u >= 0xF0 ? 4 : u >= 0xE0 ? 3 : u >= 0xC0 ? 2 : 1;
}

// Where the characters of text begin: a lead byte with the continuation bytes it announces
// and has, any other byte alone.
std::vector<size_t> characterStarts(const std::string& text) {
  std::vector<size_t> starts;
  for (size_t i = 0; i < text.size();) {
    starts.push_back(i);
    size_t rest = announcedLength(text[i]) - 1;
    for (++i; rest > 0 && i < text.size() && continuationByte(text[i]); --rest) ++i;
  }
  return starts;
}

// Cuts text to at most size bytes without splitting a UTF-8 character.
void cutTo(std::string* text, size_t size) {
  if (text->size() <= size) return;
  size_t end = 0;
  for (size_t start : characterStarts(*text))
    if (start <= size) end = start;
  text->resize(end);
}

// The last count characters of text.
std::string lastCharacters(const std::string& text, size_t count) {
  const std::vector<size_t> starts = characterStarts(text);
  return starts.size() <= count ? text : text.substr(starts[starts.size() - count]);
}

std::string afterLast(const std::string& text, char c) {
  size_t at = text.rfind(c);
  return at == std::string::npos ? text : text.substr(at + 1);
}

std::string afterFirst(const std::string& text, char c) {
  size_t at = text.find(c);
  return at == std::string::npos ? text : text.substr(at + 1);
}

// What a placeholder letter stands for; false for a letter that is no placeholder.
bool placeholder(char letter, const std::string& text, std::string* value) {
  switch (letter | 0x20) {
    case 'u':
    case 'p': *value = text; return true;
    case 'f': *value = afterLast(text, '/'); return true;
    case 'm': *value = text.size() > 8 ? text.substr(7, text.size() - 8) : ""; return true;
    case 'n': *value = text.size() > 7 ? text.substr(6, text.size() - 7) : ""; return true;
    default: return false;
  }
}

const char* orNull(const std::string& text) { return text.empty() ? nullptr : text.c_str(); }

// The five tools: the text a tool is handed and the part of it its window title names.
enum class Part { Whole, AfterFirstColon, AfterLastColon, AfterLastSlash };
struct ToolKind {
  ExternalTool Settings::*tool;
  Part handed, titled;
};
constexpr ToolKind kTools[] = {
    {&Settings::ExtDLTool, Part::Whole, Part::AfterLastSlash},
    {&Settings::ExtEmailTool, Part::AfterFirstColon, Part::AfterLastColon},
    {&Settings::ExtNewsTool, Part::AfterFirstColon, Part::AfterLastColon},
    {&Settings::ExtMirrorTool, Part::Whole, Part::Whole},
    {&Settings::ExtH2TTool, Part::Whole, Part::Whole},
};

std::string partOf(const std::string& text, Part part) {
  switch (part) {
    case Part::AfterFirstColon: return afterFirst(text, ':');
    case Part::AfterLastColon: return afterLast(text, ':');
    case Part::AfterLastSlash: return afterLast(text, '/');
    default: return text;
  }
}

// Folders named by path, each one made (mode 0700) where it is missing. True when path
// is a folder in the end.
bool makeFolders(const std::string& path) {
  for (size_t at = path.find('/', 1); at != std::string::npos; at = path.find('/', at + 1))
    mkdir(path.substr(0, at).c_str(), 0700);
  mkdir(path.c_str(), 0700);
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The user's own folder for the browser's temporary files when the engine names none.
std::string privateTempFolder() {
  const char* cache = getenv("XDG_CACHE_HOME");
  if (cache != nullptr && cache[0] == '/') return std::string(cache) + "/korvid/temp";
  std::string home = textOf(getenv("HOME"));
  if (home.empty() || home[0] != '/') {
    struct passwd pw, *found = nullptr;
    char buffer[4096];
    if (getpwuid_r(getuid(), &pw, buffer, sizeof buffer, &found) != 0 || found == nullptr)
      return {};
    home = textOf(found->pw_dir);
  }
  return home.empty() ? std::string() : home + "/.cache/korvid/temp";
}

// The folder of the temporary files: the engine's cache folder, made whole from the
// current directory and without a final "/", else the private one.
std::string tempFolder() {
  std::string folder = fieldText(settings.WXCacheOpts.directory);
  if (folder.empty()) return privateTempFolder();
  if (folder[0] != '/') {
    char* here = getcwd(nullptr, 0);
    if (here == nullptr) return {};
    folder = std::string(here) + "/" + folder;
    free(here);
  }
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

// One piece of a source line: up to its line end ("\r\n" or "\n", removed) or to its
// 127th character. False at the end of the file.
bool readPiece(FILE* in, std::string* piece) {
  piece->clear();
  size_t characters = 0, continuing = 0;   // continuation bytes the last lead announced
  bool read = false;
  for (int c; (c = getc(in)) != EOF;) {
    read = true;
    if (c == '\n') {
      if (!piece->empty() && piece->back() == '\r') piece->pop_back();
      return true;
    }
    const bool continues = continuing > 0 && continuationByte(static_cast<char>(c));
    if (!continues && characters == kPieceCharacters) {
      ungetc(c, in);
      return true;
    }
    piece->push_back(static_cast<char>(c));
    if (continues) {
      --continuing;
    } else {
      ++characters;
      continuing = announcedLength(static_cast<char>(c)) - 1;
    }
  }
  return read;
}

}  // namespace

std::string ToolWorkingDirectory(const char* program) {
  std::string dir = XuPathDirectory(program != nullptr ? program : "");
  if (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  return dir;
}

std::string ExpandToolTemplate(const char* templ, const char* text) {
  const std::string whole = textOf(text);
  std::string out, value;
  for (const char* p = templ != nullptr ? templ : ""; *p != '\0' && out.size() < kTextSize; ++p) {
    if (p[0] == '%' && p[1] != '\0' && placeholder(p[1], whole, &value)) {
      out += value;
      ++p;
    } else {
      out += *p;
    }
  }
  cutTo(&out, kTextSize - 1);
  return out;
}

bool ExpandToolArguments(const char* templ, const char* text, std::vector<std::string>* arguments) {
  if (!pm::splitCommandLine(templ, arguments)) return false;
  for (std::string& word : *arguments) word = ExpandToolTemplate(word.c_str(), text);
  return true;
}

int32_t StartExternalTool(pm::HWND owner, const char* text, int32_t kind) {
  if (kind < 0 || kind >= static_cast<int32_t>(std::size(kTools))) return 0;
  const ToolKind& tool = kTools[kind];
  const ExternalTool& entry = settings.*tool.tool;
  const std::string exe = fieldText(entry.exe), whole = textOf(text);

  std::string title = "From Korvid";
  std::vector<std::string> parameters;
  bool ready = true;
  if (!whole.empty()) {
    title += " (" + partOf(whole, tool.titled) + ")";
    ready = ExpandToolArguments(fieldText(entry.cmd).c_str(), partOf(whole, tool.handed).c_str(),
                                &parameters);
  }
  const std::string directory = ToolWorkingDirectory(exe.c_str());
  // A command file is run by its processor, with the file and its parameters.
  std::string program = exe;
  const char* ext = XuPathExtension(exe.c_str());
  const char* processor = strcasecmp(ext, ".CMD") == 0   ? "CMD.EXE"
                          : strcasecmp(ext, ".BAT") == 0 ? "COMMAND.COM"
                                                         : nullptr;
  if (processor != nullptr) {
    parameters.insert(parameters.begin(), {"/C", exe});
    program = processor;
  }
  if (ready && XuStartProgram(0, title.c_str(), program.c_str(), parameters, orNull(directory)))
    return 1;
  const std::string message = exe + " could not be started !";
  XuMessageBox(owner, 0, "Korvid - Information", message.c_str());
  return 0;
}

int32_t StartBrowser(int32_t index, const char* url) {
  if (index < 0 || index > 4) return 0;
  std::string title, program;
  std::vector<std::string> parameters;
  if (index == 0) {
    title = "Korvid";
    program = fieldText(browserState.programPath);
    // "--" ends the options: an address beginning with "-" is never read as one.
    if (url != nullptr && *url != '\0') parameters = {"--", url};
  } else {
    title = fieldText(settings.BrowserTitle[index - 1]);
    program = fieldText(settings.Browser[index - 1].exe);
    if (!ExpandToolArguments(fieldText(settings.Browser[index - 1].cmd).c_str(), url, &parameters))
      return 0;
  }
  const std::string directory = ToolWorkingDirectory(program.c_str());
  return XuStartProgram(0, title.c_str(), program.c_str(), parameters, orNull(directory));
}

std::string FileNameFromText(const char* directory, const char* text) {
  std::string name = textOf(text);
  cutTo(&name, kTextSize - 1);
  const std::string last = afterLast(name, '/');
  if (!last.empty()) name = last;
  for (char& c : name) {
    unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F || strchr(" <>|+=:;,.\"/\\[]", c) != nullptr) c = '_';
  }
  std::string path = textOf(directory);
  if (!path.empty() && path.back() != '/') path += '/';
  if (CheckPathName((path + name).c_str()) == 0) return name;
  return lastCharacters(name, kShortName);
}

int32_t CheckPathName(const char* path) {
  if (path == nullptr || *path == '\0') return 2;
  struct stat st;
  if (stat(path, &st) == 0 || errno == ENOENT) return 0;
  return errno == ENAMETOOLONG ? 1 : 2;
}

int32_t TempFileName(TempFile* file) {
  if (file == nullptr) return 0;
  file->name[0] = '\0';
  const std::string folder = tempFolder();
  if (folder.empty() || !makeFolders(folder)) return 0;
  std::string name = folder + (folder == "/" ? "" : "/") + "KD-XXXXXX";
  if (name.size() >= sizeof file->name) return 0;
  int fd = mkostemp(name.data(), O_CLOEXEC);   // exclusive, mode 0600
  if (fd < 0) return 0;
  close(fd);
  memcpy(file->name, name.c_str(), name.size() + 1);
  return 1;
}

void TempFileDiscard(TempFile* file) {
  if (file == nullptr || file->name[0] == '\0') return;
  unlink(file->name);
  file->name[0] = '\0';
}

int32_t HtmlFileToText(const char* source, const char* target) {
  if (source == nullptr || target == nullptr || *target == '\0') return 0;
  FILE* in = fopen(source, "rbe");
  if (in == nullptr) return 0;
  pm::FileReplacement out(target);
  if (out.stream() == nullptr) {
    fclose(in);
    return 0;
  }
  bool inTag = false, written = true;
  std::string piece, kept;
  while (written && readPiece(in, &piece)) {
    kept.clear();
    for (char c : piece) {
      if (c == '<') inTag = true;
      else if (c == '>') inTag = false;
      else if (!inTag) kept += c;
    }
    if (kept.empty()) continue;
    kept += "\r\n";
    written = fwrite(kept.data(), 1, kept.size(), out.stream()) == kept.size();
  }
  bool readAll = !ferror(in);
  fclose(in);
  return readAll && written && out.commit() ? 1 : 0;
}
