// Texts pasted as blocks into a pooled fonds, with and without cut information, to be
// appended or to replace the chosen block: any text pastes or fails without crashing,
// hanging or leaking; a failed paste leaves both fonds as they were; and the target
// takes a valid paste afterwards. Input: see insertreader_fuzz.h.
#include "insertreader_fuzz.h"

#include <kelmardoc_xmlblockinsertreader.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1 || size > 16384)
        return 0;
    KelmarDocFuzz::InsertCase paste(data, size);
    const auto reader = [&paste](bool append) {
        Holdwell::AutoPtr<KelmarDoc::XMLBlockInsertReader> made(new KelmarDoc::XMLBlockInsertReader(false));
        made->OnError.template Bind<KelmarDocFuzz::InsertCase, &KelmarDocFuzz::InsertCase::Error>(&paste);
        made->SetCreateSubBlock(append);
        made->SetTargetDocument(KelmarDoc::DocumentPtr(paste.target), paste.targetBlock);
        made->SetSession(Holdwell::AutoPtr<KelmarDoc::Session>(paste.session));
        return made;
    };
    const Holdwell::AutoPtr<KelmarDoc::XMLBlockInsertReader> first = reader(paste.append);
    if (paste.cut)
        first->SetSourceDocument(paste.CutDocument(), paste.CutBlock());
    const bool read = paste.Read(*first);
    paste.Check(read, [&] {
        const Holdwell::AutoPtr<KelmarDoc::XMLBlockInsertReader> again = reader(true);
        again->SetTargetDocument(KelmarDoc::DocumentPtr(paste.target), paste.target->GetRootBlock());
        static const char kValid[] =
            "<?xml version=\"1.0\"?><kx:Block "
            "xmlns:kx=\"http://kelmar.org/Kelmar/DefService/XMLSchema\" Type=\"FOND.SER\">"
            "<kx:Field Type=\"A\" Value=\"again\"/></kx:Block>";
        return again->ReadFromString(
                   Textura::LightStringT<char>(kValid),
                   Holdwell::CoPtrC<KelmarDef::IDefinitionSet>(KelmarDocFuzz::FuzzDefinitions())) &&
               !again->GetResult().IsNull();
    });
    return 0;
}
