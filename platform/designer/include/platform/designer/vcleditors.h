// The graphics unit's and the controls' property editors: colours, fonts and captions.
//
// The dialogs these editors open (the colour and the font dialog) are answered by the
// host's choosers: without one, Edit changes nothing.
//
// Threads: the user-interface thread only.
#pragma once

#include "platform/designer/designeditors.h"

#include <platform/vcl/graphics.h>

#include <functional>

namespace Designer {

// Answers true with the chosen colour, false for Cancel; `color` holds the current one.
using TColorChooser = std::function<bool(Vcl::TColor& color)>;
// Answers true once it changed `font` (a copy of the current font), false for Cancel.
using TFontChooser = std::function<bool(Vcl::TFont* font)>;
// Each answers the chooser before.
TColorChooser SetColorChooser(TColorChooser chooser);
TFontChooser SetFontChooser(TFontChooser chooser);

// The colour identifiers as values ("clBtnFace"); another colour as "$00BBGGRR".
class TColorProperty : public TIntegerProperty
{
public:
    using TIntegerProperty::TIntegerProperty;
    void Edit() override;
    TPropertyAttributes GetAttributes() override
    {
        return {paMultiSelect, paDialog, paValueList, paRevertable};
    }
    AnsiString GetValue() override;
    void GetValues(const TGetStrProc& proc) override;
    void SetValue(const AnsiString& value) override;
};

class TFontProperty : public TClassProperty
{
public:
    using TClassProperty::TClassProperty;
    void Edit() override;
    TPropertyAttributes GetAttributes() override
    {
        return {paMultiSelect, paSubProperties, paDialog, paReadOnly};
    }
};

// Every keystroke reaches the component (the caption shows as it is typed).
class TCaptionProperty : public TStringProperty
{
public:
    using TStringProperty::TStringProperty;
    TPropertyAttributes GetAttributes() override { return {paMultiSelect, paAutoUpdate}; }
};

} // namespace Designer
