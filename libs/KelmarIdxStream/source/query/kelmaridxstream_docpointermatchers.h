// The matchers through which two operators of the query language thin the doc-pointer
// sequence of their left operand (vosk::Create_FilteredSequence keeps the items a
// matcher accepts) instead of computing a sequence of their own:
//
//   CoDocPointer_MatchByKeyRangeSet   WHERE_KEY_RANGE_SET: the document key lies in one
//                                     of the key-range sets
//   CoDocPointer_MatchByExpression    AND NOT with a field condition on the right: the
//                                     document has no term in that field's section that
//                                     satisfies the condition
//
// Each keeps a copy of the query's evaluation context for its life. An item that is no
// doc pointer raises the invalid-cast error ("Could not cast from %s to %s"), an
// empty one the null-pointer error; so does a block info or doc info the index does
// not find. Neither matcher changes the index or takes a lock of its own; the
// expression matcher fills its cache while it tests, so one thread uses it at a time.
#pragma once

#include "kelmaridxstream_querylanguageexpression.h"

#include <KelmarIdxStream_DocPointerObjects.h>
#include <KelmarIdxStream_DocPointerSequences.h>
#include <KelmarIdxStream_HashContainers.h>
#include <KelmarIdxStream_QueryLanguageContext.h>

#include <KelmarDef_DefinitionSet.h>
#include <KelmarDef_Keys.h>
#include <kelmardoc_keyrangecollector.h>

#include <Holdwell_ComObj.h>
#include <vosk_Arrays.h>
#include <vosk_Iterators.h>
#include <vosk_Match.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace KelmarIdxStream {

class CoDocPointer_MatchByKeyRangeSet : public vosk::_IMatch, public Holdwell::UnknownImplBase
{
public:
    using KeyRangeSets = vosk::ArrayT<KelmarDoc::KeyRangeSetPtrC>;

    // Every set the iterator gives, in its order (the sets are shared, never changed).
    static Holdwell::CoPtr<CoDocPointer_MatchByKeyRangeSet>
    Create(vosk::IteratorT_<KelmarDoc::KeyRangeSetPtrC> sets,
           const KelmarIdxStream_QueryLanguage::Context& context);

    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        return Holdwell::UnknownImplBase::QueryInterface(iid, object);
    }
    std::uint32_t AddRef() override { return Holdwell::UnknownImplBase::AddRef(); }
    std::uint32_t Release() override { return Holdwell::UnknownImplBase::Release(); }

    // The item is an IDocPointer: whether its doc info's document key, read as a block
    // key, lies in one of the sets.
    bool Match(Holdwell::CoPtrC<IUnknown> item) const override;
    // The sets asked in order, the first that holds the key ending the search; false
    // without sets.
    bool Contains(const KelmarDef::BlockKey& key) const;

    const KeyRangeSets& GetRanges() const { return m_Ranges; }

protected:
    CoDocPointer_MatchByKeyRangeSet(vosk::IteratorT_<KelmarDoc::KeyRangeSetPtrC> sets,
                                    const KelmarIdxStream_QueryLanguage::Context& context);
    // vosk::_IMatch and nothing else besides IUnknown.
    HRESULT QueryInterface_(REFIID iid, void** object) override;

private:
    KeyRangeSets m_Ranges;
    KelmarIdxStream_QueryLanguage::Context m_Context;
};

class CoDocPointer_MatchByExpression : public vosk::_IMatch, public Holdwell::UnknownImplBase
{
public:
    // The index is the context's, the definition set the index's at this moment.
    static Holdwell::CoPtr<CoDocPointer_MatchByExpression>
    Create(const KelmarIdxStream_QueryLanguage::Context& context, const Textura::StringT<char16_t>& sectionID,
           const Holdwell::CoPtrC<KelmarIdxStream_QueryLanguage::IContextMatch>& expression);

    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        return Holdwell::UnknownImplBase::QueryInterface(iid, object);
    }
    std::uint32_t AddRef() override { return Holdwell::UnknownImplBase::AddRef(); }
    std::uint32_t Release() override { return Holdwell::UnknownImplBase::Release(); }

    // The item is a CoDocPointer: Match of its index and its record.
    bool Match(Holdwell::CoPtrC<IUnknown> item) const override;
    // True unless a term of the record's document in the section satisfies the
    // expression. The document's terms are those the matcher's own index lists under
    // the doc info in "DescriptorsByDocInfoID", whatever block of the document they
    // came from; only they decide. So a document without any term in the section is
    // kept, also when the doc pointer's block type cannot carry the field at all.
    bool Match(const Holdwell::CoPtrC<Index>& index, const DocPointer& docPointer) const;

    // The index section the block type carries under the section ID: the segment's
    // index entry for it, else its first virtual index term of that name; empty for a
    // type without segment or without either. Asked of the definition set once per
    // type and kept for the matcher's life.
    Holdwell::AutoPtrC<KelmarDef::IndexSection>
    GetBlockTypeSection(const Textura::StringT<char16_t>& type) const;

protected:
    CoDocPointer_MatchByExpression(
        const KelmarIdxStream_QueryLanguage::Context& context, const Textura::StringT<char16_t>& sectionID,
        const Holdwell::CoPtrC<KelmarIdxStream_QueryLanguage::IContextMatch>& expression);
    HRESULT QueryInterface_(REFIID iid, void** object) override;

private:
    using String = Textura::StringT<char16_t>;

    // The term of the descriptor of the key when it lies in the matcher's section, else
    // null. Read from the index once per descriptor and kept for the matcher's life, as
    // the documents of a sequence share their terms; the expression is asked anew.
    const String* TermInSection(const vosk::BinaryKey& descriptorKey) const;

    struct KeyHash
    {
        using is_transparent = void;
        std::size_t operator()(std::string_view bytes) const { return std::hash<std::string_view>()(bytes); }
    };

    // The index and block of the last doc pointer (0: none yet).
    mutable const Index* m_LastIndex = nullptr;
    mutable int m_nLastBlockInfoID = 0;
    mutable IndexSectionMap m_SectionsByBlockType;
    mutable std::unordered_map<std::string, std::optional<String>, KeyHash, std::equal_to<>> m_TermsInSection;
    Holdwell::CoPtrC<Index> m_pIndex;
    Holdwell::CoPtrC<KelmarDef::IDefinitionSet> m_pDefinitionSet;
    // The expression's test may push onto the stack of the context it is given.
    mutable KelmarIdxStream_QueryLanguage::Context m_Context;
    Textura::StringT<char16_t> m_SectionID;
    Holdwell::CoPtrC<KelmarIdxStream_QueryLanguage::IContextMatch> m_pExpression;
};

// AND NOT whose right side selects its documents through the descriptors it walks:
// accepts the doc pointers whose document is none of the given ones (a sorted array
// of DocInfoIDs, shared), for a left side that gives no records
// (OutsideDocumentsSequence serves the others).
class CoDocPointer_MatchOutsideDocuments : public vosk::_IMatch, public Holdwell::UnknownImplBase
{
public:
    static Holdwell::CoPtr<CoDocPointer_MatchOutsideDocuments>
    Create(OutsideDocumentsSequence::DocumentIDs excluded);

    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        return Holdwell::UnknownImplBase::QueryInterface(iid, object);
    }
    std::uint32_t AddRef() override { return Holdwell::UnknownImplBase::AddRef(); }
    std::uint32_t Release() override { return Holdwell::UnknownImplBase::Release(); }

    // The item is an IDocPointer.
    bool Match(Holdwell::CoPtrC<IUnknown> item) const override;

protected:
    explicit CoDocPointer_MatchOutsideDocuments(OutsideDocumentsSequence::DocumentIDs excluded)
        : m_pExcluded(std::move(excluded))
    {}
    HRESULT QueryInterface_(REFIID iid, void** object) override;

private:
    OutsideDocumentsSequence::DocumentIDs m_pExcluded;
};

} // namespace KelmarIdxStream

// clang-format off
PLATFORM_DEFINE_UUID(KelmarIdxStream::CoDocPointer_MatchByKeyRangeSet, 0x5E1C7A42, 0x9B03, 0x4D6F, 0xA8, 0x21, 0x3C, 0x94, 0x7E, 0x0B, 0xD5, 0x16);
PLATFORM_DEFINE_UUID(KelmarIdxStream::CoDocPointer_MatchByExpression, 0x7A3F5D18, 0x2C64, 0x4B9E, 0x91, 0x5A, 0xE0, 0x47, 0xB2, 0x6C, 0x38, 0xF9);
// clang-format on
