// The profile store: OS/2 profile (INI) files, binary values by application and key
// names, read and written in the system's own file format.
#pragma once
#include <cstdint>
#include <string>

namespace pm {

// An open profile; 0 = none. Handles are never reused within a run, so a closed one
// only makes the calls fail. Every call may come from any thread.
using HINI = uint32_t;

// Longest value, the format's 16-bit length.
constexpr uint32_t PROFILE_MAXVALUE = 65535;

// Opens the profile file at path and reads it whole, at a cost in time and memory in
// proportion to its size. A missing or empty file is an empty profile (nothing is created
// until the first write). A file that is not a valid profile is an empty profile too;
// before the first write replaces it, it is renamed to path + ".bad" (then ".bad1",
// ".bad2", ... upwards), so its bytes survive; of these copies the newest five are kept.
// 0 when path is empty or the file exists but cannot be read, among them what is not a
// regular file (a folder, a named pipe, a device), which is never opened for reading.
// A profile this user may not replace (a file without any write permission, even for
// root, or one in a folder the user may not write) is read as it is and left so: every
// write fails without touching the file, and a damaged one is not moved aside.
// problem, when given, receives why the file cannot be read or will not be written, in a
// sentence that names the file ("The profile <path> cannot be read: it is a folder"); it
// is empty when the profile is in order. Opening removes the temporary files that saves
// of this profile left when their process died (see replaceFile in files.h).
// One file should be open through one handle at a time: each handle holds its own copy
// of the contents.
HINI profileOpen(const char* path, std::string* problem = nullptr);
bool profileClose(HINI hini);

// Names are compared exactly, case included. With key null the answer is the list of
// the application's key names, with app null the list of application names, each list
// as zero-terminated names in file order followed by one more zero. False when the
// application or key does not exist.
bool profileQuerySize(HINI hini, const char* app, const char* key, uint32_t* size);
// *size holds the buffer's size on entry and the number of bytes copied on return.
// A buffer too small for the whole value gets nothing: false with *size 0.
bool profileQueryData(HINI hini, const char* app, const char* key, void* buffer,
                      uint32_t* size);

// Stores the value (size 0 stores an empty one) and writes the whole file at once.
// data null deletes the key, key null the whole application; an application left
// without keys no longer exists. New applications and keys go after the existing ones.
// False, with the profile as it was in memory and on disk, when app is null, a value
// is longer than PROFILE_MAXVALUE, a name longer than 65534 characters, or the file may
// not or cannot be replaced. The file is replaced as a whole (replaceFile in files.h), so
// a crash or a full disk leaves the old one whole; it keeps the old file's permissions, a
// new file gets 0600.
bool profileWriteData(HINI hini, const char* app, const char* key, const void* data,
                      uint32_t size);

// Groups writes: between profileBeginUpdate and its profileEndUpdate the write calls
// change the profile in memory only (queries see the changes) and the end writes the
// file once, if anything changed. Updates nest; the outermost end writes. When that write
// fails the profile returns to what the file holds and the end reports false; closing a
// profile inside an update drops its unwritten changes.
bool profileBeginUpdate(HINI hini);
bool profileEndUpdate(HINI hini);

// A text with its terminating zero; text null deletes the key, key null the application.
bool profileWriteString(HINI hini, const char* app, const char* key, const char* text);
// Copies the stored text (up to its first zero), or defaultText when the key does not
// exist, cut to bufferSize - 1 characters and always zero-terminated. Returns the number
// of bytes placed, the zero included; 0 when there is neither value nor default.
uint32_t profileQueryString(HINI hini, const char* app, const char* key,
                            const char* defaultText, char* buffer, uint32_t bufferSize);

}  // namespace pm
