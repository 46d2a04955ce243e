// Block infos: the element, its traits and its two search keys.
#include <KelmarIdxStream_BlockInfos.h>

#include "kelmaridxstream_elementkeys.h"

#include <KelmarDef_DefinitionSet.h>
#include <KelmarDef_Segment.h>
#include <kelmardoc_block.h>
#include <kelmardoc_document.h>

#include <Holdwell_ComObj.h>
#include <Laddera_Records.h>
#include <Textura_Compare.h>
#include <zunt_Match.h>

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace KelmarIdxStream {
namespace {

using String = Textura::StringT<char16_t>;
using StringA = Textura::StringT<char>;

constexpr const char kSourceFile[] = "source\\kelmaridxstream_blockinfos";

// The type part of a block key: its first eight characters.
constexpr int kSegmentNameLength = 8;

int Ordinal(const String& a, const Textura::LightStringT<char16_t>& b)
{
    return Textura::StrCompareBinary(a.c_str(), a.Length(), b.c_str(), b.Length());
}

// The element key with the given ID and flag byte.
// Whether the text is all ASCII, which the ANSI code page holds as it is.
bool IsAscii(const String& text)
{
    const char16_t* const units = text.c_str();
    return std::all_of(units, units + text.Length(), [](char16_t unit) { return unit < 0x80; });
}

// The ASCII text as bytes, then its zero byte; answers where the next byte goes.
char* PutAscii(char* out, const String& text)
{
    const char16_t* const units = text.c_str();
    out = std::transform(units, units + text.Length(), out,
                         [](char16_t unit) { return static_cast<char>(unit); });
    *out = '\0';
    return out + 1;
}

vosk::BinaryKey MakeKey(const String& docKey, const String& blockKey, std::int32_t id, bool live)
{
    // The usual keys, all ASCII, are written straight into the key's own block.
    if (IsAscii(docKey) && IsAscii(blockKey)) {
        StringA bytes;
        bytes.Alloc(docKey.Length() + blockKey.Length() + 7);
        char* out = PutAscii(PutAscii(bytes.str(), docKey), blockKey);
        const auto bits = static_cast<std::uint32_t>(id);
        for (int shift = 24; shift >= 0; shift -= 8)
            *out++ = static_cast<char>((bits >> shift) & 0xFF);
        *out = static_cast<char>(live ? 1 : 0);
        return vosk::BinaryKey(bytes);
    }
    Private::ElementKeyBytes bytes;
    bytes.Reserve(static_cast<std::size_t>(docKey.Length() + blockKey.Length()) + 7);
    bytes.PutAnsiString(docKey);
    bytes.PutAnsiString(blockKey);
    bytes.PutBigEndian(id);
    bytes.PutByte(live ? 1 : 0);
    return bytes.GetBinaryKey();
}

vosk::BinaryKey DocKeyOnly(const String& docKey)
{
    if (IsAscii(docKey)) {
        StringA bytes;
        bytes.Alloc(docKey.Length() + 1);
        PutAscii(bytes.str(), docKey);
        return vosk::BinaryKey(bytes);
    }
    Private::ElementKeyBytes bytes;
    bytes.PutAnsiString(docKey);
    return bytes.GetBinaryKey();
}

} // namespace

// ---- BlockInfo ----

BlockInfo::BlockInfo(Index* index) : BlockInfo(index, index->IsThreadSafe()) {}

BlockInfo::BlockInfo(Index* index, bool threadSafe) : IndexElementBase(index, threadSafe) {}

BlockInfo::BlockInfo(Index* index, const Holdwell::AutoPtr<KelmarDoc::Block>& block)
    : BlockInfo(index, block, index->IsThreadSafe())
{}

BlockInfo::BlockInfo(Index* index, const Holdwell::AutoPtr<KelmarDoc::Block>& block, bool threadSafe)
    : IndexElementBase(index, threadSafe)
{
    const Holdwell::AutoPtrC<KelmarDoc::Block> source(block);
    m_BlockKey = source->GetKey().GetText();
    m_DocKey = source->GetDocument()->GetKey().GetText();
    m_DisplayLabel = index->GetBlockDisplayLabel(source);
}

BlockInfo::BlockInfo(Index* index, const Holdwell::AutoPtr<KelmarDoc::Block>& block, const String& docKey,
                     const String& blockKey, bool threadSafe)
    : IndexElementBase(index, threadSafe), m_DocKey(docKey), m_BlockKey(blockKey)
{
    m_DisplayLabel = index->GetBlockDisplayLabel(Holdwell::AutoPtrC<KelmarDoc::Block>(block));
}

BlockInfo::BlockInfo(Index* index, const BlockInfoPtrC& other)
    : BlockInfo(index, other, index->IsThreadSafe())
{}

BlockInfo::BlockInfo(Index* index, const BlockInfoPtrC& other, bool threadSafe)
    : IndexElementBase(index, threadSafe), m_nID(other->GetID()), m_DocKey(other->GetDocKey()),
      m_BlockKey(other->GetBlockKey()), m_DisplayLabel(other->GetDisplayLabel()),
      m_nRelativePos(other->GetRelativePos())
{}

int BlockInfo::CompareBlockKey(const BlockInfoPtrC& other) const
{
    const String key = other->GetBlockKey();
    return Ordinal(m_BlockKey, key);
}

int BlockInfo::CompareBlockKey(const Textura::LightStringT<char16_t>& blockKey) const
{
    return Ordinal(m_BlockKey, blockKey);
}

int BlockInfo::CompareID(const BlockInfoPtrC& other) const
{
    return CompareElementIDs(m_nID, other->GetID());
}

int BlockInfo::CompareID(int id) const
{
    return CompareElementIDs(m_nID, id);
}

int BlockInfo::CompareDocKey(const BlockInfoPtrC& other) const
{
    const String key = other->GetDocKey();
    return Ordinal(m_DocKey, key);
}

int BlockInfo::CompareDocKey(const Textura::LightStringT<char16_t>& docKey) const
{
    return Ordinal(m_DocKey, docKey);
}

int BlockInfo::CompareKeys(const BlockInfoPtrC& other) const
{
    const int r = CompareDocKey(other);
    return r != 0 ? r : CompareBlockKey(other);
}

int BlockInfo::CompareKeys(const Textura::LightStringT<char16_t>& docKey,
                           const Textura::LightStringT<char16_t>& blockKey) const
{
    const int r = CompareDocKey(docKey);
    return r != 0 ? r : CompareBlockKey(blockKey);
}

IBlockInfo::String BlockInfo::GetDocTypeDescr() const
{
    return DocTypeDescrReader(*GetIndex()).Read(m_BlockKey);
}

// ---- DocTypeDescrReader ----

DocTypeDescrReader::DocTypeDescrReader(const Index& index)
    : m_pDefinitions(index.GetDefinitionSet()), m_nLanguage(index.GetLanguage())
{}

DocTypeDescrReader::~DocTypeDescrReader() = default;

DocTypeDescrReader::String DocTypeDescrReader::Read(const String& blockKey)
{
    static_assert(sizeof m_LastHead / sizeof m_LastHead[0] == kSegmentNameLength);
    if (!m_pDefinitions)
        return String();
    // Keys of one head name one segment: its name is the head without trailing blanks.
    const int head = std::min(blockKey.Length(), kSegmentNameLength);
    if (head == m_nLastHead && std::equal(m_LastHead, m_LastHead + head, blockKey.c_str()))
        return m_LastLabel;
    String name = blockKey.Left(kSegmentNameLength);
    name.TrimRight(zunt::MatchValueT<char16_t>(u' '));
    Holdwell::CoPtrC<KelmarDef::ISegment> segment;
    String label;
    if (m_pDefinitions->FindSegment(name, segment) && segment)
        label = segment->GetDisplayLabel(m_nLanguage);
    std::copy(blockKey.c_str(), blockKey.c_str() + head, m_LastHead);
    m_nLastHead = head;
    m_LastLabel = label;
    return label;
}

void BlockInfo::dbg_WriteTo(Streams::ITextWriteStreamAPtr stream) const
{
    StringA id;
    id.FromInt(m_nID);
    stream->WriteString(StringA("BlockInfo(ID=") + id + ", DocKey=\"" + StringA(m_DocKey) +
                        "\", BlockKey=\"" + StringA(m_BlockKey) +
                        "\", Deleted=" + (m_bDeleted ? "true" : "false") + ")");
}

HRESULT BlockInfo::QueryInterface_(REFIID iid, void** object)
{
    if (Holdwell::AnswerInterface<IBlockInfo>(iid, this, object) ||
        Holdwell::AnswerInterface<Streams::ITextDebugStreamable>(iid, this, object))
        return S_OK;
    return E_NOINTERFACE;
}

std::string DebugText(const BlockInfoPtr& element)
{
    return Private::DebugTextOf(element);
}

// ---- BlockInfoSkipListTraits ----

BlockInfoSkipListTraitsPtr BlockInfoSkipListTraits::Create(Index* pIndex)
{
    return BlockInfoSkipListTraitsPtr(new BlockInfoSkipListTraits(pIndex));
}

BlockInfoSkipListTraits::BlockInfoSkipListTraits(Index* pIndex)
    : IndexElementTraitsT(pIndex, kSourceFile, __LINE__)
{}

BlockInfoPtr BlockInfoSkipListTraits::CreateElement(const Holdwell::AutoPtr<KelmarDoc::Block>& block)
{
    BlockInfoPtr element(new Holdwell::UnknownImplT<BlockInfo>(GetIndex(), block));
    element->SetID(GenerateID());
    return element;
}

BlockInfoPtr BlockInfoSkipListTraits::CreateElement(const Holdwell::AutoPtr<KelmarDoc::Block>& block,
                                                    const String& docKey, const String& blockKey)
{
    BlockInfoPtr element(new Holdwell::UnknownImplT<BlockInfo>(GetIndex(), block, docKey, blockKey,
                                                               GetIndex()->IsThreadSafe()));
    element->SetID(GenerateID());
    return element;
}

BlockInfoPtr BlockInfoSkipListTraits::CreateElementLike(const BlockInfoPtrC& other)
{
    BlockInfoPtr element(new Holdwell::UnknownImplT<BlockInfo>(GetIndex(), other));
    element->SetID(GenerateID());
    element->SetRelativePos(0);
    return element;
}

BlockInfoPtr BlockInfoSkipListTraits::CreateElement() const
{
    return BlockInfoPtr(new Holdwell::UnknownImplT<BlockInfo>(GetIndex()));
}

void BlockInfoSkipListTraits::ReadElement_(Streams::MemBinaryReadStream& stream,
                                           const BlockInfoPtr& element) const
{
    std::int32_t id = 0;
    std::int32_t relativePos = 0;
    String docKey;
    String blockKey;
    String displayLabel;
    bool deleted = false;
    Laddera::Records::Read(stream, id);
    element->SetID(id);
    Laddera::Records::Read(stream, relativePos);
    element->SetRelativePos(relativePos);
    Laddera::Records::Read(stream, docKey);
    element->SetDocKey(docKey);
    Laddera::Records::Read(stream, blockKey);
    // A root block's key reads as its document's: the two share one text. Only the
    // same units make the same key: a linguistic compare passes over characters
    // (control characters among them) that the key and its record keep.
    element->SetBlockKey(Ordinal(blockKey, docKey) == 0 ? docKey : blockKey);
    Laddera::Records::Read(stream, displayLabel);
    element->SetDisplayLabel(displayLabel);
    Laddera::Records::Read(stream, deleted);
    element->SetDeleted(deleted);
}

namespace {

// The record is written in place into a block of its size, which follows from the
// three texts: the ID and the position, the texts (each a count and its UTF-16
// units) and the flag. The content's own block takes it where it holds one of the
// room that no one shares (a list's scratch for the records it appends): a block
// taken and let go for each record costs more than its bytes.
void WriteRecord(Textura::StringT<char>& content, const IBlockInfo& info)
{
    const String docKey = info.GetDocKey();
    const String blockKey = info.GetBlockKey();
    const String label = info.GetDisplayLabel();
    if (content.IsShared())
        content = Textura::StringT<char>();
    content.Alloc(4 + 4 + 3 * 4 + 2 * (docKey.Length() + blockKey.Length() + label.Length()) + 1);
    Laddera::Records::RecordWriter out(content.str());
    out.WriteValue(static_cast<std::int32_t>(info.GetID()));
    out.WriteValue(static_cast<std::int32_t>(info.GetRelativePos()));
    out.WriteString(docKey);
    out.WriteString(blockKey);
    out.WriteString(label);
    const auto deleted = static_cast<unsigned char>(info.GetDeleted());
    out.Write(&deleted, 1);
    content.Modified();
}

} // namespace

void BlockInfoSkipListTraits::WriteElement_(Streams::DynamicMemBinaryWriteStream& stream,
                                            const BlockInfoPtrC& element) const
{
    Textura::StringT<char> bytes;
    WriteRecord(bytes, *element);
    stream.Write(bytes.c_str(), bytes.Length());
}

void BlockInfoSkipListTraits::ReadElement(const ElementContent& content, Element& element) const
{
    BlockInfoPtr read = CreateElement();
    Streams::MemBinaryReadStream stream(content);
    ReadElement_(stream, read);
    element = read;
}

void BlockInfoSkipListTraits::WriteElement(ElementContent& content, const Element& element) const
{
    WriteRecord(content, *element);
}

vosk::BinaryKey BlockInfoSkipListTraits::GetElementKey(const Element& element) const
{
    return MakeKey(element->GetDocKey(), element->GetBlockKey(), element->GetID(), !element->GetDeleted());
}

// ---- search keys ----

int BlockInfoSearchKey::Release()
{
    const int count = m_nRefCount.fetch_sub(1) - 1;
    if (count == 0) {
        m_nRefCount.store(0xFFFF);
        delete this;
    }
    return count;
}

BlockInfo_Tip_Key::BlockInfo_Tip_Key(const String& docKey, const String& blockKey)
    : BlockInfoSearchKey(MakeKey(docKey, blockKey, -1, true))
{}

namespace {

// An element key of the same document and block as `key`, which is one with its flag
// byte set: the four bytes of the ID before that byte, most significant first, take
// the ID.
vosk::BinaryKey WithLiveID(const vosk::BinaryKey& key, std::int32_t id)
{
    Textura::StringT<char> bytes(key.GetBytes(), key.Length());
    char* const at = bytes.str() + bytes.Length() - 5;
    const auto bits = static_cast<std::uint32_t>(id);
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<char>((bits >> (24 - 8 * i)) & 0xFF);
    return vosk::BinaryKey(bytes);
}

} // namespace

// The tip key is an element key with the ID -1 before its flag byte.
vosk::BinaryKey BlockInfo_Tip_Key::LiveKey(std::int32_t id) const
{
    return WithLiveID(m_Key, id);
}

int BlockInfo_Tip_Key::CompareBinaryKey(const vosk::BinaryKey& key) const
{
    vosk::BinaryKeyComponentComparer comparer(m_Key, key);
    const int r = comparer.CompareStrings(2);
    if (r != 0)
        return r;
    comparer.Skip(1);
    return comparer.CompareInt();
}

vosk::BinaryKey LiveBlockInfoKey(const String& docKey, const String& blockKey, std::int32_t id)
{
    return MakeKey(docKey, blockKey, id, true);
}

vosk::BinaryKey LiveBlockInfoKey(const vosk::BinaryKey& liveKey, std::int32_t id)
{
    return WithLiveID(liveKey, id);
}

BlockInfo_DocKey_Key::BlockInfo_DocKey_Key(const String& docKey) : BlockInfoSearchKey(DocKeyOnly(docKey)) {}

namespace {

// The length of the key's first string: up to its zero byte, or the whole key where it
// has none.
int FirstStringLength(const vosk::BinaryKey& key)
{
    // An empty key may have no bytes at all to search.
    if (key.Length() == 0)
        return 0;
    const auto* zero =
        static_cast<const char*>(std::memchr(key.GetBytes(), 0, static_cast<std::size_t>(key.Length())));
    return zero ? static_cast<int>(zero - key.GetBytes()) : key.Length();
}

} // namespace

// The first strings compared as the component comparer compares them, each found
// by memchr instead of a byte at a time: a writer compares every new document's key
// with the last records of both info lists.
int BlockInfo_DocKey_Key::CompareBinaryKey(const vosk::BinaryKey& key) const
{
    return vosk::CompareKeyBytes(m_Key.GetBytes(), FirstStringLength(m_Key), key.GetBytes(),
                                 FirstStringLength(key));
}

bool BlockInfo_AsciiDocKey_Key::Takes(const String& docKey)
{
    return docKey.Length() <= kMostUnits && IsAscii(docKey);
}

BlockInfo_AsciiDocKey_Key::BlockInfo_AsciiDocKey_Key(const String& docKey)
{
    // The bytes DocKeyOnly makes of it; compared up to their first zero byte, as
    // BlockInfo_DocKey_Key compares its key's first string.
    PutAscii(m_Bytes, docKey);
    m_nLength = static_cast<int>(std::strlen(m_Bytes));
}

int BlockInfo_AsciiDocKey_Key::CompareBinaryKey(const vosk::BinaryKey& key) const
{
    return vosk::CompareKeyBytes(m_Bytes, m_nLength, key.GetBytes(), FirstStringLength(key));
}

} // namespace KelmarIdxStream
