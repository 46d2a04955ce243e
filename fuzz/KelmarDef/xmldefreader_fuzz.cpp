// Definition documents from files and strings: any input reads or fails with a
// reported error, with errors raised or kept, never crashes, hangs or leaks; a reader
// that takes the elements one by one as the parser meets them reports the same at the
// same places and builds the same set as one that takes them in runs; and the same
// reader then reads a known document into the same set as a fresh reader does.
//
// Input: the first byte chooses the error policy (odd: errors kept and reading goes
// on), the rest is the document, as UTF-8.
#include <KelmarDef_DefinitionSet.h>
#include <KelmarDef_Namespace.h>
#include <KelmarDef_XMLDefReader.h>
#include <KelmarDef_XMLDefWriter.h>

#include <Faulter_Errors.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

using namespace KelmarDef;

// What a read reported, with the places.
struct Sink
{
    std::string reports;
    void Error(Lexmoor::ReaderBase*, int line, int column, const Lexmoor::ReaderBase::InfoPtr& info)
    {
        reports +=
            "error " + std::to_string(line) + ":" + std::to_string(column) + " " + info->GetMessage() + "\n";
    }
    void Warning(Lexmoor::ReaderBase*, int line, int column, const Textura::StringT<char16_t>& text)
    {
        reports += "warning " + std::to_string(line) + ":" + std::to_string(column) + " " +
                   std::to_string(text.Length()) + "\n";
    }
};

std::string Written(const DefinitionSetPtr& set)
{
    const Textura::StringT<char> text = XMLDefWriter::WrittenUTF8(DefinitionSetPtrC(set));
    std::string written(text.c_str(), static_cast<std::size_t>(text.Length()));
    // The creation date is the writer's clock.
    const std::size_t date = written.find("<kx:CreationDate>");
    if (date != std::string::npos)
        written.erase(date, written.find("</kx:CreationDate>", date) - date);
    return written;
}

// Reads the text as the first byte says, in runs or not: what it reported, how it
// ended and the set it built.
std::string ReadRecord(std::uint8_t policy, const Textura::LightStringT<char>& text, bool runs,
                       Holdwell::AutoObjectBase<XMLDefReader>& reader, const DefinitionSetPtr& set)
{
    Sink sink;
    reader.SetElementRuns(runs);
    reader.OnWarning.Bind<Sink, &Sink::Warning>(&sink);
    if (policy & 1) {
        reader.m_bThrowErrors = false;
        reader.OnError.Bind<Sink, &Sink::Error>(&sink);
    }
    std::string result;
    try {
        result = reader.ReadFromString(text, set) ? "read\n" : "not read\n";
    } catch (const Faulter::InformativeException& e) {
        if (policy & 1)
            std::abort(); // with a handler and errors kept nothing is raised
        const auto* info = dynamic_cast<const Lexmoor::ReaderExceptionInfo*>(e.GetExceptionInfo().Get());
        result = std::string("raised ") +
                 (info ? std::to_string(info->GetLine()) + ":" + std::to_string(info->GetPos()) : "") +
                 e.what() + "\n";
    }
    reader.OnWarning.Clear();
    reader.OnError.Clear();
    return result + sink.reports + Written(set);
}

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
    const Textura::LightStringT<char> text(reinterpret_cast<const char*>(data + 1),
                                           static_cast<int>(size - 1));
    Holdwell::AutoObjectBase<XMLDefReader> reader(false);
    const DefinitionSetPtr set = CreateDefinitionSet(false);
    const std::string inRuns = ReadRecord(data[0], text, true, reader, set);
    {
        Holdwell::AutoObjectBase<XMLDefReader> oneByOne(false);
        if (ReadRecord(data[0], text, false, oneByOne, CreateDefinitionSet(false)) != inRuns)
            std::abort();
    }
    reader.m_bThrowErrors = true;
    reader.SetElementRuns(true);
    if (!ReadsKnown(reader, set))
        std::abort();
    return 0;
}
