// The font boxes of rich-text tool bars: control combo boxes whose target answers
// Knobwork::IRichTextControl (asked from the target's outermost parent down to the
// target). The name box lists the machine's TrueType fonts and sets the face of the
// target's selection; the size box lists the sizes of the selection's font (the
// sixteen standard sizes for an outline font, the heights in points of a bitmap
// font) and sets a size in whole points, typed sizes included. Without a rich-text
// target both are disabled and empty.
//
// Keys (without a shift state): the first Up or Down refreshes the list and holds the
// idle updates back until Return (apply and focus back), Escape (drop the update,
// focus back) or the leaving of the box.
//
// Main thread only.
#pragma once

#include "ovcontrolcombobox.h"

namespace orvBasePkg {

class TOvFontNameComboBox : public TOvControlComboBox
{
public:
    explicit TOvFontNameComboBox(Vcl::TComponent* Owner);
    ~TOvFontNameComboBox() override;

    static Vcl::TClass ClassInfo();
    Vcl::TClass ClassType() const override;

    OvComboBoxStyleEnum GetDefaultStyle() const override;
    void AppendItems() override;
    void ApplySelection() override;
    void UpdateSelection() override;

protected:
    void KeyDown(std::uint16_t& Key, Vcl::TShiftState Shift) override;
    void DoExit() override;
};

class TOvFontSizeComboBox : public TOvControlComboBox
{
public:
    explicit TOvFontSizeComboBox(Vcl::TComponent* Owner);
    ~TOvFontSizeComboBox() override;

    static Vcl::TClass ClassInfo();
    Vcl::TClass ClassType() const override;

    OvComboBoxStyleEnum GetDefaultStyle() const override;
    void AppendItems() override;
    void ApplySelection() override;
    void UpdateSelection() override;
    // The face of the target's selection; empty without a rich-text target.
    StringW GetSelectedFontName() const;

protected:
    void KeyDown(std::uint16_t& Key, Vcl::TShiftState Shift) override;
    void DoExit() override;
};

} // namespace orvBasePkg
