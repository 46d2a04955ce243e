// Document definitions and their trees of block definitions.
//
//   | element            | parent                          | attributes                          | token |
//   |--------------------|---------------------------------|-------------------------------------|------------|
//   | "kx:DocumentDefs"  | "kx:DefinitionSet"              | not read                            | | |
//   "kx:DocumentDef"   | "kx:DocumentDefs"               | "SqlDest"                           | the document
//   definition | | "kx:BlockDef"      | "kx:DocumentDef", "kx:BlockDef" | "ID", "Segment" (required), | the
//   block definition | |                    |                                 | "KeyTag", "LevelTag" | |
//
// A document definition joins the set when its root block definition starts, once
// the root has its ID and segment: the set files it under the root's ID. Below the
// root a block definition's ID is the document type, "." and its own name, at every
// depth ("Fonds.File" under "Fonds.Series"). A second root replaces the first with
// its whole tree.
//
// "kx:DocumentDefs" ends through the base's handler: the references between
// segments, document and block definitions are checked there, when everything they
// may name has been read (KelmarDef_XMLDefReaderReferencesCheck.cpp).
#include "KelmarDef_ScriptPathIDs.h"
#include "KelmarDef_XMLDefReaderElements.h"
#include "KelmarDef_XMLDefReaderReferencesCheck.h"
#include "support/KelmarDef_Resources.h"

#include <KelmarDef_DocumentDef.h>
#include <KelmarDef_Segment.h>

#include <string_view>

namespace KelmarDef {
namespace Private {

namespace {

using String = Textura::StringT<char16_t>;

constexpr const char16_t* kDocumentDef = u"kx:DocumentDef";
constexpr const char16_t* kBlockDef = u"kx:BlockDef";

bool Is(const Markwell::XMLView& name, std::u16string_view word)
{
    return std::u16string_view(name.c_str(), static_cast<std::size_t>(name.Length())) == word;
}

XMLDefStarted StartDocumentDef(XMLDefReaderImpl& reader, const XMLDefElement& element,
                               const XMLDefAttributeList& attributes)
{
    const XMLDefAttributes a(element.name, attributes, {u"SqlDest"});
    const Holdwell::CoPtr<IDocumentDef> documentDef =
        CreateDocumentDef(reader.GetDefinitionSet()->IsThreadSafe());
    documentDef->SetSqlDest(a.Get(u"SqlDest"));
    return TokenValue(reader, documentDef);
}

TagPtr FindTag(XMLDefReaderImpl& reader, const String& id)
{
    const DefinitionSetPtr& set = reader.GetDefinitionSet();
    TagPtr tag;
    if (!set->FindTag(id, tag) && !set->FindTagIgnoreCase(id, tag))
        reader.ErrInvalidTag(id);
    return tag;
}

// The attributes are taken in document order, so that of two faulty ones the first
// reports.
XMLDefStarted StartBlockDef(XMLDefReaderImpl& reader, const XMLDefElement& element,
                            const XMLDefAttributeList& attributes)
{
    const DefinitionSetPtr& set = reader.GetDefinitionSet();
    const XMLDefToken& parent = reader.GetTokenStack().Peek(0);
    Holdwell::CoPtr<IBlockDef> parentBlockDef;
    Holdwell::CoPtr<IDocumentDef> documentDef;
    if (parent == Markwell::XMLView(kBlockDef)) {
        parentBlockDef = TokenInterface<IBlockDef>(parent);
        documentDef = parentBlockDef->GetDocumentDef();
    } else {
        documentDef = TokenInterface<IDocumentDef>(parent);
    }

    const Holdwell::CoPtr<IBlockDef> blockDef = CreateBlockDef(set->IsThreadSafe());
    const int count = attributes.Count();
    for (int i = 0; i < count; ++i) {
        const std::u16string_view qName = attributes.Name(i).qName16;
        const Markwell::XMLView name(qName.data(), static_cast<int>(qName.size()));
        const String value = WidenedString(attributes.Value(i));
        if (Is(name, u"ID")) {
            WarnOfScriptPathID(String(value), parentBlockDef.IsNull() ? u"document" : u"block",
                               [&](const char16_t* format, const String& kind, const String& quoted) {
                                   reader.Warning(format, kind, quoted);
                               });
            blockDef->SetID(parentBlockDef.IsNull() ? String(value)
                                                    : documentDef->GetID() + u"." + String(value));
        } else if (Is(name, u"KeyTag")) {
            blockDef->SetKeyTag(FindTag(reader, String(value)));
        } else if (Is(name, u"LevelTag")) {
            blockDef->SetLevelTag(FindTag(reader, String(value)));
        } else if (Is(name, u"Segment")) {
            SegmentPtr segment;
            if (!set->FindSegment(value, segment))
                reader.ErrInvalidSegment(value);
            blockDef->SetSegment(segment);
        } else {
            Markwell::ErrUnrecognizedAttribute(element.name, name);
        }
    }

    const SegmentPtr segment = blockDef->GetSegment();
    if (segment.IsNull())
        Markwell::ErrAttributeMissing(element.name, u"Segment");
    if (blockDef->GetKeyTag().IsNull()) {
        blockDef->SetKeyTag(segment->GetKeyTag());
    } else {
        FieldDefPtr keyField;
        if (!segment->FindFieldDef(blockDef->GetKeyTagID(), keyField))
            reader.ErrInvalidFieldDef(segment->GetID(), blockDef->GetKeyTagID());
    }

    if (parentBlockDef.IsNull()) {
        // The document key column goes into the table named before the root comes.
        documentDef->SetRootBlockDef(blockDef);
        documentDef->SetDefinitionSet(set.Get());
    } else if (!AddChildBlockDef(parentBlockDef, blockDef)) {
        // Siblings are keyed by ID ignoring case: the second would be lost.
        ThrowResourceError(IDS_ERR_BLOCKDEF_EXISTS, "IDS_ERR_BLOCKDEF_EXISTS", blockDef->GetID().SQuote(),
                           parentBlockDef->GetID().SQuote());
    }
    return TokenValue(reader, blockDef);
}

void SetBlockDefLabel(XMLDefReaderImpl&, XMLDefToken& token, XMLDefDisplayText& text)
{
    TokenInterface<IBlockDef>(token)->SetDisplayLabel(text.LanguageOr(LCID_KELMAR_DEFAULT), text.value);
}

void EndDocumentDefs(XMLDefReaderImpl& reader, XMLDefToken&)
{
    CheckReferences(reader.GetDefinitionSet());
    CheckReferenceSources(reader.GetDefinitionSet());
}

const XMLDefElement kElements[] = {
    {.name = u"kx:DocumentDefs",
     .parents = {u"kx:DefinitionSet"},
     .end = EndDocumentDefs,
     .registeredEnd = true},
    {.name = kDocumentDef, .parents = {u"kx:DocumentDefs"}, .start = StartDocumentDef},
    {.name = kBlockDef,
     .parents = {kDocumentDef, kBlockDef},
     .start = StartBlockDef,
     .setDisplayLabel = SetBlockDefLabel},
};
const XMLDefElements kRegistration(kElements);

} // namespace

} // namespace Private
} // namespace KelmarDef
