// Navigation: addresses turned into loads of the engine or handed to outside programs, the
// history behind Backward and Forward, the link under the pointer, and the page-done update
// of title, URL bar and commands. Main thread only; works on browserState and settings.
#pragma once
#include <cstdint>

#include "engine/wxview.h"
#include "platform/pmtypes.h"

// Links, the QuickList, Backward/Forward, Home page, Send mail, Newsgroup manager, Open
// file, the latest files and pending targets: an outside program for ftp/mailto/newsrc
// when configured; a deferred load while the engine is busy; else LoadAddress(url, 0, 0).
void FollowAddress(const char* url);
// The URL bar, dialogs, Reload, Load graphics now, start-up, hand-off, deferred loads.
void LoadAddress(const char* url, int32_t reload, int32_t forceImages);
// The page-done update after a load ended with 0 or 1, and at start-up without a URL.
void PageDone();
// Pointer slots of the view: 0 nothing, 1 link, 2 mail link.
void SetViewPointers(int32_t kind);
// The engine's notifications, with their mp2 as the client received it.
void OnPointerMoved(pm::MPARAM position);
void OnLinkClicked(const WXClick* click);
void OnFollowPending();
void GoBackward();
void GoForward();
// Enter in the URL bar (control-bar notification 7).
void UrlBarEntry();
// Pushes a followed-links index on the history stack (the followed-links store calls it).
// Past 2000 pushes the oldest slot goes, so the stack keeps the newest 2000.
void HistoryPush(int32_t index);
// The followed-links store dropped its oldest entry and moved every other one down a
// place: the history follows, and its slots of the dropped page go.
void HistoryDropOldest();
// The followed-links store was emptied: no history, Backward and Forward disabled.
void HistoryClear();
