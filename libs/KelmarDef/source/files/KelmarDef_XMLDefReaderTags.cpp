// Tags and list sources.
//
//   | element         | parent                   | attributes                                        | token
//   |
//   |-----------------|--------------------------|---------------------------------------------------|-------------|
//   | "kx:Tags"       | "kx:DefinitionSet"       | not read                                          | | |
//   "kx:Tag"        | "kx:Tags"                | "ID" (required), "Type", "Size", "DisplayType",   | the tag
//   | |                 |                          | "ComboBoxStyle", "AllowEditing", "ReadOnly",      | | |
//   |                          | "ThesaurusName", "IgnoreCRLF"                     |             | |
//   "kx:ListSource" | "kx:Tag", "kx:FieldDef"  | "Language", "Type" ("enum", "none", "sql", any    | the
//   source  | |                 |                          | case), "SqlSource", "Table", "PrimaryKey", | |
//   |                 |                          | "DisplayColumns", "Filter", "SortColumns",        | | | |
//   | "ShowNulls"                                       |             | | "kx:Item"       | "kx:ListSource"
//   | "Value" (an item of an enumeration list)          |             |
//
// A tag is checked in a fixed order, so that one with several faults reports the first;
// it reaches the set only when every check up to its thesaurus name has passed. A tag
// whose ID the set holds already is reported as a warning and dropped, with what is read
// into it afterwards; one whose ID differs from a held one only in case is reported and
// kept.
#include "KelmarDef_ScriptPathIDs.h"
#include "KelmarDef_XMLDefReaderElements.h"
#include "model/KelmarDef_DefinitionSetImpl.h"
#include "support/KelmarDef_Resources.h"

#include <KelmarDef_Split.h>
#include <KelmarDef_Tag.h>

#include <Holdwell_BlockBatch.h>
#include <Textura_Functions.h>
#include <vosk_Arrays.h>

#include <platform/chartype.h>

namespace KelmarDef {
namespace Private {

namespace {

using String = Textura::StringT<char16_t>;
using Place = XMLDefElement::Place;

// Enters a tag into the set unless the set holds one of that very ID; a namesake in
// either case is reported. True when the library's set took the tag with the caller's
// references of it and of its ID (left empty): the set holds it until the read ends.
bool EnterTag(XMLDefReaderImpl& reader, const DefinitionSetPtr& set, String& id, TagPtr& tag)
{
    if (DefinitionSetImpl* const impl = reader.GetDefinitionSetImpl_()) {
        // The library's set: the ID is hashed once for both look-ups and the entry.
        // A tag without a namesake, nearly every one, enters with the look-ups; one with
        // a namesake enters (unless exact) only after its warning, which may end the read.
        const DefinitionSetImpl::TagKeys_ keys(id);
        if (const TagImpl* const own = TagImpl::Of(tag.Get()))
            own->KeepFoldedIDHash_(keys.FoldedHash()); // for the field definitions that take it
        bool exact = false;
        ITag* const namesake = impl->AddTagUnlessNamesake_(keys, id, tag, exact);
        if (!namesake)
            return true;
        const TagPtr present(namesake, true); // held through the warning
        if (exact) {
            reader.Warning(LoadStringW(IDS_WARN_DUPLICATE_TAG, "IDS_WARN_DUPLICATE_TAG").c_str(),
                           present->GetID().SQuote());
            return false;
        }
        reader.Warning(
            LoadStringW(IDS_WARN_DUPLICATE_TAG_IGNORE_CASE, "IDS_WARN_DUPLICATE_TAG_IGNORE_CASE").c_str(),
            present->GetID().SQuote(), id.SQuote());
        reader.GetFieldDefQueue_().twins = true; // no field definition waits from now on
        impl->AddTag_(keys, id, tag);
        return false;
    }
    TagPtr present;
    if (set->FindTag(id, present)) {
        reader.Warning(LoadStringW(IDS_WARN_DUPLICATE_TAG, "IDS_WARN_DUPLICATE_TAG").c_str(),
                       present->GetID().SQuote());
    } else {
        if (set->FindTagIgnoreCase(id, present))
            reader.Warning(
                LoadStringW(IDS_WARN_DUPLICATE_TAG_IGNORE_CASE, "IDS_WARN_DUPLICATE_TAG_IGNORE_CASE").c_str(),
                present->GetID().SQuote(), id.SQuote());
        set->AddTag(tag);
    }
    return false;
}

constexpr const char16_t* kTagNames[] = {u"ID",          u"Type",          u"Size",
                                         u"DisplayType", u"ComboBoxStyle", u"AllowEditing",
                                         u"ReadOnly",    u"ThesaurusName", u"IgnoreCRLF"};
// Laid out when the library loads, not for every tag.
const XMLDefAttributes::List kTagAttributes(kTagNames);

XMLDefStarted StartTag(XMLDefReaderImpl& reader, const XMLDefElement& element,
                       const XMLDefAttributeList& attributes)
{
    const XMLDefAttributes a(element.name, attributes, kTagAttributes, reader);
    // The tag and its ID live as long as the set, as its labels do: carved beside them
    // from a block batch's chunks instead of taking a heap block each.
    String id;
    TagPtr tag;
    {
        const Holdwell::BlockBatch batch;
        id = a.Required(u"ID");
        tag = CreateTag(reader.IsDefinitionSetThreadSafe_());
    }
    const DefinitionSetPtr& set = reader.GetDefinitionSet();
    WarnOfScriptPathID(id, u"tag", [&](const char16_t* format, const String& kind, const String& quoted) {
        reader.Warning(format, kind, quoted);
    });
    tag->SetID(id);
    FieldTypeEnum type = ttText;
    if (a.Enum(u"Type", type))
        tag->SetType(type);
    int size = 0;
    if (a.Int(u"Size", size)) {
        if (size < 0)
            a.ErrInvalidValue(u"Size");
        if (size > 0)
            tag->SetSize(size);
    }
    a.Editing(*tag);
    const String thesaurus = a.Get(u"ThesaurusName");
    if (!Textura::ContainsOnlySpaces(thesaurus.c_str(), thesaurus.Length()))
        tag->SetThesaurusName(thesaurus);

    ITag* const made = tag.Get();
    const bool taken = EnterTag(reader, set, id, tag);
    bool ignoreLineBreaks = false;
    if (a.Bool(u"IgnoreCRLF", ignoreLineBreaks))
        made->SetIgnoreCRLF(ignoreLineBreaks);
    // A tag the set took is lent to the token: no count of it changes for the token.
    return taken ? TokenLent(reader, static_cast<IUnknown*>(made)) : TokenValue(reader, std::move(tag));
}

// The library's own tag that the token holds, without a reference of its own (the
// token, or the set it was lent from, holds one while it stands); null for another
// kind of tag.
TagImpl* HeldTagOf(const XMLDefToken& token)
{
    return DownCast_<TagImpl>(HeldInterface_(token));
}

// A display text of the tag: one of the library's own takes the text itself, any
// other tag a copy through its interface.
template <void (TagImpl::*Keep)(unsigned long, Textura::StringT<char16_t>&&),
          void (ITag::*Copy)(unsigned long, const Textura::StringT<char16_t>&)>
void SetTagText(XMLDefToken& token, XMLDefDisplayText& text)
{
    const unsigned long language = text.LanguageOr(LCID_KELMAR_DEFAULT);
    if (TagImpl* tag = HeldTagOf(token))
        (tag->*Keep)(language, std::move(text.value));
    else
        (TokenInterface<ITag>(token).Get()->*Copy)(language, text.value);
}

void SetTagLabel(XMLDefReaderImpl&, XMLDefToken& token, XMLDefDisplayText& text)
{
    SetTagText<&TagImpl::SetDisplayLabel, &ITag::SetDisplayLabel>(token, text);
}

void SetTagHint(XMLDefReaderImpl&, XMLDefToken& token, XMLDefDisplayText& text)
{
    SetTagText<&TagImpl::SetDisplayHint, &ITag::SetDisplayHint>(token, text);
}

void SetTagListSource(XMLDefReaderImpl&, XMLDefToken& token, unsigned long language,
                      const ListSourcePtr& source)
{
    const TagPtr tag = TokenInterface<ITag>(token);
    CheckListSourceSqlNames(source, tag->GetID());
    tag->SetListSource(language, source);
}

template <class I>
ListSourcePtr AsListSource(const Holdwell::CoPtr<I>& source)
{
    void* answer = nullptr;
    source->QueryInterface(uuidT<IListSource>::uuid(), &answer);
    return ListSourcePtr(static_cast<IListSource*>(answer));
}

XMLDefStarted StartListSource(XMLDefReaderImpl& reader, const XMLDefElement& element,
                              const XMLDefAttributeList& attributes)
{
    const XMLDefAttributes a(element.name, attributes,
                             {u"Language", u"Type", u"SqlSource", u"Table", u"PrimaryKey", u"DisplayColumns",
                              u"Filter", u"SortColumns", u"ShowNulls"});
    const unsigned long language = a.Language(u"Language", LCID_KELMAR_DEFAULT);
    bool showNulls = true;
    if (!ReadXMLBool(a.Get(u"ShowNulls"), showNulls))
        showNulls = true;
    const bool threadSafe = reader.GetDefinitionSet()->IsThreadSafe();
    const String type = a.Get(u"Type");
    ListSourcePtr source;
    const std::u16string kind = Folded(type);
    if (kind == u"enum") {
        source = AsListSource(CreateEnumListSource(language, threadSafe));
    } else if (kind == u"none") {
        source = CreateNoneListSource(language, threadSafe);
    } else if (kind == u"sql") {
        const bool sql = a.Has(u"SqlSource");
        const bool table = a.Has(u"Table"), key = a.Has(u"PrimaryKey"), columns = a.Has(u"DisplayColumns");
        if (sql && !table && !key && !columns)
            source = AsListSource(CreateSQLListSource(language, a.Get(u"SqlSource"), a.Get(u"Filter"),
                                                      a.Get(u"SortColumns"), showNulls, threadSafe));
        else if (!sql && table && key && columns)
            source = AsListSource(CreateSQLListSource2(language, a.Get(u"Table"), a.Get(u"PrimaryKey"),
                                                       a.Get(u"DisplayColumns"), a.Get(u"Filter"),
                                                       a.Get(u"SortColumns"), showNulls, threadSafe));
        else
            Markwell::ErrInconsistentAttributes(element.name);
    } else {
        a.ErrInvalidValue(u"Type");
    }
    XMLDefToken& parent = reader.GetTokenStack().Peek(0);
    reader.GetElement(0)->setListSource(reader, parent, language, source);
    return TokenValue(reader, source);
}

XMLDefStarted StartItem(XMLDefReaderImpl& reader, const XMLDefElement& element,
                        const XMLDefAttributeList& attributes)
{
    const XMLDefAttributes a(element.name, attributes, {u"Value"});
    const Holdwell::CoPtr<IUnknown> source = TokenInterface_(reader.GetTokenStack().Peek(0));
    void* list = nullptr;
    if (source->QueryInterface(uuidT<IEnumListSource>::uuid(), &list) == S_OK && list)
        Holdwell::CoPtr<IEnumListSource>(static_cast<IEnumListSource*>(list))->AddValue(a.Get(u"Value"));
    return {};
}

const XMLDefElement kElements[] = {
    {.name = u"kx:Tags", .parents = {u"kx:DefinitionSet"}},
    {.name = u"kx:Tag",
     .parents = {u"kx:Tags"},
     .start = StartTag,
     .setDisplayLabel = SetTagLabel,
     .setDisplayHint = SetTagHint,
     .setListSource = SetTagListSource},
    {.name = u"kx:ListSource",
     .place = Place::ListSourceHolder,
     .parents = {u"kx:Tag", u"kx:FieldDef"},
     .start = StartListSource},
    {.name = u"kx:Item", .parents = {u"kx:ListSource"}, .start = StartItem},
};
const XMLDefElements kRegistration(kElements);

} // namespace

} // namespace Private
} // namespace KelmarDef
