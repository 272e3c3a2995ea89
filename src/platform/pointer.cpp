// Pointer shapes on GDK cursors: images from the resources, the theme's system shapes,
// and the pointer's position in desktop coordinates.
#include "platform/pointer.h"
#include <gtk/gtk.h>
#include <algorithm>
#include <map>
#include "platform/internal.h"
#include "platform/resources.h"
#include "platform/window.h"

namespace pm {

struct Pointer {
  GdkCursor* cursor = nullptr;
  bool system = false;
};

namespace {

struct SystemShape {
  uint32_t sptr;
  const char* name;        // the cursor theme's name
  GdkCursorType fallback;  // for displays whose theme lacks the name
};
constexpr SystemShape kSystemShapes[] = {
    {SPTR_ARROW, "default", GDK_LEFT_PTR},
    {SPTR_TEXT, "text", GDK_XTERM},
    {SPTR_WAIT, "wait", GDK_WATCH},
    {SPTR_SIZE, "all-scroll", GDK_FLEUR},
    {SPTR_MOVE, "move", GDK_FLEUR},
    {SPTR_SIZENWSE, "nwse-resize", GDK_BOTTOM_RIGHT_CORNER},
    {SPTR_SIZENESW, "nesw-resize", GDK_BOTTOM_LEFT_CORNER},
    {SPTR_SIZEWE, "ew-resize", GDK_SB_H_DOUBLE_ARROW},
    {SPTR_SIZENS, "ns-resize", GDK_SB_V_DOUBLE_ARROW},
};

GdkDevice* pointerDevice() {
  GdkDisplay* display = gdk_display_get_default();
  GdkSeat* seat = display ? gdk_display_get_default_seat(display) : nullptr;
  return seat ? gdk_seat_get_pointer(seat) : nullptr;
}

}  // namespace

HPOINTER loadPointer(uint32_t module, uint32_t id) {
  int hotX = 0, hotY = 0;
  const char* const* xpm = findPointer(module, id, &hotX, &hotY);
  GdkDisplay* display = gdk_display_get_default();
  if (!xpm || !display) return nullptr;
  GdkPixbuf* image = gdk_pixbuf_new_from_xpm_data(const_cast<const char**>(xpm));
  if (!image) return nullptr;
  // The resources count the hot spot from the lower left, GDK from the upper left.
  int w = gdk_pixbuf_get_width(image), h = gdk_pixbuf_get_height(image);
  // Enlarged for a scaled display here: GDK would blend the pixels.
  cairo_surface_t* shape = detail::pictureSurface(image, w, h, desktopScale());
  g_object_unref(image);
  GdkCursor* cursor = gdk_cursor_new_from_surface(display, shape, std::clamp(hotX, 0, w - 1),
                                                  std::clamp(h - 1 - hotY, 0, h - 1));
  cairo_surface_destroy(shape);
  return cursor ? new Pointer{cursor, false} : nullptr;
}

HPOINTER querySysPointer(uint32_t sptr) {
  static std::map<uint32_t, Pointer> shapes;
  if (auto it = shapes.find(sptr); it != shapes.end()) return &it->second;
  GdkDisplay* display = gdk_display_get_default();
  auto shape = std::find_if(std::begin(kSystemShapes), std::end(kSystemShapes),
                            [sptr](const SystemShape& s) { return s.sptr == sptr; });
  if (!display || shape == std::end(kSystemShapes)) return nullptr;
  GdkCursor* cursor = gdk_cursor_new_from_name(display, shape->name);
  if (!cursor) cursor = gdk_cursor_new_for_display(display, shape->fallback);
  if (!cursor) return nullptr;
  return &shapes.emplace(sptr, Pointer{cursor, true}).first->second;
}

namespace {

// The pointer is one shape for the whole desktop, but X keeps a cursor per window: the
// window given a shape last gets its own cursor back when the shape moves on, so a wait
// pointer never stays behind on a window the pointer has left.
struct Override {
  GdkWindow* window = nullptr;
  GdkCursor* original = nullptr;
};
Override shaped;

void restoreShaped() {
  if (!shaped.window) return;
  gdk_window_set_cursor(shaped.window, shaped.original);
  g_object_unref(shaped.window);
  if (shaped.original) g_object_unref(shaped.original);
  shaped = Override{};
}

}  // namespace

bool setPointer(HPOINTER pointer) {
  HPOINTER arrow = querySysPointer(SPTR_ARROW);
  if (!pointer) pointer = arrow;
  GdkDevice* device = pointerDevice();
  GdkWindow* under = device ? gdk_device_get_window_at_position(device, nullptr, nullptr) : nullptr;
  if (!under || !pointer) return false;
  if (shaped.window != under || pointer == arrow) restoreShaped();
  // A window without a cursor of its own shows the arrow already.
  GdkCursor* own = gdk_window_get_cursor(under);
  if (pointer == arrow && !own) return true;
  if (!shaped.window) {
    shaped.window = GDK_WINDOW(g_object_ref(under));
    shaped.original = own ? GDK_CURSOR(g_object_ref(own)) : nullptr;
  }
  gdk_window_set_cursor(under, pointer->cursor);
  return true;
}

bool queryPointerPos(POINTL* pt) {
  GdkDevice* device = pointerDevice();
  if (!pt || !device) return false;
  int x = 0, y = 0;
  gdk_device_get_position(device, nullptr, &x, &y);
  // Pixel rows count from the bottom, as in the windows' mouse messages.
  *pt = POINTL{x, desktopHeight() - 1 - y};
  return true;
}

bool destroyPointer(HPOINTER pointer) {
  if (!pointer || pointer->system) return false;
  g_object_unref(pointer->cursor);
  delete pointer;
  return true;
}

}  // namespace pm
