// Fuzz target for the command templates and the file names made from texts: the input is a
// template, a zero, a text (an address or a page title), a zero and a file name for
// CheckPathName. A filled-in template is the template's placeholders filled, cut to 259
// bytes between characters; its words are the template's words whatever the text holds,
// each filled in alone; a file name made from the text never leads out of its folder.
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "support/characters.h"
#include "launcher/launcher.h"
#include "platform/process.h"

namespace {

using Words = std::vector<std::string>;

void check(bool ok) {
  if (!ok) abort();
}

// A folder of the run's own, a folder whose path is too long for a name to be added to it,
// and a plain file in the place of a folder: FileNameFromText in each.
struct Folders {
  std::string own, deep, plain;
};
const Folders& folders() {
  static const Folders f = [] {
    std::string templ = "/tmp/korvid-template-fuzz.XXXXXX";
    if (!mkdtemp(templ.data())) abort();
    static std::string made;
    made = templ;
    atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(made, ignored);
    });
    Folders out{templ, templ + "/" + std::string(PATH_MAX - templ.size() - 10, 'd'), templ + "/plain"};
    FILE* plain = fopen(out.plain.c_str(), "w");
    if (!plain) abort();
    fclose(plain);
    return out;
  }();
  return f;
}

// The template filled in without a limit, by the placeholder table.
std::string filled(const std::string& templ, const std::string& text) {
  std::string out;
  for (size_t i = 0; i < templ.size(); ++i) {
    const char letter = i + 1 < templ.size() ? static_cast<char>(templ[i + 1] | 0x20) : 0;
    if (templ[i] != '%' || !strchr("upfmn", letter) || letter == 0) {
      out += templ[i];
      continue;
    }
    const size_t slash = text.rfind('/');
    switch (letter) {
      case 'u':
      case 'p': out += text; break;
      case 'f': out += slash == std::string::npos ? text : text.substr(slash + 1); break;
      case 'm': out += text.size() > 8 ? text.substr(7, text.size() - 8) : ""; break;
      case 'n': out += text.size() > 7 ? text.substr(6, text.size() - 7) : ""; break;
    }
    ++i;
  }
  return out;
}

// ExpandToolTemplate's result against the whole filling: all of it when it fits 259 bytes,
// else its longest start within 259 bytes that cuts no character.
void checkExpansion(const std::string& templ, const std::string& text) {
  const std::string got = ExpandToolTemplate(templ.c_str(), text.c_str());
  const std::string whole = filled(templ, text);
  check(got == whole.substr(0, testsupport::cutBetweenCharacters(whole, 259)));
}

// The words of the template are the arguments, as many whatever the text holds, each
// filled in on its own: a text never adds, splits or joins a word.
void checkArguments(const std::string& templ, const std::string& text) {
  Words raw, filledIn, plain{"left over"};
  const bool ok = ExpandToolArguments(templ.c_str(), text.c_str(), &filledIn);
  check(pm::splitCommandLine(templ.c_str(), &raw) == ok);
  check(ExpandToolArguments(templ.c_str(), "plain", &plain) == ok);
  check(filledIn.size() == raw.size() && plain.size() == raw.size());
  for (size_t i = 0; i < raw.size(); ++i) check(filledIn[i] == ExpandToolTemplate(raw[i].c_str(), text.c_str()));
}

// shortName: the folder takes no name of this length, so the name keeps its last eight
// characters.
void checkFileName(const std::string& directory, const std::string& text, bool shortName) {
  const std::string name = FileNameFromText(directory.c_str(), text.c_str());
  check(name.size() <= 259);
  if (shortName) check(testsupport::characterStarts(name).size() <= 8);
  check(name != "." && name != "..");
  for (char c : name) {
    const unsigned char u = static_cast<unsigned char>(c);
    check(u >= 0x20 && u != 0x7F && !strchr(" <>|+=:;,.\"/\\[]", c));
  }
  if (!name.empty()) {
    const std::filesystem::path joined = std::filesystem::path(directory) / name;
    check(joined.lexically_normal().parent_path() == std::filesystem::path(directory).lexically_normal());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const size_t first = input.find('\0');
  const std::string templ = input.substr(0, first);
  std::string text, file;
  if (first != std::string::npos) {
    const size_t second = input.find('\0', first + 1);
    text = input.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
    if (second != std::string::npos) file = input.substr(second + 1);
  }
  checkExpansion(templ, text);
  checkExpansion(text, templ);
  checkArguments(templ, text);
  const Folders& f = folders();
  checkFileName(f.own, text, false);
  checkFileName(f.deep, text, true);
  checkFileName(f.plain, text, true);
  // Any name below the folder is asked about, never opened; the answer is one of three.
  const int32_t answer = CheckPathName((f.own + "/" + file.substr(0, file.find('\0'))).c_str());
  check(answer >= 0 && answer <= 2);
  // Nothing was made in the folder.
  check(std::distance(std::filesystem::directory_iterator(f.own), std::filesystem::directory_iterator()) == 1);
  return 0;
}
