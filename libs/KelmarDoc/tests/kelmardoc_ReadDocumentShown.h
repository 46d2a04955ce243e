// What the tests of the document readers compare of the documents they build: the
// document element the writer makes of one, and what its reading built beside it.
#pragma once

#include "kelmardoc_TestSupport.h"

#include <kelmardoc_xmldocwriter.h>

#include <Streams_DynamicMemTypedStreams.h>

#include <functional>
#include <regex>
#include <string>
#include <vector>

namespace KelmarDocTest {

// The document element that the writer makes of `document` (no frame, no time of
// writing): two documents are equal for these tests when these texts are.
inline std::string Element(const KelmarDoc::DocumentPtrC& document,
                           const std::function<void(KelmarDoc::XMLDocWriter&)>& setup = {})
{
    const Streams::DynamicMemTextWriteStreamWPtr wide = Streams::DynamicMemTextWriteStreamW::Create();
    const Holdwell::AutoPtr<KelmarDoc::XMLDocWriter> writer(new KelmarDoc::XMLDocWriter(false));
    if (setup)
        setup(*writer);
    writer->Write(Holdwell::CoPtr<Streams::TextWriteStreamT<char16_t>>(wide), document);
    // The count of fields counts those the writer left out too, and the hierarchical
    // flag is the writer's information, not read back.
    static const std::regex kNotRead(" FieldsCount=\"[0-9]+\"| Hierarchical=\"true\"");
    return std::regex_replace(Text(wide->GetString()), kNotRead, "");
}

// What a document shows of what its reading built: its element as the writer writes
// it, its key, field count and dirty flag, and block by block in pre-order the key,
// key field, dirty flag, key table entry, child fields with their repetitions, and
// whether the locus table finds each of them.
inline std::string Shown(const DocumentPtr& document)
{
    std::string shown = Element(document) + "\nkey " + Text(document->GetKey().GetText()) + " fields " +
                        std::to_string(document->GetFieldCount()) + (document->IsDirty() ? " dirty" : "");
    std::vector<BlockPtr> pending{document->GetRootBlock()};
    while (!pending.empty()) {
        const BlockPtr block = pending.back();
        pending.pop_back();
        BlockPtr byKey;
        shown +=
            "\nblock " + Text(block->GetKey().GetText()) + " key field " +
            (block->GetKeyField().IsNull() ? "-" : Text(block->GetKeyField()->GetValue())) +
            (block->IsDirty() ? " dirty" : "") +
            (document->FindBlockByKey(block->GetKey(), byKey) && byKey.Get() == block.Get() ? " filed" : "");
        for (const std::string& path : FieldPaths(block))
            shown += " " + path;
        for (int i = 0; i < block->GetChildFieldCount(); ++i) {
            const FieldPtr field = block->GetChildField(i);
            const FieldPtr found =
                block->GetChildField(KelmarDoc::FieldLocus(field->GetTagID(), field->GetRepeatedIndex()));
            shown += found.Get() == field.Get() ? "" : " (not found: " + Text(field->GetPathInBlock()) + ")";
            shown += field->GetLinkState() == KelmarDoc::Field::lsLinked ? "" : " unlinked";
        }
        for (int i = block->GetChildBlockCount(); i-- > 0;)
            pending.push_back(block->GetChildBlock(i));
    }
    return shown;
}

} // namespace KelmarDocTest
