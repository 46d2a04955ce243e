// The WebDAV tree the dialog tests browse, made once per program on the private
// Apache server of scripts/dav-fixture (user alice), below a folder of the program's
// own:
//
//   archiv/
//     berichte/  report.xml (120 bytes), Report2.XML, README, lock.xml (locked by alice)
//     leer/
#pragma once

#include <Vexbind_CoInit.h>
#include <remotix_interfaces.h>

#include <platform/vcl/testing.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace FolderpostTest {

using Credentials = Holdwell::CoPtr<Remotix::IDAVCredentials>;

// The fixture's base URL ("http://127.0.0.1:PORT/"); fails the test without it.
std::string DavBase();
// The URL of `path` below the program's folder (".../Folderpost-<pid>/archiv/").
Remotix::String DavUrl(const std::string& path);
Credentials Alice(const std::string& path);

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
