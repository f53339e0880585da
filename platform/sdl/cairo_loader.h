// Cairo for the message box, opened when a box is first drawn. Only the fatal
// start-up failures show a box, and linking Cairo brought it and the
// libraries it needs (pixman, fontconfig, freetype, ...) into every start:
// about 4 ms of mapping and relocating before main().
#pragma once

#include <cairo.h>

#define QZ_CAIRO_FUNCTIONS(X)                                                                                          \
    X(cairo_arc)                                                                                                       \
    X(cairo_create)                                                                                                    \
    X(cairo_destroy)                                                                                                   \
    X(cairo_fill)                                                                                                      \
    X(cairo_fill_preserve)                                                                                             \
    X(cairo_font_extents)                                                                                              \
    X(cairo_get_scaled_font)                                                                                           \
    X(cairo_glyph_free)                                                                                                \
    X(cairo_image_surface_create)                                                                                      \
    X(cairo_image_surface_create_for_data)                                                                             \
    X(cairo_line_to)                                                                                                   \
    X(cairo_move_to)                                                                                                   \
    X(cairo_paint)                                                                                                     \
    X(cairo_rectangle)                                                                                                 \
    X(cairo_scaled_font_text_to_glyphs)                                                                                \
    X(cairo_select_font_face)                                                                                          \
    X(cairo_set_font_size)                                                                                             \
    X(cairo_set_line_cap)                                                                                              \
    X(cairo_set_line_width)                                                                                            \
    X(cairo_set_source_rgb)                                                                                            \
    X(cairo_show_text)                                                                                                 \
    X(cairo_stroke)                                                                                                    \
    X(cairo_surface_destroy)                                                                                           \
    X(cairo_surface_flush)                                                                                             \
    X(cairo_text_extents)

namespace cairolib {

#define QZ_CAIRO_DECLARE(fn) extern decltype(&::fn) fn;
QZ_CAIRO_FUNCTIONS(QZ_CAIRO_DECLARE)
#undef QZ_CAIRO_DECLARE

// Opens libcairo and finds every function above, once; false (for good) when
// the library or a function is missing.
bool Load();

} // namespace cairolib
