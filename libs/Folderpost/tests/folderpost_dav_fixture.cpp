#include "folderpost_dav_fixture.h"

#include <remotix_davlockinfo.h>
#include <remotix_factories.h>

#include <kelmar/testing/TreePaths.h>

#include <platform/vcl/vcl_application.h>
#include <platform/vcl/vcl_screen.h>

#include <unistd.h>

#include <fstream>

namespace FolderpostTest {

using namespace Remotix;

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
