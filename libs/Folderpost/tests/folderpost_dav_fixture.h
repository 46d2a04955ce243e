// The WebDAV tree the dialog tests browse, made once per program on the private
// Apache server of scripts/dav-fixture (user alice), below a folder of the program's
// own:
//
//   archiv/
//     berichte/  report.xml (120 bytes), Report2.XML, README, lock.xml (locked by alice)
//     leer/
#pragma once

#include "dialog/folderpost_importdialog.h"

#include <Vexbind_CoInit.h>
#include <remotix_interfaces.h>

#include <kelmar/testing/Text.h>

#include <platform/vcl/testing.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace FolderpostTest {

using Credentials = Holdwell::CoPtr<Remotix::IDAVCredentials>;
using Result = Holdwell::CoPtrC<Remotix::IDAVObject>;
using Folderpost::TfrmDAVImport;
using KelmarTest::Wide;
using orvBasePkg::IVTNodePtr;
using Vcl::Testing::FormDriver;

// The fixture's base URL ("http://127.0.0.1:PORT/"); fails the test without it.
std::string DavBase();
// The URL of `path` below the program's folder (".../Folderpost-<pid>/archiv/").
Remotix::String DavUrl(const std::string& path);
Credentials Alice(const std::string& path);

// ---- working the dialog (frmDAVImport) ----

extern const char* const kForm;
extern const Remotix::String kXmlFilter;
// "frmDAVImport.<control>".
std::string In(const char* control);
Folderpost::TfrmDAVImport& Form(Vcl::Testing::FormDriver& d);
// The tree row whose caption begins with `caption`, clicked at its text.
void ClickNode(Vcl::Testing::FormDriver& d, const std::string& caption);
orvBasePkg::IVTNodePtr ChildNamed(orvBasePkg::IVTNodePtr parent, const std::u16string& caption);
std::vector<std::string> ListedNames(Vcl::Testing::FormDriver& d);
Vcl::TListItem* ItemNamed(Vcl::Testing::FormDriver& d, const std::string& name);
void ClickItem(Vcl::Testing::FormDriver& d, const std::string& name);
// Opens "berichte" below the location, as a user clicks his way there.
void OpenBerichte(Vcl::Testing::FormDriver& d);
// The file-type box's item `index` chosen.
void ChooseType(Vcl::Testing::FormDriver& d, int index);
// The file-name box's text put in in one step, as a paste does.
void PutFileName(Vcl::Testing::FormDriver& d, const char* text);

class DavDialogTest : public ::testing::Test
{
protected:
    // The tree, made by the first test of the program.
    static void MakeTree();
    void SetUp() override;
    void TearDown() override;

    Vcl::Testing::FormDriver& Driver() { return *driver_; }

    Vexbind::CoInit com_;
    std::unique_ptr<Vcl::Testing::FormDriver> driver_;
    int forms_ = 0;
};

} // namespace FolderpostTest
