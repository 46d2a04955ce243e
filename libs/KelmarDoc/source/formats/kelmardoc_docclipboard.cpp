#include "kelmardoc_insertresources.h"

#include <kelmardoc_docclipboard.h>
#include <kelmardoc_xmlblockwriter.h>
#include <kelmardoc_xmldocwriter.h>
#include <kelmardoc_xmlfieldwriter.h>

#include <Paneler_WinClipboard.h>
#include <Streams_DynamicMemTypedStreams.h>
#include <Textura_Functions.h>

#include <functional>

namespace KelmarDoc {

namespace {

using String = Textura::StringT<char16_t>;
using namespace Private;

const char* TitleName(unsigned id)
{
    switch (id) {
    case IDS_DOCUMENT:
        return "IDS_DOCUMENT";
    case IDS_BLOCK:
        return "IDS_BLOCK";
    case IDS_FIELD:
        return "IDS_FIELD";
    default:
        return "IDS_REPEATED_GROUP";
    }
}

UINT TitleFormat()
{
    return platform::RegisterClipboardFormatA("KelmarDoc_SourceTitle");
}

// What a writer begun in UTF-16 with the XML declaration puts into a memory text.
template <class Writer>
String WrittenText(Writer& writer, const std::function<void()>& write)
{
    const Streams::DynamicMemTextWriteStreamWPtr text = Streams::DynamicMemTextWriteStreamW::Create();
    writer.BeginWriteUTF16(Holdwell::CoPtr<Streams::TextWriteStreamT<char16_t>>(text), true);
    write();
    writer.EndWrite();
    return text->GetString();
}

} // namespace

// ---- the cut info ------------------------------------------------------------------------

DocClipboard::CutInfo::CutInfo(const KelmarDef::DocKey& docKey, const KelmarDef::BlockKey& blockKey,
                               const String& fieldPath)
    : m_DocKey(docKey), m_BlockKey(blockKey), m_FieldPath(fieldPath)
{}

void DocClipboard::CutInfo::SetData(const KelmarDef::DocKey& docKey, const KelmarDef::BlockKey& blockKey,
                                    const String& fieldPath)
{
    m_DocKey = docKey;
    m_BlockKey = blockKey;
    m_FieldPath = fieldPath;
}

void DocClipboard::CutInfo::GetData(KelmarDef::DocKey& docKey, KelmarDef::BlockKey& blockKey,
                                    String& fieldPath) const
{
    docKey = m_DocKey;
    blockKey = m_BlockKey;
    fieldPath = m_FieldPath;
}

void DocClipboard::CutInfo::Empty()
{
    *this = CutInfo();
}

String DocClipboard::CutInfo::ToString() const
{
    return m_DocKey.GetText() + u";" + m_BlockKey.GetText() + u";" + m_FieldPath;
}

int DocClipboard::CutInfo::GetEffectiveLength() const
{
    return m_DocKey.GetText().Length() + m_BlockKey.GetText().Length() + m_FieldPath.Length() + 2;
}

bool DocClipboard::CutInfo::CopyFromString(const String& text)
{
    if (text.IsEmpty())
        return false;
    const char16_t* chars = text.c_str();
    const int length = text.Length();
    int at = 0;
    // Blanks, then the characters up to the next ";" (consumed) or the end; the last
    // part takes the rest of the text, ";" included.
    const auto part = [&](bool last) {
        while (at < length && Textura::IsSpace(chars[at]))
            ++at;
        const int start = at;
        while (at < length && (last || chars[at] != u';'))
            ++at;
        const String taken(Textura::LightStringT<char16_t>(chars + start, at - start));
        if (at < length)
            ++at;
        return taken;
    };
    const String docKey = part(false);
    const String blockKey = part(false);
    const String fieldPath = part(true);
    m_DocKey = KelmarDef::DocKey(docKey);
    m_BlockKey = KelmarDef::BlockKey(blockKey);
    m_FieldPath = fieldPath;
    return true;
}

UINT DocClipboard::CutInfo::GetClipboardFormat()
{
    return platform::RegisterClipboardFormatA("KelmarDoc_CutInfo");
}

bool DocClipboard::CutInfo::PutToClipboard() const
{
    const UINT format = GetClipboardFormat();
    if (format == 0)
        return false;
    Paneler::WinClipboard clipboard;
    clipboard.AddContent(Textura::LightStringT<char16_t>(ToString()), format);
    return true;
}

bool DocClipboard::CutInfo::GetFromClipboard()
{
    const UINT format = GetClipboardFormat();
    if (format == 0 || !Paneler::WinClipboard::HasFormat(format))
        return false;
    String text;
    {
        const Paneler::WinClipboard clipboard;
        if (!clipboard.GetContent(format, text))
            return false;
    }
    return CopyFromString(text);
}

// ---- putting objects ---------------------------------------------------------------------

bool DocClipboard::Copy(const DocNodePtrC& node)
{
    if (node.IsNull())
        return false;
    if (const Field* field = node->AsField_())
        return Copy(FieldPtrC(field->Self()));
    if (const Block* block = node->AsBlock_())
        return Copy(BlockPtrC(block->Self()));
    return false;
}

bool DocClipboard::Put_(const String& text, unsigned titleID, const CutInfo& cutInfo)
{
    if (text.IsEmpty())
        return false;
    const String title = Private::LoadServicesString(titleID, TitleName(titleID));
    {
        Paneler::WinClipboard clipboard;
        clipboard.SetText(Textura::LightStringT<char16_t>(text));
        const UINT titleFormat = TitleFormat();
        if (titleFormat != 0)
            clipboard.AddContent(Textura::LightStringT<char16_t>(title), titleFormat);
    }
    if (!cutInfo.IsEmpty())
        cutInfo.PutToClipboard();
    return true;
}

bool DocClipboard::PutInfo(const DocumentPtrC& document, bool)
{
    if (document.IsNull())
        return false;
    const Holdwell::AutoPtr<XMLDocWriter> writer(new XMLDocWriter(true));
    writer->m_bWriteForeignFields = m_bWriteForeignFields;
    const String text = WrittenText(*writer, [&] { writer->WriteContent(document, false); });
    // A document's cut is a copy: no record tells the paste side to remove it.
    return Put_(text, IDS_DOCUMENT, CutInfo());
}

bool DocClipboard::PutInfo(const BlockPtrC& block, bool cut)
{
    if (block.IsNull())
        return false;
    XMLBlockWriter writer(false);
    writer._SetWriteForeignFields(m_bWriteForeignFields);
    const String text = WrittenText(writer, [&] { writer.Write(block, 0); });
    CutInfo cutInfo;
    if (cut && !block->GetDocument().IsNull())
        cutInfo.SetData(block->GetDocument()->GetKey(), block->GetKey(), String());
    return Put_(text, IDS_BLOCK, cutInfo);
}

bool DocClipboard::PutInfo(const FieldPtrC& field, bool cut)
{
    if (field.IsNull())
        return false;
    XMLFieldWriter writer(false);
    writer.m_bWriteEmptyFields = true;
    writer.m_bWriteForeignFields = m_bWriteForeignFields;
    const String text = WrittenText(writer, [&] { writer.Write(field, 0); });
    CutInfo cutInfo;
    if (cut && !field->GetDocument().IsNull() && !field->GetBlock().IsNull())
        cutInfo.SetData(field->GetDocument()->GetKey(), field->GetBlock()->GetKey(), field->GetPath());
    return Put_(text, field->IsGroup() ? IDS_REPEATED_GROUP : IDS_FIELD, cutInfo);
}

// ---- reading -----------------------------------------------------------------------------

bool DocClipboard::GetData(String& text, ClipboardContentType& type, CutInfo& cutInfo) const
{
    text = String();
    cutInfo.Empty();
    {
        const Paneler::WinClipboard clipboard;
        if (!clipboard.GetText(text))
            return false;
    }
    XMLContentDetector detector(false);
    type = detector.GetType(text);
    cutInfo.GetFromClipboard();
    return true;
}

String DocClipboard::GetTitle() const
{
    String title;
    const UINT format = TitleFormat();
    if (format == 0 || !Paneler::WinClipboard::HasFormat(format))
        return title;
    const Paneler::WinClipboard clipboard;
    clipboard.GetContent(format, title);
    return title;
}

bool DocClipboard::DropCutInfo()
{
    const UINT cutFormat = CutInfo::GetClipboardFormat();
    if (cutFormat == 0 || !Paneler::WinClipboard::HasFormat(cutFormat))
        return false;
    const String title = GetTitle();
    Paneler::WinClipboard clipboard;
    String text;
    if (!clipboard.GetText(text))
        return false;
    clipboard.SetText(Textura::LightStringT<char16_t>(text));
    const UINT titleFormat = TitleFormat();
    if (titleFormat != 0)
        clipboard.AddContent(Textura::LightStringT<char16_t>(title), titleFormat);
    return true;
}

} // namespace KelmarDoc
