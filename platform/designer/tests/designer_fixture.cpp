/*
 * Gives a test the loaded package, an opened form and rows picked by name. Open comes before
 * Widget and RowsOf, and Row hands back a reference into the caller's own vector.
 */
#include "designer_fixture.h"

#include <platform/designer/designintf.h>

#include <stdexcept>

namespace DesignerTest {

DesignerFixture::DesignerFixture()
{
    AnnounceTestPackage();
    Designer::LoadPackage(kPackage);
    // The form texts also name these two classes, and the package's Register adds only
    // TTestWidget.
    Vcl::RegisterClasses({Vcl::TPopupMenu::ClassInfo(), TTestForm::ClassInfo()});
}

DesignerFixture::~DesignerFixture()
{
    Designer::UnloadPackage(kPackage);
}

void DesignerFixture::Open(const char* text)
{
    designer_.Open(AnsiString(text), TTestForm::ClassInfo());
}

TTestWidget* DesignerFixture::Widget(const char* name)
{
    // Null for a component of another class, such as PopupMenu1.
    return dynamic_cast<TTestWidget*>(designer_.GetComponent(name));
}

Designer::TPropertyRow& DesignerFixture::Row(std::vector<Designer::TPropertyRow>& rows,
                                             const std::string& name)
{
    for (Designer::TPropertyRow& row : rows)
        if (S(row.Name) == name)
            return row;
    // Ends the test: nothing after it could run without the row.
    throw std::runtime_error("no row " + name);
}

std::vector<Designer::TPropertyRow> DesignerFixture::RowsOf(std::initializer_list<const char*> names)
{
    std::vector<Vcl::TPersistent*> selection;
    for (const char* name : names)
        selection.push_back(designer_.GetComponent(name));
    designer_.Select(selection);
    return designer_.Properties();
}

std::string S(const AnsiString& text)
{
    // A std::string must not be built from a null pointer, so null becomes empty.
    return text.c_str() ? std::string(text.c_str()) : std::string();
}

} // namespace DesignerTest
