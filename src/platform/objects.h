// Desktop objects as the freedesktop desktop knows them: a program object is a desktop
// entry (a .desktop file), a folder object a folder, on the desktop or in the
// applications menu.
#pragma once
#include <cstdint>
#include <string>

namespace pm {

using HOBJECT = uint32_t;   // 0 = none

// What createObject does when the object's identity is taken.
constexpr uint32_t CO_FAILIFEXISTS = 0, CO_REPLACEIFEXISTS = 1, CO_UPDATEIFEXISTS = 2;

// Creates an object of className, "WPProgram" or "WPFolder" (any case), titled title,
// from setup, "KEY=value" pairs separated by ";":
// - EXENAME, PARAMETERS, STARTUPDIR and ICONFILE of a program give the entry's Exec, Path
//   and Icon. Backslashes in EXENAME, STARTUPDIR and ICONFILE separate folders. PARAMETERS
//   is split into words as a shell would; each word stays one argument, except the field
//   codes %f, %F, %u and %U, which stay field codes.
// - OBJECTID ("<NAME>") is the object's identity, else its title. A program's file is
//   named after its identity; an entry of the same identity is replaced (CO_REPLACEIFEXISTS,
//   CO_UPDATEIFEXISTS) or kept (CO_FAILIFEXISTS, which then fails). A file of that name
//   that no object made is never replaced. A folder that exists is used as it is.
// location "<WP_DESKTOP>" is the user's desktop folder (XDG user dirs); the OBJECTID of a
// folder made earlier in this process is that folder; anything else is the applications
// menu ($XDG_DATA_HOME/applications). Returns the object's handle, 0 when it could not be
// made. Any thread.
HOBJECT createObject(const char* className, const char* title, const char* setup,
                     const char* location, uint32_t flags);

// The file or folder that stands for the object; empty for an unknown handle.
std::string queryObjectPath(HOBJECT object);

// The Exec value that runs program with the words of parameters, quoted as desktop
// entries quote: the value before the key file's own escapes. False when parameters
// cannot be split into words (an open quote).
bool desktopExecLine(const std::string& program, const std::string& parameters,
                     std::string* exec);

}  // namespace pm
