// Block infos: the index's record of one indexed block of one document. The lists
// "BlockInfos" (one element per block) and "DocInfos" (one per document, the same
// element type) each have traits of their own, so the two count their IDs apart; the
// companions "BlockInfosByID" and "DocInfosByID" (IDSkipListTraits<vosk::BinaryKey>)
// lead from an ID to the element key.
//
// Element bytes (little-endian; StringW is a sint32 count of UTF-16 units, then the
// units; the empty string is the count 0 alone):
//
//   order  field         form
//   1      ID            sint32
//   2      RelativePos   sint32
//   3      DocKey        StringW
//   4      BlockKey      StringW
//   5      DisplayLabel  StringW
//   6      Deleted       1 byte, 1 for true, 0 for false
//
// Element key (a binary key, compared as unsigned bytes):
//
//   DocKey in the ANSI code page, 00
//   BlockKey in the ANSI code page, 00
//   ID, four bytes, most significant first
//   01 for a live element, 00 for a deleted one
//
// So the lists run by document key, block key, then ID; removing a document files
// its elements again under the flag 00 with the same IDs.
#pragma once

#include "KelmarIdxStream_ElementTraits.h"
#include "KelmarIdxStream_Index.h"

#include <Holdwell_AutoPtr.h>
#include <Holdwell_CoPtr.h>
#include <Holdwell_ComObj.h>
#include <Holdwell_RefPtr.h>
#include <Streams_MemTypedStreams.h>
#include <Streams_TextDebug.h>
#include <Textura_LightString.h>
#include <Textura_String.h>
#include <vosk_BinaryKeys.h>

#include <atomic>
#include <cstdint>
#include <string>

namespace KelmarDoc {
class Block;
}

namespace KelmarIdxStream {

// Keys compare ordinally: UTF-16 units as unsigned numbers, then the shorter first.
struct IBlockInfo : public IUnknown
{
    using String = Textura::StringT<char16_t>;

    virtual int CompareBlockKey(const Holdwell::CoPtrC<IBlockInfo>& other) const = 0;
    virtual int CompareBlockKey(const Textura::LightStringT<char16_t>& blockKey) const = 0;
    // This ID minus the other.
    virtual int CompareID(const Holdwell::CoPtrC<IBlockInfo>& other) const = 0;
    virtual int CompareID(int id) const = 0;
    virtual int CompareDocKey(const Holdwell::CoPtrC<IBlockInfo>& other) const = 0;
    virtual int CompareDocKey(const Textura::LightStringT<char16_t>& docKey) const = 0;
    // Document keys first, equal ones by block keys.
    virtual int CompareKeys(const Holdwell::CoPtrC<IBlockInfo>& other) const = 0;
    virtual int CompareKeys(const Textura::LightStringT<char16_t>& docKey,
                            const Textura::LightStringT<char16_t>& blockKey) const = 0;
    virtual String GetBlockKey() const = 0;
    virtual bool GetDeleted() const = 0;
    virtual String GetDisplayLabel() const = 0;
    virtual String GetDocKey() const = 0;
    // The label, in the index language, of the segment that the block key names.
    virtual String GetDocTypeDescr() const = 0;
    virtual int GetID() const = 0;
    virtual int GetRelativePos() const = 0;
    virtual void SetBlockKey(const String& value) = 0;
    virtual void SetDeleted(bool value) = 0;
    virtual void SetDisplayLabel(const String& value) = 0;
    virtual void SetDocKey(const String& value) = 0;
    virtual void SetID(int value) = 0;
    virtual void SetRelativePos(int value) = 0;

protected:
    ~IBlockInfo() = default;
};

using BlockInfoPtr = Holdwell::CoPtr<IBlockInfo>;
using BlockInfoPtrC = Holdwell::CoPtrC<IBlockInfo>;

class BlockInfo : public IndexElementBase, public IBlockInfo, public Streams::ITextDebugStreamable
{
public:
    // Empty (ID 0): the form elements are read into.
    explicit BlockInfo(Index* index);
    BlockInfo(Index* index, bool threadSafe);
    // The keys of the block and its document, and the block's label from the index.
    BlockInfo(Index* index, const Holdwell::AutoPtr<KelmarDoc::Block>& block);
    BlockInfo(Index* index, const Holdwell::AutoPtr<KelmarDoc::Block>& block, bool threadSafe);
    // The same, for a caller that holds the keys of the block and its document.
    BlockInfo(Index* index, const Holdwell::AutoPtr<KelmarDoc::Block>& block, const String& docKey,
              const String& blockKey, bool threadSafe);
    // Copies all but Deleted, which starts false.
    BlockInfo(Index* index, const BlockInfoPtrC& other);
    BlockInfo(Index* index, const BlockInfoPtrC& other, bool threadSafe);

    int CompareBlockKey(const BlockInfoPtrC& other) const override;
    int CompareBlockKey(const Textura::LightStringT<char16_t>& blockKey) const override;
    int CompareID(const BlockInfoPtrC& other) const override;
    int CompareID(int id) const override;
    int CompareDocKey(const BlockInfoPtrC& other) const override;
    int CompareDocKey(const Textura::LightStringT<char16_t>& docKey) const override;
    int CompareKeys(const BlockInfoPtrC& other) const override;
    int CompareKeys(const Textura::LightStringT<char16_t>& docKey,
                    const Textura::LightStringT<char16_t>& blockKey) const override;
    String GetBlockKey() const override { return m_BlockKey; }
    bool GetDeleted() const override { return m_bDeleted; }
    String GetDisplayLabel() const override { return m_DisplayLabel; }
    String GetDocKey() const override { return m_DocKey; }
    String GetDocTypeDescr() const override;
    int GetID() const override { return m_nID; }
    int GetRelativePos() const override { return m_nRelativePos; }
    void SetBlockKey(const String& value) override { m_BlockKey = value; }
    void SetDeleted(bool value) override { m_bDeleted = value; }
    void SetDisplayLabel(const String& value) override { m_DisplayLabel = value; }
    void SetDocKey(const String& value) override { m_DocKey = value; }
    void SetID(int value) override { m_nID = value; }
    void SetRelativePos(int value) override { m_nRelativePos = value; }

    // BlockInfo(ID=5, DocKey="…", BlockKey="…", Deleted=false), keys in the ANSI code page.
    void dbg_WriteTo(Streams::ITextWriteStreamAPtr stream) const override;

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override;

private:
    std::int32_t m_nID = 0;
    String m_DocKey;
    String m_BlockKey;
    String m_DisplayLabel;
    bool m_bDeleted = false;
    std::int32_t m_nRelativePos = 0;
};

// The type descriptions of block keys of one index, each as BlockInfo::GetDocTypeDescr
// answers it, for a reader of many at once: the definitions are asked once for a run of
// keys of one segment, and the label of the last segment is handed out again. For one
// thread and one pass: it answers what the definitions said when it asked them.
class DocTypeDescrReader
{
public:
    using String = Textura::StringT<char16_t>;

    explicit DocTypeDescrReader(const Index& index);
    ~DocTypeDescrReader();
    DocTypeDescrReader(const DocTypeDescrReader&) = delete;
    DocTypeDescrReader& operator=(const DocTypeDescrReader&) = delete;

    String Read(const String& blockKey);

private:
    Holdwell::CoPtrC<KelmarDef::IDefinitionSet> m_pDefinitions;
    unsigned long m_nLanguage;
    // The head of the last key asked (its segment name before trimming) and its label.
    char16_t m_LastHead[8];
    int m_nLastHead = -1;
    String m_LastLabel;
};

class BlockInfoSkipListTraits : public IndexElementTraitsT<vosk::BinaryKey, IBlockInfo>
{
public:
    static Holdwell::RefPtr<BlockInfoSkipListTraits> Create(Index* pIndex);
    explicit BlockInfoSkipListTraits(Index* pIndex);

    // A new element of the block with the next ID.
    virtual BlockInfoPtr CreateElement(const Holdwell::AutoPtr<KelmarDoc::Block>& block);
    // The same, for a caller that holds the keys of the block and its document: they
    // are not asked of the block again.
    BlockInfoPtr CreateElement(const Holdwell::AutoPtr<KelmarDoc::Block>& block,
                               const Textura::StringT<char16_t>& docKey,
                               const Textura::StringT<char16_t>& blockKey);
    // A new empty element (ID 0).
    virtual BlockInfoPtr CreateElement() const;
    // A new element of the block `other` was made of (its keys and label), with the
    // next ID: the block info of a document's root block beside its doc info.
    BlockInfoPtr CreateElementLike(const BlockInfoPtrC& other);
    // The element bytes into the element, through its setters.
    virtual void ReadElement_(Streams::MemBinaryReadStream& stream, const BlockInfoPtr& element) const;
    // The element bytes from its getters.
    virtual void WriteElement_(Streams::DynamicMemBinaryWriteStream& stream,
                               const BlockInfoPtrC& element) const;

    // Over a node's content: reading makes a new element.
    void ReadElement(const ElementContent& content, Element& element) const;
    void WriteElement(ElementContent& content, const Element& element) const;
    vosk::BinaryKey GetElementKey(const Element& element) const;

protected:
    ~BlockInfoSkipListTraits() override = default;
};

using BlockInfoSkipListTraitsPtr = Holdwell::RefPtr<BlockInfoSkipListTraits>;

// What the two search keys share: the bytes they compare with, and a count of
// their own (one reference for the creator; a copy is a new object).
class BlockInfoSearchKey : public vosk::ICompareBinaryKey
{
public:
    BlockInfoSearchKey(const BlockInfoSearchKey& other) : m_Key(other.m_Key) {}
    BlockInfoSearchKey& operator=(const BlockInfoSearchKey&) = delete;
    virtual ~BlockInfoSearchKey() = default;

    int AddRef() override { return m_nRefCount.fetch_add(1) + 1; }
    int Release() override;

protected:
    explicit BlockInfoSearchKey(const vosk::BinaryKey& key) : m_Key(key) {}

    vosk::BinaryKey m_Key;

private:
    std::atomic<std::int32_t> m_nRefCount{1};
};

// Finds the live element of one document and block, whatever its ID: the element
// key's two strings, then its flag byte; the ID is passed over.
class BlockInfo_Tip_Key : public BlockInfoSearchKey
{
public:
    BlockInfo_Tip_Key(const Textura::StringT<char16_t>& docKey, const Textura::StringT<char16_t>& blockKey);
    int CompareBinaryKey(const vosk::BinaryKey& key) const override;
    // The element key of the live element of this document and block with the ID,
    // as the list's traits make it, from this key's bytes.
    vosk::BinaryKey LiveKey(std::int32_t id) const;
};

// The range of all elements of one document: the first string of the key alone.
class BlockInfo_DocKey_Key : public BlockInfoSearchKey
{
public:
    explicit BlockInfo_DocKey_Key(const Textura::StringT<char16_t>& docKey);
    int CompareBinaryKey(const vosk::BinaryKey& key) const override;
};

// The same comparison for a short document key of ASCII characters (Takes), its
// bytes held in place, none made on the heap: a writer compares every new document's
// key with the last records of both info lists. Only compared, never counted: AddRef
// and Release count nothing.
class BlockInfo_AsciiDocKey_Key final : public vosk::ICompareBinaryKey
{
public:
    static constexpr int kMostUnits = 64;
    static bool Takes(const Textura::StringT<char16_t>& docKey);
    // `docKey` is one that Takes.
    explicit BlockInfo_AsciiDocKey_Key(const Textura::StringT<char16_t>& docKey);
    int AddRef() override { return 1; }
    int Release() override { return 1; }
    int CompareBinaryKey(const vosk::BinaryKey& key) const override;

private:
    // The key's bytes and their zero byte.
    char m_Bytes[kMostUnits + 1];
    int m_nLength;
};

// The element key of the live element of the document and block with the ID, as the
// list's traits make it of that element.
vosk::BinaryKey LiveBlockInfoKey(const Textura::StringT<char16_t>& docKey,
                                 const Textura::StringT<char16_t>& blockKey, std::int32_t id);
// The same for the document and block of `liveKey`, a key LiveBlockInfoKey made, with
// another ID: the bytes of that key with the ID's in place of its own.
vosk::BinaryKey LiveBlockInfoKey(const vosk::BinaryKey& liveKey, std::int32_t id);

// A node dump's text of an element.
std::string DebugText(const BlockInfoPtr& element);

} // namespace KelmarIdxStream

// clang-format off
PLATFORM_DEFINE_UUID(KelmarIdxStream::IBlockInfo, 0x5A3F19C2, 0x7D41, 0x4E0B, 0x9B, 0x6E, 0x21, 0xC8, 0x4F, 0x03, 0xA7, 0x15);
// clang-format on
