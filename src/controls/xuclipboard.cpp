// Clipboard text over the layer's clipboard.
#include "controls/xuclipboard.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/system.h"

namespace {
char clipboardBuffer[1024];
}

int32_t XuClipboardHasText(pm::HWND /*window*/) { return pm::clipboardHasText() ? 1 : 0; }

const char* XuClipboardGetText(pm::HWND /*window*/) {
  std::string text = pm::clipboardQueryText();
  if (text.empty()) return nullptr;
  size_t n = std::min(text.size(), sizeof clipboardBuffer - 1);
  // The cut keeps whole UTF-8 characters, so that the text stays valid where it is shown.
  if (n < text.size())
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  std::memcpy(clipboardBuffer, text.data(), n);
  clipboardBuffer[n] = '\0';
  return clipboardBuffer;
}

int32_t XuClipboardPutText(pm::HWND /*window*/, const char* text) {
  return text && pm::clipboardSetText(text) ? 1 : 0;
}
