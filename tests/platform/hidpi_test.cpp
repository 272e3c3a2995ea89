// The layer on a display scaled by 2. The same window at scale 1 and 2: the test program
// runs itself again at each scale, the second process shows a small window of the layer's
// own drawing and takes a screenshot of it from the X server, and the two pictures are
// compared; pointer shapes as the X server shows them.
#include <gtest/gtest.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <X11/extensions/Xfixes.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "platform/gpi.h"
#include "platform/internal.h"
#include "platform/pointer.h"
#include "platform/resources.h"
#include "platform/window.h"
#include "support/pump.h"

using namespace pm;

namespace {

constexpr const char* kShotVariable = "KORVID_SCREENSHOT";
constexpr int32_t kX = 40, kY = 40, kCx = 72, kCy = 40;   // the window, on the desktop
// The text's box, in the window's coordinates; the shapes lie outside it.
constexpr RECTL kTextBox{40, 4, 70, 36};

// 4 x 4 of black and yellow squares of one pixel.
const char* const kChecks[] = {"4 4 2 1", "k c #000000", "y c #FFFF00",
                               "ky" "ky", "yk" "yk", "ky" "ky", "yk" "yk"};
const bool checksRegistered = registerBitmap(97, 1, kChecks);

// A frame, a filled square, a bitmap, a halftone and a text: everything the layer draws.
MRESULT sampleProc(HWND hwnd, uint32_t msg, MPARAM mp1, MPARAM mp2) {
  if (msg != WM_PAINT) return defWindowProc(hwnd, msg, mp1, mp2);
  HPS ps = beginPaint(hwnd, nullptr);
  fillRect(ps, RECTL{0, 0, kCx, kCy}, CLR_WHITE);
  setColor(ps, CLR_BLUE);
  move(ps, POINTL{1, 1});
  box(ps, DRO_OUTLINE, POINTL{kCx - 2, kCy - 2});
  fillRect(ps, RECTL{4, 4, 12, 12}, CLR_RED);
  HBITMAP checks = loadBitmap(ps, 97, 1);
  drawBitmap(ps, checks, POINTL{16, 4}, DBM_NORMAL);
  drawBitmapStretched(ps, checks, RECTL{4, 20, 12, 28}, DBM_NORMAL);
  deleteBitmap(checks);
  RECTL text = kTextBox;
  setFont(ps, "12.Helv");
  drawText(ps, "Ag", -1, &text, CLR_BLACK, CLR_WHITE, DT_CENTER | DT_VCENTER);
  endPaint(ps);
  return 0;
}

// Runs only as the second process: shows the window and saves what the screen shows of it.
TEST(HiDpiShot, SavesAScreenshotOfTheSample) {
  const char* path = getenv(kShotVariable);
  if (!path) GTEST_SKIP() << "runs only as the second process of HiDpi";
  ASSERT_TRUE(checksRegistered);
  registerClass("HiDpiSample", sampleProc, 0, 0);
  HWND hwnd = createWindow(HWND_DESKTOP, "HiDpiSample", "", WS_VISIBLE, kX, kY, kCx, kCy, 0,
                           HWND_TOP, 1);
  ASSERT_NE(hwnd, 0u);
  GtkWidget* top = detail::find(hwnd)->toplevel;
  ASSERT_TRUE(testsupport::pumpUntil([&] { return gtk_widget_get_mapped(top); }));
  // The root window's picture at the display's resolution: scale pixels to one each way,
  // taken once the frame clock has drawn what was painted (the red square shows).
  const int scale = desktopScale();
  GdkPixbuf* shot = nullptr;
  auto redSquareShows = [&] {
    if (shot) g_object_unref(shot);
    gdk_display_sync(gdk_display_get_default());
    shot = gdk_pixbuf_get_from_window(gdk_get_default_root_window(), kX,
                                      desktopHeight() - kY - kCy, kCx, kCy);
    if (!shot) return false;
    const guchar* p = gdk_pixbuf_read_pixels(shot) +
                      (kCy - 1 - 8) * scale * gdk_pixbuf_get_rowstride(shot) +
                      8 * scale * gdk_pixbuf_get_n_channels(shot);
    return p[0] == 0xFF && p[1] == 0 && p[2] == 0;
  };
  ASSERT_TRUE(testsupport::pumpUntil(redSquareShows, 10000));
  testsupport::pumpFor(50);
  ASSERT_TRUE(redSquareShows());
  ASSERT_NE(shot, nullptr);
  ASSERT_TRUE(gdk_pixbuf_save(shot, path, "png", nullptr, nullptr));
  g_object_unref(shot);
  destroyWindow(hwnd);
}

// A screenshot: the colour of each display pixel.
struct Shot {
  GdkPixbuf* pixbuf = nullptr;
  int width = 0, height = 0;
  uint32_t at(int x, int y) const {
    const guchar* p = gdk_pixbuf_read_pixels(pixbuf) + y * gdk_pixbuf_get_rowstride(pixbuf) +
                      x * gdk_pixbuf_get_n_channels(pixbuf);
    return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
  }
  ~Shot() {
    if (pixbuf) g_object_unref(pixbuf);
  }
};

class HiDpi : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/korvid-hidpi-XXXXXX";
    dir = mkdtemp(pattern);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  // The sample's screenshot from a process at the given scale, on this test's display.
  void shotAt(int scale, Shot* shot) {
    char exe[4096] = {};
    ASSERT_GT(readlink("/proc/self/exe", exe, sizeof exe - 1), 0);
    std::string path = dir + "/scale" + std::to_string(scale) + ".png";
    gchar* argv[] = {const_cast<gchar*>("timeout"), const_cast<gchar*>("60"), exe,
                     const_cast<gchar*>("--gtest_filter=HiDpiShot.*"), nullptr};
    gchar** env = g_environ_setenv(g_get_environ(), kShotVariable, path.c_str(), TRUE);
    env = g_environ_setenv(env, "GDK_SCALE", std::to_string(scale).c_str(), TRUE);
    gchar* out = nullptr;
    gint status = -1;
    auto flags = GSpawnFlags(G_SPAWN_SEARCH_PATH | G_SPAWN_STDERR_TO_DEV_NULL);
    bool ran = g_spawn_sync(nullptr, argv, env, flags, nullptr, nullptr, &out, nullptr, &status,
                            nullptr);
    g_strfreev(env);
    std::string text = out ? out : "";
    g_free(out);
    ASSERT_TRUE(ran && g_spawn_check_wait_status(status, nullptr)) << text;
    shot->pixbuf = gdk_pixbuf_new_from_file(path.c_str(), nullptr);
    ASSERT_NE(shot->pixbuf, nullptr);
    shot->width = gdk_pixbuf_get_width(shot->pixbuf);
    shot->height = gdk_pixbuf_get_height(shot->pixbuf);
  }
  static bool inTextBox(int x, int yFromTop) {
    int y = kCy - 1 - yFromTop;
    return x >= kTextBox.xLeft && x < kTextBox.xRight && y >= kTextBox.yBottom && y < kTextBox.yTop;
  }

  std::string dir;
};

TEST_F(HiDpi, AtScaleTwoTheSameLayoutShowsTwiceAsLargeAndSharp) {
  Shot one, two;
  ASSERT_NO_FATAL_FAILURE(shotAt(1, &one));
  ASSERT_NO_FATAL_FAILURE(shotAt(2, &two));
  ASSERT_EQ(one.width, kCx);
  ASSERT_EQ(one.height, kCy);
  ASSERT_EQ(two.width, 2 * kCx);
  ASSERT_EQ(two.height, 2 * kCy);

  // Every pixel of the shapes at scale 1 is a block of 2 x 2 of its colour at scale 2:
  // positions and sizes doubled, and no edge blurred into a colour of neither side.
  int wrong = 0;
  for (int y = 0; y < kCy; ++y)
    for (int x = 0; x < kCx; ++x) {
      if (inTextBox(x, y)) continue;
      for (int d = 0; d < 4; ++d)
        if (two.at(2 * x + d % 2, 2 * y + d / 2) != one.at(x, y)) ++wrong;
    }
  EXPECT_EQ(wrong, 0) << "display pixels of the shapes that differ from their pixel at scale 1";

  // The text is drawn at the display's resolution, not enlarged: it covers twice the
  // extent, its strokes are as dark as at scale 1, and its blended edges take a smaller
  // share of its pixels, where an enlarged text is as blurred as before or more.
  struct Ink {
    int pixels = 0, edge = 0;
    uint32_t darkest = 0xFF;
    int left = 1 << 20, top = 1 << 20, right = -1, bottom = -1;
  };
  auto inkOf = [](const Shot& s, int scale) {
    Ink ink;
    for (int y = 0; y < s.height; ++y)
      for (int x = 0; x < s.width; ++x) {
        uint32_t grey = s.at(x, y) & 0xFF;   // black on white: any channel
        if (!inTextBox(x / scale, y / scale) || grey == 0xFF) continue;
        ++ink.pixels;
        if (grey > 0x40) ++ink.edge;
        ink.darkest = std::min(ink.darkest, grey);
        ink.left = std::min(ink.left, x), ink.right = std::max(ink.right, x);
        ink.top = std::min(ink.top, y), ink.bottom = std::max(ink.bottom, y);
      }
    return ink;
  };
  Ink ink1 = inkOf(one, 1), ink2 = inkOf(two, 2);
  ASSERT_GT(ink1.pixels, 10) << "the text shows";
  EXPECT_NEAR(ink2.left, 2 * ink1.left, 2);
  EXPECT_NEAR(ink2.right, 2 * ink1.right + 1, 2);
  EXPECT_NEAR(ink2.top, 2 * ink1.top, 2);
  EXPECT_NEAR(ink2.bottom, 2 * ink1.bottom + 1, 2);
  EXPECT_LE(ink2.darkest, ink1.darkest);
  EXPECT_LT(double(ink2.edge) / ink2.pixels, 0.8 * ink1.edge / ink1.pixels)
      << ink1.edge << " of " << ink1.pixels << " at scale 1, " << ink2.edge << " of "
      << ink2.pixels << " at scale 2";
}

}  // namespace

namespace {

MRESULT plainProc(HWND hwnd, uint32_t msg, MPARAM mp1, MPARAM mp2) {
  return defWindowProc(hwnd, msg, mp1, mp2);
}

// A pointer of the resources shows pixel for pixel of its image, each pixel a block of
// scale x scale display pixels, never blended with its neighbours.
TEST(HiDpiPointer, OwnShapesShowSharpAtTheDisplaysScale) {
  registerClass("HiDpiPlain", plainProc, 0, 0);
  HWND hwnd = createWindow(HWND_DESKTOP, "HiDpiPlain", "", WS_VISIBLE, 100, 100, 80, 80, 0,
                           HWND_TOP, 1);
  GtkWidget* widget = detail::find(hwnd)->widget;
  ASSERT_TRUE(testsupport::pumpUntil([&] { return gtk_widget_get_mapped(widget); }));
  GdkDevice* device = gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default()));
  gdk_device_warp(device, gdk_screen_get_default(), 140, desktopHeight() - 140);
  ASSERT_TRUE(testsupport::pumpUntil([&] {
    GdkWindow* under = gdk_device_get_window_at_position(device, nullptr, nullptr);
    return under == gtk_widget_get_window(widget);
  }));
  int hotX = 0, hotY = 0;
  const char* const* xpm = findPointer(0, 300, &hotX, &hotY);
  ASSERT_NE(xpm, nullptr);
  GdkPixbuf* image = gdk_pixbuf_new_from_xpm_data(const_cast<const char**>(xpm));
  HPOINTER own = loadPointer(0, 300);
  ASSERT_TRUE(setPointer(own));

  const int scale = desktopScale();
  const int w = gdk_pixbuf_get_width(image), h = gdk_pixbuf_get_height(image);
  XFixesCursorImage* shown = nullptr;
  // The X server shows the new shape once it has taken the request.
  testsupport::pumpUntil([&] {
    if (shown) XFree(shown);
    shown = XFixesGetCursorImage(gdk_x11_get_default_xdisplay());
    return shown && shown->width == w * scale;
  });
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->width, w * scale);
  EXPECT_EQ(shown->height, h * scale);
  // The resources count the hot spot from the lower left, X from the upper left.
  EXPECT_EQ(shown->xhot, hotX * scale);
  EXPECT_EQ(shown->yhot, (h - 1 - hotY) * scale);
  int wrong = 0;
  if (shown->width == w * scale && shown->height == h * scale) {
    const guchar* pixels = gdk_pixbuf_read_pixels(image);
    int stride = gdk_pixbuf_get_rowstride(image), n = gdk_pixbuf_get_n_channels(image);
    for (int y = 0; y < shown->height; ++y)
      for (int x = 0; x < shown->width; ++x) {
        const guchar* p = pixels + (y / scale) * stride + (x / scale) * n;
        bool opaque = n < 4 || p[3] == 0xFF;
        unsigned long expected = opaque ? 0xFF000000ul | p[0] << 16 | p[1] << 8 | p[2] : 0;
        if ((shown->pixels[y * shown->width + x] & 0xFFFFFFFFul) != expected) ++wrong;
      }
  }
  EXPECT_EQ(wrong, 0) << "display pixels of the pointer that are not its image's";
  XFree(shown);
  g_object_unref(image);
  setPointer(nullptr);
  destroyPointer(own);
  destroyWindow(hwnd);
}

}  // namespace
