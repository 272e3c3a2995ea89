// The help instance of a program: a help window of its own that shows the panels of the
// help library, HTML files by panel number in the help folder, in a web view.
//
// The library "KORVID.HLP" is the folder help/ beside the program; when the environment
// variable KORVID_HELP names a folder (tests, a run from the source tree), that folder
// is used instead. Panel n is the file n.html there (1010.html), the index index.html and
// the table of contents contents.html. Main thread only.
#pragma once
#include <cstdint>
#include <string>
#include "platform/pmtypes.h"

// Help-instance block, allocated by the caller (one per program).
struct XuHelp {
  pm::HWND window;         // the window (frame) the instance is associated with
  pm::HWND instance;       // the help window's frame; 0 when none was created
  char libraryFile[256];   // e.g. "KORVID.HLP"
  char title[128];         // title of the help window, e.g. "Korvid - Help"
  std::string tutorial;    // empty when none
};

// Stores window, copies libraryFile, title and tutorial (nullptr = empty, longer texts cut
// to their fields) and creates the help window, hidden, owned by window. Panels are asked
// for by number, so helpTable (a table of panels by window id) is not consulted. Returns
// the instance, 0 when the window cannot be made.
pm::HWND XuHelpCreate(XuHelp* help, pm::HWND window, uint32_t helpTable, const char* title,
                      const char* libraryFile, const char* tutorial);
// Destroys the help window. The operations below and this one return 0 and do nothing
// when the block has no instance, else 1.
int32_t XuHelpDestroy(XuHelp* help);

// Shows the help window with the panel, the index or the contents; a page that the
// library lacks shows nothing and leaves the window as it was.
int32_t XuHelpShowPanel(XuHelp* help, int32_t panel);
int32_t XuHelpShowIndex(XuHelp* help);
int32_t XuHelpShowContents(XuHelp* help);

// The rectangle of the help window, in desktop coordinates, where it opens.
int32_t XuHelpSetCoverPage(XuHelp* help, int32_t left, int32_t bottom, int32_t right,
                           int32_t top);
