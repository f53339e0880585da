// The touch screen of a phone or tablet: the page's on-screen controls hold
// keys, and a tap on the picture presses them for the player, one key event a
// frame, so the game sees every press begin and end as from a keyboard (and a
// recording keeps them as keys). On the title a tap moves the menu's bar to
// the item tapped, and a second tap on that item chooses it; elsewhere a tap
// is button 1 (the logo, the game over, the ranking, the ending go on).
#include <emscripten.h>

#include <cstring>
#include <deque>

#include "input_script.h"
#include "ref_raster.h"
#include "web_internal.h"

namespace webplat {

namespace {

// The page's controls, in the order web_touch.js numbers them, and the keys
// they hold: the default bindings, as scripts and recordings name them.
const char* const kControlCodes[] = {"ArrowLeft", "ArrowRight", "ArrowUp", "ArrowDown", "KeyZ", "KeyP"};
constexpr int kControls = 6;
enum Control { kLeft, kRight, kUp, kDown, kButton1, kPause };

// Who holds a control: the player's finger on it, or a tap's presses.
constexpr unsigned kByFinger = 1, kByTap = 2;
unsigned holders[kControls];

void Hold(int control, unsigned holder, bool down)
{
    const bool was = holders[control] != 0;
    holders[control] = down ? holders[control] | holder : holders[control] & ~holder;
    if ((holders[control] != 0) != was)
        TouchKey(kControlCodes[control], holders[control] != 0);
}

// The title's menu as the title scene draws it: four rows of 20 pixels from
// y 296, their pictures from x 208 (256 wide), and the bar under the chosen
// one from x 192 to 432, y 306 + 20 * item to 316 + 20 * item, clear along
// its top edge and opaque red along its bottom edge.
constexpr int kMenuItems = 4;
constexpr int kMenuTop = 296, kMenuRow = 20;
constexpr float kBarLeft = 192, kBarRight = 432, kBarTop = 306, kBarHeight = 10;
constexpr DWORD kBarTopColour = 0x00FF0000, kBarBottomColour = 0xFFFF0000;

// The bar's item in the frame being drawn, and in the last picture shown (-1:
// no bar, so no title).
int barSeen = -1;
int titleCursor = -1;

// The keys held in the last frame of the game's, as a script names them.
ScriptKeySet frameKeys = 0;

// The item a tap moved the bar to (or found it on): a tap there again chooses.
int armedItem = -1;

// A tap's presses, one step per picture shown: a key pressed in one frame is
// let go in the next, so each press is a new one.
struct Step {
    int control;
    bool down;
};
std::deque<Step> steps;

void Press(int control, int times)
{
    for (int i = 0; i < times; ++i) {
        steps.push_back({control, true});
        steps.push_back({control, false});
    }
}

// The menu item under a tap (rows reach out to the picture's sides, and the
// first and last half a row further, for fingers); -1 outside the menu.
int MenuItemAt(int x, int y)
{
    if (x < 0 || x >= 640 || y < kMenuTop - kMenuRow / 2 || y >= kMenuTop + kMenuItems * kMenuRow + kMenuRow / 2)
        return -1;
    const int row = (y - kMenuTop) < 0 ? 0 : (y - kMenuTop) / kMenuRow;
    return row < kMenuItems ? row : kMenuItems - 1;
}

} // namespace

void TouchSeeDraw(D3DPRIMITIVETYPE type, UINT count, const void* vertices, UINT stride, bool textured)
{
    if (textured || type != D3DPT_TRIANGLEFAN || count != 2 || stride != sizeof(refraster::Vertex) ||
        vertices == nullptr)
        return;
    const auto* v = static_cast<const refraster::Vertex*>(vertices);
    if (v[0].x != kBarLeft || v[1].x != kBarRight || v[2].x != kBarRight || v[3].x != kBarLeft ||
        v[1].y != v[0].y || v[2].y != v[0].y + kBarHeight || v[3].y != v[2].y || v[0].diffuse != kBarTopColour ||
        v[1].diffuse != kBarTopColour || v[2].diffuse != kBarBottomColour || v[3].diffuse != kBarBottomColour)
        return;
    const float item = (v[0].y - kBarTop) / kMenuRow;
    if (item >= 0 && item < kMenuItems && item == static_cast<float>(static_cast<int>(item)))
        barSeen = static_cast<int>(item);
}

void TouchPicturePresented(bool gameFrame)
{
    // What the frame read, before a tap's next press changes it.
    if (gameFrame)
        frameKeys = ScriptKeysOfKeyboard(KeyboardState());
    titleCursor = barSeen;
    barSeen = -1;
    // The bar moved by the keys, or the title left: the next tap only moves it.
    if (steps.empty() && armedItem != titleCursor)
        armedItem = -1;
    if (steps.empty())
        return;
    const Step step = steps.front();
    steps.pop_front();
    Hold(step.control, kByTap, step.down);
}

void TouchForget()
{
    for (int c = 0; c < kControls; ++c)
        holders[c] = 0;
    steps.clear();
    armedItem = -1;
}

} // namespace webplat

using namespace webplat;

// An on-screen control (web_touch.js's numbers) touched or let go.
extern "C" EMSCRIPTEN_KEEPALIVE void qz_touch_control(int control, int down)
{
    if (control >= 0 && control < kControls)
        Hold(control, kByFinger, down != 0);
}

// A tap on the picture, in the back buffer's pixels. A tap while the presses
// of the last one are still under way is passed over.
extern "C" EMSCRIPTEN_KEEPALIVE void qz_touch_tap(int x, int y)
{
    if (!steps.empty())
        return;
    if (titleCursor < 0) {
        Press(kButton1, 1);
        return;
    }
    const int item = MenuItemAt(x, y);
    if (item < 0)
        return;
    if (item == titleCursor && item == armedItem) {
        armedItem = -1;
        Press(kButton1, 1);
        return;
    }
    armedItem = item;
    Press(item < titleCursor ? kUp : kDown, item < titleCursor ? titleCursor - item : item - titleCursor);
}

// The title's chosen item in the last picture, -1 off the title (the page's
// report, for tests).
extern "C" EMSCRIPTEN_KEEPALIVE int qz_touch_title_cursor() { return titleCursor; }

// The keys held in the last frame of the game's, one bit a key in the order
// of the input scripts' names (the page's report records them as a script).
extern "C" EMSCRIPTEN_KEEPALIVE int qz_touch_frame_keys() { return frameKeys; }
