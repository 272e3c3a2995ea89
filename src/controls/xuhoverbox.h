// The hover box: a small bordered window with one line of text that places itself under a
// target window or beside the pointer and hides itself once the pointer has left the target.
#pragma once
#include <cstdint>
#include "platform/pmtypes.h"

// The control block, allocated by the caller and cleared by XuHoverBoxCreate.
struct XuHoverBox {
  pm::HWND owner;          // parent of the frame; placement coordinates are in its space
  pm::HWND frame;
  pm::HWND client;         // where the text is drawn
  char text[128];
  char font[68];
  int32_t textColor;
  int32_t backColor;
  int32_t alignment;       // 0 left, 1 centred, 2 right
  uint32_t alignFlags;     // DT_ flags of the alignment
  int32_t height, width;   // the box's size from its text
  int32_t placement;       // 0 under the target window, 1 beside the pointer
  uint32_t timer;
  pm::HWND target;
  int32_t targetId;        // 0 matches any window
  int32_t spare;
  int32_t showing;
  int32_t reserved;
};
static_assert(sizeof(XuHoverBox) == 260);

// 1 when the pointer lies inside the window: left and bottom edges inside, right and top
// edges outside.
int32_t XuPointerInWindow(pm::HWND hwnd);

// Creates the hidden box as a child of owner (HWND_DESKTOP for a top-level box) with
// timer 100 on its client; returns the frame window.
pm::HWND XuHoverBoxCreate(pm::HWND owner, XuHoverBox* box);
void XuHoverBoxDestroy(XuHoverBox* box);
// Sets the text (cut at 127 characters) and measures the box; 0 when it was the text already.
// The new size takes effect at the next XuHoverBoxShowFor.
int32_t XuHoverBoxSetText(XuHoverBox* box, const char* text);
// Shows the box for target (show 1) or hides it (show 0). A request for another target than
// the previous one's first hides the box; the next request for the same target shows it.
void XuHoverBoxShowFor(XuHoverBox* box, pm::HWND target, int32_t id, int32_t show);
void XuHoverBoxSetFont(XuHoverBox* box, const char* font);
void XuHoverBoxSetColors(XuHoverBox* box, int32_t textColor, int32_t backColor);
void XuHoverBoxSetAlignment(XuHoverBox* box, int32_t alignment);
void XuHoverBoxSetPlacement(XuHoverBox* box, int32_t placement);
