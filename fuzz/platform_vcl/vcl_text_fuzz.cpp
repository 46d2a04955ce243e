// Outside text through the string lists' and the sets' readers: any text must read
// without harm; comma text written from what was read must read back to the same
// lines, and text read once reads back to itself; a set's text raises nothing but the
// class library's own error for an element it does not know.
#include <platform/vcl/classes.h>
#include <platform/vcl/sysutils.h>
#include <platform/vcl/typinfo.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

constexpr const char* kKinds[] = {"akLeft", "akTop", "akRight", "akBottom"};
constexpr Vcl::TTypeInfo kKind = Vcl::EnumType("TAnchorKind", kKinds);
constexpr Vcl::TTypeInfo kSet = Vcl::SetType("TAnchors", kKind);

std::vector<std::string> LinesOf(Vcl::TStrings& list)
{
    std::vector<std::string> lines;
    for (int i = 0; i < list.Count(); ++i) {
        const Vcl::AnsiString line = list.Strings(i);
        lines.emplace_back(
            line.IsEmpty() ? "" : std::string(line.c_str(), static_cast<std::size_t>(line.Length())));
    }
    return lines;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const Vcl::AnsiString text(reinterpret_cast<const char*>(data + 1), static_cast<int>(size - 1));
    auto list = Vcl::CreateOwned<Vcl::TStringList>();
    auto again = Vcl::CreateOwned<Vcl::TStringList>();
    switch (data[0] % 3) {
    case 0:
        list->SetCommaText(text);
        again->SetCommaText(list->CommaText());
        if (LinesOf(*again) != LinesOf(*list))
            std::abort();
        break;
    case 1:
        list->SetText(text);
        again->SetText(list->Text());
        if (LinesOf(*again) != LinesOf(*list))
            std::abort();
        list->Values(text);
        break;
    default:
        try {
            const std::uint32_t bits = Vcl::StringToSet(&kSet, text);
            if (bits > 15 || Vcl::StringToSet(&kSet, Vcl::SetToString(&kSet, bits, true)) != bits)
                std::abort();
        } catch (const Vcl::EPropertyConvertError&) {
        }
        break;
    }
    return 0;
}
