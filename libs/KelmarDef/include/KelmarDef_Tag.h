// Tags: the types of fields. A tag has an ID, a value type and size, how it is shown
// and edited, labels and hints per language, value lists per language, the thesaurus
// that controls it, and who may edit it. The definition set holds the tags; field
// definitions refer to them.
#pragma once

#include <KelmarDef_ByteEnum.h>
#include <KelmarDef_Enums.h>
#include <KelmarDef_LanguageTexts.h>
#include <KelmarDef_ListSources.h>

#include <Holdwell_CoPtr.h>
#include <Holdwell_ComObj.h>
#include <Textura_LightString.h>
#include <Textura_String.h>
#include <vosk_Iterators.h>
#include <vosk_ObjectWithID.h>
#include <vosk_Pairs.h>

#include <atomic>
#include <cstddef>
#include <map>
#include <memory>
#include <vector>

namespace Markwell {
class XMLWriteStream;
}

namespace KelmarDef {

class FieldDef;

// The current user, as the document layer's session supplies it.
struct IUserInfoProvider : public IUnknown
{
    // The names of the user's groups.
    virtual vosk::IteratorT_<Textura::StringT<char16_t>> GetUserGroups() const = 0;

protected:
    ~IUserInfoProvider() = default;
};

using LanguageText = vosk::PairT<unsigned long, Textura::StringT<char16_t>>;
using LanguageListSource = vosk::PairT<unsigned long, Holdwell::CoPtr<IListSource>>;

struct ITag : public IUnknown
{
    // Ordinal, case-sensitive comparisons of the ID: negative, 0 or positive.
    virtual int CompareID(const Textura::LightStringT<char16_t>& id) const = 0;
    virtual int CompareID(const Textura::StringT<char16_t>& id) const = 0;
    virtual int CompareID(const char16_t* id) const = 0;
    virtual int CompareID(const Holdwell::CoPtr<ITag>& other) const = 0;
    virtual int CompareID(const Holdwell::CoPtrC<ITag>& other) const = 0;
    // 0 when the ID begins with the text.
    virtual int CompareIDPrefix(const Textura::StringT<char16_t>& prefix) const = 0;
    virtual AllowEditingTypeEnum GetAllowEditing() const = 0;
    virtual ComboBoxStyleEnum GetComboBoxStyle() const = 0;
    virtual Textura::StringT<char16_t> GetDisplayHint(unsigned long lcid) const = 0;
    virtual int GetDisplayHintCount() const = 0;
    virtual vosk::IteratorT_<LanguageText> GetDisplayHintsIterator() const = 0;
    virtual Textura::StringT<char16_t> GetDisplayLabel(unsigned long lcid) const = 0;
    virtual int GetDisplayLabelCount() const = 0;
    virtual vosk::IteratorT_<LanguageText> GetDisplayLabelsIterator() const = 0;
    virtual DisplayTypeEnum GetDisplayType() const = 0;
    virtual Textura::StringT<char16_t> GetID() const = 0;
    virtual int GetIDHashValue() const = 0;
    virtual Holdwell::CoPtr<IListSource> GetListSource(unsigned long lcid) = 0;
    virtual Holdwell::CoPtrC<IListSource> GetListSource(unsigned long lcid) const = 0;
    virtual int GetListSourceCount() const = 0;
    virtual bool GetIgnoreCRLF() const = 0;
    virtual vosk::IteratorT_<LanguageListSource> GetListSourcesIterator() const = 0;
    virtual int GetSize() const = 0;
    virtual FieldTypeEnum GetType() const = 0;
    virtual Textura::StringT<char16_t> GetThesaurusName() const = 0;
    virtual bool IsEditingAllowed(const Holdwell::CoPtrC<IUserInfoProvider>& user) const = 0;
    // Another value empties the groups allowed to edit.
    virtual void SetAllowEditing(AllowEditingTypeEnum value) = 0;
    virtual void SetComboBoxStyle(ComboBoxStyleEnum value) = 0;
    // An empty text removes the language's entry.
    virtual void SetDisplayHint(unsigned long lcid, const Textura::StringT<char16_t>& hint) = 0;
    virtual void SetDisplayLabel(unsigned long lcid, const Textura::StringT<char16_t>& label) = 0;
    virtual void SetDisplayType(DisplayTypeEnum value) = 0;
    // Makes editing a matter of these groups, in their order.
    virtual void SetGroupsAllowedToEdit(const vosk::IteratorT_<Textura::StringT<char16_t>>& groups) = 0;
    virtual void SetID(const Textura::StringT<char16_t>& id) = 0;
    virtual void SetIgnoreCRLF(bool value) = 0;
    // A null list source removes the language's entry.
    virtual void SetListSource(unsigned long lcid, const Holdwell::CoPtr<IListSource>& source) = 0;
    // A negative size fails the assertion "newVal >= 0".
    virtual void SetSize(int size) = 0;
    virtual void SetType(const FieldTypeEnum& type) = 0;
    virtual void SetThesaurusName(const Textura::StringT<char16_t>& name) = 0;
    // "kx:Tag" with its attributes, labels, hints and list sources.
    virtual void WriteXML(Markwell::XMLWriteStream& stream) const = 0;

protected:
    ~ITag() = default;
};

using TagPtr = Holdwell::CoPtr<ITag>;
using TagPtrC = Holdwell::CoPtrC<ITag>;

// A new tag: ttText, size 0, etAllow, stDropDownList, dtUndefined; the flag has no
// effect on a tag.
TagPtr CreateTag(bool threadSafe);

// The words of the definition format for the enumerations a tag writes.
const char16_t* FieldTypeXMLText(FieldTypeEnum type);
const char16_t* DisplayTypeXMLText(DisplayTypeEnum type);
const char16_t* ComboBoxStyleXMLText(ComboBoxStyleEnum style);

class TagImpl : public Holdwell::UnknownImplBase, public vosk::IObjectWithID, public ITag
{
public:
    using Holdwell::UnknownImplBase::AddRef;
    using Holdwell::UnknownImplBase::QueryInterface;
    using Holdwell::UnknownImplBase::Release;

    // Made while a Holdwell::BlockBatch stands on the thread (as a definition file's
    // tags are, which live and go with their set), a tag is carved beside the others
    // from the batch's chunks instead of taking a heap block; outside a batch it takes one.
    static void* operator new(std::size_t size);
    static void operator delete(void* block) noexcept;

    TagImpl();
    TagImpl(const TagImpl&) = delete; // the holders are this tag's alone
    TagImpl& operator=(const TagImpl&) = delete;
    ~TagImpl() override;

    int CompareID(const Textura::LightStringT<char16_t>& id) const override;
    int CompareID(const Holdwell::CoPtrC<vosk::IObjectWithID>& other) const override;
    int CompareID(const Textura::StringT<char16_t>& id) const override;
    int CompareID(const char16_t* id) const override;
    int CompareID(const Holdwell::CoPtr<ITag>& other) const override;
    int CompareID(const Holdwell::CoPtrC<ITag>& other) const override;
    int CompareIDPrefix(const Textura::StringT<char16_t>& prefix) const override;
    AllowEditingTypeEnum GetAllowEditing() const override { return m_AllowEditing; }
    ComboBoxStyleEnum GetComboBoxStyle() const override { return m_ComboBoxStyle; }
    Textura::StringT<char16_t> GetDisplayHint(unsigned long lcid) const override;
    int GetDisplayHintCount() const override { return SideOrEmpty_().hints.Count(); }
    vosk::IteratorT_<LanguageText> GetDisplayHintsIterator() const override;
    Textura::StringT<char16_t> GetDisplayLabel(unsigned long lcid) const override;
    int GetDisplayLabelCount() const override { return m_Labels.Count(); }
    vosk::IteratorT_<LanguageText> GetDisplayLabelsIterator() const override;
    DisplayTypeEnum GetDisplayType() const override { return m_DisplayType; }
    Textura::StringT<char16_t> GetID() const override { return m_ID; }
    // The ID itself, for the library's hot paths: no copy, no reference count.
    const Textura::StringT<char16_t>& GetIDRef_() const { return m_ID; }
    int GetIDHashValue() const override { return m_nIDHash; }
    int GetIDHash_() const { return m_nIDHash; }
    // The hash the tables keyed by folded text give the folded ID, made when first asked
    // for (a tag of a file is asked once for each field definition that takes it).
    std::size_t GetFoldedIDHash_() const;
    // The same hash, made by a caller that has just hashed the folded ID.
    void KeepFoldedIDHash_(std::size_t hash) const { m_nFoldedIDHash.store(hash, std::memory_order_relaxed); }
    // The tag when it is one of the library's own (compared without a cast search), else null.
    static const TagImpl* Of(const ITag* tag);
    Holdwell::CoPtr<IListSource> GetListSource(unsigned long lcid) override;
    Holdwell::CoPtrC<IListSource> GetListSource(unsigned long lcid) const override;
    int GetListSourceCount() const override { return static_cast<int>(SideOrEmpty_().listSources.size()); }
    bool GetIgnoreCRLF() const override { return m_bIgnoreCRLF; }
    vosk::IteratorT_<LanguageListSource> GetListSourcesIterator() const override;
    int GetSize() const override { return m_nSize; }
    FieldTypeEnum GetType() const override { return m_Type; }
    Textura::StringT<char16_t> GetThesaurusName() const override { return SideOrEmpty_().thesaurusName; }
    bool IsEditingAllowed(const Holdwell::CoPtrC<IUserInfoProvider>& user) const override;
    void SetAllowEditing(AllowEditingTypeEnum value) override;
    void SetComboBoxStyle(ComboBoxStyleEnum value) override { m_ComboBoxStyle = value; }
    void SetDisplayHint(unsigned long lcid, const Textura::StringT<char16_t>& hint) override;
    void SetDisplayLabel(unsigned long lcid, const Textura::StringT<char16_t>& label) override;
    // The same with a text that is the tag's from now on (a reader's, made for it).
    void SetDisplayHint(unsigned long lcid, Textura::StringT<char16_t>&& hint);
    void SetDisplayLabel(unsigned long lcid, Textura::StringT<char16_t>&& label);
    void SetDisplayType(DisplayTypeEnum value) override { m_DisplayType = value; }
    void SetGroupsAllowedToEdit(const vosk::IteratorT_<Textura::StringT<char16_t>>& groups) override;
    // The field definitions that hold the tag and stand in a sibling list leave it
    // under the old ID and enter it again at their places under the new one; raises,
    // changing nothing, when a sibling of one of them has the new ID already.
    void SetID(const Textura::StringT<char16_t>& id) override;
    void SetIgnoreCRLF(bool value) override { m_bIgnoreCRLF = value; }
    void SetListSource(unsigned long lcid, const Holdwell::CoPtr<IListSource>& source) override;
    void SetSize(int size) override;
    void SetType(const FieldTypeEnum& type) override { m_Type = type; }
    void SetThesaurusName(const Textura::StringT<char16_t>& name) override;
    void WriteXML(Markwell::XMLWriteStream& stream) const override;

    // The groups allowed to edit, in the order they were given.
    std::vector<Textura::StringT<char16_t>> GetGroupsAllowedToEdit() const { return SideOrEmpty_().groups; }

    // The field definitions that hold the tag, told when its ID changes: each enters
    // when it takes the tag and leaves when it lets it go. Each knows its place, so that
    // leaving costs no search, and a place stays put while its holder stays: leaving
    // touches the tag and the leaving field definition alone, never another holder (a
    // set's clear lets its field definitions go one after another, and a tag's other
    // holders lie elsewhere, out of the cache).
    void AddHolder_(FieldDef* field) const;
    void RemoveHolder_(FieldDef* field) const;
    // The holders, in the order they came.
    std::vector<FieldDef*> GetHolders_() const;

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override;

private:
    // The ID with its hash, and the holders: what a field definition taking the tag
    // reads lies in the tag's first bytes. Places 0 and 1 are in the tag, places 2 on
    // in the block m_pPlaces (place i at m_pPlaces[i - 2]; its room follows from
    // m_nPlaces, and it is there whenever m_nPlaces is not 0). A holder that leaves
    // leaves a hole (null) where it was; a new holder takes the place after the last
    // used one. The holes go when the places outnumber twice the holders by more than
    // a first block's room (the holders then move up in their order, each told its new
    // place), and all at once when the last holder leaves: a tag of a few holders never
    // moves one.
    Textura::StringT<char16_t> m_ID;
    int m_nIDHash = Textura::StringT<char16_t>().GetHashValue();
    // What a field definition falls back to, a byte each in the word the hash leaves.
    Private::ByteEnumT<FieldTypeEnum> m_Type{ttText};
    Private::ByteEnumT<AllowEditingTypeEnum> m_AllowEditing{etAllow};
    Private::ByteEnumT<DisplayTypeEnum> m_DisplayType{dtUndefined};
    Private::ByteEnumT<ComboBoxStyleEnum> m_ComboBoxStyle{stDropDownList};
    mutable FieldDef* m_pInlinePlaces[2] = {}; // not owned: each holds the tag
    mutable FieldDef** m_pPlaces = nullptr;    // not owned: each holds the tag
    mutable unsigned m_nPlaces = 0;            // used places of the block, holes included
    mutable unsigned m_nHolders = 0;           // holders in all places
    mutable std::atomic<std::size_t> m_nFoldedIDHash{0}; // 0: not made yet
    int m_nSize = 0;
    bool m_bIgnoreCRLF = false;
    LanguageTexts m_Labels;
    // What few tags have, apart: a set holds thousands of tags, each of which these
    // made 128 bytes larger to make, walk and release.
    struct Side
    {
        std::vector<Textura::StringT<char16_t>> groups; // in the order given
        LanguageTexts hints;
        std::map<unsigned long, Holdwell::CoPtr<IListSource>> listSources;
        Textura::StringT<char16_t> thesaurusName;
    };
    // The holders moved up into the first places; the block made to fit what is left.
    void CompactHolders_() const;
    // The side block, made when there is none.
    Side& Side_();
    // The side block, or an empty one that stands for it while there is none.
    const Side& SideOrEmpty_() const;
    std::unique_ptr<Side> m_pSide; // null while none of its members was set
};

} // namespace KelmarDef

PLATFORM_DEFINE_UUID(KelmarDef::ITag, 0xe8b76a7d, 0xd80f, 0x40a3, 0x99, 0x84, 0xa8, 0xfb, 0x6d, 0xee, 0x97,
                     0x46);
PLATFORM_DEFINE_UUID(KelmarDef::TagImpl, 0xfd2dbb4c, 0xf20c, 0x4792, 0x96, 0xed, 0xd0, 0x5d, 0x57, 0xbb, 0xd6,
                     0xdb);
PLATFORM_DEFINE_UUID(KelmarDef::IUserInfoProvider, 0x5C0F3E61, 0x2B7A, 0x4D19, 0x8F, 0x43, 0x7E, 0x21, 0x9A,
                     0x06, 0xD5, 0x8C);
