// The two layouts, "00000409" (US) and "00000407" (German, with dead keys and
// AltGr), written once as data and indexed at compile time.
#include "keyboard_layouts.h"

#include <array>

namespace platform::keyboard {
namespace {

constexpr char16_t N = kNothing;
constexpr std::uint8_t kDeadAlone = 1 << kAlone;
constexpr std::uint8_t kDeadShift = 1 << kShift;

// Set 1 scan codes of the letter keys 'A'..'Z' on a US keyboard; a German one
// swaps 'Y' (0x15 here) and 'Z' (0x2C).
constexpr std::uint8_t kLetterScan[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                          0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                          0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};

constexpr std::uint16_t DigitScan(int digit)
{
    return std::uint16_t(digit == 0 ? 0x0B : 0x01 + digit);
}

constexpr KeyRow Row(int vk, std::uint16_t scan, char16_t alone, char16_t shift, char16_t ctrl = N,
                     char16_t shiftCtrl = N, char16_t altGr = N, std::uint8_t dead = 0, bool caps = false)
{
    return KeyRow{std::uint8_t(vk), scan, {alone, shift, ctrl, shiftCtrl, altGr}, dead, caps};
}

// Six special keys, ten digits, 26 letters, twelve punctuation keys and 15 keypad keys. The count
// holds for both layouts, so a key added to one needs a new count and a further row in the other.
constexpr std::size_t kRowCount = 69;
using Rows = std::array<KeyRow, kRowCount>;

// Gathers rows during constant evaluation, where a wrong count stops the build either way: one Add
// too many indexes past the array, and too few reach the throw in Done.
class RowList
{
public:
    constexpr void Add(const KeyRow& row) { rows_[count_++] = row; }
    constexpr Rows Done() const
    {
        if (count_ != kRowCount)
            throw "a layout has kRowCount rows"; // fails the constant evaluation
        return rows_;
    }

private:
    Rows rows_{};
    std::size_t count_ = 0;
};

// Both layouts type the same control characters with these keys.
constexpr void AddSpecialKeys(RowList& list)
{
    list.Add(Row(VK_BACK, 0x0E, 0x08, 0x08, 0x7F));
    list.Add(Row(VK_TAB, 0x0F, 0x09, 0x09));
    list.Add(Row(VK_RETURN, 0x1C, 0x0D, 0x0D, 0x0A));
    list.Add(Row(VK_ESCAPE, 0x01, 0x1B, 0x1B, 0x1B));
    list.Add(Row(VK_CANCEL, kExtended | 0x46, 0x03, 0x03, 0x03));
    list.Add(Row(VK_SPACE, 0x39, u' ', u' ', u' '));
}

// Letters by their virtual keys, Ctrl (with or without Shift) typing 0x01..0x1A.
// `altGr` gives the AltGr characters by letter ('@' for 'Q' at index 16).
constexpr void AddLetters(RowList& list, bool german, const char16_t (&altGr)[26])
{
    for (int l = 0; l < 26; ++l) {
        std::uint16_t scan = kLetterScan[l];
        // On the German layout Y takes the entry of Z (0x2C) and Z that of Y (0x15), so the table
        // itself stays in US order.
        if (german && (l == 'Y' - 'A' || l == 'Z' - 'A'))
            scan = kLetterScan[l == 'Y' - 'A' ? 'Z' - 'A' : 'Y' - 'A'];
        list.Add(Row('A' + l, scan, char16_t(u'a' + l), char16_t(u'A' + l), char16_t(0x01 + l),
                     char16_t(0x01 + l), altGr[l], 0, true));
    }
}

constexpr void AddKeypad(RowList& list)
{
    list.Add(Row(VK_MULTIPLY, 0x37, u'*', u'*'));
    list.Add(Row(VK_ADD, 0x4E, u'+', u'+'));
    list.Add(Row(VK_SUBTRACT, 0x4A, u'-', u'-'));
    list.Add(Row(VK_DIVIDE, kExtended | 0x35, u'/', u'/'));
    // Indexed by digit. Without their prefix the cursor keys have these same codes, 0x47 for both
    // 7 and Home, which is why RowKeyAt skips the digit rows.
    constexpr std::uint16_t kPadScan[10] = {0x52, 0x4F, 0x50, 0x51, 0x4B, 0x4C, 0x4D, 0x47, 0x48, 0x49};
    for (int d = 0; d < 10; ++d)
        list.Add(Row(VK_NUMPAD0 + d, kPadScan[d], char16_t(u'0' + d), N));
    list.Add(Row(VK_DECIMAL, 0x53, u'.', N));
}

constexpr Rows UsRows()
{
    RowList list;
    AddSpecialKeys(list);
    constexpr char16_t kShifted[] = u")!@#$%^&*(";
    for (int d = 0; d < 10; ++d) {
        // Ctrl+Shift+2 types the character 0, a real result that must stay apart from N;
        // Ctrl+Shift+6 types 0x1E.
        const char16_t shiftCtrl = d == 2 ? 0x00 : d == 6 ? 0x1E : N;
        list.Add(Row('0' + d, DigitScan(d), char16_t(u'0' + d), kShifted[d], N, shiftCtrl));
    }
    constexpr char16_t kNoAltGr[26] = {N, N, N, N, N, N, N, N, N, N, N, N, N,
                                       N, N, N, N, N, N, N, N, N, N, N, N, N};
    AddLetters(list, false, kNoAltGr);
    list.Add(Row(VK_OEM_1, 0x27, u';', u':'));
    list.Add(Row(VK_OEM_PLUS, 0x0D, u'=', u'+'));
    list.Add(Row(VK_OEM_COMMA, 0x33, u',', u'<'));
    list.Add(Row(VK_OEM_MINUS, 0x0C, u'-', u'_', N, 0x1F));
    list.Add(Row(VK_OEM_PERIOD, 0x34, u'.', u'>'));
    list.Add(Row(VK_OEM_2, 0x35, u'/', u'?'));
    list.Add(Row(VK_OEM_3, 0x29, u'`', u'~'));
    list.Add(Row(VK_OEM_4, 0x1A, u'[', u'{', 0x1B));
    list.Add(Row(VK_OEM_5, 0x2B, u'\\', u'|', 0x1C));
    list.Add(Row(VK_OEM_6, 0x1B, u']', u'}', 0x1D));
    list.Add(Row(VK_OEM_7, 0x28, u'\'', u'"'));
    // Types the same characters as VK_OEM_5. Because this row stands after it, VkKeyScanW answers
    // a backslash with 0xDC and not with this key.
    list.Add(Row(VK_OEM_102, 0x56, u'\\', u'|', 0x1C));
    AddKeypad(list);
    return list.Done();
}

constexpr Rows GermanRows()
{
    RowList list;
    AddSpecialKeys(list);
    constexpr char16_t kShifted[] = u"=!\"\u00a7$%&/()";
    constexpr char16_t kAltGr[10] = {u'}', N, u'\u00b2', u'\u00b3', N, N, N, u'{', u'[', u']'};
    for (int d = 0; d < 10; ++d)
        list.Add(Row('0' + d, DigitScan(d), char16_t(u'0' + d), kShifted[d], N, N, kAltGr[d]));
    char16_t letters[26] = {};
    // The array starts as zeros, and a zero would count as the typed character 0, so the letters
    // without an AltGr character need N.
    for (char16_t& c : letters)
        c = N;
    letters['Q' - 'A'] = u'@';
    letters['E' - 'A'] = u'\u20ac';
    letters['M' - 'A'] = u'\u00b5';
    AddLetters(list, true, letters);
    // Only the unshifted circumflex is dead; Shift types the degree sign at once. On VK_OEM_6
    // below both accents are dead, which sets the bits 1 | 2 = 3.
    list.Add(Row(VK_OEM_5, 0x29, u'^', u'\u00b0', N, N, N, kDeadAlone));
    // Has no Caps Lock flag, unlike the umlaut rows: Shift types '?' here, so swapping the columns
    // would turn the sharp s into a question mark.
    list.Add(Row(VK_OEM_4, 0x0C, u'\u00df', u'?', N, N, u'\\'));
    list.Add(Row(VK_OEM_6, 0x0D, u'\u00b4', u'`', N, N, N, kDeadAlone | kDeadShift));
    list.Add(Row(VK_OEM_1, 0x1A, u'\u00fc', u'\u00dc', N, N, N, 0, true));
    list.Add(Row(VK_OEM_PLUS, 0x1B, u'+', u'*', N, N, u'~'));
    list.Add(Row(VK_OEM_3, 0x27, u'\u00f6', u'\u00d6', N, N, N, 0, true));
    list.Add(Row(VK_OEM_7, 0x28, u'\u00e4', u'\u00c4', N, N, N, 0, true));
    list.Add(Row(VK_OEM_2, 0x2B, u'#', u'\''));
    list.Add(Row(VK_OEM_102, 0x56, u'<', u'>', N, N, u'|'));
    list.Add(Row(VK_OEM_COMMA, 0x33, u',', u';'));
    list.Add(Row(VK_OEM_PERIOD, 0x34, u'.', u':'));
    list.Add(Row(VK_OEM_MINUS, 0x35, u'-', u'_'));
    AddKeypad(list);
    return list.Done();
}

// The circumflex, acute and grave accents on the vowels (the acute on 'y' too).
constexpr Composition kGermanCompositions[] = {
    {u'^', u'a', u'\u00e2'},      {u'^', u'e', u'\u00ea'},      {u'^', u'i', u'\u00ee'},
    {u'^', u'o', u'\u00f4'},      {u'^', u'u', u'\u00fb'},      {u'^', u'A', u'\u00c2'},
    {u'^', u'E', u'\u00ca'},      {u'^', u'I', u'\u00ce'},      {u'^', u'O', u'\u00d4'},
    {u'^', u'U', u'\u00db'},      {u'\u00b4', u'a', u'\u00e1'}, {u'\u00b4', u'e', u'\u00e9'},
    {u'\u00b4', u'i', u'\u00ed'}, {u'\u00b4', u'o', u'\u00f3'}, {u'\u00b4', u'u', u'\u00fa'},
    {u'\u00b4', u'y', u'\u00fd'}, {u'\u00b4', u'A', u'\u00c1'}, {u'\u00b4', u'E', u'\u00c9'},
    {u'\u00b4', u'I', u'\u00cd'}, {u'\u00b4', u'O', u'\u00d3'}, {u'\u00b4', u'U', u'\u00da'},
    {u'\u00b4', u'Y', u'\u00dd'}, {u'`', u'a', u'\u00e0'},      {u'`', u'e', u'\u00e8'},
    {u'`', u'i', u'\u00ec'},      {u'`', u'o', u'\u00f2'},      {u'`', u'u', u'\u00f9'},
    {u'`', u'A', u'\u00c0'},      {u'`', u'E', u'\u00c8'},      {u'`', u'I', u'\u00cc'},
    {u'`', u'O', u'\u00d2'},      {u'`', u'U', u'\u00d9'},
};

// Each key's row by virtual key (its place + 1; 0: none), built with the rows.
struct Indexed
{
    Rows rows;
    std::array<std::uint8_t, 256> index{};
};

// Stores the place + 1 so that the zeros left by initialization mean no key; 69 rows fit in a
// byte. The digit 0 follows the six special keys at place 6, so its entry is 7 and Find reads
// rows[6].
constexpr Indexed Index(const Rows& rows)
{
    Indexed out{rows, {}};
    for (std::size_t r = 0; r < rows.size(); ++r)
        out.index[rows[r].vk] = std::uint8_t(r + 1);
    return out;
}

// Built at compile time: no start-up order to worry about.
constinit const Indexed kUs = Index(UsRows());
constinit const Indexed kGerman = Index(GermanRows());

// The rows and the index of a layout must come from the same Indexed, since the index entries are
// places in those rows. Both point into kUs and kGerman, which live as long as the program.
// UsLayout and the default layout rely on the US entry being first.
const Layout kLayouts[kLayoutCount] = {
    {u"00000409", 0x04090409, 0, kUs.rows, {}, kUs.index.data()},
    {u"00000407", 0x04070407, KLLF_ALTGR, kGerman.rows, kGermanCompositions, kGerman.index.data()},
};

// The cursor keys carry the prefix because the keypad digits hold the bare codes. VK_CLEAR is
// listed without one and shares 0x4C with keypad 5.
constexpr ScanKey kSilentKeys[] = {
    {VK_LSHIFT, 0x2A},
    {VK_RSHIFT, 0x36},
    {VK_LCONTROL, 0x1D},
    {VK_RCONTROL, kExtended | 0x1D},
    {VK_LMENU, 0x38},
    {VK_RMENU, kExtended | 0x38},
    {VK_CAPITAL, 0x3A},
    {VK_F1, 0x3B},
    {VK_F2, 0x3C},
    {VK_F3, 0x3D},
    {VK_F4, 0x3E},
    {VK_F5, 0x3F},
    {VK_F6, 0x40},
    {VK_F7, 0x41},
    {VK_F8, 0x42},
    {VK_F9, 0x43},
    {VK_F10, 0x44},
    {VK_F11, 0x57},
    {VK_F12, 0x58},
    {VK_NUMLOCK, 0x45},
    {VK_SCROLL, 0x46},
    {VK_CLEAR, 0x4C},
    {VK_HOME, kExtended | 0x47},
    {VK_UP, kExtended | 0x48},
    {VK_PRIOR, kExtended | 0x49},
    {VK_LEFT, kExtended | 0x4B},
    {VK_RIGHT, kExtended | 0x4D},
    {VK_END, kExtended | 0x4F},
    {VK_DOWN, kExtended | 0x50},
    {VK_NEXT, kExtended | 0x51},
    {VK_INSERT, kExtended | 0x52},
    {VK_DELETE, kExtended | 0x53},
    {VK_LWIN, kExtended | 0x5B},
    {VK_RWIN, kExtended | 0x5C},
    {VK_APPS, kExtended | 0x5D},
};

// The high bit of a key's byte says that it is held; the low bit, which TypedBy reads for Caps
// Lock, is its toggle. `state` must have 256 entries.
bool Down(const BYTE* state, int vk)
{
    return (state[vk] & 0x80) != 0;
}

bool AnyDown(const BYTE* state, int generic, int left, int right)
{
    return Down(state, generic) || Down(state, left) || Down(state, right);
}

} // namespace

bool AltDown(const BYTE* keyState)
{
    return AnyDown(keyState, VK_MENU, VK_LMENU, VK_RMENU);
}

// Reduces the held modifiers to one column and reads it from the key's row. Left Alt without Ctrl
// has no column and changes nothing here, so a caller that wants no character with Alt must test
// for it first, as ToAscii does.
Typed TypedBy(const Layout& layout, unsigned int vk, const BYTE* keyState)
{
    const KeyRow* row = layout.Find(vk);
    if (!row)
        return {};
    const bool shift = AnyDown(keyState, VK_SHIFT, VK_LSHIFT, VK_RSHIFT);
    const bool ctrl = AnyDown(keyState, VK_CONTROL, VK_LCONTROL, VK_RCONTROL);
    // Right Alt by itself counts as AltGr only on a layout with KLLF_ALTGR. Ctrl with either Alt
    // counts on both layouts, and on the US one it reads a column that holds kNothing for each
    // key.
    const bool altGr =
        (ctrl && AltDown(keyState)) || ((layout.flags & KLLF_ALTGR) && Down(keyState, VK_RMENU));
    Column column;
    if (altGr) {
        if (shift)
            return {}; // no layout types anything with Shift and AltGr
        column = kAltGr;
    } else if (ctrl) {
        column = shift ? kShiftCtrl : kCtrl;
    } else {
        const bool capsLock = row->caps && (keyState[VK_CAPITAL] & 0x01) != 0;
        // Shift and Caps Lock cancel out: the 'A' key with both reads kAlone and types 'a', with
        // just one it reads kShift and types 'A'.
        column = shift != capsLock ? kShift : kAlone;
    }
    return Typed{row->chars[column], row->chars[column] != kNothing && (row->dead & (1 << column)) != 0};
}

const KeyRow* Layout::Find(unsigned int vk) const
{
    if (vk > 255)
        return nullptr;
    const std::uint8_t at = index[vk];
    return at ? &rows[at - 1] : nullptr;
}

// PlaceOf subtracts the start of this array from a layout's address, so a Layout handed to it must
// be a reference into the array, not a copy.
std::span<const Layout> Layouts()
{
    return kLayouts;
}

const Layout& UsLayout()
{
    return kLayouts[0];
}

std::span<const ScanKey> SilentKeys()
{
    return kSilentKeys;
}

} // namespace platform::keyboard
