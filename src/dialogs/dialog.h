// The ids of the browser's dialogs and of their items, shared by the dialog procedures and
// the dialog templates of the resources.
#pragma once
#include <cstdint>

// The question with three buttons and a scrollable text.
constexpr uint16_t DLG_ASKTHREEWAY = 1600;
constexpr uint16_t DID_ASK_TEXT = 1601;
constexpr uint16_t DID_ASK_BUTTON1 = 1605, DID_ASK_BUTTON2 = 1606, DID_ASK_BUTTON3 = 1607;
constexpr uint16_t HELP_ASKTHREEWAY = 5170;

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
