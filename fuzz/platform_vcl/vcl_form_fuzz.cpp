// Outside bytes through the reader of binary form files, into a test root with the
// test classes, the image list, the tree view (its nodes' binary data) and the action
// list with its actions (children of the list, not of the root) registered:
// only the class library's own errors may leave the reader, and a form that reads must
// write, read and write again to the same bytes.
#include "filer_test_classes.h"

#include <platform/vcl/actnlist.h>
#include <platform/vcl/comctrls.h>
#include <platform/vcl/imglist.h>

#include <cstdint>
#include <cstdlib>

namespace {

// Reads the bytes into a new root; null when the class library refused them.
Vcl::TOwnedPtr<VclTest::TTestRoot> Read(const void* data, std::size_t size)
{
    auto root = Vcl::CreateOwned<VclTest::TTestRoot>(nullptr);
    Vcl::TMemoryStream stream;
    stream.WriteBuffer(data, static_cast<std::int32_t>(size));
    stream.SetPosition(0);
    try {
        stream.ReadComponent(root.get());
    } catch (const Vcl::Exception&) {
        return {};
    }
    return root;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool registered =
        (VclTest::RegisterFilerTestClasses(), Vcl::RegisterClass(Vcl::TImageList::ClassInfo()),
         Vcl::RegisterClass(Vcl::TTreeView::ClassInfo()), Vcl::RegisterClass(Vcl::TActionList::ClassInfo()),
         Vcl::RegisterClass(Vcl::TAction::ClassInfo()), true);
    (void)registered;
    VclTest::Log().clear();
    auto root = Read(data, size);
    if (!root)
        return 0;
    const std::string once = VclTest::Written(root.get());
    root.reset();
    auto again = Read(once.data(), once.size());
    if (!again || VclTest::Written(again.get()) != once)
        std::abort();
    return 0;
}
