// Measuring text with the form's font, kept apart from the form's header
// because FLTK's drawing header brings in the X headers (whose Button1 and
// Button2 macros clash with the form's control names).
#pragma once

struct TestTextSize {
    int width;
    int height;
};

// Opens the display if needed and measures UTF-8 text in the form's font.
TestTextSize TestMeasureText(const char* text, int size);
