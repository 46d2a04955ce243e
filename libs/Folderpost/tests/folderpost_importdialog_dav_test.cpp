// The import and export dialog in the limited mode against the private WebDAV
// server, worked as a user works it: the tree, the file list and its filter, the
// file name, the result and the overwrite question.
#include "dialog/folderpost_importdialog.h"
#include "folderpost.h"
#include "folderpost_dav_fixture.h"

#include <remotix_factories.h>

#include <kelmar/testing/Text.h>
#include <kelmar/testing/XmlHttpClient.h>

#include <platform/messagebox.h>
#include <platform/vcl/vcl_treeview.h>

#include <algorithm>
#include <optional>
#include <set>

namespace FolderpostTest {
namespace {

using namespace Vcl;

using DialogTest = DavDialogTest;

TEST_F(DialogTest, TheTreeListsTheLocationAndItsFilesFiltered)
{
    Result result;
    // The handler is queued before ExecuteForm_DAVExportDialog is called, because that call
    // returns only once the dialog has closed. The handler therefore has to end by closing it,
    // here with Cancel; the other tests use Escape, OK or a double click.
    Driver().AnswerNextModal(kForm, [](FormDriver& d) {
        TfrmDAVImport& form = Form(d);
        EXPECT_EQ(d.TextOf(kForm), "WebDAV export");
        EXPECT_EQ(d.TextOf(In("btnOk")), "&Save");
        EXPECT_FALSE(d.Visible(In("pnlDAVOperations")));
        EXPECT_FALSE(d.Visible(In("pnlImageInfo")));
        const IVTNodePtr location = form.tvDAV->GetRootNode();
        ASSERT_FALSE(location.IsNull());
        EXPECT_TRUE(location->GetNextSibling().IsNull());
        // rfind with position 0 can match only at the start, so this is a prefix test: the caption
        // must begin with the folder's name and the host, and whatever follows the host is left
        // open.
        EXPECT_EQ(Wide(location->GetCaption()).rfind(u"archiv on 127.0.0.1", 0), 0u)
            << KelmarTest::Narrow(Textura::StringT<char>(location->GetCaption()));
        EXPECT_EQ(location->GetImageIndex(), 1);
        EXPECT_FALSE(location->IsExpanded());
        EXPECT_TRUE(ListedNames(d).empty());

        // The children are looked up only after this click, since selecting the location is what
        // expands it; before it the node is collapsed and the file list empty.
        ClickNode(d, "archiv");
        EXPECT_TRUE(location->IsExpanded());
        const IVTNodePtr berichte = ChildNamed(location, u"berichte");
        ASSERT_FALSE(berichte.IsNull());
        EXPECT_EQ(berichte->GetImageIndex(), 2);
        EXPECT_FALSE(ChildNamed(location, u"leer").IsNull());
        EXPECT_TRUE(d.Enabled(In("lvElements")));

        ClickNode(d, "berichte");
        const std::vector<std::string> names = ListedNames(d);
        // Fatal, because names[0] is read next. Only lock.xml has its place checked; the set
        // compares the rest by membership, so the order of Report2.XML and report.xml is not fixed
        // here.
        ASSERT_EQ(names.size(), 3u);
        EXPECT_EQ(names[0], "lock.xml");
        EXPECT_EQ(std::set<std::string>(names.begin(), names.end()),
                  (std::set<std::string>{"lock.xml", "Report2.XML", "report.xml"}));
        TListItem* report = ItemNamed(d, "report.xml");
        ASSERT_TRUE(report);
        // Column 0 is the size, rounded up to whole kilobytes: the file has 120 bytes, which plain
        // division by 1024 would show as 0 KB.
        EXPECT_EQ(KelmarTest::Narrow(report->SubItems()->Strings(0)), "1 KB");
        TListItem* locked = ItemNamed(d, "lock.xml");
        ASSERT_TRUE(locked);
        // Named rather than temporary because the iterator takes its address. Column 1 holds the
        // lock's owner, empty for a file without a lock; on a mismatch the object's property XML
        // is printed, to show what the server sent.
        const Remotix::StringMap none;
        EXPECT_EQ(KelmarTest::Narrow(locked->SubItems()->Strings(1)), "alice") << KelmarTest::Narrow(
            Textura::StringT<char>(
                Holdwell::CoPtr<Remotix::IDAVObject>(static_cast<Remotix::IDAVObject*>(locked->Data()), true)
                    ->GetProperties(Remotix::StringPairIterator(&none))
                    ->GetXML()));
        EXPECT_EQ(KelmarTest::Narrow(report->SubItems()->Strings(1)), "");
        // The first file, selected, put its name in the box.
        EXPECT_TRUE(locked->Selected());
        EXPECT_EQ(d.TextOf(In("edtFileName")), "lock.xml");

        // Entry 1 of the type box is all files. Choosing it refilters the list without another
        // click on the folder: the three XML files plus README make four.
        ChooseType(d, 1);
        EXPECT_EQ(ListedNames(d).size(), 4u);
        ItemNamed(d, "README");

        // The empty folder lists nothing and empties the box.
        ClickNode(d, "leer");
        EXPECT_TRUE(ListedNames(d).empty());
        EXPECT_EQ(d.TextOf(In("edtFileName")), "");
        d.Click(In("btnCancel"));
    });
    // Cancel makes the call return false, and the result must then still be null, so a caller can
    // rely on either sign.
    EXPECT_FALSE(
        Folderpost::ExecuteForm_DAVExportDialog(nullptr, Alice("archiv/"), result, kXmlFilter, u"*.xml"));
    EXPECT_TRUE(result.IsNull());
}

TEST_F(DialogTest, TypingAheadSelectsTheFirstFileBeginningWithTheTextInItsCase)
{
    Result result;
    Driver().AnswerNextModal(kForm, [](FormDriver& d) {
        OpenBerichte(d);
        d.Focus(In("edtFileName"));
        // Opening the folder selected lock.xml and wrote its name into the box, so the box is
        // emptied first and the typed text stands alone.
        PutFileName(d, "");
        d.TypeText("Rep");
        // Matching is by prefix and case: "Rep" begins Report2.XML but not report.xml. A click on
        // an item writes its name into the box, but a selection made by typing must not, or it
        // would replace the text under the user's hands.
        EXPECT_TRUE(ItemNamed(d, "Report2.XML")->Selected());
        EXPECT_FALSE(ItemNamed(d, "report.xml")->Selected());
        EXPECT_EQ(d.TextOf(In("edtFileName")), "Rep") << "the selection wrote the box";
        ClickItem(d, "lock.xml");
        // No file begins with "REP" in capitals, so the selection stays where the click left it,
        // on lock.xml. Were case ignored, one of the two reports would be selected instead.
        PutFileName(d, "REP");
        EXPECT_TRUE(ItemNamed(d, "lock.xml")->Selected());
        d.Escape();
    });
    EXPECT_FALSE(
        Folderpost::ExecuteForm_DAVExportDialog(nullptr, Alice("archiv/"), result, kXmlFilter, u"*.xml"));
}

TEST_F(DialogTest, ExportReturnsTheTypedNameInTheSelectedFolder)
{
    // The default extension is added only where it is needed: "neu" under the XML filter becomes
    // neu.xml, "neu.txt" keeps its own extension, and README2 under all files stays bare. None of
    // the three names exists in the folder, so no overwrite question comes up and none is queued.
    const struct
    {
        const char* typed;
        int type; // 0 the XML files, 1 all files
        const char* url;
    } cases[] = {
        {"neu", 0, "archiv/berichte/neu.xml"},
        {"neu.txt", 0, "archiv/berichte/neu.txt"},
        {"README2", 1, "archiv/berichte/README2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        Result result;
        Driver().AnswerNextModal(kForm, [&](FormDriver& d) {
            OpenBerichte(d);
            if (c.type != 0)
                ChooseType(d, c.type);
            d.Focus(In("edtFileName"));
            PutFileName(d, "");
            // For README2 the first six letters are the whole name of a listed file. The URL
            // checked below shows that typing past such a match still returns the typed name.
            d.TypeText(c.typed);
            d.Click(In("btnOk"));
        });
        ASSERT_TRUE(
            Folderpost::ExecuteForm_DAVExportDialog(nullptr, Alice("archiv/"), result, kXmlFilter, u"*.xml"));
        ASSERT_FALSE(result.IsNull());
        EXPECT_EQ(Wide(result->GetURL()), Wide(DavUrl(c.url)));
    }
}

TEST_F(DialogTest, ExportOverAnExistingFileAsksFirst)
{
    Result result;
    Driver().AnswerNextModal(kForm, [](FormDriver& d) {
        OpenBerichte(d);
        ClickItem(d, "report.xml");
        // The existing file is found whatever the case of the typed name. The question and the
        // returned URL both use the listed spelling, report.xml, not the typed REPORT.XML.
        PutFileName(d, "REPORT.XML");
        EXPECT_TRUE(ItemNamed(d, "report.xml")->Selected());
        // The answer has to be queued before the click, since the click does not return until the
        // box is answered. No must leave the dialog open with ModalResult still mrNone, so that
        // the user can choose another name; the second click then asks afresh.
        d.AnswerMessageBox("The file 'report.xml' already exists. Do you want to overwrite existing file?",
                           platform::IDNO);
        d.Click(In("btnOk"));
        EXPECT_TRUE(d.Exists(kForm));
        EXPECT_EQ(Form(d).ModalResult(), mrNone);
        d.AnswerMessageBox("already exists", platform::IDYES);
        d.Click(In("btnOk"));
    });
    ASSERT_TRUE(
        Folderpost::ExecuteForm_DAVExportDialog(nullptr, Alice("archiv/"), result, kXmlFilter, u"*.xml"));
    ASSERT_FALSE(result.IsNull());
    EXPECT_EQ(Wide(result->GetURL()), Wide(DavUrl("archiv/berichte/report.xml")));
    ASSERT_EQ(Driver().MessageBoxes().size(), 2u);
    EXPECT_EQ(Driver().MessageBoxes()[0].caption, u"Attention!");
    EXPECT_EQ(Driver().MessageBoxes()[0].style, 0x24u);
}

TEST_F(DialogTest, ImportReturnsTheDoubleClickedFile)
{
    Result result;
    Driver().AnswerNextModal(kForm, [](FormDriver& d) {
        EXPECT_EQ(d.TextOf(kForm), "WebDAV import");
        EXPECT_EQ(d.TextOf(In("btnOk")), "&Open");
        OpenBerichte(d);
        TListItem* item = ItemNamed(d, "report.xml");
        ASSERT_TRUE(item);
        // The double click lands on the label, 8 pixels in from its left edge and halfway down: a
        // label from top 40 to bottom 56 is hit at y 48. It accepts the file by itself, without a
        // click on btnOk.
        const TRect r = item->DisplayRect(TDisplayCode::drLabel);
        d.DoubleClick(In("lvElements"), TPoint{r.left + 8, (r.top + r.bottom) / 2});
    });
    ASSERT_TRUE(Folderpost::ExecuteForm_DAVImportDialog(nullptr, Alice("archiv/"), result, u"", u""));
    ASSERT_FALSE(result.IsNull());
    EXPECT_EQ(Wide(result->GetURL()), Wide(DavUrl("archiv/berichte/report.xml")));
}

// A location whose listing fails (the server answers 500, or nothing listens on its
// port) shows one error node with the failure's text and the red-ball image, and its
// file list is empty and disabled.
TEST_F(DialogTest, AnUnreachableLocationShowsOneErrorNodeAndNoFiles)
{
    // Both failures must end in the same tree, one as an HTTP answer and one as a failed
    // connection; only the caption's text tells them apart.
    const struct
    {
        const char* what;
        bool listening;
        std::u16string caption; // how the error node's text begins
    } cases[] = {
        {"an answer of 500", true, u"Response code: 500\r\nResponse status: Internal Server Error"},
        {"a closed port", false, u"A connection with the server could not be established"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Held in an optional so that the closed-port case can destroy the server early. In the
        // other case it lives to the end of the pass, past the dialog, and so answers every
        // request the dialog makes.
        std::optional<XmlHttpTest::RawServer> server(std::in_place, [](const std::string&) {
            return XmlHttpTest::RawServer::Answer("500 Internal Server Error", "Content-Type: text/html\r\n",
                                                  "<html>down</html>");
        });
        // Taken while the server still exists, because the URL carries its port and is needed
        // after the reset.
        const std::string url = server->Url("/weg/");
        if (!c.listening)
            server.reset(); // the port was listened on and is closed again
        Result result;
        Driver().AnswerNextModal(kForm, [&c](FormDriver& d) {
            TfrmDAVImport& form = Form(d);
            const IVTNodePtr location = form.tvDAV->GetRootNode();
            ASSERT_FALSE(location.IsNull());
            // The click starts the listing. Even when that fails the location expands, as its only
            // child is the node that carries the error.
            ClickNode(d, "weg");
            ASSERT_TRUE(location->IsExpanded());
            const IVTNodePtr error = location->GetFirstChild();
            ASSERT_FALSE(error.IsNull());
            EXPECT_TRUE(error->GetNextSibling().IsNull());
            EXPECT_EQ(error->GetImageIndex(), 4);
            EXPECT_EQ(Wide(error->GetCaption()).rfind(c.caption, 0), 0u)
                << KelmarTest::Narrow(Textura::StringT<char>(error->GetCaption()));
            EXPECT_TRUE(ListedNames(d).empty());
            EXPECT_FALSE(d.Enabled(In("lvElements")));
            d.Escape();
        });
        EXPECT_FALSE(Folderpost::ExecuteForm_DAVImportDialog(
            nullptr,
            Remotix::CreateDAVCredentials(Remotix::String(std::u16string(url.begin(), url.end()).c_str()),
                                          u"", u"", false),
            result, u"", u""));
    }
}

} // namespace
} // namespace FolderpostTest
