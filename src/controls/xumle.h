// Text transfer into and out of multi-line entry fields in chunks of a transfer buffer.
#pragma once
#include <cstdint>
#include "platform/pmtypes.h"

// The length of the field's whole text in its current transfer format.
int32_t XuMleQueryLength(pm::HWND field);

// Copies the first length bytes of the field's text (at most XuMleQueryLength) into
// destination through a 32768-byte buffer; no terminating zero is added. Stops early when
// the field has no more text. Returns 1.
int32_t XuMleExport(pm::HWND field, char* destination, int32_t length);

// Imports length bytes of source at the field's insertion point through a 65535-byte
// buffer. Returns 1.
int32_t XuMleImport(pm::HWND field, const char* source, int32_t length);
