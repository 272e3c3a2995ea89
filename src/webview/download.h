// Load progress and downloads: the progress records turned into the page-status values and
// the download text, and the engine save of an address into a file. Main thread only.
#pragma once
#include <cstdint>

#include "engine/wxview.h"

void OnProgress(const WXProgress* records);   // WXPROGRESS_RECORDS records
void StartDownloadClock();
// 1 when the engine took the save (its end comes as WXM_LOADDONE), 0 when it refused,
// after posting browserState.documentEvent.
int32_t SaveUrlToFile(const char* url, const char* file);
