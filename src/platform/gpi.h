// Presentation spaces: drawing on cairo with colour indexes, lines, boxes, text and
// bitmaps, in the window's coordinates (origin bottom left, y upwards, pixels).
#pragma once
#include <cstddef>
#include <string>
#include "platform/pmtypes.h"

namespace pm {

struct PresSpace;
using HPS = PresSpace*;
struct Bitmap;
using HBITMAP = Bitmap*;

// Colour indexes.
constexpr int32_t CLR_DEFAULT = -3, CLR_WHITE = -2, CLR_BLACK = -1, CLR_BACKGROUND = 0,
                  CLR_BLUE = 1, CLR_RED = 2, CLR_PINK = 3, CLR_GREEN = 4, CLR_CYAN = 5,
                  CLR_YELLOW = 6, CLR_NEUTRAL = 7, CLR_DARKGRAY = 8, CLR_DARKBLUE = 9,
                  CLR_DARKRED = 10, CLR_DARKPINK = 11, CLR_DARKGREEN = 12, CLR_DARKCYAN = 13,
                  CLR_BROWN = 14, CLR_PALEGRAY = 15;
// 0xRRGGBB of a colour index; CLR_BACKGROUND is white, CLR_NEUTRAL black.
uint32_t colorRgb(int32_t index);

// Painting: only inside WM_PAINT. The rectangle receives the invalid area.
HPS beginPaint(HWND hwnd, RECTL* invalid);
void endPaint(HPS hps);
// Drawing outside a paint into the window's own surface; shows at once.
HPS getPS(HWND hwnd);
void releasePS(HPS hps);
// An offscreen space of its own (tests, bitmaps), held at the display's scale as a window
// is; pixels readable with queryPel.
HPS createMemoryPS(int32_t cx, int32_t cy);
void destroyMemoryPS(HPS hps);
// 0xRRGGBB, of the first of a pixel's display pixels; 0xFFFFFFFF outside.
uint32_t queryPel(HPS hps, int32_t x, int32_t y);

// Current attributes.
bool setColor(HPS hps, int32_t colorIndex);
bool setBackColor(HPS hps, int32_t colorIndex);
bool setRgbColor(HPS hps, uint32_t rgb);
enum { FM_OVERPAINT = 0, FM_INVERT = 1 };     // colour-inverted drawing of what follows
bool setMix(HPS hps, int mix);
bool setFont(HPS hps, const char* font);       // "8.Helv"; unknown faces take sans

// Lines and boxes; corners are inclusive pixels.
bool move(HPS hps, const POINTL& pt);
bool line(HPS hps, const POINTL& to);          // from the current position, both ends drawn
enum { DRO_OUTLINE = 1, DRO_FILL = 2, DRO_OUTLINEFILL = 3 };
bool box(HPS hps, int control, const POINTL& corner);  // current position to corner
bool fillRect(HPS hps, const RECTL& rect, int32_t colorIndex);   // exclusive top/right
bool invertRect(HPS hps, const RECTL& rect);

// Text. Flags as DT_*; with DT_QUERYEXTENT the rectangle is narrowed to the text.
constexpr uint32_t DT_LEFT = 0x0000, DT_QUERYEXTENT = 0x0002, DT_UNDERSCORE = 0x0010,
                   DT_CENTER = 0x0100, DT_RIGHT = 0x0200, DT_TOP = 0x0000,
                   DT_VCENTER = 0x0400, DT_BOTTOM = 0x0800, DT_HALFTONE = 0x1000,
                   DT_MNEMONIC = 0x2000, DT_WORDBREAK = 0x4000, DT_ERASERECT = 0x8000;
int32_t drawText(HPS hps, const char* text, int32_t length, RECTL* rect, int32_t fg,
                 int32_t bg, uint32_t flags);  // returns the characters drawn
bool charStringAt(HPS hps, const POINTL& baseline, const char* text);

struct FontMetrics {
  int32_t maxBaselineExt;   // ascent + descent
  int32_t maxAscender, maxDescender;
  int32_t averageCharWidth, maxCharInc;
  int32_t lowerCaseAscent;  // height of "x"
  int32_t emHeight;
  int32_t externalLeading;
  std::string faceName;
};
bool queryFontMetrics(HPS hps, FontMetrics* fm);
bool queryTextBox(HPS hps, const char* text, int32_t* cx, int32_t* cy);

// Bitmaps: from the compiled-in resources (module 0 = the program) or created.
HBITMAP loadBitmap(HPS hps, uint32_t module, uint32_t id, int32_t cx = 0, int32_t cy = 0);
// A bitmap decoded from the bytes of a BMP file that begins with "BM"; nullptr when the
// image loader refuses them. The loader fills what a cut file lacks, so a caller that
// must have every scan line checks the length itself. Any thread.
HBITMAP createBitmapFromBmp(const void* data, size_t size);
bool deleteBitmap(HBITMAP hbm);
bool queryBitmapSize(HBITMAP hbm, int32_t* cx, int32_t* cy);
// The bitmaps loaded and not yet deleted, so that code holding bitmaps can be checked
// for freeing each one it owns and none it was only lent.
uint32_t queryBitmapCount();
enum { DBM_NORMAL = 0, DBM_INVERT = 1, DBM_HALFTONE = 2, DBM_STRETCH = 4 };
// At its natural size with the lower-left corner at pt (flags without DBM_STRETCH), or
// stretched into rect.
bool drawBitmap(HPS hps, HBITMAP hbm, const POINTL& pt, uint32_t flags);
bool drawBitmapStretched(HPS hps, HBITMAP hbm, const RECTL& rect, uint32_t flags);

// Copies what the window shows (its painted surface, display pixel for display pixel) into
// the space with the window's lower-left corner at (0, 0); false when the window has
// painted nothing yet.
bool copyWindowToPS(HWND hwnd, HPS target);

}  // namespace pm
