// The engine's entries in the program: each calls the same entry of the loaded library,
// found by name at its first call. Loading WebKitGTK's libraries takes longer than GTK's
// own start, so the program binds the engine after its frame is on the screen.
#include "startup/enginebind.h"

#include <cstdio>
#include <cstdlib>

#include "controls/xupath.h"
#include "engine/wxview.h"
#include "platform/system.h"
#include "state/browserstate.h"

namespace {

// Forwards the program's calls of the engine's C functions to a library loaded at run time. A
// forwarder's first call goes through EngineEntry, which has BindEngine load the library if
// needed, looks the name up and hands back a pointer that the forwarder keeps. BindEngine may also
// be called ahead of that, and then a failed load comes back as text, whereas inside a forwarder
// it ends the process. Both paths share engineModule, so the library is loaded once whichever
// comes first.
constexpr const char* kEngineLibrary = "libwebexwin.so";
// Stays null until a load succeeds and is not reset here afterwards, so a failed BindEngine can be
// tried again.
pm::HMODULE engineModule = nullptr;

// The entry by name; a library without it cannot run the program, as when the loader
// refuses a program whose library lacks a symbol.
void* EngineEntry(const char* name) {
  std::string failure;
  // Returns at once when the library is already bound, so only the earliest lookup pays for the
  // load.
  if (!BindEngine(&failure)) {
    std::fprintf(stderr, "korvid: %s\n", failure.c_str());
    // _Exit skips destructors and atexit handlers, so no clean-up of a half-started program runs.
    // The message still gets out because stderr is unbuffered.
    std::_Exit(127);
  }
  void* entry = pm::queryProcAddr(engineModule, name);
  // Stopping here means a null is never returned, which is why the forwarders call their pointer
  // without testing it.
  if (!entry) {
    std::fprintf(stderr, "korvid: the engine library has no entry %s\n", name);
    std::_Exit(127);
  }
  return entry;
}

}  // namespace

// The two parts are joined without a separator, so the directory must end in one: "/opt/app/"
// gives "/opt/app/libwebexwin.so". A null directory leaves the bare library name.
std::string EngineLibraryFile() {
  const char* directory = XuProgramDirectory();
  return std::string(directory ? directory : "") + kEngineLibrary;
}

// Loads the library once and fills the docPos fields of browserState; later calls return true
// without touching either. The failure text is written only when the load fails, and the pointer
// may be null if the caller needs just the result.
bool BindEngine(std::string* failure) {
  if (engineModule) return true;
  const std::string file = EngineLibraryFile();
  std::string reason;
  engineModule = pm::loadModule(file.c_str(), &reason, true);
  if (!engineModule) {
    if (failure) *failure = "cannot load the engine library " + file + ": " + reason;
    return false;
  }
  // This entry is optional: its absence does not end the process as it would in EngineEntry, but
  // leaves a null pointer and docPosAvailable at 0. Callers must test that before calling through
  // docPosEntry. Both fields start as zero, so they also read as unavailable before the bind.
  browserState.docPosEntry = pm::queryProcAddr(engineModule, "wxViewQueryDocPos");
  browserState.docPosAvailable = browserState.docPosEntry ? 1 : 0;
  return true;
}

// The signatures are the header's: a definition that differs from its C declaration does
// not compile. wxViewQueryDocPos has no entry here; it is called through docPosEntry.
#define ENGINE_ENTRY(result, name, params, args)                                       \
  result name params {                                                                 \
    static const auto entry = reinterpret_cast<decltype(&name)>(EngineEntry(#name));   \
    return entry args;                                                                 \
  }

extern "C" {

// The function-local static runs EngineEntry once, at the first call, even if several threads
// arrive together; later calls go straight through the pointer. For example, wxViewStop(view)
// looks up "wxViewStop" and then calls the result with view. The third and fourth macro arguments
// must list the same parameters in the same order, since two swapped ones of compatible type would
// still compile.
ENGINE_ENTRY(uint16_t, wxQueryVersion, (void), ())
ENGINE_ENTRY(int32_t, wxViewLoadURL,
             (pm::HWND view, const char* url, int32_t reload, const WXLoadRequest* request),
             (view, url, reload, request))
ENGINE_ENTRY(int32_t, wxViewQueryBusy, (pm::HWND view), (view))
ENGINE_ENTRY(int32_t, wxViewSaveURL,
             (pm::HWND view, const char* url, const char* file, int32_t a, int32_t b),
             (view, url, file, a, b))
ENGINE_ENTRY(int32_t, wxViewStop, (pm::HWND view), (view))
ENGINE_ENTRY(int32_t, wxViewSetMailServer, (pm::HWND view, const char* server), (view, server))
ENGINE_ENTRY(int32_t, wxViewPrint, (pm::HWND view, const WXPrintJob* job, uint32_t size),
             (view, job, size))
ENGINE_ENTRY(int32_t, wxViewFind,
             (pm::HWND view, int32_t backward, const WXTextPos* start, WXTextPos* found,
              const char* text),
             (view, backward, start, found, text))
ENGINE_ENTRY(int32_t, wxViewQueryStatus, (pm::HWND view), (view))
ENGINE_ENTRY(int32_t, wxViewQueryLinkAt, (pm::HWND view, int32_t x, int32_t y, WXLinkRef* link),
             (view, x, y, link))
ENGINE_ENTRY(int32_t, wxViewQueryLinkURL,
             (pm::HWND view, const WXLinkRef* link, char* buffer, uint32_t size),
             (view, link, buffer, size))
ENGINE_ENTRY(int32_t, wxViewQueryLinkURLLen, (pm::HWND view, const WXLinkRef* link), (view, link))
ENGINE_ENTRY(int32_t, wxViewQueryLinkRequest,
             (pm::HWND view, const WXLinkRef* link, void* buffer, uint32_t size),
             (view, link, buffer, size))
ENGINE_ENTRY(int32_t, wxViewQueryLinkRequestLen, (pm::HWND view, const WXLinkRef* link),
             (view, link))
ENGINE_ENTRY(int32_t, wxViewQueryURL, (pm::HWND view, char* buffer, uint32_t size),
             (view, buffer, size))
ENGINE_ENTRY(int32_t, wxViewQueryTitle, (pm::HWND view, char* buffer, uint32_t size),
             (view, buffer, size))
ENGINE_ENTRY(int32_t, wxViewQueryTLS, (pm::HWND view), (view))
ENGINE_ENTRY(int32_t, wxViewSetVisited, (pm::HWND view, const char* url, int32_t visited),
             (view, url, visited))
ENGINE_ENTRY(int32_t, wxViewSetPointer, (pm::HWND view, int32_t slot, pm::HPOINTER pointer),
             (view, slot, pointer))
ENGINE_ENTRY(int32_t, wxViewQueryCacheOpts, (pm::HWND view, WXCacheOpts* opts, uint32_t size),
             (view, opts, size))
ENGINE_ENTRY(int32_t, wxViewSetCacheOpts,
             (pm::HWND view, const WXCacheOpts* opts, uint32_t size), (view, opts, size))
ENGINE_ENTRY(int32_t, wxViewQueryDisplayOpts,
             (pm::HWND view, WXDisplayOpts* opts, uint32_t size), (view, opts, size))
ENGINE_ENTRY(int32_t, wxViewSetDisplayOpts,
             (pm::HWND view, const WXDisplayOpts* opts, uint32_t size), (view, opts, size))
ENGINE_ENTRY(int32_t, wxViewQueryNetworkOpts, (pm::HWND view, void* opts, uint32_t size),
             (view, opts, size))
ENGINE_ENTRY(int32_t, wxViewSetNetworkOpts, (pm::HWND view, const void* opts, uint32_t size),
             (view, opts, size))
ENGINE_ENTRY(int32_t, wxViewSetProxyFlags, (pm::HWND view, uint32_t flags), (view, flags))
ENGINE_ENTRY(int32_t, wxViewAddViewer,
             (pm::HWND view, const WXViewerRec* viewer, uint32_t size), (view, viewer, size))
ENGINE_ENTRY(int32_t, wxViewAddExtension,
             (pm::HWND view, const WXExtensionRec* extension, uint32_t size),
             (view, extension, size))
ENGINE_ENTRY(int32_t, wxViewQueryMessage,
             (pm::HWND view, intptr_t reference, char* buffer, uint32_t size),
             (view, reference, buffer, size))
ENGINE_ENTRY(int32_t, wxSetNewsFiles,
             (const char* group, const char* signature, const char* config),
             (group, signature, config))

}  // extern "C"
