// The technical support dialog 2600: the user's address and description with a report on
// the system and the browser's files, sent by mail through the engine or put on the
// clipboard.
#pragma once
#include <cstdint>
#include <string>

#include "platform/pmtypes.h"

constexpr uint16_t DLG_SUPPORT = 2600, DID_SUPPORT_SEND = 2601, DID_SUPPORT_CLIPBOARD = 2602,
                   DID_SUPPORT_DESCRIPTION = 2603, DID_SUPPORT_REPORT = 2604,
                   DID_SUPPORT_TO = 2605, DID_SUPPORT_FROM = 2606;
constexpr int32_t HELP_SUPPORT = 5230;
constexpr int32_t SUPPORT_ADDRESS_LIMIT = 128;

// The address reports go to, a setting of the build.
extern const char* const SupportAddress;

// The system report, one line feed after every line.
std::string SupportReport();

// Runs the dialog modally over owner: 1 after sending or copying, 0 for Cancel.
int32_t SupportDialog(pm::HWND owner);
