// Document sort keys: building them from documents, their order, their records and
// the reader that rebuilds them.
#include <kelmardoc_extsorter_keys.h>

#include <kelmardoc_block.h>
#include <kelmardoc_document.h>
#include <kelmardoc_field.h>

#include <Faulter_Errors.h>
#include <KelmarDef_DefinitionSet.h>
#include <KelmarDef_DocumentDef.h>
#include <KelmarDef_FieldDef.h>
#include <KelmarDef_Segment.h>
#include <Streams_DynamicMemTypedStreams.h>
#include <Textura_Compare.h>
#include <Textura_NumberText.h>

#include <cstring>
#include <string>
#include <typeinfo>
#include <utility>

namespace KelmarDoc {

namespace {

using String = Textura::StringT<char16_t>;
using LightString = Textura::LightStringT<char16_t>;

constexpr const char* kModule = "kelmardoc_extsorter_keys";

unsigned long LanguageOf(const Holdwell::AutoPtrC<KelmarDef::FieldDef>& fieldDef)
{
    const Holdwell::CoPtrC<KelmarDef::IDefinitionSet> set = fieldDef->GetDefinitionSet();
    return set.IsNull() ? 0 : set->GetLanguage();
}

// ---- reading records ------------------------------------------------------------------------

using BinaryReadStreamPtr = Holdwell::CoPtr<Streams::BinaryReadStreamT<Streams::null_t>>;

long long BytesLeft(const BinaryReadStreamPtr& stream)
{
    const long long at = stream->Pos64();
    const long long end = stream->Seek64(0, Streams::dirEnd);
    stream->Seek64(at, Streams::dirBegin);
    return end - at;
}

// A wide string of a record, into `text` (whose storage serves again). The
// stream's own reading fails without moving on when the string does not fit, which
// would hand the merge the same record again; here that is corrupt data.
void ReadRecordString(const BinaryReadStreamPtr& stream, String& text)
{
    if (stream->ReadString(text))
        return;
    int count = 0;
    if (!stream->ReadValue(count))
        Faulter::ThrowException(
            u"Sort record is truncated: %lld bytes left where a length of 4 bytes was expected.",
            BytesLeft(stream));
    if (count < 0)
        Faulter::ThrowException(u"Sort record is corrupt: a length of %d code units.", count);
    Faulter::ThrowException(u"Sort record is truncated: %d code units announced, %lld bytes left.", count,
                            BytesLeft(stream));
}

// ---- parsing headers ------------------------------------------------------------------------

// A cursor over a header.
struct HeaderCursor
{
    const char16_t* p;
    const char16_t* end;

    bool AtEnd() const { return p >= end; }
    bool Peek(char16_t c) const { return p < end && *p == c; }
    void SkipWhiteSpace()
    {
        while (p < end && Textura::IsSpace(*p))
            ++p;
    }
    bool PeekFor(const char16_t* s, int n)
    {
        if (end - p < n)
            return false;
        for (int i = 0; i < n; ++i)
            if (p[i] != s[i])
                return false;
        p += n;
        return true;
    }
};

String Unescaped(const char16_t* begin, const char16_t* end)
{
    return UnescapeSortKeyText(String(begin, static_cast<int>(end - begin)));
}

// The text after an item's type name: white space and a ":" skipped, unescaped.
String ItemValue(const char16_t* begin, const char16_t* end)
{
    HeaderCursor cursor{begin, end};
    cursor.SkipWhiteSpace();
    cursor.PeekFor(u":", 1);
    return Unescaped(cursor.p, cursor.end);
}

bool StartsWith(const char16_t* begin, const char16_t* end, const char16_t* prefix, int n)
{
    return end - begin >= n && Textura::StrCompareBinary(begin, n, prefix, n) == 0;
}

// A new item of class T, held by `held`; the item itself for its value, without a
// query for the interface.
template <class T, class... A>
T* NewItem(SortObjectItemPtr& held, A&&... args)
{
    auto* item = new Holdwell::UnknownImplT<T>(std::forward<A>(args)...);
    held = SortObjectItemPtr(static_cast<ISortObjectItem*>(item));
    return item;
}

// An integer or float value as the item's FromString reads it; a text without a
// number gives 0, so that a header of another shape still reads.
template <class T, class V>
SortObjectItemPtr NumberItem(const String& value, unsigned long lcid, V zero)
{
    SortObjectItemPtr held;
    T* item = NewItem<T>(held, zero);
    try {
        item->FromString(value, lcid);
    } catch (const Faulter::InformativeException&) {
        NewItem<T>(held, zero);
    }
    return held;
}

SortObjectItemPtr TextItem(const String& value, unsigned long lcid)
{
    SortObjectItemPtr held;
    NewItem<DocSortKeyItem_String>(held, String(), lcid)->FromString(value, lcid);
    return held;
}

// One item, the cursor at its "{".
SortObjectItemPtr ReadSortKeyItem(HeaderCursor& cursor, unsigned long lcid)
{
    if (!cursor.Peek(u'{'))
        Faulter::ThrowAssertException("pStream->Peek(L'{')", kModule, __LINE__);
    ++cursor.p;
    cursor.SkipWhiteSpace();
    const char16_t* start = cursor.p;
    while (!cursor.AtEnd() && *cursor.p != u'}')
        ++cursor.p;
    const char16_t* stop = cursor.p;
    if (!cursor.AtEnd()) {
        ++cursor.p;
        // The blank before "}" belongs to the form, not to the value.
        if (stop > start && stop[-1] == u' ')
            --stop;
    }
    cursor.SkipWhiteSpace();

    if (StartsWith(start, stop, u"ttText", 6))
        return TextItem(ItemValue(start + 6, stop), lcid);
    if (StartsWith(start, stop, u"ttInteger", 9))
        return NumberItem<DocSortKeyItem_Int>(ItemValue(start + 9, stop), lcid, 0);
    if (StartsWith(start, stop, u"ttFloat", 7))
        return NumberItem<DocSortKeyItem_Float>(ItemValue(start + 7, stop), lcid, 0.0);
    if (StartsWith(start, stop, u"ttAlphaNum", 10)) {
        SortObjectItemPtr held;
        NewItem<DocSortKeyItem_AlphaNum>(held)->FromString(ItemValue(start + 10, stop), lcid);
        return held;
    }
    return TextItem(Unescaped(start, stop), lcid);
}

// The key text and the items of a header; text outside braces after the key text
// is dropped. Plain units are taken in runs, and none once the key text is known:
// only the first token that is not empty at a comma or the close becomes it.
void ParseHeader(const String& header, unsigned long lcid, String& keyText,
                 vosk::ArrayT<SortObjectItemPtr>& items)
{
    HeaderCursor cursor{header.c_str(), header.c_str() + header.Length()};
    String token;
    const auto takeToken = [&](bool beforeClose) {
        // The blank before " }" belongs to the form.
        if (beforeClose && token.Length() > 0 && token[token.Length() - 1] == u' ')
            token = String(token.c_str(), token.Length() - 1);
        if (keyText.IsEmpty() && !token.IsEmpty()) {
            keyText = token;
            token.Empty();
        }
    };
    const auto take = [&](const char16_t* units, int count) {
        if (keyText.IsEmpty())
            token += LightString(units, count);
    };
    cursor.PeekFor(u"{", 1);
    cursor.SkipWhiteSpace();
    while (!cursor.AtEnd()) {
        if (cursor.Peek(u'{')) {
            items.Add(ReadSortKeyItem(cursor, lcid));
            cursor.SkipWhiteSpace();
        } else if (cursor.PeekFor(u",", 1)) {
            cursor.SkipWhiteSpace();
            takeToken(false);
        } else if (cursor.PeekFor(u"}", 1)) {
            takeToken(true);
            return;
        } else if (cursor.PeekFor(u"%25", 3)) {
            take(u"%", 1);
        } else if (cursor.PeekFor(u"%2C", 3)) {
            take(u",", 1);
        } else if (cursor.PeekFor(u"%7B", 3)) {
            take(u"{", 1);
        } else if (cursor.PeekFor(u"%7D", 3)) {
            take(u"}", 1);
        } else {
            // Up to the next unit of the form; a "%" that begins no escape alone.
            const char16_t* run = cursor.p;
            while (!cursor.AtEnd() && *cursor.p != u'{' && *cursor.p != u',' && *cursor.p != u'}' &&
                   *cursor.p != u'%')
                ++cursor.p;
            if (cursor.p == run)
                ++cursor.p;
            take(run, static_cast<int>(cursor.p - run));
        }
    }
    takeToken(false);
}

} // namespace

// ---- construction -------------------------------------------------------------------------

Holdwell::CoPtr<DocSortKey> DocSortKey::Create(const Holdwell::AutoPtrC<Document>& document,
                                               vosk::IteratorT_<String> tags,
                                               const Holdwell::CoPtr<IDocumentWriter>& writer)
{
    Holdwell::CoPtr<DocSortKey> key(new Holdwell::UnknownImplT<DocSortKey>);
    key->Build_(document, tags, writer);
    return key;
}

Holdwell::CoPtr<DocSortKey> DocSortKey::Create(const KelmarDef::DocKey& key, const String& content,
                                               vosk::IteratorT_<SortObjectItemPtr> items)
{
    Holdwell::CoPtr<DocSortKey> made(new Holdwell::UnknownImplT<DocSortKey>);
    made->SetDocumentKey_(key);
    made->m_DocumentContent = content;
    for (; !items.AtEnd(); items.Next())
        if (!items.c_At().IsNull())
            made->m_KeyItems.Add(items.c_At());
    return made;
}

void DocSortKey::Build_(const Holdwell::AutoPtrC<Document>& document, vosk::IteratorT_<String> tags,
                        const Holdwell::CoPtr<IDocumentWriter>& writer)
{
    if (document.IsNull())
        Faulter::ThrowAssertException("!pDoc.IsEmpty()", kModule, __LINE__);
    SetDocumentKey_(document->GetKey());
    const BlockPtrC root = document->GetRootBlock();
    const Holdwell::CoPtrC<KelmarDef::ISegment> segment = root->GetBlockDef()->GetSegment();
    for (; !tags.AtEnd(); tags.Next()) {
        const String& tag = tags.c_At();
        Holdwell::AutoPtrC<KelmarDef::FieldDef> fieldDef;
        if (!segment->FindFieldDefByPath(tag, fieldDef, false))
            Faulter::ThrowException(u"Couldn't find FieldDef with tag %s", tag);
        FieldPtrC field;
        if (root->FindDescendantField(fieldDef->GetTagPath(), field, false) && !field.IsNull())
            AddKeyItem(field);
        else
            AddKeyItem(fieldDef->GetType(), String(), LanguageOf(fieldDef));
    }
    if (!writer.IsNull()) {
        const auto memory = Streams::DynamicMemTextWriteStreamT<char16_t>::Create();
        writer->Write(Holdwell::CoPtr<Streams::TextWriteStreamT<char16_t>>(memory), document);
        m_DocumentContent = memory->GetString();
    }
}

void DocSortKey::SetDocumentKey_(const KelmarDef::DocKey& key)
{
    m_DocumentKey = key;
    const LightString type = key.GetType_();
    m_nTypeLength = type.Length() < 8 ? type.Length() : 8;
    if (m_nTypeLength > 0) // the empty key has no characters at all
        std::memcpy(m_TypePart, type.c_str(), sizeof(char16_t) * static_cast<std::size_t>(m_nTypeLength));
}

HRESULT DocSortKey::QueryInterface_(REFIID iid, void** object)
{
    if (IsEqualGUID(iid, uuidT<DocSortKey>::uuid())) {
        AddRef();
        *object = this;
        return S_OK;
    }
    if (Holdwell::AnswerInterface<ISortObject>(iid, this, object))
        return S_OK;
    *object = nullptr;
    return E_NOINTERFACE;
}

void DocSortKey::AddKeyItem(KelmarDef::FieldTypeEnum type, const String& text, unsigned long lcid)
{
    SortObjectItemPtr item;
    switch (type) {
    case KelmarDef::ttText:
        item = DocSortKeyItem_String::Create(text, lcid);
        break;
    case KelmarDef::ttAlphaNum:
        item = DocSortKeyItem_AlphaNum::Create();
        break;
    case KelmarDef::ttInteger:
        item = DocSortKeyItem_Int::Create(0);
        break;
    case KelmarDef::ttFloat:
        item = DocSortKeyItem_Float::Create(0.0);
        break;
    case KelmarDef::ttTimeRange:
        return;
    default:
        Faulter::ThrowAssertException("type == ttTimeRange", kModule, __LINE__);
    }
    if (type != KelmarDef::ttText)
        Holdwell::CoPtr<IStringableLCID>(item)->FromString(text, lcid);
    m_KeyItems.Add(item);
}

void DocSortKey::AddKeyItem(const Holdwell::AutoPtrC<Field>& field)
{
    if (field.IsNull())
        Faulter::ThrowAssertException("!pField.IsEmpty()", kModule, __LINE__);
    const Holdwell::AutoPtrC<KelmarDef::FieldDef> fieldDef = field->GetFieldDef();
    AddKeyItem(fieldDef->GetType(), field->GetPlainValue(), LanguageOf(fieldDef));
}

// ---- order --------------------------------------------------------------------------------

int DocSortKey::Compare(const DocSortKey& other) const
{
    // Keys of one definition share their type part; equal code units are equal in
    // every collation.
    if (m_nTypeLength != other.m_nTypeLength ||
        std::memcmp(m_TypePart, other.m_TypePart,
                    sizeof(char16_t) * static_cast<std::size_t>(m_nTypeLength)) != 0) {
        const int byType =
            Textura::StrCompare(m_TypePart, m_nTypeLength, other.m_TypePart, other.m_nTypeLength);
        if (byType != 0)
            return byType;
    }
    if (m_KeyItems.Count() != other.m_KeyItems.Count())
        Faulter::ThrowAssertException("m_KeyItems.Count() == other.m_KeyItems.Count()", kModule, __LINE__);
    for (int i = 0; i < m_KeyItems.Count(); ++i) {
        const int result = CompareSortKeyItems(*m_KeyItems[i], other.m_KeyItems[i]);
        if (result != 0)
            return result;
    }
    return 0;
}

int DocSortKey::Compare(const Holdwell::CoPtrC<DocSortKey>& other) const
{
    return other.IsNull() ? 1 : Compare(*other);
}

int DocSortKey::Compare(const Holdwell::CoPtrC<ISortObject>& other) const
{
    if (other.IsNull())
        Faulter::ThrowAssertException("!pObj.IsEmpty()", kModule, __LINE__);
    // The sorter compares nothing but keys of this class: no query for them, and no
    // cast for the class itself.
    const ISortObject& that = *other;
    if (typeid(that) == typeid(Holdwell::UnknownImplT<DocSortKey>))
        return Compare(static_cast<const DocSortKey&>(that));
    if (const auto* key = dynamic_cast<const DocSortKey*>(other.Get()))
        return Compare(*key);
    return Compare(Holdwell::CoPtrC<DocSortKey>(other));
}

// ---- text and records -----------------------------------------------------------------------

int DocSortKey::GetByteSize() const
{
    int size = 2 * (2 * m_DocumentKey.GetText().Length() + 4 + m_DocumentContent.Length());
    for (int i = 0; i < m_KeyItems.Count(); ++i)
        size += m_KeyItems[i]->GetByteSize();
    return size;
}

vosk::IteratorT_<SortObjectItemPtr> DocSortKey::GetSortObjectItems() const
{
    return vosk::IteratorT_<SortObjectItemPtr>(vosk::ArrayIteratorT<SortObjectItemPtr>(&m_KeyItems, 0));
}

void DocSortKey::WriteHeader(const Holdwell::CoPtr<Streams::TextWriteStreamT<char16_t>>& stream,
                             unsigned long lcid) const
{
    if (stream.IsNull())
        Faulter::ThrowAssertException("!pStream.IsEmpty()", kModule, __LINE__);
    stream->WriteString(u"{ ");
    stream->WriteString(EscapeSortKeyText(m_DocumentKey.GetText()));
    for (int i = 0; i < m_KeyItems.Count(); ++i) {
        stream->WriteString(u", ");
        m_KeyItems[i]->WriteHeader(stream, lcid);
    }
    stream->WriteString(u" }");
}

namespace {

// The item as one of this library's four classes exactly: a class derived from them
// may write its header in a form of its own.
const DocSortKeyItemBase* OwnItem(const ISortObjectItem& item)
{
    const std::type_info& type = typeid(item);
    if (type == typeid(Holdwell::UnknownImplT<DocSortKeyItem_String>) ||
        type == typeid(Holdwell::UnknownImplT<DocSortKeyItem_Int>) ||
        type == typeid(Holdwell::UnknownImplT<DocSortKeyItem_Float>) ||
        type == typeid(Holdwell::UnknownImplT<DocSortKeyItem_AlphaNum>))
        return static_cast<const DocSortKeyItemBase*>(&item);
    return nullptr;
}

} // namespace

bool DocSortKey::AppendHeader_(String& header, unsigned long lcid) const
{
    // Room for the key, the frame and most items' forms: one block for the header.
    header.PreAlloc(m_DocumentKey.GetText().Length() + 8 + 40 * m_KeyItems.Count());
    header += u"{ ";
    header += EscapeSortKeyText(m_DocumentKey.GetText());
    for (int i = 0; i < m_KeyItems.Count(); ++i) {
        const DocSortKeyItemBase* item = OwnItem(*m_KeyItems[i]);
        if (!item)
            return false;
        header += u", ";
        item->AppendHeader(header, lcid);
    }
    header += u" }";
    const char16_t* units = header.c_str();
    return std::char_traits<char16_t>::find(units, static_cast<std::size_t>(header.Length()), u'\n') ==
           nullptr;
}

// Every record of a run file has its header made here: the text stream, its writes
// and its look for line ends in every piece were most of that.
String DocSortKey::GetHeader(unsigned long lcid) const
{
    String header;
    if (AppendHeader_(header, lcid))
        return header;
    const auto memory = Streams::DynamicMemTextWriteStreamT<char16_t>::Create();
    WriteHeader(Holdwell::CoPtr<Streams::TextWriteStreamT<char16_t>>(memory), lcid);
    return memory->GetString();
}

void DocSortKey::Write(const Holdwell::CoPtr<Streams::BinaryWriteStreamT<Streams::null_t>>& stream,
                       unsigned long lcid) const
{
    if (stream.IsNull())
        Faulter::ThrowAssertException("!pStream.IsEmpty()", kModule, __LINE__);
    stream->WriteString(GetHeader(lcid));
    stream->WriteString(m_DocumentContent);
}

// ---- the reader ---------------------------------------------------------------------------

Holdwell::CoPtr<ISortObjectReader> DocSortKeyReader::Create()
{
    return Holdwell::CoPtr<ISortObjectReader>(
        static_cast<ISortObjectReader*>(new Holdwell::UnknownImplT<DocSortKeyReader>));
}

HRESULT DocSortKeyReader::QueryInterface_(REFIID iid, void** object)
{
    if (Holdwell::AnswerInterface<ISortObjectReader>(iid, this, object))
        return S_OK;
    *object = nullptr;
    return E_NOINTERFACE;
}

Holdwell::CoPtr<ISortObject> DocSortKeyReader::ReadSortObject(const BinaryReadStreamPtr& stream,
                                                              unsigned long lcid)
{
    if (stream.IsNull())
        Faulter::ThrowAssertException("!pStream.IsEmpty()", kModule, __LINE__);
    if (stream->AtEnd())
        return {};
    ReadRecordString(stream, m_Header);
    if (stream->AtEnd())
        Faulter::ThrowAssertException("!pStream->AtEnd()", kModule, __LINE__);
    Holdwell::CoPtr<DocSortKey> key(new Holdwell::UnknownImplT<DocSortKey>);
    ReadRecordString(stream, key->m_DocumentContent);

    String keyText;
    ParseHeader(m_Header, lcid, keyText, key->m_KeyItems);
    key->SetDocumentKey_(KelmarDef::DocKey(keyText));
    return Holdwell::CoPtr<ISortObject>(key);
}

} // namespace KelmarDoc
