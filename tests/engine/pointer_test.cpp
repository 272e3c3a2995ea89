// Pointer slots over the page, with the X pointer really moved (xdotool).
#include "engine/fixture.h"
#include "platform/pointer.h"
#include "platform/window.h"
#include "support/pump.h"

using namespace testsupport;

namespace {

class EnginePointer : public EngineTest {
 protected:
  void SetUp() override {
    if (system("command -v xdotool >/dev/null") != 0) GTEST_SKIP() << "xdotool is not installed";
    EngineTest::SetUp();
  }
  // The shape over the page after the X pointer moved to (x, y) of the page.
  GdkCursor* shapeAt(int x, int y) {
    GdkWindow* win = gtk_widget_get_window(GTK_WIDGET(engine::viewOf(view)->web));
    int ox = 0, oy = 0;
    gdk_window_get_origin(win, &ox, &oy);
    // xdotool counts the display's pixels, scale of them to one of GDK's.
    int32_t scale = pm::desktopScale();
    std::string cmd = "xdotool mousemove " + std::to_string((ox + x) * scale) + " " +
                      std::to_string((oy + y) * scale);
    if (system(cmd.c_str()) != 0) ADD_FAILURE() << cmd;
    pumpFor(300);
    return gdk_window_get_cursor(win);
  }
};

TEST_F(EnginePointer, SlotsReplaceWebKitsShapes) {
  ASSERT_EQ(load(fileUrl("page.html")), 0);
  GdkCursor* hand = shapeAt(60, 35);
  GdkCursor* plain = shapeAt(400, 300);
  ASSERT_EQ(wxViewSetPointer(view, 2, pm::querySysPointer(pm::SPTR_WAIT)), 0);
  GdkCursor* slot = shapeAt(61, 36);
  EXPECT_NE(slot, hand);
  EXPECT_EQ(shapeAt(62, 36), slot);   // it stays while WebKit sets its own on each move
  EXPECT_EQ(shapeAt(401, 300), plain);
  ASSERT_EQ(wxViewSetPointer(view, 2, nullptr), 0);
  EXPECT_NE(shapeAt(60, 35), slot);
  EXPECT_EQ(wxViewSetPointer(view, 4, nullptr), -1);
}

}  // namespace
