// Texts pasted as fields into the chosen block of a pooled fonds, with and without cut
// information: any text pastes or fails without crashing, hanging or leaking; a
// failed paste leaves both fonds as they were; and the target takes a valid paste
// afterwards. Input: see insertreader_fuzz.h (bit 4 unused).
#include "insertreader_fuzz.h"

#include <kelmardoc_xmlfieldinsertreader.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1 || size > 16384)
        return 0;
    KelmarDocFuzz::InsertCase paste(data, size);
    const auto reader = [&paste] {
        Holdwell::AutoPtr<KelmarDoc::XMLFieldInsertReader> made(new KelmarDoc::XMLFieldInsertReader(false));
        made->OnError.template Bind<KelmarDocFuzz::InsertCase, &KelmarDocFuzz::InsertCase::Error>(&paste);
        made->SetTargetDocument(KelmarDoc::DocumentPtr(paste.target), paste.targetBlock);
        made->SetSession(Holdwell::AutoPtr<KelmarDoc::Session>(paste.session));
        return made;
    };
    const Holdwell::AutoPtr<KelmarDoc::XMLFieldInsertReader> first = reader();
    if (paste.cut)
        first->SetSourceDocument(paste.CutDocument(),
                                 Textura::StringT<char16_t>(paste.CutBlock().GetText() + u"/T"));
    const bool read = paste.Read(*first);
    paste.Check(read, [&] {
        const Holdwell::AutoPtr<KelmarDoc::XMLFieldInsertReader> again = reader();
        again->SetTargetDocument(KelmarDoc::DocumentPtr(paste.target), paste.target->GetRootBlock());
        static const char kValid[] = "<?xml version=\"1.0\"?><kx:Field "
                                     "xmlns:kx=\"http://kelmar.org/Kelmar/DefService/XMLSchema\" Type=\"T\" "
                                     "Value=\"again\"/>";
        return again->ReadFromString(
                   Textura::LightStringT<char>(kValid),
                   Holdwell::CoPtrC<KelmarDef::IDefinitionSet>(KelmarDocFuzz::FuzzDefinitions())) &&
               !again->GetResult().IsNull();
    });
    return 0;
}
