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
    RegisterClasses({TFocusForm::ClassInfo(), TFocusEdit::ClassInfo()});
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
    ObjectTextToBinary(&input, &binary);
    TOwnedPtr<TFocusForm> form = CreateOwned<TFocusForm>(nullptr);
    VclGraphicsTest::ReadForm(VclGraphicsTest::Bytes(binary), form.get());
    std::vector<TWinControl*> list;
    form->GetTabOrderList(list);
    std::vector<std::string> names;
    for (TWinControl* c : list)
        names.push_back(NameOf(c) + " " + std::to_string(c->TabOrder()));
    EXPECT_EQ(names, (std::vector<std::string>{"B 0", "C 1", "A 2"}));
    EXPECT_EQ(list.back()->DragMode(), dmAutomatic);
    EXPECT_EQ(list.back()->DragCursor(), crMultiDrag);
}

} // namespace
