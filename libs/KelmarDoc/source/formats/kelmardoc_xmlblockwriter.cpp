#include <kelmardoc_xmlblockwriter.h>

#include <kelmardoc_document.h>
#include <kelmardoc_xmldatetime.h>

#include "kelmardoc_fieldfilter.h"
#include "kelmardoc_xmlnames.h"

#include <Faulter_Errors.h>
#include <KelmarDef_Namespace.h>
#include <KelmarUser_IDs.h>

#include <optional>
#include <span>

namespace KelmarDoc {

namespace {

using String = Textura::StringT<char16_t>;

const char kSource[] = "kelmardoc_xmlblockwriter";

// Inside a document a block below the top level is typed by its own name, the part
// of its definition id after the first "."; the reader prefixes the document
// definition id again. The text is a view into `id`.
Textura::LightStringT<char16_t> TypeText(const Block& block, const String& id, int level)
{
    const Textura::LightStringT<char16_t> whole(id.c_str(), id.Length());
    if (level == 0)
        return whole;
    const auto def = block.GetBlockDef();
    if (def.IsNull() || def->GetLevel() == 0)
        return whole;
    for (int i = 0; i < id.Length(); ++i) {
        if (id[i] == u'.')
            return Textura::LightStringT<char16_t>(id.c_str() + i + 1, id.Length() - i - 1);
    }
    return whole;
}

// "1.3.": the 1-based positions among the sibling blocks, outermost first, each
// followed by "."; the root block's own "1." only with `withRoot`. Out of line: only
// some exports write them, and the common path stays compact.
[[gnu::cold, gnu::noinline]] String LevelText(const Block& block, bool withRoot)
{
    String text = withRoot ? String(u"1.") : String();
    const String below = block.GetFullBlockIndex();
    if (!below.IsEmpty()) {
        text += below;
        text += u'.';
    }
    return text;
}

// A user the block writes: set, and below the root not the document's. A child block
// mostly shares the document's text itself, which is then the same without a compare.
bool UserWritten(const KelmarUser::UserID& value, const KelmarUser::UserID& inherited, bool root)
{
    const Textura::StringT<char16_t>& text = value.Get();
    if (text.IsEmpty())
        return false;
    if (root)
        return true;
    const Textura::StringT<char16_t>& other = inherited.Get();
    if (text.c_str() == other.c_str() && text.Length() == other.Length())
        return false;
    return KelmarUser::CompareIDs(value, inherited) != 0;
}

// The attributes a block's start tag may have, in their order: the namespace, the
// type, five stamps, the field count and the level.
enum BlockAttribute : std::size_t
{
    kNamespaceAttribute,
    kTypeAttribute,
    kCreationDateAttribute,
    kCreatorIDAttribute,
    kChangeDateAttribute,
    kChangerIDAttribute,
    kOwnerIDAttribute,
    kFieldsCountAttribute,
    kLevelIDAttribute,
    kBlockAttributes
};

// A block's start tag, laid out once with the names of every attribute it may have.
const Markwell::XMLStartTagTemplate& BlockStartTag()
{
    static const Markwell::XMLStartTagTemplate tag(
        Private::kXMLBlock, {u"xmlns:kx", Private::kXMLType, Private::kXMLCreationDate,
                             Private::kXMLCreatorID, Private::kXMLChangeDate, Private::kXMLChangerID,
                             Private::kXMLOwnerID, Private::kXMLFieldsCount, u"LevelID"});
    return tag;
}

} // namespace

// The attributes of a block's start tag that it writes, in their order, written in
// one step.
struct XMLBlockWriter::StartTag
{
    void Add(BlockAttribute attribute, const Markwell::XMLView& value)
    {
        items[count++] = {attribute, value};
    }
    std::span<const Markwell::XMLStartTagTemplate::Value> Items() const { return std::span(items, count); }

    Markwell::XMLStartTagTemplate::Value items[kBlockAttributes];
    std::size_t count = 0;
};

// The values of the stamps a start tag points to: the block's users where the block
// or its root holds them (nothing sets them before the tag is written), the dates'
// texts as the thread's kept texts lend them (two dates, which the four texts kept
// hold until the tag is written).
struct XMLBlockWriter::Stamps
{
    explicit Stamps(const Block& block)
        : creator(block.GetCreatorIDRef()), changer(block.GetChangerIDRef()), owner(block.GetOwnerIDRef())
    {}

    Textura::LightStringT<char16_t> creationDate, changeDate;
    const KelmarUser::UserID &creator, &changer, &owner;
};

struct XMLBlockWriter::Inherited
{
    explicit Inherited(const Document& document)
        : creationDate(document.GetCreationDate()), changeDate(document.GetChangeDate()),
          creator(document.GetCreatorID()), changer(document.GetChangerID()), owner(document.GetOwnerID())
    {}

    Chronel::DateTime creationDate, changeDate;
    KelmarUser::UserID creator, changer, owner;
};

XMLBlockWriter::XMLBlockWriter(bool threadSafe) : m_FieldWriter(threadSafe) {}

void XMLBlockWriter::DoBeginWrite(bool writeDeclaration)
{
    XMLWriter2::DoBeginWrite(writeDeclaration);
    m_FieldWriter.BeginWrite(m_pXMLWriteStream, false);
}

// The field writer passes on only the events that have a handler here, as they
// stand when a block's content is written: a field without one is written without
// a counted pointer to it.
void XMLBlockWriter::ForwardFieldEvents_()
{
    if (BeforeFieldWriting.IsEmpty())
        m_FieldWriter.BeforeFieldWriting.Clear();
    else
        m_FieldWriter.BeforeFieldWriting
            .Bind<XMLBlockWriter, &XMLBlockWriter::FieldWriter_BeforeFieldWriting>(this);
    if (OnFieldAttributesWriting.IsEmpty())
        m_FieldWriter.FieldAttributesWriting.Clear();
    else
        m_FieldWriter.FieldAttributesWriting
            .Bind<XMLBlockWriter, &XMLBlockWriter::FieldWriter_FieldAttributesWriting>(this);
}

void XMLBlockWriter::FieldWriter_BeforeFieldWriting(XMLFieldWriter*, const FieldPtrC& field)
{
    BeforeFieldWriting(this, field);
}

void XMLBlockWriter::FieldWriter_FieldAttributesWriting(XMLFieldWriter*, const FieldPtrC& field)
{
    OnFieldAttributesWriting(this, field);
}

bool XMLBlockWriter::DateText_(const Chronel::DateTime& value, const Chronel::DateTime& inherited, bool root,
                               Textura::LightStringT<char16_t>& text)
{
    if (value.IsEmpty() || (!root && value == inherited))
        return false;
    text = XMLDateTimeText(value);
    return true;
}

void XMLBlockWriter::AddStamps_(StartTag& tag, Stamps& stamps, const Block& block,
                                const Inherited& inherited) const
{
    // The document's values are its root block's: the root states every set value,
    // a child block only what it does not share with the root.
    const bool root = block.GetParent_() == nullptr;
    const auto addUser = [&](BlockAttribute attribute, const KelmarUser::UserID& value,
                             const KelmarUser::UserID& inheritedID) {
        if (UserWritten(value, inheritedID, root))
            tag.Add(attribute, value.Get());
    };
    if (DateText_(block.GetCreationDateRef(), inherited.creationDate, root, stamps.creationDate))
        tag.Add(kCreationDateAttribute, stamps.creationDate);
    addUser(kCreatorIDAttribute, stamps.creator, inherited.creator);
    if (DateText_(block.GetChangeDateRef(), inherited.changeDate, root, stamps.changeDate))
        tag.Add(kChangeDateAttribute, stamps.changeDate);
    addUser(kChangerIDAttribute, stamps.changer, inherited.changer);
    addUser(kOwnerIDAttribute, stamps.owner, inherited.owner);
}

void XMLBlockWriter::Write(const BlockPtrC& block, int level)
{
    // The document that holds the block's tree, without a counted pointer: only its
    // stamps are read, and it serves as the key of the stamps read.
    const Document* const document = block->GetDocument_();
    if (!document)
        Faulter::ThrowAssertException("!pDocument.IsEmpty()", kSource, __LINE__);
    BeforeBlockWriting(this, block);

    Markwell::XMLWriteStream& out = *m_pXMLWriteStream;
    StartTag tag;
    if (level == 0)
        tag.Add(kNamespaceAttribute, KelmarDef::g_KelmarDefinitionNameSpace);
    const String id = block->GetBlockDefID();
    tag.Add(kTypeAttribute, TypeText(*block, id, level));
    // The document's stamps, for this block and the blocks inside it, unless a block
    // around it has read them (a handler may write a block of another document in
    // between, which reads its own).
    struct Restore
    {
        XMLBlockWriter& writer;
        const Inherited* inherited;
        const Document* of;
        ~Restore()
        {
            writer.m_pInherited = inherited;
            writer.m_pInheritedOf = of;
        }
    } const restore{*this, m_pInherited, m_pInheritedOf};
    std::optional<Inherited> own;
    if (!m_pInherited || m_pInheritedOf != document) {
        own.emplace(*document);
        m_pInherited = &*own;
        m_pInheritedOf = document;
    }
    Stamps stamps(*block);
    AddStamps_(tag, stamps, *block, *m_pInherited);
    const int fields = block->GetChildFieldCount();
    std::optional<Markwell::XMLDecimal> fieldCount;
    if (fields > 10)
        tag.Add(kFieldsCountAttribute, fieldCount.emplace(fields).Text());
    String levelID;
    if (m_bWriteLevelID) {
        levelID = LevelText(*block, m_bLevelIDWithRoot);
        tag.Add(kLevelIDAttribute, levelID);
    }
    out.WriteStartTag(BlockStartTag(), tag.Items());
    OnBlockAttributesWriting(this, block);
    WriteContent(block, level);
    out.EndWriteElement(Private::kXMLBlock);
}

bool XMLBlockWriter::WritesChildField_(const Field& field) const
{
    const Private::FieldFilter filter{.writeForeignFields = m_FieldWriter.m_bWriteForeignFields,
                                      .writeHierarchicalFields = m_bWriteHierarchicalFields,
                                      .writeSensitiveData = m_bWriteSensitiveData};
    return filter.Passes(field);
}

void XMLBlockWriter::WriteContent(const BlockPtrC& block, int level)
{
    if (block->IsEmpty())
        return;
    if (!block->IsOwnershipHistoryEmpty())
        block->GetOwnershipHistory()->WriteTo(*m_pXMLWriteStream);
    ForwardFieldEvents_();
    // The fields between two child blocks go out as runs; a failure drops the one that
    // waits, whose fields the caller may change before it writes again.
    try {
        for (auto it = block->GetChildren().GetFirst(); it.IsValid(); it.Next()) {
            // Fields first: most children are.
            const DocNode* node = it.cref_At().Get();
            if (const Field* field = node->AsField_()) {
                if (WritesChildField_(*field))
                    m_FieldWriter.WriteInRun(*field, level + 1);
            } else if (const Block* child = node->AsBlock_()) {
                m_FieldWriter.EndRun();
                Write(child->Self(), level + 1);
            }
        }
        m_FieldWriter.EndRun();
    } catch (...) {
        m_FieldWriter.DropRun();
        throw;
    }
}

} // namespace KelmarDoc
