// The dialog's helpers as tables: sizes, filter patterns, the file-type box and the
// string objects of the tree's nodes; and the dialog's form made from its file.
#include "dialog/folderpost_helpers.h"
#include "dialog/folderpost_importdialog.h"

#include <remotix_factories.h>

#include <kelmar/testing/Text.h>

#include <platform/vcl/testing.h>
#include <platform/vcl/vcl_application.h>

#include <gtest/gtest.h>

namespace FolderpostTest {
namespace {

using namespace Vcl;
using Folderpost::String;
using Folderpost::TfrmDAVImport;
using Folderpost::Private::StringWHashObject;
using KelmarTest::Wide;

TEST(FolderpostHelpers, FormatFileSize)
{
    const struct
    {
        const char16_t* text;
        const char16_t* shown;
    } cases[] = {
        {u"0", u"0 KB"},
        {u"1", u"1 KB"},
        {u"999", u"1 KB"},
        {u"2000", u"2 KB"},
        {u"1234567", u"1 234 KB"},
        {u"1500000000", u"1 500 MB"},
        {u"2147483647", u"2 147 MB"},
        {u"abc", u"abc"},
        {u"", u""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Wide(Folderpost::FormatFileSize(c.text)), c.shown)
            << KelmarTest::Narrow(Textura::StringT<char>(String(c.text)));
}

TEST(FolderpostHelpers, NormalizeFilterPattern)
{
    const struct
    {
        const char16_t* pattern;
        const char16_t* normal;
    } cases[] = {
        {u"*.xml", u"xml"}, {u"*.*", u""}, {u"xml", u"xml"}, {u"*.tar.gz", u"gz"}, {u"", u""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Wide(Folderpost::NormalizeFilterPattern(c.pattern)), c.normal);
}

TEST(FolderpostHelpers, StringObjectsAreEqualByExactText)
{
    const auto a = StringWHashObject::Create(u"a");
    EXPECT_TRUE(a->IsEqual(Holdwell::CoPtr<IUnknown>(StringWHashObject::Create(u"a"))));
    EXPECT_EQ(a->GetHashValue(), StringWHashObject::Create(u"a")->GetHashValue());
    EXPECT_FALSE(a->IsEqual(Holdwell::CoPtr<IUnknown>(StringWHashObject::Create(u"A"))));
    const auto collection = Remotix::CreateDAVCollection(
        Remotix::CreateDAVCredentials(u"http://dav.example.org/a/", u"", u"", false),
        Holdwell::CoPtr<IUnknown>());
    EXPECT_FALSE(a->IsEqual(Holdwell::CoPtr<IUnknown>(collection)));
    EXPECT_FALSE(a->IsEqual(Holdwell::CoPtr<IUnknown>()));
    // The class's own id answers the object; another id nothing.
    void* found = nullptr;
    EXPECT_EQ(a->QueryInterface(uuidT<StringWHashObject>::uuid(), &found), S_OK);
    static_cast<IUnknown*>(found)->Release();
    EXPECT_EQ(a->QueryInterface(uuidT<Remotix::IDAVObject>::uuid(), &found), E_NOINTERFACE);
    EXPECT_EQ(found, nullptr);
}

class ImportFormTest : public ::testing::Test
{
protected:
    ImportFormTest() : form_(static_cast<TfrmDAVImport*>(ComponentFactory<TfrmDAVImport>(nullptr))) {}
    ~ImportFormTest() override { form_->Free(); }

    std::vector<std::pair<std::u16string, std::u16string>> Items()
    {
        std::vector<std::pair<std::u16string, std::u16string>> items;
        for (int i = 0; i < form_->cbFileFilter->_GetItemCount(); ++i)
            items.emplace_back(Wide(form_->cbFileFilter->GetItemText(i)),
                               Wide(form_->cbFileFilter->GetStringItemData(i)));
        return items;
    }

    Vcl::Testing::FormDriver driver_;
    TfrmDAVImport* form_;
};

TEST_F(ImportFormTest, TheFormFileGivesTheDesign)
{
    EXPECT_EQ(form_->HelpContext(), 104);
    EXPECT_EQ(form_->Constraints()->MinWidth(), 520);
    EXPECT_EQ(form_->Constraints()->MinHeight(), 300);
    EXPECT_EQ(form_->ActiveControl(), form_->tvDAV);
    EXPECT_EQ(form_->ImageList->Count(), 5);
    EXPECT_EQ(form_->imgHeader->Picture()->Bitmap()->Width(), 16);
    EXPECT_TRUE(form_->imgHeader->Stretch());
    const struct
    {
        TAction* action;
        const char* caption;
        int image;
        TShortCut shortcut;
    } actions[] = {
        {form_->actNewDAV, "New folder", 2, TShortCut(0x4000 | 45)},
        {form_->actEditDAV, "Edit folder", 4, TShortCut(0x4000 | 13)},
        {form_->actDeleteDAV, "Delete folder", 3, TShortCut(0x4000 | 46)},
        {form_->actShowFileInfo, "Information", 1, 0},
        {form_->actView, "View", 0, 0},
    };
    for (const auto& a : actions) {
        EXPECT_EQ(KelmarTest::Narrow(a.action->Caption()), a.caption);
        EXPECT_EQ(a.action->ImageIndex(), a.image) << a.caption;
        EXPECT_EQ(a.action->ShortCut(), a.shortcut) << a.caption;
    }
}

TEST_F(ImportFormTest, SetFileFilterFillsTheTypeBox)
{
    form_->SetFileFilter(u"XML Datei (*.xml)|*.xml|Alle Dateien (*.*)|*.*", u"xml");
    EXPECT_EQ(Items(), (std::vector<std::pair<std::u16string, std::u16string>>{
                           {u"XML Datei (*.xml)", u"xml"}, {u"Alle Dateien (*.*)", u""}}));
    EXPECT_EQ(form_->cbFileFilter->_GetItemIndex(), 0);
    form_->SetFileFilter(u"Text|*.txt|Alle|*.*", u"*.*");
    EXPECT_EQ(form_->cbFileFilter->_GetItemIndex(), 1);
    // An odd number of parts: the last item has no pattern.
    form_->SetFileFilter(u"Text|*.txt|Rest", u"");
    EXPECT_EQ(Items(),
              (std::vector<std::pair<std::u16string, std::u16string>>{{u"Text", u"txt"}, {u"Rest", u""}}));
    EXPECT_EQ(form_->cbFileFilter->_GetItemIndex(), 0);
    form_->SetFileFilter(u"", u"xml");
    EXPECT_EQ(Items().size(), 2u);
}

} // namespace
} // namespace FolderpostTest
