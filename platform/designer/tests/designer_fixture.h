// A designed form of the test package, opened in a designer host.
#pragma once

#include "designer_test_package.h"

#include <platform/designer/designhost.h>
#include <platform/vcl/testing.h>

#include <gtest/gtest.h>

#include <string>

namespace DesignerTest {

// Two widgets (alClient and alTop) and two pop-up menus on a TTestForm.
inline constexpr const char* kTwoWidgets = "object Form1: TTestForm\r\n"
                                           "  Left = 0\r\n"
                                           "  Top = 0\r\n"
                                           "  ClientHeight = 200\r\n"
                                           "  ClientWidth = 300\r\n"
                                           "  object TestWidget1: TTestWidget\r\n"
                                           "    Left = 8\r\n"
                                           "    Top = 8\r\n"
                                           "    Width = 80\r\n"
                                           "    Height = 24\r\n"
                                           "    Align = alClient\r\n"
                                           "    TagID = 'Abstract'\r\n"
                                           "  end\r\n"
                                           "  object TestWidget2: TTestWidget\r\n"
                                           "    Left = 8\r\n"
                                           "    Top = 40\r\n"
                                           "    Width = 80\r\n"
                                           "    Height = 24\r\n"
                                           "    Align = alTop\r\n"
                                           "    TagID = 'Signatur'\r\n"
                                           "  end\r\n"
                                           "  object PopupMenu1: TPopupMenu\r\n"
                                           "  end\r\n"
                                           "  object PopupMenu2: TPopupMenu\r\n"
                                           "  end\r\n"
                                           "end\r\n";

// One widget on a TTestForm, as the designer saves it.
inline constexpr const char* kOneWidget = "object Form1: TTestForm\r\n"
                                          "  Left = 0\r\n"
                                          "  Top = 0\r\n"
                                          "  Caption = 'Form1'\r\n"
                                          "  ClientHeight = 200\r\n"
                                          "  ClientWidth = 300\r\n"
                                          "  Color = clBtnFace\r\n"
                                          "  ParentFont = False\r\n"
                                          "  Font.Charset = DEFAULT_CHARSET\r\n"
                                          "  Font.Color = clWindowText\r\n"
                                          "  Font.Height = -11\r\n"
                                          "  Font.Name = 'MS Sans Serif'\r\n"
                                          "  Font.Style = []\r\n"
                                          "  OldCreateOrder = False\r\n"
                                          "  PixelsPerInch = 96\r\n"
                                          "  TextHeight = 13\r\n"
                                          "  object TestWidget1: TTestWidget\r\n"
                                          "    Left = 8\r\n"
                                          "    Top = 8\r\n"
                                          "    Width = 80\r\n"
                                          "    Height = 24\r\n"
                                          "    Caption = 'Alt'\r\n"
                                          "    TabOrder = 0\r\n"
                                          "  end\r\n"
                                          "end\r\n";

// googletest builds a new object of this class for each test, so the loaded package, the driver
// and the designer last for one test only. What a test registers beyond that, it has to take back
// itself.
class DesignerFixture : public testing::Test
{
protected:
    // The body runs once driver_ and designer_ exist, and it opens no form: a test chooses its
    // text and calls Open first.
    DesignerFixture();
    // The body unloads the package while designer_ and driver_ still live, since members are
    // destroyed after it. A test that unloads kPackage itself loads it again before it ends, so
    // that this finds it loaded.
    ~DesignerFixture() override;

    // Without an argument the form has two widgets whose Align differs, which the tests of a
    // multiple selection need.
    void Open(const char* text = kTwoWidgets);
    // The pointer belongs to the form, so it must not be used once the widget is freed. Tests ask
    // again by name instead of keeping it.
    TTestWidget* Widget(const char* name);
    // The row of that name; fails the test when there is none.
    Designer::TPropertyRow& Row(std::vector<Designer::TPropertyRow>& rows, const std::string& name);
    // Selects the named components in the order given and returns the rows for that selection.
    // Keep the vector in a variable while a reference from Row is in use, because the reference
    // points into it.
    std::vector<Designer::TPropertyRow> RowsOf(std::initializer_list<const char*> names);

    // Declared before designer_, so it is built first and destroyed last.
    Vcl::Testing::FormDriver driver_;
    Designer::TFormDesigner designer_;
};

// Lets the expectations compare with plain literals and print readable text when they fail.
std::string S(const AnsiString& text);

} // namespace DesignerTest
