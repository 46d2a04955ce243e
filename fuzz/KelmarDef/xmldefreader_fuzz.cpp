// Definition documents from files and strings: any input reads or fails with a
// reported error, with errors raised or kept, never crashes, hangs or leaks; and the
// same reader then reads a known document into the same set as a fresh reader does.
//
// Input: the first byte chooses the error policy (odd: errors kept and reading goes
// on), the rest is the document, as UTF-8.
#include <KelmarDef_DefinitionSet.h>
#include <KelmarDef_Namespace.h>
#include <KelmarDef_XMLDefReader.h>

#include <Faulter_Errors.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

using namespace KelmarDef;

struct Sink
{
    void Error(Lexmoor::ReaderBase*, int, int, const Lexmoor::ReaderBase::InfoPtr&) {}
    void Warning(Lexmoor::ReaderBase*, int, int, const Textura::StringT<char16_t>&) {}
};

std::string KnownDocument()
{
    const Textura::LightStringT<char16_t>& space = g_KelmarDefinitionNameSpace;
    return "<kx:DefinitionSet xmlns:kx='" + std::string(space.c_str(), space.c_str() + space.Length()) +
           "' Name='Known'><kx:ContentInfo><kx:Title>T</kx:Title></kx:ContentInfo>"
           "<kx:BTextValidCodes><kx:Code Value='^a'/></kx:BTextValidCodes></kx:DefinitionSet>";
}

bool ReadsKnown(XMLDefReader& reader, const DefinitionSetPtr& set)
{
    static const std::string known = KnownDocument();
    if (!reader.ReadFromString(Textura::LightStringT<char>(known.c_str(), static_cast<int>(known.size())),
                               set))
        return false;
    const Textura::StringT<char16_t> name = set->GetName(), title = set->GetTitle();
    return name.Length() == 5 && title.Length() == 1 && set->GetTagCount() == 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1 || size > 16384)
        return 0;
    Sink sink;
    Holdwell::AutoObjectBase<XMLDefReader> reader(false);
    reader.OnWarning.Bind<Sink, &Sink::Warning>(&sink);
    if (data[0] & 1) {
        reader.m_bThrowErrors = false;
        reader.OnError.Bind<Sink, &Sink::Error>(&sink);
    }
    const DefinitionSetPtr set = CreateDefinitionSet(false);
    const Textura::LightStringT<char> text(reinterpret_cast<const char*>(data + 1),
                                           static_cast<int>(size - 1));
    try {
        reader.ReadFromString(text, set);
    } catch (const Faulter::InformativeException&) {
        if (data[0] & 1)
            std::abort(); // with a handler and errors kept nothing is raised
    }
    reader.m_bThrowErrors = true;
    reader.OnError.Clear();
    if (!ReadsKnown(reader, set))
        std::abort();
    return 0;
}
