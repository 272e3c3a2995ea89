// The commands of the File menu that open, save and manage files, the latest files, and the
// page popup's commands for the link under the last click. Main thread.
#pragma once
#include <cstdint>

#include "platform/pmtypes.h"

void OpenFileCommand(pm::HWND client);                        // 1012
void SaveAsCommand(pm::HWND client);                          // 1014
void SaveToDiskCommand(pm::HWND client);                      // 1015
void SaveAsTextCommand(pm::HWND client);                      // 1016
void ManageFileCommand(pm::HWND client, uint16_t command);    // 1031 to 1034
void RecentFileCommand(pm::HWND client, uint16_t command);    // 1071 to 1075

void OpenLinkCommand();                                       // 9010
void OpenLinkInNewWindowCommand(pm::HWND client);             // 9011
void SaveLinkAsCommand(pm::HWND client);                      // 9031
void CopyLinkUrlCommand(pm::HWND client);                     // 9040
