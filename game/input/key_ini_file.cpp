// key.ini as a whole file: what the reader takes from it, and the writer.
#include "input/key_ini_file.h"

#include <cstdio>
#include <string>
#include <unistd.h>

#include "winpath.h"

namespace {

// The number of rows in kLines; KeyIniReport::firstMissing counts them from 1, so its range is
// 1-25.
constexpr int kValueCount = 25;

// One row of key.ini: its label and an accessor that returns the matching field's address in
// whichever KeyConfig it is handed. This lets one table fill, compare and print any config in the
// same order.
struct Line {
    const char* label;
    int* (*field)(KeyConfig&);
};

// The reader's order: per column the four directions (right before left) and
// the four buttons, then the controller buttons of both columns, then the mode.
const Line kLines[kValueCount] = {
    {"UP", [](KeyConfig& c) { return &c.up[0]; }},
    {"DOWN", [](KeyConfig& c) { return &c.down[0]; }},
    {"RIGHT", [](KeyConfig& c) { return &c.right[0]; }},
    {"LEFT", [](KeyConfig& c) { return &c.left[0]; }},
    {"KEY1", [](KeyConfig& c) { return &c.key1[0]; }},
    {"KEY2", [](KeyConfig& c) { return &c.key2[0]; }},
    {"KEY3", [](KeyConfig& c) { return &c.key3[0]; }},
    {"KEY4", [](KeyConfig& c) { return &c.key4[0]; }},
    {"UP_2", [](KeyConfig& c) { return &c.up[1]; }},
    {"DOWN_2", [](KeyConfig& c) { return &c.down[1]; }},
    {"RIGHT_2", [](KeyConfig& c) { return &c.right[1]; }},
    {"LEFT_2", [](KeyConfig& c) { return &c.left[1]; }},
    {"KEY1_2", [](KeyConfig& c) { return &c.key1[1]; }},
    {"KEY2_2", [](KeyConfig& c) { return &c.key2[1]; }},
    {"KEY3_2", [](KeyConfig& c) { return &c.key3[1]; }},
    {"KEY4_2", [](KeyConfig& c) { return &c.key4[1]; }},
    {"PAD1", [](KeyConfig& c) { return &c.pad1[0]; }},
    {"PAD2", [](KeyConfig& c) { return &c.pad2[0]; }},
    {"PAD3", [](KeyConfig& c) { return &c.pad3[0]; }},
    {"PAD4", [](KeyConfig& c) { return &c.pad4[0]; }},
    {"PAD1_2", [](KeyConfig& c) { return &c.pad1[1]; }},
    {"PAD2_2", [](KeyConfig& c) { return &c.pad2[1]; }},
    {"PAD3_2", [](KeyConfig& c) { return &c.pad3[1]; }},
    {"PAD4_2", [](KeyConfig& c) { return &c.pad4[1]; }},
    {"MODE", [](KeyConfig& c) { return &c.inputMode; }},
};

// Sets each of the 25 listed fields to value; fields outside kLines stay zero. The two fillings
// below must differ at every listed field.
KeyConfig Filled(int value)
{
    KeyConfig c{};
    for (const Line& line : kLines)
        *line.field(c) = value;
    return c;
}

} // namespace

// When the file cannot be opened, the report keeps the defaults, with exists false and taken 0.
// The probe only tests opening; all parsing is left to KeyConfigRead.
KeyIniReport KeyIniInspect(const char* fileName)
{
    KeyIniReport report;
    report.config = KeyConfigDefaults();
    FILE* probe = WinFileOpen(fileName, "rt");
    if (probe == nullptr)
        return report;
    std::fclose(probe);
    report.exists = true;
    // The reader keeps what it was given wherever it takes nothing: read over
    // two different fillings, a value was taken exactly where both agree.
    KeyConfig low = Filled(-1);
    // Example: if the reader skips LEFT_2 (index 11), low keeps -1 and high keeps -2 there. They
    // differ, so firstMissing becomes 12. A file value of -1 lands in both fillings and still
    // counts as taken.
    KeyConfig high = Filled(-2);
    KeyConfigRead(fileName, &low);
    KeyConfigRead(fileName, &high);
    for (int i = 0; i < kValueCount; ++i) {
        const int a = *kLines[i].field(low);
        if (a == *kLines[i].field(high)) {
            *kLines[i].field(report.config) = a;
            ++report.taken;
        } else if (report.firstMissing == 0) {
            // Only the first gap is recorded; later gaps only leave taken smaller.
            report.firstMissing = i + 1;
        }
    }
    return report;
}

std::string KeyIniText(const KeyConfig& cfg)
{
    // The accessors take a non-const KeyConfig, so a local copy is read instead of cfg.
    KeyConfig c = cfg;
    std::string text;
    for (const Line& line : kLines)
        text += std::string(line.label) + "\t" + std::to_string(*line.field(c)) + "\n";
    return text;
}

int KeyIniWrite(const char* fileName, const KeyConfig& cfg)
{
    const std::string path = WinPathToNative(fileName);
    // The temporary file sits beside the target so the rename stays within one directory.
    const std::string temp = path + ".new";
    FILE* f = std::fopen(temp.c_str(), "w");
    if (f == nullptr)
        return 1;
    const std::string text = KeyIniText(cfg);
    bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    // Each step runs even after an earlier one fails, so the file is always closed. fflush moves
    // the stdio buffer to the system before fsync pushes it to disk, and both happen before the
    // rename.
    ok = std::fflush(f) == 0 && ok;
    ok = fsync(fileno(f)) == 0 && ok;
    ok = std::fclose(f) == 0 && ok;
    // On any failure the temporary file is removed and the old key.ini is left as it was.
    if (!ok || std::rename(temp.c_str(), path.c_str()) != 0) {
        std::remove(temp.c_str());
        return 1;
    }
    return 0;
}
