// The followed-links store: the pages shown, oldest first, with their scroll positions; its
// file VISITLST.DAT in the data home; expiry. Main thread only.
#pragma once
#include <cstdint>

#include "platform/pmtypes.h"

constexpr int32_t FOLLOWED_LINKS = 500;

struct FollowedLink {
  char title[128];
  // The whole address, so that Backward and Forward load the page itself; the file keeps
  // its first 127 characters.
  char url[260];
  int32_t position[2];   // offsets 292 and 288 of a WXLoadRequest; not saved
};

// Empties the store (newest index -1, current entry -1): at the main window's creation.
void FollowedLinksReset();
// Records documentTitle and currentUrl (nothing when no URL is shown); push 1 also pushes
// the entry on the history. The 501st page drops the oldest entry, and the history and the
// URL bar's list follow.
void FollowedLinksAdd(int32_t push);
int32_t FollowedLinksFind(const char* url);          // index, -1 when none
FollowedLink* FollowedLinkAt(int32_t index);          // nullptr outside the entries in use
int32_t FollowedLinksNewest();                        // -1 when empty
// Start-up: the file's entries (the newest 500 of a longer one), each also told to the
// engine as followed and put into the URL bar's list. A file of another version is named
// in a message and deleted; a missing or unreadable one, or one that is no plain file,
// leaves the store empty. Temporary files of saves that were killed are removed first.
void FollowedLinksLoad();
// What the reading of the file found.
enum class FollowedLinksFile { Read, WrongVersion };
// FollowedLinksLoad without its message: WrongVersion when the file was of another version
// (it is then deleted and the store stays empty); Read otherwise, a missing file included.
FollowedLinksFile FollowedLinksRead();
// False when the file could not be written (the store stays as it is).
bool FollowedLinksSave();
void FollowedLinksExpire(pm::HWND owner);
