// The ids of the browser's dialogs and of their items, shared by the dialog procedures and
// the dialog templates of the resources.
#pragma once
#include <cstdint>

// Buttons that most dialogs carry (with DID_OK 1 and DID_CANCEL 2 of the window layer).
constexpr uint16_t DID_HELP = 3;
constexpr uint16_t DID_PATH_LABEL = 302;

// 1000 "Korvid - Enter QuickList item".
constexpr uint16_t DLG_QUICKLIST_ITEM = 1000;
constexpr uint16_t QLI_TITLE = 1001, QLI_LINK = 1002, QLI_TITLE_LABEL = 1003,
                   QLI_LINK_LABEL = 1004, QLI_FIRST_LABEL = 1005, QLI_FIRST = 1006,
                   QLI_LATEST_LABEL = 1007, QLI_VISITS_LABEL = 1008, QLI_LATEST = 1009,
                   QLI_VISITS = 1010;

// 1100 "Korvid - Import QuickList from WebExplorer".
constexpr uint16_t DLG_IMPORT_EXPLORE = 1100;
constexpr uint16_t IEX_BROWSE = 1101, IEX_PATH = 1102, IEX_ADD = 1103, IEX_REPLACE = 1104,
                   IEX_GROUP = 1105;

// The question with three buttons and a scrollable text.
constexpr uint16_t DLG_ASKTHREEWAY = 1600;
constexpr uint16_t DID_ASK_TEXT = 1601;
constexpr uint16_t DID_ASK_BUTTON1 = 1605, DID_ASK_BUTTON2 = 1606, DID_ASK_BUTTON3 = 1607;
constexpr uint16_t HELP_ASKTHREEWAY = 5170;

// 1800 "Korvid - Import News settings from WebExplorer".
constexpr uint16_t DLG_IMPORT_NEWS = 1800;
constexpr uint16_t INW_PATH = 1801, INW_BROWSE = 1802;

// 2500 "Korvid - Import old QuickList".
constexpr uint16_t DLG_IMPORT_OLD = 2500;
constexpr uint16_t IOL_PATH = 2501, IOL_BROWSE = 2502, IOL_LINE1 = 2503, IOL_GROUP = 2504,
                   IOL_LINE2 = 2505;

// The help button of the dialogs that have one.
constexpr uint16_t DID_HELP_BUTTON = 3;

// Open document (URL): the address and where it opens.
constexpr uint16_t DLG_OPENURL = 1700;
constexpr uint16_t DID_OPENURL_URL = 1701, DID_OPENURL_LABEL = 1702, DID_OPENURL_WHERE = 1706;
constexpr uint16_t HELP_OPENURL = 5180;

// Find in document: the text, the wrap flag and the direction.
constexpr uint16_t DLG_FIND = 1300;
constexpr uint16_t DID_FIND_FORWARD = 1301, DID_FIND_BACKWARD = 1302, DID_FIND_NEXT = 1303;
constexpr uint16_t DID_FIND_LABEL = 7001, DID_FIND_WRAP = 7006, DID_FIND_OPTIONS = 7012,
                   DID_FIND_TEXT = 7014;
constexpr uint16_t HELP_FIND = 5140;

// Copy, move or rename the file shown.
constexpr uint16_t DLG_FILEMANAGE = 2400;
constexpr uint16_t DID_FILE_MODE = 2401, DID_FILE_SOURCE = 2402, DID_FILE_TO = 2403,
                   DID_FILE_TARGET = 2404, DID_FILE_BROWSE = 2405;
constexpr uint16_t HELP_FILEMANAGE = 5200;
