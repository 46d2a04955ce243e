#include <kelmardoc_xmlblockwriter.h>

#include <kelmardoc_document.h>
#include <kelmardoc_xmldatetime.h>

#include "kelmardoc_fieldfilter.h"
#include "kelmardoc_xmlnames.h"

#include <Faulter_Errors.h>
#include <KelmarDef_Namespace.h>
#include <KelmarUser_IDs.h>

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
// followed by "."; the root block's own "1." only with `withRoot`.
String LevelText(const Block& block, bool withRoot)
{
    String text = withRoot ? String(u"1.") : String();
    const String below = block.GetFullBlockIndex();
    if (!below.IsEmpty()) {
        text += below;
        text += u'.';
    }
    return text;
}

void WriteUser(Markwell::XMLWriteStream& out, const Markwell::XMLView& name, const KelmarUser::UserID& value,
               const KelmarUser::UserID& inherited, bool root)
{
    if (!value.Get().IsEmpty() && (root || KelmarUser::CompareIDs(value, inherited) != 0))
        out.WriteAttribute(name, value.Get());
}

} // namespace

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

void XMLBlockWriter::WriteDate_(Markwell::XMLWriteStream& out, const Markwell::XMLWriteStream::Name& name,
                                const Chronel::DateTime& value, const Chronel::DateTime& inherited,
                                bool root) const
{
    if (value.IsEmpty() || (!root && value == inherited))
        return;
    if (m_LastDate.IsEmpty() || !(value == m_LastDate)) {
        m_LastDateText = FormatXMLDateTime(value);
        m_LastDate = value;
    }
    out.WriteAttribute(name, m_LastDateText);
}

void XMLBlockWriter::WriteStamps_(Markwell::XMLWriteStream& out, const Block& block,
                                  const Document& document) const
{
    // The document's values are its root block's: the root states every set value,
    // a child block only what it does not share with the root.
    const bool root = block.GetParent_() == nullptr;
    WriteDate_(out, Private::kXMLCreationDate, block.GetCreationDate(), document.GetCreationDate(), root);
    WriteUser(out, Private::kXMLCreatorID, block.GetCreatorID(), document.GetCreatorID(), root);
    WriteDate_(out, Private::kXMLChangeDate, block.GetChangeDate(), document.GetChangeDate(), root);
    WriteUser(out, Private::kXMLChangerID, block.GetChangerID(), document.GetChangerID(), root);
    WriteUser(out, Private::kXMLOwnerID, block.GetOwnerID(), document.GetOwnerID(), root);
}

void XMLBlockWriter::Write(const BlockPtrC& block, int level)
{
    const DocumentPtrC document = block->GetDocument();
    if (document.IsNull())
        Faulter::ThrowAssertException("!pDocument.IsEmpty()", kSource, __LINE__);
    BeforeBlockWriting(this, block);

    Markwell::XMLWriteStream& out = *m_pXMLWriteStream;
    out.BeginWriteElement(Private::kXMLBlock);
    if (level == 0)
        out.WriteAttribute(u"xmlns:kx", KelmarDef::g_KelmarDefinitionNameSpace);
    const String id = block->GetBlockDefID();
    out.WriteAttribute(Private::kXMLType, TypeText(*block, id, level));
    WriteStamps_(out, *block, *document);
    const int fields = block->GetChildFieldCount();
    if (fields > 10)
        out.WriteAttribute(Private::kXMLFieldsCount, fields);
    if (m_bWriteLevelID)
        out.WriteAttribute(u"LevelID", LevelText(*block, m_bLevelIDWithRoot));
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
    for (auto it = block->GetChildren().GetFirst(); it.IsValid(); it.Next()) {
        const DocNode* node = it.cref_At().Get();
        if (const Block* child = node->AsBlock_()) {
            Write(child->Self(), level + 1);
        } else if (const Field* field = node->AsField_()) {
            if (WritesChildField_(*field))
                m_FieldWriter.Write(*field, level + 1);
        }
    }
}

} // namespace KelmarDoc
