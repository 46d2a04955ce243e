// The colour, font and caption editors.
#include "platform/designer/vcleditors.h"

#include <utility>

namespace Designer {

namespace {

TColorChooser& ColorChooser()
{
    static TColorChooser chooser;
    return chooser;
}

TFontChooser& FontChooser()
{
    static TFontChooser chooser;
    return chooser;
}

} // namespace

TColorChooser SetColorChooser(TColorChooser chooser)
{
    return std::exchange(ColorChooser(), std::move(chooser));
}

TFontChooser SetFontChooser(TFontChooser chooser)
{
    return std::exchange(FontChooser(), std::move(chooser));
}

void TColorProperty::Edit()
{
    Vcl::TColor color = static_cast<Vcl::TColor>(GetOrdValue());
    if (ColorChooser() && ColorChooser()(color))
        SetOrdValue(color);
}

AnsiString TColorProperty::GetValue()
{
    return Vcl::ColorToString(static_cast<Vcl::TColor>(GetOrdValue()));
}

void TColorProperty::GetValues(const TGetStrProc& proc)
{
    // The colours' table hands its identifiers to a method of an object.
    struct Collector : Vcl::TObject
    {
        const TGetStrProc* proc;
        void Take(const AnsiString& S) { (*proc)(S); }
    } collector;
    collector.proc = &proc;
    Vcl::GetColorValues(Vcl::TGetStrProc(&collector, &Collector::Take));
}

void TColorProperty::SetValue(const AnsiString& value)
{
    SetOrdValue(Vcl::StringToColor(value));
}

void TFontProperty::Edit()
{
    if (!FontChooser())
        return;
    auto* current = dynamic_cast<Vcl::TFont*>(GetObjectValue());
    if (!current)
        return;
    Vcl::TOwnedPtr<Vcl::TFont> font = Vcl::CreateOwned<Vcl::TFont>();
    font->Assign(current);
    if (!FontChooser()(font.get()))
        return;
    WriteAll_([&](TPersistent* instance, const Vcl::TPropInfo* prop) {
        if (auto* target = dynamic_cast<Vcl::TFont*>(Vcl::GetObjectProp(instance, prop)))
            target->Assign(font.get());
    });
}

} // namespace Designer
