/*
 * Fills two drop-down boxes, one with the installed TrueType font names and one with the point
 * sizes of the current font, and ties both to the selection of a rich-text target. UpdateSelection
 * carries the target's font into the box, and ApplySelection carries the box's choice back; both
 * fetch the font properties anew through SelectionFontOf. AppendItems builds the lists from GDI
 * enumeration callbacks, which gather into a vector reached through the LPARAM and sorted
 * afterwards. A static object registers both classes during static initialisation.
 */
#include "ovfontcomboboxes.h"

#include "ovvclx_controlhelpers.h"

#include <Holdwell_CoPtr.h>
#include <Paneler_Canvas.h>
#include <Textura_Compare.h>
#include <knobwork_richtext.h>

#include <platform/gdi.h>
#include <platform/vcl/vcl_classinfo.h>
#include <platform/vcl/vcl_registry.h>

#include <algorithm>
#include <vector>

namespace orvBasePkg {

namespace {

using StringW = Textura::StringT<char16_t>;

// Points offered for a TrueType font, which scales freely and so has no fixed sizes to enumerate.
constexpr int kTrueTypeSizes[] = {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72};

// The font properties of the target's selection; empty without a rich-text target.
Holdwell::CoPtr<Knobwork::IFontProperties> SelectionFontOf(Vcl::TWinControl* target)
{
    const auto richText = OutermostControlInterface<Knobwork::IRichTextControl>(target);
    if (!richText)
        return {};
    return richText->GetSelectionFontProperties();
}

// std::unique drops only neighbours that compare equal with ==, so the sort must come first and
// less must agree with ==. Callers name T explicitly, because it cannot be deduced from a lambda
// that still has to convert to the function pointer.
template <class T>
void SortUnique(std::vector<T>& values, bool (*less)(const T&, const T&))
{
    std::sort(values.begin(), values.end(), less);
    values.erase(std::unique(values.begin(), values.end()), values.end());
}

// EnumFontFamiliesExW hands its callback an ENUMLOGFONTEXW behind the LOGFONTW pointer, which is
// what makes the cast valid. lParam must be the address of a vector of StringW that outlives the
// enumeration. Returning 1 keeps it going, also past fonts that are not TrueType.
int AddTrueTypeName(const platform::LOGFONTW* font, const platform::TEXTMETRICW*, DWORD type,
                    platform::LPARAM lParam)
{
    if (type == platform::TRUETYPE_FONTTYPE) {
        const auto* entry = reinterpret_cast<const platform::ENUMLOGFONTEXW*>(font);
        reinterpret_cast<std::vector<StringW>*>(lParam)->push_back(StringW(entry->elfFullName));
    }
    return 1;
}

// Carries the device context along with the result, since AddSizes needs its vertical resolution
// to turn pixels into points.
struct SizeCollector
{
    platform::HDC dc;
    std::vector<int> sizes;
};

// A TrueType font adds the fixed table once and returns 0, which ends the enumeration. Other fonts
// add one size per call: the character height without internal leading, in points. At 96 pixels
// per inch, a height of 16 with a leading of 3 gives 13 * 72 / 96 = 9.75, which MulDiv rounds to
// 10.
int AddSizes(const platform::LOGFONTW*, const platform::TEXTMETRICW* metrics, DWORD type,
             platform::LPARAM lParam)
{
    auto* collector = reinterpret_cast<SizeCollector*>(lParam);
    if (type == platform::TRUETYPE_FONTTYPE) {
        collector->sizes.insert(collector->sizes.end(), std::begin(kTrueTypeSizes), std::end(kTrueTypeSizes));
        return 0;
    }
    collector->sizes.push_back(
        platform::MulDiv(metrics->tmHeight - metrics->tmInternalLeading, 72,
                         platform::GetDeviceCaps(collector->dc, platform::LOGPIXELSY)));
    return 1;
}

StringW DecimalText(int value)
{
    StringW text;
    text.FromInt(value);
    return text;
}

} // namespace

// ---- class records ----------------------------------------------------------------------

Vcl::TClass TOvFontNameComboBox::ClassInfo()
{
    // The parent is given as the address of its ClassInfo function, not as the result of a call,
    // so the record can be constexpr and needs no parent record to be set up earlier.
    static constexpr Vcl::TClassInfo kClass = {"TOvFontNameComboBox", &TOvControlComboBox::ClassInfo,
                                               &Vcl::ComponentFactory<TOvFontNameComboBox>};
    return &kClass;
}

Vcl::TClass TOvFontNameComboBox::ClassType() const
{
    return ClassInfo();
}

Vcl::TClass TOvFontSizeComboBox::ClassInfo()
{
    static constexpr Vcl::TClassInfo kClass = {"TOvFontSizeComboBox", &TOvControlComboBox::ClassInfo,
                                               &Vcl::ComponentFactory<TOvFontSizeComboBox>};
    return &kClass;
}

Vcl::TClass TOvFontSizeComboBox::ClassType() const
{
    return ClassInfo();
}

TOvFontNameComboBox::TOvFontNameComboBox(Vcl::TComponent* Owner) : TOvControlComboBox(Owner) {}
TOvFontNameComboBox::~TOvFontNameComboBox() = default;
TOvFontSizeComboBox::TOvFontSizeComboBox(Vcl::TComponent* Owner) : TOvControlComboBox(Owner) {}
TOvFontSizeComboBox::~TOvFontSizeComboBox() = default;

OvComboBoxStyleEnum TOvFontNameComboBox::GetDefaultStyle() const
{
    return cbsDropDown;
}

OvComboBoxStyleEnum TOvFontSizeComboBox::GetDefaultStyle() const
{
    return cbsDropDown;
}

// ---- the lists -------------------------------------------------------------------------

void TOvFontNameComboBox::AppendItems()
{
    // In the form designer the box shows its own component name as the only item, and no fonts are
    // enumerated.
    if (ComponentState().Contains(Vcl::csDesigning)) {
        AddItem(StringW(Name()), static_cast<ItemData*>(nullptr));
        return;
    }
    Paneler::TempCanvas canvas;
    // A zeroed face name with DEFAULT_CHARSET asks GDI for the fonts of all character sets. A font
    // can be reported once per character set, so the names hold duplicates until SortUnique has
    // run.
    platform::LOGFONTW font{};
    font.lfCharSet = platform::DEFAULT_CHARSET;
    std::vector<StringW> names;
    platform::EnumFontFamiliesExW(canvas.GetHandle(), &font, &AddTrueTypeName,
                                  reinterpret_cast<platform::LPARAM>(&names), 0);
    SortUnique<StringW>(names, [](const StringW& a, const StringW& b) {
        return Textura::StrCompare(a.c_str(), a.Length(), b.c_str(), b.Length()) < 0;
    });
    for (const StringW& name : names)
        AddItem(name, static_cast<ItemData*>(nullptr));
}

void TOvFontSizeComboBox::AppendItems()
{
    if (ComponentState().Contains(Vcl::csDesigning)) {
        AddItem(StringW(Name()), static_cast<ItemData*>(nullptr));
        return;
    }
    Paneler::TempCanvas canvas;
    const StringW name = GetSelectedFontName();
    // Without a rich-text target, or with a font that has no name, the list stays empty.
    if (name.IsEmpty())
        return;
    platform::LOGFONTW font{};
    font.lfCharSet = platform::DEFAULT_CHARSET;
    // The face-name field keeps its terminating zero.
    const int length = std::min(name.Length(), platform::LF_FACESIZE - 1);
    std::copy_n(name.c_str(), length, font.lfFaceName);
    SizeCollector collector{canvas.GetHandle(), {}};
    platform::EnumFontFamiliesExW(canvas.GetHandle(), &font, &AddSizes,
                                  reinterpret_cast<platform::LPARAM>(&collector), 0);
    // Sizes from several enumerated styles can repeat, and arrive in no useful order; they are
    // compared as numbers here, since as text 10 would come before 8.
    SortUnique<int>(collector.sizes, [](const int& a, const int& b) { return a < b; });
    for (int size : collector.sizes)
        AddItem(DecimalText(size), static_cast<ItemData*>(nullptr));
}

StringW TOvFontSizeComboBox::GetSelectedFontName() const
{
    const auto font = SelectionFontOf(TargetControl);
    return font ? font->GetName() : StringW();
}

// ---- applying and showing --------------------------------------------------------------

void TOvFontNameComboBox::ApplySelection()
{
    StringW name;
    // Typed text counts only as a way to find a list entry: with no item selected, FindItemPartial
    // supplies the index, and the full item text is applied, not what was typed. If nothing
    // matches, the name stays empty and the target is left alone.
    int index = _GetItemIndex();
    if (index >= 0 || FindItemPartial(GetText(), index))
        name = GetItemText(index);
    if (name.IsEmpty())
        return;
    if (const auto font = SelectionFontOf(TargetControl))
        font->SetName(name);
}

void TOvFontSizeComboBox::ApplySelection()
{
    // Unlike a font name, a typed size need not be in the list: 13 is applied although the
    // TrueType table lacks it. Text that is no number, zero or negative changes nothing.
    const int index = _GetItemIndex();
    const StringW text = index >= 0 ? GetItemText(index) : GetText();
    int points = 0;
    if (!text.ToInt(points) || points <= 0)
        return;
    if (const auto font = SelectionFontOf(TargetControl))
        font->SetSize(points);
}

// Without a target font the box is disabled and shows an empty selection, so a name from an
// earlier target does not linger.
void TOvFontNameComboBox::UpdateSelection()
{
    const auto font = SelectionFontOf(TargetControl);
    SetEnabled(bool(font));
    SelectItem(font ? font->GetName() : StringW());
}

void TOvFontSizeComboBox::UpdateSelection()
{
    const auto font = SelectionFontOf(TargetControl);
    SetEnabled(bool(font));
    SelectItem(font ? DecimalText(font->GetSize()) : StringW());
}

// ---- keys ------------------------------------------------------------------------------

void TOvFontNameComboBox::KeyDown(std::uint16_t& Key, Vcl::TShiftState Shift)
{
    ChoiceKeyDown(Key, Shift);
}

void TOvFontSizeComboBox::KeyDown(std::uint16_t& Key, Vcl::TShiftState Shift)
{
    ChoiceKeyDown(Key, Shift);
}

void TOvFontNameComboBox::DoExit()
{
    ChoiceExit();
}

void TOvFontSizeComboBox::DoExit()
{
    ChoiceExit();
}

namespace {
// The constructor runs during static initialisation. The class records it passes are constexpr
// statics inside functions, so they are ready whatever the order in which other static objects are
// built.
struct PaletteRegistration
{
    PaletteRegistration()
    {
        Vcl::RegisterComponents("orv RTF",
                                {TOvFontNameComboBox::ClassInfo(), TOvFontSizeComboBox::ClassInfo()});
    }
} const kPaletteRegistration;
} // namespace

} // namespace orvBasePkg
