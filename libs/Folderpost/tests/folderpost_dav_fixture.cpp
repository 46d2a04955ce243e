#include "folderpost_dav_fixture.h"

#include <remotix_davlockinfo.h>
#include <remotix_factories.h>

#include <kelmar/testing/Text.h>
#include <kelmar/testing/TreePaths.h>

#include <platform/vcl/vcl_application.h>
#include <platform/vcl/vcl_screen.h>
#include <platform/vcl/vcl_treeview.h>

#include <unistd.h>

#include <fstream>

namespace FolderpostTest {

using namespace Remotix;
using namespace Vcl;

namespace {

String W(const std::string& text)
{
    return String(std::u16string(text.begin(), text.end()).c_str());
}

std::string Text(const Faulter::ExceptionInfoPtr& info)
{
    return info.IsNull() ? std::string() : std::string(info->GetMessage(), info->GetMessageLength());
}

std::string Folder()
{
    return "dav/Folderpost-" + std::to_string(getpid()) + "/";
}

} // namespace

const char* const kForm = "frmDAVImport";
const Remotix::String kXmlFilter = u"XML Datei (*.xml)|*.xml|Alle Dateien (*.*)|*.*";

std::string In(const char* control)
{
    return std::string(kForm) + "." + control;
}

TfrmDAVImport& Form(FormDriver& d)
{
    return d.Find<TfrmDAVImport>(kForm);
}

void ClickNode(FormDriver& d, const std::string& caption)
{
    TCustomTreeView* inner = Form(d).tvDAV->InnerTreeView();
    for (TTreeNode* node = inner->Items()->GetFirstNode(); node; node = node->GetNext()) {
        const std::string text(node->Text().c_str(), std::size_t(node->Text().Length()));
        if (text.rfind(caption, 0) == 0) {
            const TRect r = node->DisplayRect(true);
            d.Click(In("tvDAV"), TPoint{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
            return;
        }
    }
    ADD_FAILURE() << "no tree row " << caption;
}

IVTNodePtr ChildNamed(IVTNodePtr parent, const std::u16string& caption)
{
    for (IVTNodePtr child = parent->GetFirstChild(); !child.IsNull(); child = child->GetNextSibling())
        if (Wide(child->GetCaption()) == caption)
            return child;
    return IVTNodePtr();
}

std::vector<std::string> ListedNames(FormDriver& d)
{
    std::vector<std::string> names;
    TListItems* items = Form(d).lvElements->Items();
    for (int i = 0; i < items->Count(); ++i)
        names.push_back(KelmarTest::Narrow(items->Item(i)->Caption()));
    return names;
}

TListItem* ItemNamed(FormDriver& d, const std::string& name)
{
    TListItems* items = Form(d).lvElements->Items();
    for (int i = 0; i < items->Count(); ++i)
        if (KelmarTest::Narrow(items->Item(i)->Caption()) == name)
            return items->Item(i);
    ADD_FAILURE() << "no list item " << name;
    return nullptr;
}

void ClickItem(FormDriver& d, const std::string& name)
{
    if (TListItem* item = ItemNamed(d, name)) {
        const TRect r = item->DisplayRect(TDisplayCode::drLabel);
        d.Click(In("lvElements"), TPoint{r.left + 8, (r.top + r.bottom) / 2});
    }
}

void OpenBerichte(FormDriver& d)
{
    ClickNode(d, "archiv");
    ClickNode(d, "berichte");
}

void ChooseType(FormDriver& d, int index)
{
    Form(d).cbFileFilter->_SetItemIndex(index);
    Form(d).cbFileFilterChange(nullptr);
    d.RunUntilIdle();
}

void PutFileName(FormDriver& d, const char* text)
{
    Form(d).edtFileName->SetText(text);
    d.RunUntilIdle();
}

std::string DavBase()
{
    std::ifstream file(KelmarTest::TreePath(KELMAR_DAV_FIXTURE) + "/urls");
    std::string line;
    while (std::getline(file, line))
        if (line.rfind("http=", 0) == 0)
            return line.substr(5);
    ADD_FAILURE() << "no fixture in " << KelmarTest::TreePath(KELMAR_DAV_FIXTURE);
    return "http://127.0.0.1:1/";
}

Remotix::String DavUrl(const std::string& path)
{
    return W(DavBase() + Folder() + path);
}

Credentials Alice(const std::string& path)
{
    return CreateDAVElementCredentials(DavUrl(path), u"alice", u"secret", false);
}

void DavDialogTest::MakeTree()
{
    // Once per program: ctest runs each test in a program of its own, a run of the
    // whole program shares the tree.
    static bool made = false;
    if (made)
        return;
    const auto session = CreateDAVSession(Alice(""));
    Faulter::ExceptionInfoPtr info;
    for (const char* folder : {"", "archiv/", "archiv/berichte/", "archiv/leer/"})
        ASSERT_TRUE(
            session->MakeCollection(CreateDAVCredentials(DavUrl(folder), u"alice", u"secret", false), info))
            << folder << ": " << Text(info);
    const DAVLockInfo none(Holdwell::CoPtrC<IDAVCredentials>(Alice("")), davDepth0, davlsExclusive, u"", 0);
    const struct
    {
        const char* name;
        std::string text;
    } files[] = {
        {"report.xml", "<bericht>" + std::string(120 - 19, 'x') + "</bericht>"},
        {"Report2.XML", "<bericht/>"},
        {"README", "lies mich"},
        {"lock.xml", "<gesperrt/>"},
    };
    for (const auto& file : files)
        ASSERT_TRUE(session->UploadText(Alice(std::string("archiv/berichte/") + file.name), W(file.text),
                                        false, none, info))
            << file.name << ": " << Text(info);
    DAVLockInfo lock(Holdwell::CoPtrC<IDAVCredentials>(Alice("archiv/berichte/lock.xml")), davDepth0,
                     davlsExclusive, u"alice", 3600);
    // A lock goes to the session's own resource.
    ASSERT_TRUE(CreateDAVSession(Alice("archiv/berichte/lock.xml"))->Lock(lock, info)) << Text(info);
    made = true;
}

void DavDialogTest::SetUp()
{
    MakeTree();
    if (HasFatalFailure())
        return;
    driver_ = std::make_unique<Vcl::Testing::FormDriver>();
    forms_ = Vcl::Screen->FormCount();
}

void DavDialogTest::TearDown()
{
    EXPECT_EQ(Vcl::Screen->FormCount(), forms_) << "a dialog outlived its call";
    driver_.reset();
    Vcl::Application->ProcessMessages();
}

} // namespace FolderpostTest
