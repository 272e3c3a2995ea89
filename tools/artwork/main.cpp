// korvid-artwork: a build step, not shipped. Draws from the compiled-in program icon
// (bitmap 256) the icon theme's PNG files and the picture of the installer's window, so
// that the icon has one source.
//   korvid-artwork <folder>   writes <folder>/icons/<n>x<n>/apps/korvid.png, korvid.png
//                             and KORVID.BMP
#include <cairo.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gdk/gdk.h>
#include <glib/gstdio.h>
#include <pango/pangocairo.h>

#include <cstdio>
#include <string>

#include "platform/resources.h"

namespace {

constexpr int kIconSizes[] = {32, 48, 64, 128};
constexpr int kBannerWidth = 560, kBannerHeight = 300;

// Returns a new pixbuf that the caller must unref. The result is square whatever the icon's
// proportions, and only the width decides the filter: from an icon 32 wide, 64 leaves no remainder
// and takes NEAREST, while 48 leaves 16 and takes BILINEAR.
GdkPixbuf* scaled(GdkPixbuf* icon, int size) {
  // Whole multiples keep the drawn pixels sharp; the others are smoothed.
  bool whole = size % gdk_pixbuf_get_width(icon) == 0;
  return gdk_pixbuf_scale_simple(icon, size, size, whole ? GDK_INTERP_NEAREST : GDK_INTERP_BILINEAR);
}

bool save(GdkPixbuf* pixbuf, const std::string& file, const char* type) {
  // Must start as null, since GLib reports a failure only into an empty error pointer.
  GError* error = nullptr;
  if (gdk_pixbuf_save(pixbuf, file.c_str(), type, &error, nullptr)) return true;
  std::fprintf(stderr, "korvid-artwork: %s: %s\n", file.c_str(), error->message);
  g_error_free(error);
  return false;
}

// Draws in the context's current source colour, so the caller sets that first; x and y give the
// top left corner of the layout, not the baseline.
void text(cairo_t* cr, const char* font, const char* line, double x, double y) {
  PangoLayout* layout = pango_cairo_create_layout(cr);
  PangoFontDescription* desc = pango_font_description_from_string(font);
  pango_layout_set_font_description(layout, desc);
  pango_layout_set_text(layout, line, -1);
  cairo_move_to(cr, x, y);
  pango_cairo_show_layout(cr, layout);
  pango_font_description_free(desc);
  g_object_unref(layout);
}

// The installer's picture: the globe on a pale ground with the product's name.
GdkPixbuf* banner(GdkPixbuf* icon) {
  // RGB24 has no alpha channel, so the finished picture is opaque.
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kBannerWidth, kBannerHeight);
  cairo_t* cr = cairo_create(surface);
  cairo_pattern_t* ground = cairo_pattern_create_linear(0, 0, 0, kBannerHeight);
  cairo_pattern_add_color_stop_rgb(ground, 0, 1, 1, 1);
  cairo_pattern_add_color_stop_rgb(ground, 1, 0.75, 0.85, 1);
  cairo_set_source(cr, ground);
  cairo_paint(cr);
  // The context keeps its own reference to a source, so the pattern here and the scaled icon below
  // can be released early.
  cairo_pattern_destroy(ground);
  GdkPixbuf* big = scaled(icon, 128);
  // Centred vertically at (300 - 128) / 2 = 86; the icon spans x 40 to 168, which leaves 32 pixels
  // before the text at 200.
  gdk_cairo_set_source_pixbuf(cr, big, 40, (kBannerHeight - 128) / 2.0);
  cairo_paint(cr);
  g_object_unref(big);
  cairo_set_source_rgb(cr, 0, 0, 0.5);
  text(cr, "Sans Bold 36", "Korvid", 200, 95);
  cairo_set_source_rgb(cr, 0.2, 0.2, 0.2);
  text(cr, "Sans 14", "A web browser for the desktop", 200, 155);
  cairo_destroy(cr);
  // Copies the pixels out, so the surface can go before the pixbuf is returned to the caller, who
  // owns it.
  GdkPixbuf* pixbuf = gdk_pixbuf_get_from_surface(surface, 0, 0, kBannerWidth, kBannerHeight);
  cairo_surface_destroy(surface);
  return pixbuf;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: korvid-artwork <folder>\n");
    return 2;
  }
  const std::string out = argv[1];
  const char* const* xpm = pm::findBitmap(0, 256);
  GdkPixbuf* icon = xpm ? gdk_pixbuf_new_from_xpm_data(const_cast<const char**>(xpm)) : nullptr;
  if (!icon) {
    std::fprintf(stderr, "korvid-artwork: the program icon is missing\n");
    return 1;
  }
  bool ok = true;
  for (int size : kIconSizes) {
    std::string folder = out + "/icons/" + std::to_string(size) + "x" + std::to_string(size) + "/apps";
    g_mkdir_with_parents(folder.c_str(), 0755);
    GdkPixbuf* pixbuf = scaled(icon, size);
    // The save stands before && so that it runs even after an earlier failure: every file is
    // tried, and one failure still makes the exit code 1.
    ok = save(pixbuf, folder + "/korvid.png", "png") && ok;
    if (size == 64) ok = save(pixbuf, out + "/korvid.png", "png") && ok;
    g_object_unref(pixbuf);
  }
  GdkPixbuf* picture = banner(icon);
  ok = save(picture, out + "/KORVID.BMP", "bmp") && ok;
  g_object_unref(picture);
  g_object_unref(icon);
  return ok ? 0 : 1;
}
