// The tab order read from a form file.
#include "focus_test_classes.h"
#include "graphics_test_util.h"

#include <gtest/gtest.h>

namespace {

using namespace Vcl;
using VclFocusTest::NameOf;
using VclFocusTest::TFocusEdit;
using VclFocusTest::TFocusForm;

TEST(FocusStreamingTest, AFormFileOrdersTheTabListByTheValuesRead)
{
    // ReadForm creates the edits from the class names in the stream, so the classes have to be
    // registered before it runs.
    RegisterClasses({TFocusForm::ClassInfo(), TFocusEdit::ClassInfo()});
    // The values 2, 0, 1 disagree with the order A, B, C of the text, so a list in creation order
    // would fail the check below.
    const std::string text = "object F: TFocusForm\r\n"
                             "  object A: TFocusEdit\r\n"
                             "    DragCursor = -16\r\n"
                             "    DragMode = dmAutomatic\r\n"
                             "    TabOrder = 2\r\n"
                             "  end\r\n"
                             "  object B: TFocusEdit\r\n"
                             "    TabOrder = 0\r\n"
                             "  end\r\n"
                             "  object C: TFocusEdit\r\n"
                             "    TabOrder = 1\r\n"
                             "  end\r\n"
                             "end\r\n";
    TStringStream input(AnsiString(text.c_str()));
    TMemoryStream binary;
    // The reader takes the binary form of a form file, so the text goes through ObjectTextToBinary
    // first.
    ObjectTextToBinary(&input, &binary);
    TOwnedPtr<TFocusForm> form = CreateOwned<TFocusForm>(nullptr);
    VclGraphicsTest::ReadForm(VclGraphicsTest::Bytes(binary), form.get());
    std::vector<TWinControl*> list;
    form->GetTabOrderList(list);
    std::vector<std::string> names;
    for (TWinControl* c : list)
        names.push_back(NameOf(c) + " " + std::to_string(c->TabOrder()));
    EXPECT_EQ(names, (std::vector<std::string>{"B 0", "C 1", "A 2"}));
    // A, with the highest TabOrder, ends the list, so list.back() is the edit that was given the
    // drag properties.
    EXPECT_EQ(list.back()->DragMode(), dmAutomatic);
    // The text gave the cursor as the plain number -16, and it has to come out as the same value
    // as crMultiDrag.
    EXPECT_EQ(list.back()->DragCursor(), crMultiDrag);
}

TEST(FocusStreamingTest, CursorsReadAndWriteByTheirIdentifiers)
{
    RegisterClasses({TFocusForm::ClassInfo(), TFocusEdit::ClassInfo()});
    // The properties are spliced in as they are, so the argument must be whole lines with their
    // own indentation and line end. An error of the reader passes through to the caller.
    const auto read = [](const std::string& properties) {
        TStringStream input(AnsiString(("object F: TFocusForm\r\n"
                                        "  object A: TFocusEdit\r\n" +
                                        properties +
                                        "  end\r\n"
                                        "end\r\n")
                                           .c_str()));
        TMemoryStream binary;
        ObjectTextToBinary(&input, &binary);
        TOwnedPtr<TFocusForm> form = CreateOwned<TFocusForm>(nullptr);
        VclGraphicsTest::ReadForm(VclGraphicsTest::Bytes(binary), form.get());
        return form;
    };
    struct Case
    {
        const char* line; // as the form file holds it
        TCursor dragCursor, cursor;
        const char* written; // what writing it back gives, null for nothing (the defaults)
    };
    // A DragCursor of crDrag is the default and is not written. An identifier is read in any case
    // but written in its declared spelling, crSize comes back as crSizeAll because both name one
    // value, and 5 has no identifier and stays a number.
    const Case cases[] = {
        {"    DragCursor = crDrag\r\n", crDrag, crDefault, nullptr},
        {"    DragCursor = crNoDrop\r\n", crNoDrop, crDefault, "    DragCursor = crNoDrop\r\n"},
        {"    DragCursor = crhandpoint\r\n", crHandPoint, crDefault, "    DragCursor = crHandPoint\r\n"},
        {"    Cursor = crHourGlass\r\n", crDrag, crHourGlass, "    Cursor = crHourGlass\r\n"},
        {"    Cursor = crSize\r\n", crDrag, crSizeAll, "    Cursor = crSizeAll\r\n"},
        {"    Cursor = 5\r\n", crDrag, 5, "    Cursor = 5\r\n"},
    };
    for (const Case& c : cases) {
        TOwnedPtr<TFocusForm> form = read(c.line);
        auto* a = static_cast<TControl*>(form->FindComponent("A"));
        ASSERT_TRUE(a) << c.line;
        EXPECT_EQ(a->DragCursor(), c.dragCursor) << c.line;
        EXPECT_EQ(a->Cursor(), c.cursor) << c.line;
        std::string text;
        VclGraphicsTest::ThroughText(VclGraphicsTest::WrittenForm(form.get()), &text);
        // A's cursor lines as written, in one string.
        std::string written;
        // The scan starts at A, so the form's own lines are left out. "Cursor" matches both
        // properties. Without an "object A" the first find already fails and the string stays
        // empty.
        for (std::size_t at = text.find("object A"), eol; (eol = text.find("\r\n", at)) != std::string::npos;
             at = eol + 2)
            if (const std::string line = text.substr(at, eol + 2 - at);
                line.find("Cursor") != std::string::npos)
                written += line;
        // A null in the table is compared as an empty string: no cursor line may have been
        // written.
        EXPECT_EQ(written, c.written ? c.written : "") << c.line;
    }
    // The error names the component and the property, not just the bad value.
    EXPECT_EQ(VclTest::Raised([&] { read("    DragCursor = crBogus\r\n"); }),
              "EReadError: Error reading A.DragCursor: Invalid property value");

    struct Row
    {
        const char* text;
        TCursor cursor;
    };
    // Identifiers match in any case, and what is no identifier is parsed as an integer: signed, or
    // hexadecimal after a dollar sign, so $10 is 16.
    for (const Row& r :
         {Row{"crMultiDrag", crMultiDrag}, Row{"CRNONE", crNone}, Row{"-40", -40}, Row{"$10", 16}})
        EXPECT_EQ(StringToCursor(r.text), r.cursor) << r.text;
    // 70000 consists of digits only and is still refused, with the same message as text that is no
    // number.
    for (const char* bad : {"crBogus", "70000", "", "12x"})
        EXPECT_EQ(VclTest::Raised([&] { StringToCursor(bad); }),
                  "EConvertError: '" + std::string(bad) + "' is not a valid integer value");
    EXPECT_EQ(VclTest::Str(CursorToString(crHSplit)), "crHSplit");
    EXPECT_EQ(VclTest::Str(CursorToString(-40)), "-40");
    struct Collect : TObject
    {
        std::vector<AnsiString> names;
        void Add(const AnsiString& name) { names.push_back(name); }
    } collected;
    // GetCursorValues hands each identifier to Add, and each has to survive the way to its value
    // and back. crSize and crSizeAll share a value, for which crSizeAll is the name given back.
    GetCursorValues(TGetStrProc(&collected, &Collect::Add));
    for (const AnsiString& name : collected.names) {
        const TCursor cursor = StringToCursor(name);
        EXPECT_EQ(VclTest::Str(CursorToString(cursor)),
                  cursor == crSizeAll ? "crSizeAll" : VclTest::Str(name));
    }
}

} // namespace
