// Outside bytes through the conversion of text form files and then the reader, into a
// test root with the test classes registered: only the class library's own errors may
// leave them; what converts writes a text that converts back to the same bytes.
#include "filer_test_classes.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

std::string Converted(Vcl::TMemoryStream& input, void (*convert)(Vcl::TStream*, Vcl::TStream*))
{
    Vcl::TMemoryStream output;
    input.SetPosition(0);
    convert(&input, &output);
    return VclTest::Content(output);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool registered = (VclTest::RegisterFilerTestClasses(), true);
    (void)registered;
    VclTest::Log().clear();
    Vcl::TMemoryStream text;
    text.WriteBuffer(data, static_cast<std::int32_t>(size));
    Vcl::TMemoryStream binary;
    text.SetPosition(0);
    try {
        Vcl::ObjectTextToBinary(&text, &binary);
    } catch (const Vcl::EParserError&) {
        return 0;
    }

    // The writer's text of what converted has nothing it cannot spell, and converts to
    // the same bytes.
    const std::string bytes = VclTest::Content(binary);
    Vcl::TMemoryStream written;
    written.WriteBuffer(bytes.data(), static_cast<std::int32_t>(bytes.size()));
    const std::string again = Converted(written, &Vcl::ObjectBinaryToText);
    Vcl::TMemoryStream rewritten;
    rewritten.WriteBuffer(again.data(), static_cast<std::int32_t>(again.size()));
    if (Converted(rewritten, &Vcl::ObjectTextToBinary) != bytes)
        std::abort();

    auto root = Vcl::CreateOwned<VclTest::TTestDesignedForm>(nullptr);
    binary.SetPosition(0);
    try {
        binary.ReadComponent(root.get());
    } catch (const Vcl::Exception&) {
    }
    return 0;
}
