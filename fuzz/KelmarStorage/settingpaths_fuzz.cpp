// Settings at paths that scripts and callers hand in: any path and value text is
// written, read back as text and as each typed value, and its blocks found and
// deleted, without a crash. A path deeper than the fifteen levels of the storage
// document raises the assertion on the child-definition count and nothing else; a
// path that writing reads leniently gives the same block when created again, and
// where finding takes it as written the value reads back as stored.
//
// Input: the first byte chooses the text's encoding (bit 1: UTF-16 units,
// KelmarTest::FuzzText); the text is the path, then, after the first line feed, the
// value.
#include "kelmardoc_MemoryStore.h"

#include <kelmarstorage_singularstorage.h>

#include <Faulter_Errors.h>
#include <Textura_Compare.h>
#include <kelmar/testing/FuzzInput.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

using KelmarStorage::SingularStorage;
using String = Textura::StringT<char16_t>;

SingularStorage::EnvironmentPtrC Environment()
{
    static const Holdwell::AutoPtr<KelmarDocTest::MemorySession> session(
        new KelmarDocTest::MemorySession(Holdwell::CoPtrC<KelmarDef::IDefinitionSet>()));
    return SingularStorage::EnvironmentPtrC(session->environment.Get(), true);
}

String Of(const std::u16string& text)
{
    return String(text.c_str(), static_cast<int>(text.size()));
}

bool IsDepthAssertion(const Faulter::InformativeException& e)
{
    return std::string(e.what()).find("pParentBlockDef->GetChildBlockDefsCount()==1") != std::string::npos;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1 || size > 4096)
        return 0;
    const std::u16string text = KelmarTest::FuzzText(data, size, (data[0] & 2) != 0);
    const std::size_t feed = text.find(u'\n');
    const String path = Of(text.substr(0, feed));
    const String value = feed == std::u16string::npos ? String() : Of(text.substr(feed + 1));
    const String name(u"x");

    const KelmarStorage::SingularStoragePtr storage =
        SingularStorage::Create(Environment(), String(u"fuzz"), KelmarUser::UserID());
    SingularStorage::BlockPtr created;
    try {
        storage->SetProperty(path, name, value);
        created = storage->CreateBlock(path);
    } catch (const Faulter::InformativeException& e) {
        if (!IsDepthAssertion(e))
            std::abort();
        return 0;
    }
    if (created.Get() != storage->CreateBlock(path).Get())
        std::abort();

    SingularStorage::BlockPtr found;
    if (storage->FindBlockByPath(path, found, SingularStorage::BlockPtr()) && found.Get() == created.Get()) {
        String read;
        storage->GetProperty(path, name, read, String(u"<default>"));
        const String expected = value.IsEmpty() ? String(u"<default>") : value;
        if (Textura::StrCompareBinary(read.c_str(), read.Length(), expected.c_str(), expected.Length()) != 0)
            std::abort();
    }

    int i = 0;
    storage->GetProperty(path, name, i, 0);
    bool b = false;
    storage->GetProperty(path, name, b, false);
    double d = 0;
    storage->GetProperty(path, name, d, 0.0);
    Chronel::DateTime when;
    storage->GetProperty(path, name, when, Chronel::DateTime());
    SingularStorage::PropertyMap properties;
    storage->GetProperties(path, properties);
    storage->DeleteProperty(path, name);
    storage->DeleteBlock(path);
    return 0;
}
