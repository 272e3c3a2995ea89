// The window's picture from a bitmap file: a bitmap array ("BA", its first bitmap) or a
// single bitmap ("BM"), with the old (12-byte) or the new information header.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/gpi.h"
#include "platform/pmtypes.h"

// Reads the whole file and makes the bitmap of it; nullptr when the file cannot be read
// or BitmapFromFileData refuses it.
pm::HBITMAP LoadBitmapFile(pm::HWND owner, const char* fileName);

// The bitmap of a file's bytes; nullptr for an unknown kind or header, for sizes that do
// not fit the file, and when the file does not hold every scan line the header promises.
pm::HBITMAP BitmapFromFileData(const uint8_t* data, size_t size);
