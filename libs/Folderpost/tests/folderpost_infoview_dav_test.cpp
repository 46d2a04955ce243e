// The information panel, the list's views and F5 against the private WebDAV server.
#include "folderpost.h"
#include "folderpost_dav_fixture.h"

#include <kelmar/testing/Text.h>
#include <kelmar/testing/TreePaths.h>

#include <chrono>
#include <fstream>
#include <thread>

namespace FolderpostTest {
namespace {

using namespace Vcl;

// The rows of the information panel: label and value.
std::vector<std::pair<std::string, std::string>> Properties(FormDriver& d)
{
    std::vector<std::pair<std::string, std::string>> rows;
    TListItems* items = Form(d).lvProps->Items();
    for (int i = 0; i < items->Count(); ++i)
        rows.emplace_back(KelmarTest::Narrow(items->Item(i)->Caption()),
                          KelmarTest::Narrow(items->Item(i)->SubItems()->Strings(0)));
    return rows;
}

// The server's access log lines ("<method> <path> <status>") of listings of `url`'s
// path.
int Listings(const Remotix::String& url)
{
    const std::string wide = KelmarTest::Narrow(Textura::StringT<char>(url));
    const std::string path = wide.substr(wide.find('/', wide.find("//") + 2));
    std::ifstream log(KelmarTest::TreePath(KELMAR_DAV_FIXTURE) + "/logs/access.log");
    // The log is read from its start on each call, so the count covers all it holds and means
    // something only against an earlier count. The space after the path keeps subfolders out: a
    // search for "/archiv/" does not count a line for "/archiv/berichte/".
    int count = 0;
    for (std::string line; std::getline(log, line);)
        count += line.find("PROPFIND " + path + " ") != std::string::npos;
    return count;
}

// Once the server has logged more than `before` listings of the URL; it writes a
// line just after its answer.
int ListingsAfter(const Remotix::String& url, int before)
{
    int count = Listings(url);
    // Waits at most 100 times 50 ms, about five seconds, and then returns the last count even if
    // it has not grown, so the caller has to compare it with `before` itself.
    for (int tries = 0; tries < 100 && count <= before; ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        count = Listings(url);
    }
    return count;
}

using InfoViewTest = DavDialogTest;

TEST_F(InfoViewTest, TheInformationPanelShowsTheSelectedFilesProperties)
{
    Result result;
    Driver().AnswerNextModal(kForm, [](FormDriver& d) {
        OpenBerichte(d);
        EXPECT_FALSE(d.Visible(In("pnlImageInfo")));
        // The same button opens and closes the panel; its second click below must hide it again.
        d.Click(In("ToolButton3"));
        EXPECT_TRUE(d.Visible(In("pnlImageInfo")));
        EXPECT_TRUE(d.Visible(In("splitterInfoPanel")));
        EXPECT_TRUE(Form(d).actShowFileInfo->Checked());
        ClickItem(d, "report.xml");
        EXPECT_EQ(d.TextOf(In("captionFileInfo")), "Information: 'report.xml'");
        std::vector<std::string> labels;
        // The values are compared only for rows that turn up, so a missing row would pass
        // unnoticed here. The loop over the three labels after this one is what requires them to
        // be present.
        for (const auto& [label, value] : Properties(d)) {
            labels.push_back(label);
            if (label == "Size") {
                EXPECT_EQ(value, "1 KB");
            } else if (label == "Content type") {
                EXPECT_EQ(value, "text/xml");
            }
        }
        for (const char* label : {"Creation date", "Size", "Content type"})
            EXPECT_NE(std::find(labels.begin(), labels.end(), label), labels.end()) << label;
        // The raw property XML gives the exact 120 bytes that the list shows as "1 KB". The search
        // text starts at the element's local name, so any namespace prefix before it does not
        // matter.
        EXPECT_NE(Wide(Form(d).edtProps->GetText()).find(u"getcontentlength>120<"), std::u16string::npos);
        d.Click(In("ToolButton3"));
        EXPECT_FALSE(d.Visible(In("pnlImageInfo")));
        d.Escape();
    });
    EXPECT_FALSE(Folderpost::ExecuteForm_DAVImportDialog(nullptr, Alice("archiv/"), result, u"", u""));
}

TEST_F(InfoViewTest, TheViewActionsSwitchTheListAndItsIconSize)
{
    Result result;
    Driver().AnswerNextModal(kForm, [](FormDriver& d) {
        OpenBerichte(d);
        TfrmDAVImport& form = Form(d);
        // Only the large icon view uses 32 pixel images, the other three 16. Each switch must
        // therefore leave the shared image list at the new width, with its images made again for
        // the listed items.
        const struct
        {
            TAction* action;
            TViewStyle style;
            int size;
        } views[] = {
            {form.actVew_Icon, vsIcon, 32},
            {form.actView_SmallIcon, vsSmallIcon, 16},
            {form.actView_List, vsList, 16},
            {form.actView_Detailed, vsReport, 16},
        };
        for (const auto& v : views) {
            v.action->Execute();
            // Lets the work that the action set off finish before the list and its images are
            // read.
            d.RunUntilIdle();
            EXPECT_EQ(form.lvElements->ViewStyle(), v.style);
            EXPECT_EQ(form.imagesFileExt->Width(), v.size);
            // As the menu updates its items when it drops down.
            v.action->Update();
            EXPECT_TRUE(v.action->Checked());
            // One image per item that has an icon, none shared.
            int withImage = 0;
            // An item without an icon has a negative image index and is left out of the sum, so
            // images left over from the previous view would make the list's count too high.
            for (int i = 0; i < form.lvElements->Items()->Count(); ++i)
                withImage += form.lvElements->Items()->Item(i)->ImageIndex() >= 0;
            EXPECT_EQ(form.imagesFileExt->Count(), withImage);
        }
        d.Escape();
    });
    EXPECT_FALSE(Folderpost::ExecuteForm_DAVImportDialog(nullptr, Alice("archiv/"), result, u"", u""));
}

TEST_F(InfoViewTest, F5RebuildsTheTreeKeepingTheSelectionAndListsAgain)
{
    Result result;
    Driver().AnswerNextModal(kForm, [](FormDriver& d) {
        OpenBerichte(d);
        const Remotix::String berichte = DavUrl("archiv/berichte/");
        // The baseline for the comparison after F5. Passing 0 makes it return as soon as the log
        // holds at least one listing of the folder.
        const int before = ListingsAfter(berichte, 0);
        ClickItem(d, "report.xml");
        d.Focus(In("edtFileName"));
        d.PressKeys("F5");
        // Fetched after the key press, not kept from before it, because F5 builds the tree anew.
        // The selection is therefore recognised by its caption.
        const IVTNodePtr selected = Form(d).tvDAV->GetSelectedNode();
        ASSERT_FALSE(selected.IsNull());
        EXPECT_EQ(Wide(selected->GetCaption()), u"berichte");
        EXPECT_TRUE(Form(d).tvDAV->GetRootNode()->IsExpanded());
        EXPECT_EQ(ListedNames(d).size(), 3u);
        // The file list alone could have come from memory; a higher count in the log shows that F5
        // asked the server again.
        EXPECT_GT(ListingsAfter(berichte, before), before);
        EXPECT_EQ(d.FocusedPath(), In("edtFileName")) << "the key went on";
        d.Escape();
    });
    EXPECT_FALSE(Folderpost::ExecuteForm_DAVImportDialog(nullptr, Alice("archiv/"), result, u"", u""));
}

} // namespace
} // namespace FolderpostTest
