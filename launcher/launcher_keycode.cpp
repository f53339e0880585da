// Key events by position, and key labels from the X keyboard layout.
#include "launcher_keycode.h"

#include <FL/Fl.H>
#include <FL/x.H>
#include <X11/XKBlib.h>

#include "key_names.h"

int LauncherEventScanCode()
{
    if (fl_xevent == nullptr || (fl_xevent->type != KeyPress && fl_xevent->type != KeyRelease))
        return 0;
    return KeyScanCodeFromX(static_cast<int>(fl_xevent->xkey.keycode));
}

std::string LauncherLayoutKeyLabel(int scanCode)
{
    const int xCode = KeyXCodeFromScanCode(scanCode);
    if (fl_display == nullptr || xCode == 0)
        return "";
    // Asked afresh each time: the layout may have been switched since the
    // display was opened. The layout (group) in use now, its level without
    // modifiers.
    XkbDescPtr xkb = XkbGetMap(fl_display, XkbKeyTypesMask | XkbKeySymsMask, XkbUseCoreKbd);
    if (xkb == nullptr)
        return "";
    KeySym sym = NoSymbol;
    const int groups = XkbKeyNumGroups(xkb, xCode);
    if (groups > 0) {
        XkbStateRec state{};
        int group = XkbGetState(fl_display, XkbUseCoreKbd, &state) == Success ? state.group : 0;
        if (group >= groups)
            group = 0;
        sym = XkbKeySymEntry(xkb, xCode, 0, group);
    }
    XkbFreeKeyboard(xkb, 0, True);
    // Latin-1 key symbols are their own characters; the rest (dead keys,
    // other scripts) keep the US name.
    if (sym < 0x21 || sym > 0xFF || (sym >= 0x7F && sym < 0xA1))
        return "";
    unsigned int ch = static_cast<unsigned int>(sym);
    if (ch >= 'a' && ch <= 'z')
        ch -= 'a' - 'A';
    else if (ch >= 0xE0 && ch <= 0xFE && ch != 0xF7)
        ch -= 0x20;
    std::string utf8;
    if (ch < 0x80) {
        utf8 += static_cast<char>(ch);
    } else {
        utf8 += static_cast<char>(0xC0 | (ch >> 6));
        utf8 += static_cast<char>(0x80 | (ch & 0x3F));
    }
    return utf8;
}
