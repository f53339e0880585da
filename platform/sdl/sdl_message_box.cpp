// The message box of the fatal start-up failures. SDL's own box draws with the
// X server's core fonts through the C library's locale: under LANG=C or
// C.UTF-8 the game's Japanese texts came out as mojibake, and without a window
// manager the box took neither keys nor clicks. This one draws its text with
// Cairo in the Japanese font the game ships with, whatever the locale, and
// closes on Return, Enter, Escape or Space pressed while it is shown (a key
// already held when it appeared, or its repeats, does not close it before the
// player could read it), on a click of its OK button, on its window's close
// button, and on SIGTERM, SIGINT or SIGHUP (a logout must not leave it open).
#include "sdl_message_box.h"

#include "cairo_loader.h"
#include "sdl_internal.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace sdlplat {

namespace {

namespace cl = cairolib;

const char* const kFontFamily = "IPAGothic";
constexpr double kFontSize = 14;
constexpr int kLineHeight = 20;
constexpr int kMargin = 16;
constexpr int kIconSize = 32;
constexpr int kIconGap = 12;
constexpr int kMinWidth = 240;

std::vector<std::string> SplitLines(const char* text)
{
    std::vector<std::string> lines(1);
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p == '\n')
            lines.emplace_back();
        else if (*p != '\r')
            lines.back().push_back(*p);
    }
    return lines;
}

void SelectFont(cairo_t* cr)
{
    cl::cairo_select_font_face(cr, kFontFamily, CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cl::cairo_set_font_size(cr, kFontSize);
}

void DrawStopIcon(cairo_t* cr, double x, double y)
{
    const double r = kIconSize / 2.0;
    cl::cairo_arc(cr, x + r, y + r, r - 1, 0, 2 * M_PI);
    cl::cairo_set_source_rgb(cr, 0.80, 0.12, 0.10);
    cl::cairo_fill(cr);
    cl::cairo_set_source_rgb(cr, 1, 1, 1);
    cl::cairo_set_line_width(cr, 3.5);
    cl::cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    const double d = r * 0.42;
    cl::cairo_move_to(cr, x + r - d, y + r - d);
    cl::cairo_line_to(cr, x + r + d, y + r + d);
    cl::cairo_move_to(cr, x + r + d, y + r - d);
    cl::cairo_line_to(cr, x + r - d, y + r + d);
    cl::cairo_stroke(cr);
}

} // namespace

MessageBoxLayout LayOutMessageBox(const char* text, bool stopIcon)
{
    MessageBoxLayout layout;
    layout.lines = SplitLines(text != nullptr ? text : "");
    if (!cl::Load())
        return layout;
    cairo_surface_t* scratch = cl::cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    cairo_t* cr = cl::cairo_create(scratch);
    SelectFont(cr);
    double widest = 0;
    for (const std::string& line : layout.lines) {
        cairo_text_extents_t ext;
        cl::cairo_text_extents(cr, line.c_str(), &ext);
        widest = std::max(widest, ext.x_advance);
    }
    cl::cairo_destroy(cr);
    cl::cairo_surface_destroy(scratch);

    layout.textX = kMargin + (stopIcon ? kIconSize + kIconGap : 0);
    layout.textY = kMargin;
    const int textHeight = static_cast<int>(layout.lines.size()) * kLineHeight;
    layout.width = std::max(kMinWidth, layout.textX + static_cast<int>(std::ceil(widest)) + kMargin);
    const int bodyHeight = std::max(textHeight, stopIcon ? kIconSize : 0);
    layout.height = kMargin + bodyHeight + kMargin + kMessageBoxButtonHeight + kMessageBoxButtonBottom;
    layout.button = SDL_Rect{(layout.width - kMessageBoxButtonWidth) / 2,
                             layout.height - kMessageBoxButtonBottom - kMessageBoxButtonHeight,
                             kMessageBoxButtonWidth, kMessageBoxButtonHeight};
    layout.stopIcon = stopIcon;
    return layout;
}

SDL_Surface* DrawMessageBox(const MessageBoxLayout& layout)
{
    if (!cl::Load() || layout.width <= 0)
        return nullptr;
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, layout.width, layout.height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (surface == nullptr)
        return nullptr;
    cairo_surface_t* target = cl::cairo_image_surface_create_for_data(
        static_cast<unsigned char*>(surface->pixels), CAIRO_FORMAT_ARGB32, layout.width, layout.height, surface->pitch);
    cairo_t* cr = cl::cairo_create(target);

    cl::cairo_set_source_rgb(cr, 0.95, 0.95, 0.95);
    cl::cairo_paint(cr);
    if (layout.stopIcon)
        DrawStopIcon(cr, kMargin, kMargin);

    SelectFont(cr);
    cairo_font_extents_t font;
    cl::cairo_font_extents(cr, &font);
    cl::cairo_set_source_rgb(cr, 0.05, 0.05, 0.05);
    for (size_t i = 0; i < layout.lines.size(); ++i) {
        const double baseline = layout.textY + kLineHeight * static_cast<double>(i) +
                                (kLineHeight + font.ascent - font.descent) / 2.0;
        cl::cairo_move_to(cr, layout.textX, std::round(baseline));
        cl::cairo_show_text(cr, layout.lines[i].c_str());
    }

    const SDL_Rect& b = layout.button;
    cl::cairo_rectangle(cr, b.x + 0.5, b.y + 0.5, b.w - 1, b.h - 1);
    cl::cairo_set_source_rgb(cr, 0.99, 0.99, 0.99);
    cl::cairo_fill_preserve(cr);
    cl::cairo_set_source_rgb(cr, 0.20, 0.40, 0.75);
    cl::cairo_set_line_width(cr, 1);
    cl::cairo_stroke(cr);
    cairo_text_extents_t ok;
    cl::cairo_text_extents(cr, "OK", &ok);
    cl::cairo_set_source_rgb(cr, 0.05, 0.05, 0.05);
    cl::cairo_move_to(cr, std::round(b.x + (b.w - ok.x_advance) / 2), std::round(b.y + (b.h + font.ascent - font.descent) / 2));
    cl::cairo_show_text(cr, "OK");

    cl::cairo_destroy(cr);
    cl::cairo_surface_flush(target);
    cl::cairo_surface_destroy(target);
    return surface;
}

int MissingGlyphs(const char* text)
{
    if (!cl::Load())
        return -1;
    cairo_surface_t* scratch = cl::cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    cairo_t* cr = cl::cairo_create(scratch);
    SelectFont(cr);
    cairo_scaled_font_t* font = cl::cairo_get_scaled_font(cr);
    int missing = 0;
    for (const std::string& line : SplitLines(text)) {
        cairo_glyph_t* glyphs = nullptr;
        int count = 0;
        if (cl::cairo_scaled_font_text_to_glyphs(font, 0, 0, line.c_str(), static_cast<int>(line.size()), &glyphs, &count,
                                             nullptr, nullptr, nullptr) != CAIRO_STATUS_SUCCESS) {
            missing += static_cast<int>(line.size());
            continue;
        }
        // Glyph 0 is the font's "no such character" box.
        for (int i = 0; i < count; ++i)
            missing += glyphs[i].index == 0 ? 1 : 0;
        cl::cairo_glyph_free(glyphs);
    }
    cl::cairo_destroy(cr);
    cl::cairo_surface_destroy(scratch);
    return missing;
}

bool ShowMessageBox(SDL_Window* owner, const char* caption, const char* text, bool stopIcon)
{
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0)
        return false;
    const MessageBoxLayout layout = LayOutMessageBox(text, stopIcon);
    SDL_Surface* picture = DrawMessageBox(layout);
    if (picture == nullptr)
        return false;
    SDL_Window* box = SDL_CreateWindow(caption != nullptr ? caption : "", SDL_WINDOWPOS_CENTERED,
                                       SDL_WINDOWPOS_CENTERED, layout.width, layout.height,
                                       SDL_WINDOW_HIDDEN | SDL_WINDOW_ALWAYS_ON_TOP);
    if (box == nullptr) {
        SDL_FreeSurface(picture);
        return false;
    }
    if (owner != nullptr)
        SDL_SetWindowModalFor(box, owner);
    SDL_ShowWindow(box);
    SDL_RaiseWindow(box);
    const Uint32 boxId = SDL_GetWindowID(box);

    const auto present = [&] {
        if (SDL_Surface* screen = SDL_GetWindowSurface(box)) {
            SDL_BlitSurface(picture, nullptr, screen, nullptr);
            SDL_UpdateWindowSurface(box);
        }
    };
    present();
    bool focused = false;
    bool done = false;
    // Keys held when the box appeared (or when it took the keyboard, where
    // SDL reports keys found held as pressed): each closes it only after it
    // was let go.
    std::vector<bool> heldBefore(SDL_NUM_SCANCODES, false);
    const auto noteHeldKeys = [&] {
        int count = 0;
        const Uint8* state = SDL_GetKeyboardState(&count);
        for (int i = 0; i < count && i < SDL_NUM_SCANCODES; ++i)
            if (state[i])
                heldBefore[static_cast<size_t>(i)] = true;
    };
    noteHeldKeys();
    // SDL learns of keys held at the box's start only as it takes the
    // keyboard, and may report them as fresh presses then: ask the X server.
    static const char* const kCloseKeyNames[] = {"Return", "KP_Enter", "Escape", "space"};
    static const SDL_Keycode kCloseKeys[] = {SDLK_RETURN, SDLK_KP_ENTER, SDLK_ESCAPE, SDLK_SPACE};
    const unsigned closeKeysHeld = X11KeysHeld(box, kCloseKeyNames, 4);
    for (int i = 0; i < 4; ++i)
        if ((closeKeysHeld & (1u << i)) != 0)
            heldBefore[static_cast<size_t>(SDL_GetScancodeFromKey(kCloseKeys[i])) % SDL_NUM_SCANCODES] = true;
    while (!done) {
        // A close signal (its handler only sets the flag) ends the box as OK
        // would; the wait below wakes at least every 250 ms to see it.
        if (closeSignal) {
            done = true;
            break;
        }
        SDL_Event e;
        if (!SDL_WaitEventTimeout(&e, 250)) {
            // A window manager may map the box late; keep its picture up.
            present();
            continue;
        }
        switch (e.type) {
        case SDL_QUIT:
            done = true;
            break;
        case SDL_WINDOWEVENT:
            if (e.window.windowID != boxId)
                break;
            if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
                done = true;
            } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
                noteHeldKeys();
            } else if (e.window.event == SDL_WINDOWEVENT_SHOWN || e.window.event == SDL_WINDOWEVENT_EXPOSED) {
                present();
                // Without a window manager nobody gives the box the keyboard:
                // take it once the box is on the screen.
                if (!focused) {
                    SDL_SetWindowInputFocus(box);
                    focused = true;
                }
            }
            break;
        case SDL_KEYUP:
            heldBefore[static_cast<size_t>(e.key.keysym.scancode) % SDL_NUM_SCANCODES] = false;
            break;
        case SDL_KEYDOWN: {
            const size_t key = static_cast<size_t>(e.key.keysym.scancode) % SDL_NUM_SCANCODES;
            // Before the box has the keyboard, a key reported pressed was
            // held already: SDL reports keys it finds held as it takes the
            // keyboard, and may do so before it says the box has it.
            if (e.key.windowID != boxId)
                heldBefore[key] = true;
            if (e.key.repeat != 0 || heldBefore[key])
                break;
            switch (e.key.keysym.sym) {
            case SDLK_RETURN:
            case SDLK_KP_ENTER:
            case SDLK_ESCAPE:
            case SDLK_SPACE:
                done = true;
                break;
            default:
                break;
            }
            break;
        }
        case SDL_MOUSEBUTTONUP:
            if (e.button.windowID == boxId && e.button.button == SDL_BUTTON_LEFT) {
                const SDL_Point at{e.button.x, e.button.y};
                done = SDL_PointInRect(&at, &layout.button) == SDL_TRUE;
            }
            break;
        default:
            break;
        }
    }
    SDL_DestroyWindow(box);
    SDL_FreeSurface(picture);
    return true;
}

} // namespace sdlplat
