// Starting the external tools, other browsers and further browser windows with their
// command templates filled in; file names made from addresses and titles; temporary files;
// the built-in conversion of an HTML file to text.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/pmtypes.h"

// The external tools by kind.
constexpr int32_t TOOL_DOWNLOAD = 0, TOOL_EMAIL = 1, TOOL_NEWS = 2, TOOL_MIRROR = 3,
                  TOOL_HTML_TO_TEXT = 4;

// Starts the tool of kind (0 to 4) from the settings on text: the whole address for the
// download and mirror tools, the part after the first ":" for e-mail and news, a file name
// for the converter. An empty text starts the tool without parameters. A tool whose file
// ends in .CMD or .BAT runs through its command processor. The tool's working directory is
// its file's directory. On failure tells the user, over owner, in a box titled
// "Korvid - Information". 1 started, 0 failed (also for a kind out of range, unannounced).
// Main thread.
int32_t StartExternalTool(pm::HWND owner, const char* text, int32_t kind);

// Starts the browser itself (index 0: browserState.programPath with "--" and url, so that
// the address is never taken for an option) or another browser of the settings (1 to 4, with its template filled from
// url) in its program's directory. 1 started, 0 failed; the caller tells the user.
// Main thread.
int32_t StartBrowser(int32_t index, const char* url);

// The directory a tool or browser runs in: its program file's directory without the
// final "/", unless that is the root "/"; "" (the current one) for a bare program name.
std::string ToolWorkingDirectory(const char* program);

// The template with its placeholders filled from text, upper or lower case: %u and %p the
// whole text, %f the part after its last "/" (all of it without "/"), %m the text less its
// first 7 and its last character, %n less its first 6 and its last; %m and %n give nothing
// for a text too short to have such a middle. A "%" before any other character stays, and
// that character is taken on its own ("%%u" is "%" and the text). At most 259 characters,
// never a character cut in two. nullptr counts as empty.
std::string ExpandToolTemplate(const char* templ, const char* text);

// The argument vector of a template: its words, as a shell quotes them but never expands
// them, each with its placeholders filled from text (ExpandToolTemplate), so that a filled
// in address or file name is always within its word and never a word of its own. False,
// with *arguments empty, when a quote in the template is not closed.
bool ExpandToolArguments(const char* templ, const char* text, std::vector<std::string>* arguments);

// A file name (without folder) for text in directory: the part after the last "/" when
// that is not empty, else the whole text, at most 259 characters, with blank, < > | + = :
// ; , . " / \ [ ] and control characters made "_", so that it never leads out of the
// folder. When CheckPathName of directory + name is not 0 the name's last 8 characters.
std::string FileNameFromText(const char* directory, const char* text);

// Whether a full path is usable as a file name here: 0 when it names a file or nothing yet,
// 1 when it is too long for the file system, 2 for any other fault (a folder on the way
// that is not one, no access, ...).
int32_t CheckPathName(const char* path);

// A temporary file's name, owned by the caller until TempFileDiscard.
struct TempFile {
  char name[260];   // empty when there is none
};
// Makes an empty file, mode 0600, that no other file had the name of, beginning with "KD-",
// in the engine's cache folder of the settings (settings.WXCacheOpts.directory) or,
// without one, in $XDG_CACHE_HOME/korvid/temp (~/.cache/korvid/temp); a missing folder is
// made with mode 0700. Puts the name into *file: 1 made; 0 failed, with an empty name.
// Any thread.
int32_t TempFileName(TempFile* file);
// Deletes the file, if it is there, and empties the name. Any thread.
void TempFileDiscard(TempFile* file);

// Writes the text of the HTML file source into target, as lines ending in a carriage
// return and a line feed, without its tags; a tag may span lines, and source lines are
// taken in pieces of at most 127 characters, each piece a line of its own unless it keeps
// nothing. The target is replaced only once it is whole. 1 converted; 0 when source
// cannot be read or target cannot be written, target then left as it was.
int32_t HtmlFileToText(const char* source, const char* target);
