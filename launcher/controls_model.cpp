// The controls page's rules: bindings by device and action, conflicts, the
// window keys the game keeps for itself, and key.ini through the game's code.
#include "controls_model.h"

#include <cstdio>

#include "input/key_ini_file.h"
#include "key_names.h"

namespace {

// When this is null, CodeName skips layout labels and names keys with KeyName alone. It is shared
// by every ControlsModel.
KeyLabelSource keyLabels = nullptr;

// Bind accepts keyboard codes 1 to 255 and controller codes 0 to 127.
constexpr int kScanCodes = 256; // the keyboard state the game indexes
constexpr int kPadButtons = 128; // the button array of a controller's state

bool Japanese(UiLanguage language)
{
    return language == UiLanguage::Japanese;
}

// The keys the game's window answers itself: Esc ends, F2 and F8 pace, F3
// shows hit boxes, F4 switches the screen, P and Pause pause. A button on one
// of them would do both.
bool WindowKey(int scanCode, const std::string& name)
{
    switch (scanCode) {
    // Any code outside this list counts only when its name is exactly "P". The name comes from
    // CodeName, so a layout label that reads P matches as well.
    case 0x01: case 0x3C: case 0x3D: case 0x3E: case 0x42: case 0xC5:
        return true;
    default:
        return name == "P";
    }
}

int PadColumn(ControlDevice device)
{
    // This is called only for controllers: Pad1 maps to column 0 and Pad2 to column 1.
    return device == ControlDevice::Pad2 ? 1 : 0;
}

} // namespace

void ControlsModelSetKeyLabels(KeyLabelSource source)
{
    keyLabels = source;
}

const char* ControlActionName(ControlAction action, UiLanguage language)
{
    static const char* const kEnglish[kControlActionCount] = {
        "Move left", "Move right", "Up (menus)", "Down (menus)",
        "Throw / choose", "Button 2 (unused)", "Button 3 (unused)", "Button 4 (unused)"};
    static const char* const kJapanese[kControlActionCount] = {
        "左へ移動", "右へ移動", "上（メニュー）", "下（メニュー）",
        "投げる／決定", "ボタン2（未使用）", "ボタン3（未使用）", "ボタン4（未使用）"};
    // Any language other than Japanese gets the English names. The action must be below
    // kControlActionCount.
    return (Japanese(language) ? kJapanese : kEnglish)[action];
}

int InputModeOfChoice(int choice)
{
    // The page's order swaps the last two game modes: choice 3 is mode 4 and choice 4 is mode 3. A
    // choice out of range gives mode 0.
    static const int kModes[kInputModeChoices] = {0, 1, 2, 4, 3};
    return choice >= 0 && choice < kInputModeChoices ? kModes[choice] : 0;
}

int InputModeChoiceOf(int mode)
{
    // This is the inverse lookup: mode 4 gives choice 3. Mode 3, and any mode missing from the
    // table (for example 7), gives choice 4.
    for (int choice = 0; choice < kInputModeChoices; ++choice)
        if (InputModeOfChoice(choice) == mode)
            return choice;
    return kInputModeChoices - 1; // every other number reads nothing
}

const char* InputModeName(int choice, UiLanguage language)
{
    static const char* const kEnglish[kInputModeChoices] = {
        "Keyboard + controller 1", "Controller 1 + keyboard", "Controllers 1 and 2",
        "Controllers 2 and 1", "No device"};
    static const char* const kJapanese[kInputModeChoices] = {
        "キーボード＋コントローラー1", "コントローラー1＋キーボード", "コントローラー1と2",
        "コントローラー2と1", "なし"};
    // The choice must be 0 to kInputModeChoices - 1; there is no range check.
    return (Japanese(language) ? kJapanese : kEnglish)[choice];
}

const char* InputModeDescription(int choice, UiLanguage language)
{
    static const char* const kEnglish[kInputModeChoices] = {
        "The keyboard and controller 1 steer (as designed).",
        "The same two, read the other way round: play is the same.",
        "Both controllers steer; the keyboard does not (Esc, F keys do).",
        "The same two, read the other way round: play is the same.",
        "Nothing steers the game; only Esc and the F keys work."};
    static const char* const kJapanese[kInputModeChoices] = {
        "キーボードとコントローラー1で操作します（標準）。",
        "上と同じ二つを逆の順に読みます。遊び方は同じです。",
        "二つのコントローラーで操作。キーボードは使えません。",
        "上と同じ二つを逆の順に読みます。遊び方は同じです。",
        "どの機器でも操作できません（EscとFキーのみ）。"};
    return (Japanese(language) ? kJapanese : kEnglish)[choice];
}

ControlsModel::ControlsModel() : config_(KeyConfigDefaults()) {}

void ControlsModel::Load(const char* fileName, UiLanguage language)
{
    const KeyIniReport report = KeyIniInspect(fileName);
    // The report's config carries whatever KeyIniInspect produced, and Load takes it even from a
    // damaged file.
    config_ = report.config;
    note_.clear();
    // A missing file, or one whose 25 values were all taken, leaves the note empty. With taken =
    // 22, missing is 3 and the note reads "3 of 25".
    if (!report.exists || report.taken == 25)
        return;
    char line[200];
    const int missing = 25 - report.taken;
    if (Japanese(language))
        std::snprintf(line, sizeof line, "key.ini が壊れています（%d/25 項目は標準値）。保存まで元のまま。", missing);
    else
        std::snprintf(line, sizeof line, "key.ini is damaged: %d of 25 values show defaults. Kept until you save.",
                      missing);
    note_ = line;
}

int ControlsModel::Save(const char* fileName) const
{
    // KeyIniWrite's result is passed on unchanged.
    return KeyIniWrite(fileName, config_);
}

void ControlsModel::RestoreDefaults()
{
    config_ = KeyConfigDefaults();
}

int* ControlsModel::Field(ControlDevice device, ControlAction action)
{
    // The non-const overload reuses the const lookup. config_ belongs to this non-const object, so
    // writing through the returned pointer is allowed.
    return const_cast<int*>(static_cast<const ControlsModel*>(this)->Field(device, action));
}

const int* ControlsModel::Field(ControlDevice device, ControlAction action) const
{
    const KeyConfig& c = config_;
    if (device == ControlDevice::Keyboard) {
        // The keyboard reads column 0 only; column 1 is kept as the file has it.
        const int* const keys[kControlActionCount] = {&c.left[0], &c.right[0], &c.up[0], &c.down[0],
                                                      &c.key1[0], &c.key2[0], &c.key3[0], &c.key4[0]};
        return keys[action];
    }
    // Controllers have fields only for the four buttons. For the directions this returns null,
    // which Code turns into -1 and Bindable into false.
    const int column = PadColumn(device);
    switch (action) {
    case ActionButton1: return &c.pad1[column];
    case ActionButton2: return &c.pad2[column];
    case ActionButton3: return &c.pad3[column];
    case ActionButton4: return &c.pad4[column];
    default: return nullptr;
    }
}

int ControlsModel::Code(ControlDevice device, ControlAction action) const
{
    const int* field = Field(device, action);
    return field != nullptr ? *field : -1;
}

bool ControlsModel::Bindable(ControlDevice device, ControlAction action) const
{
    return Field(device, action) != nullptr;
}

int ControlsModel::SharedWith(ControlDevice device, ControlAction action) const
{
    const int code = Code(device, action);
    if (code < 0)
        return -1;
    // This finds the first other action, in action order, with the same code. If Left and Button1
    // both hold code 30, asking for Button1 returns 0 (ActionLeft).
    for (int other = 0; other < kControlActionCount; ++other)
        if (other != action && Code(device, static_cast<ControlAction>(other)) == code)
            return other;
    return -1;
}

std::string ControlsModel::CodeName(ControlDevice device, int code, UiLanguage language) const
{
    // Controller codes start at zero but are shown from one: code 2 reads "Button 3".
    if (device != ControlDevice::Keyboard)
        return (Japanese(language) ? "ボタン " : "Button ") + std::to_string(code + 1);
    // A layout label is used only for keys that KeyNamedByLayout picks, and only when it is
    // non-empty. Otherwise KeyName is used, then "Key n".
    if (KeyNamedByLayout(code) && keyLabels != nullptr) {
        const std::string label = keyLabels(code);
        if (!label.empty())
            return label;
    }
    const std::string name = KeyName(code, language);
    if (!name.empty())
        return name;
    return (Japanese(language) ? "キー " : "Key ") + std::to_string(code);
}

BindResult ControlsModel::Bind(ControlDevice device, ControlAction action, int code, UiLanguage language)
{
    BindResult result;
    int* field = Field(device, action);
    // A null field here means a controller direction.
    if (field == nullptr) {
        result.kind = BindResult::Refused;
        result.reason = Japanese(language) ? "コントローラーの移動はスティックと十字キーです。"
                                           : "A controller moves with its stick and pad.";
        return result;
    }
    if (device == ControlDevice::Keyboard) {
        const std::string name = CodeName(device, code, language);
        // A keyboard code must lie in 1 to 255 and have a KeyName. Controller codes 0 to 127 are
        // shown to the player as 1 to 128.
        if (code <= 0 || code >= kScanCodes || KeyName(code, language).empty()) {
            result.kind = BindResult::Refused;
            result.reason = Japanese(language) ? "このキーはゲームでは使えません。"
                                               : "The game cannot read this key.";
            return result;
        }
        if (WindowKey(code, name)) {
            result.kind = BindResult::Refused;
            result.reason = Japanese(language)
                                ? name + " はゲームが使うキーです（Esc F2 F3 F4 F8 P Pause）。"
                                : name + " is one of the game's own keys (Esc F2 F3 F4 F8 P Pause).";
            return result;
        }
    } else if (code < 0 || code >= kPadButtons) {
        result.kind = BindResult::Refused;
        result.reason = Japanese(language) ? "ボタンは 1〜128 です。" : "Controller buttons are 1 to 128.";
        return result;
    }
    // This check comes before the swap search, so binding an action's own code is not reported as
    // a swap.
    if (*field == code) {
        result.kind = BindResult::Unchanged;
        return result;
    }
    // Only the first other holder of the code takes this action's old code. If Left = 30 and Right
    // = 32 and Left is bound to 32, then Right becomes 30 and the result names ActionRight.
    for (int other = 0; other < kControlActionCount; ++other) {
        int* theirs = Field(device, static_cast<ControlAction>(other));
        if (other != action && theirs != nullptr && *theirs == code) {
            *theirs = *field;
            result.kind = BindResult::Swapped;
            result.other = static_cast<ControlAction>(other);
            break;
        }
    }
    *field = code;
    // kind stays Bound when no other action held the code.
    return result;
}
