// A definition set, a document definition and a segment whose every member is
// inert: they find nothing, answer empty values and ignore changes. Tests derive
// from them and override the few members they need, for instance to stand for
// definitions that the definition library itself would refuse.
//
// For test programs that link the definition library.
#pragma once

#include <Actwell_ScriptableObject.h>
#include <KelmarDef_ColumnDefs.h>
#include <KelmarDef_CompoundTitle.h>
#include <KelmarDef_DefinitionObjects.h>
#include <KelmarDef_DefinitionSet.h>
#include <KelmarDef_DelimiterRule.h>
#include <KelmarDef_DocumentDef.h>
#include <KelmarDef_EnumTypeDef.h>
#include <KelmarDef_FieldDef.h>
#include <KelmarDef_FrameDef.h>
#include <KelmarDef_IndexEntry.h>
#include <KelmarDef_PathPanelMaskExpressions.h>
#include <KelmarDef_Reference.h>
#include <KelmarDef_Segment.h>
#include <KelmarDef_SqlDest.h>
#include <KelmarDef_Tag.h>
#include <KelmarDef_View.h>
#include <KelmarDef_VirtualIndexTerm.h>

#include <Holdwell_ComObj.h>

namespace KelmarTest {

// Answers three definition interfaces with value-initialised results, and the classes have no data
// members, so calls leave nothing behind and their order does not matter. Members do not call one
// another either: a derived class that overrides one lookup must also override the related count,
// iterator and const overload if the code under test reads them. The using-declarations make the
// reference-counting names resolve to Holdwell::UnknownImplBase in derived classes. Interface
// queries arrive at each class's QueryInterface_, which offers that class's one definition
// interface and refuses the rest.
class InertDefinitionSet : public Holdwell::UnknownImplBase, public KelmarDef::IDefinitionSet
{
public:
    using Holdwell::UnknownImplBase::AddRef;
    using Holdwell::UnknownImplBase::QueryInterface;
    using Holdwell::UnknownImplBase::Release;

    // The rule comes in by value and is not stored, so the parameter ends with the call. Adding
    // one rule leaves GetDelimiterRuleCount at 0 and FindDelimiterRule at false.
    void AddDelimiterRule(Holdwell::AutoPtr<KelmarDef::DelimiterRule> rule) override {}
    void AttachIndexDef(Holdwell::AutoPtr<KelmarDef::IndexDef> indexDef) override {}
    // A segment attached here is not told about its new set: SetDefinitionSet is not called on it,
    // and FindSegment does not find it afterwards.
    void AttachSegment(Holdwell::CoPtr<KelmarDef::ISegment> segment) override {}
    void AddTag(Holdwell::CoPtr<KelmarDef::ITag> tag) override {}
    void AddEnumTypeDef(Holdwell::AutoPtr<KelmarDef::EnumTypeDef> type) override {}
    // Empty braces value-initialise the return type, which for bool gives false. The same form
    // yields 0 for numbers and nullptr for raw pointers further down.
    bool HasDocumentDefWithSqlDest(const LightString& sqlDest) override { return {}; }
    void Clear() override {}
    // The mutable and const lookups are separate overloads, and the constness of the set decides
    // which one runs. A test that overrides one should override both, since declaring either in a
    // derived class also hides the other from calls made through that derived type.
    bool FindBlockDef(const LightString& id, Holdwell::CoPtr<KelmarDef::IBlockDef>& out) override
    {
        // False is the whole answer: `out` is not reset. A caller that reuses a variable still
        // holds the earlier definition after this miss, so it must go by the returned bool.
        return {};
    }
    bool FindBlockDef(const LightString& id, Holdwell::CoPtrC<KelmarDef::IBlockDef>& out) const override
    {
        return {};
    }
    bool FindEnumTypeDef(const LightString& id,
                         Holdwell::AutoPtrC<KelmarDef::EnumTypeDef>& out) const override
    {
        return {};
    }
    bool FindDelimiterRule(const LightString& id, Holdwell::AutoPtr<KelmarDef::DelimiterRule>& out) override
    {
        return {};
    }
    bool FindDelimiterRule(const LightString& id,
                           Holdwell::AutoPtrC<KelmarDef::DelimiterRule>& out) const override
    {
        return {};
    }
    // Independent of GetDocumentDef and of the iterators: a test set that serves one document
    // definition has to override each route its code under test takes to it.
    bool FindDocumentDef(const LightString& id, Holdwell::CoPtr<KelmarDef::IDocumentDef>& out) override
    {
        return {};
    }
    bool FindDocumentDef(const LightString& id, Holdwell::CoPtrC<KelmarDef::IDocumentDef>& out) const override
    {
        return {};
    }
    bool FindFieldDef(const String& path, Holdwell::AutoPtr<KelmarDef::FieldDef>& out) override { return {}; }
    bool FindFieldDef(const String& path, Holdwell::AutoPtrC<KelmarDef::FieldDef>& out) const override
    {
        return {};
    }
    bool FindIndexDef(const String& id, Holdwell::AutoPtr<KelmarDef::IndexDef>& out) override { return {}; }
    bool FindIndexDef(const String& id, Holdwell::AutoPtrC<KelmarDef::IndexDef>& out) const override
    {
        return {};
    }
    bool FindSegment(const LightString& id, Holdwell::CoPtr<KelmarDef::ISegment>& out) override { return {}; }
    bool FindSegment(const LightString& id, Holdwell::CoPtrC<KelmarDef::ISegment>& out) const override
    {
        return {};
    }
    // There is no const overload of this lookup, unlike for segments or block definitions, so a
    // tag can be looked up this way only through a mutable set.
    bool FindTag(const LightString& id, Holdwell::CoPtr<KelmarDef::ITag>& out) override { return {}; }
    // Does not fall back on FindTag. A test that overrides FindTag alone still gets false here,
    // even for an id in the same case.
    bool FindTagIgnoreCase(const LightString& id, Holdwell::CoPtr<KelmarDef::ITag>& out) override
    {
        return {};
    }
    // Has to be kept in step with HasDocumentDefWithSqlDest when overridden: both take the same
    // `sqlDest`, but neither consults the other.
    bool FindDocumentDefBySqlDest(const LightString& sqlDest,
                                  Holdwell::CoPtr<KelmarDef::IDocumentDef>& out) override
    {
        return {};
    }
    bool FindDocumentDefBySqlDest(const LightString& sqlDest,
                                  Holdwell::CoPtrC<KelmarDef::IDocumentDef>& out) const override
    {
        return {};
    }
    bool FindIndexSection(const String& id, Holdwell::AutoPtr<KelmarDef::IndexSection>& out) override
    {
        return {};
    }
    bool FindIndexSection(const String& id, Holdwell::AutoPtrC<KelmarDef::IndexSection>& out) const override
    {
        return {};
    }
    // The terms are keyed by `rule`, yet a pair stored through SetQuestionMarkTerms is not found
    // here, because the setter drops it.
    bool FindQuestionMarkTerms(const String& rule, KelmarDef::QuestionMarkTermsPtr& out) override
    {
        return {};
    }
    String GetAbstract() const override { return {}; }
    // Returns a default-constructed iterator rather than one over a container of this object; it
    // agrees with the count of 0 below.
    vosk::IteratorT_<Holdwell::AutoPtrC<KelmarDef::DelimiterRule>> GetDelimiterRulesIterator() const override
    {
        return {};
    }
    int GetDelimiterRuleCount() const override { return {}; }
    // A miss is reported by an empty pointer and not by an exception, so the caller has to test
    // the result before using it.
    Holdwell::CoPtr<KelmarDef::IDocumentDef> GetDocumentDef(const LightString& id) override { return {}; }
    Holdwell::CoPtrC<KelmarDef::IDocumentDef> GetDocumentDef(const LightString& id) const override
    {
        return {};
    }
    int GetDocumentDefCount() const override { return {}; }
    vosk::IteratorT_<Holdwell::CoPtr<KelmarDef::IDocumentDef>> GetDocumentDefsIterator() const override
    {
        return {};
    }
    // Inserts nothing and does not clear the target: a container behind `out` that held two
    // definitions before the call still holds those two after it.
    void GetDocumentDefs(vosk::InserterT_<const Holdwell::CoPtr<KelmarDef::IDocumentDef>&> out) const override
    {}
    // `segmentID` is not examined, so an unknown segment and an empty id are treated alike: no
    // insertion and no error.
    void GetDocumentDefsBySegment(
        const LightString& segmentID,
        vosk::InserterT_<const Holdwell::CoPtr<KelmarDef::IDocumentDef>&> out) const override
    {}
    int GetEnumTypeDefCount() const override { return {}; }
    vosk::IteratorT_<Holdwell::AutoPtrC<KelmarDef::EnumTypeDef>> GetEnumTypeDefsIterator() const override
    {
        return {};
    }
    int GetIndexDefCount() const override { return {}; }
    vosk::IteratorT_<Holdwell::AutoPtrC<KelmarDef::IndexDef>> GetIndexDefsIterator() const override
    {
        return {};
    }
    void GetIndexDefs(vosk::InserterT_<const Holdwell::AutoPtrC<KelmarDef::IndexDef>&> out) const override {}
    // Stays 0 whatever SetLanguage was given: after SetLanguage(1033) this still answers 0. A test
    // that depends on the language must override the getter.
    unsigned long GetLanguage() const override { return {}; }
    String GetName() const override { return {}; }
    // Both overloads hand out an empty pointer, also after SetScriptStorage, so code that runs
    // scripts against this set must cope with having no storage.
    Holdwell::AutoPtr<Actwell::ScriptStorage> GetScriptStorage() override { return {}; }
    Holdwell::AutoPtrC<Actwell::ScriptStorage> GetScriptStorage() const override { return {}; }
    int GetSegmentCount() const override { return {}; }
    vosk::IteratorT_<Holdwell::CoPtr<KelmarDef::ISegment>> GetSegmentsIterator() const override { return {}; }
    int GetTagCount() const override { return {}; }
    // Counts for a given id, apart from GetTagCount, which counts overall. Both are 0 here, and
    // overriding one does not adjust the other.
    int GetTagIDCount(const LightString& id) const override { return {}; }
    vosk::IteratorT_<Holdwell::CoPtr<KelmarDef::ITag>> GetTagsIterator() const override { return {}; }
    String GetTitle() const override { return {}; }
    // False here together with false from IsStorageDefinitionSet means the set claims neither
    // role; a test whose code branches on the role overrides the one it needs.
    bool IsMainDefinitionSet() const override { return {}; }
    bool IsStorageDefinitionSet() const override { return {}; }
    // False is the cautious answer: code that asks before sharing the set between threads is not
    // told that it may.
    bool IsThreadSafe() const override { return {}; }
    // The URL is neither opened nor checked, so a missing or malformed one raises nothing and the
    // set stays as empty as before.
    void ReadFromURL(const String& url) override {}
    vosk::IteratorT_<String> GetBTextValidCodesIterator() const override { return {}; }
    // Returns false for a first code as well as for a repeated one, so the result cannot be used
    // to tell a duplicate from a new entry.
    bool AddBTextValidCode(const String& code) override { return {}; }
    // False also for a tag that was just passed to AddTag, since AddTag did not keep it.
    bool RemoveTag(Holdwell::CoPtr<KelmarDef::ITag> tag) override { return {}; }
    void SetLanguage(unsigned long lcid) override {}
    void SetName(const String& name) override {}
    void SetQuestionMarkTerms(const String& rule, KelmarDef::QuestionMarkTermsPtr terms) override {}
    void SetScriptStorage(Holdwell::AutoPtr<Actwell::ScriptStorage> storage) override {}
    // Writes no element to the stream, not even an empty root, so whatever the caller wrote before
    // stays the last output.
    void WriteToXMLStream(Holdwell::RefPtr<Markwell::XMLWriteStream> stream) override {}

protected:
    // A derived class that offers a further interface should try its own and then call this
    // version for the rest; replacing it outright would stop KelmarDef::IDefinitionSet from being
    // answered.
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        // On a match AnswerInterface has dealt with `object`, so the code returns at once and does
        // not reach the line that nulls it.
        if (Holdwell::AnswerInterface<KelmarDef::IDefinitionSet>(iid, this, object))
            return S_OK;
        *object = nullptr;
        // COM callers expect a null pointer along with this code, which is why `*object` is
        // cleared first; otherwise a caller that looks at the pointer alone could use a stale
        // value.
        return E_NOINTERFACE;
    }
};

// Stands for a document definition with no id, no root block and no owning set. The parameters are
// unnamed because no body reads them, so an override in a test has to supply the names it needs.
class InertDocumentDef : public Holdwell::UnknownImplBase, public KelmarDef::IDocumentDef
{
public:
    using Holdwell::UnknownImplBase::AddRef;
    using Holdwell::UnknownImplBase::QueryInterface;
    using Holdwell::UnknownImplBase::Release;

    // Returns 0 for any id. Code that takes 0 as equal will see a match with each id it tries,
    // although GetID is empty; a test with real ids must override the comparisons too.
    int CompareID(const LightString&) const override { return {}; }
    // The pointer is not dereferenced, so a null definition also compares as 0.
    int CompareID(const Holdwell::CoPtr<KelmarDef::IDocumentDef>&) const override { return {}; }
    int CompareID(const Holdwell::CoPtrC<KelmarDef::IDocumentDef>&) const override { return {}; }
    // Agrees with FindBlockDef, which also reports a miss. Override the two together, or code that
    // checks first and looks up afterwards gets contradictory answers.
    bool ContainsBlockDef(const LightString&) const override { return {}; }
    bool ContainsSegment(const LightString&) const override { return {}; }
    bool FindBlockDef(const LightString&, Holdwell::CoPtr<KelmarDef::IBlockDef>&) override { return {}; }
    bool FindBlockDef(const LightString&, Holdwell::CoPtrC<KelmarDef::IBlockDef>&) const override
    {
        return {};
    }
    bool FindSegment(const LightString&, Holdwell::CoPtr<KelmarDef::ISegment>&) override { return {}; }
    bool FindSegment(const LightString&, Holdwell::CoPtrC<KelmarDef::ISegment>&) const override { return {}; }
    // The column iterator is taken by value and not advanced, so the list is empty even when the
    // caller passes columns.
    String GetSQLColumnList(vosk::IteratorT_<String>, const String&) const override { return {}; }
    // The inserter comes by reference here, unlike the by-value InserterT_ of the definition set,
    // so an override must repeat this exact parameter type to match.
    void GetBlockDefIDs(vosk::InserterT<const String&>&) const override {}
    vosk::IteratorT_<Holdwell::CoPtr<KelmarDef::IBlockDef>> GetBlockDefs() const override { return {}; }
    // Empty even after SetDefinitionSet. Code that walks from the document definition up to its
    // set must test this pointer first.
    Holdwell::CoPtr<KelmarDef::IDefinitionSet> GetDefinitionSet() override { return {}; }
    Holdwell::CoPtrC<KelmarDef::IDefinitionSet> GetDefinitionSet() const override { return {}; }
    String GetDisplayLabel(LCID) const override { return {}; }
    String GetID() const override { return {}; }
    // A constant 0 goes with CompareID's constant 0: definitions that compare equal also hash
    // equal. An override of one should keep that relation, or hashed lookups miss.
    int GetIDHashValue() const override { return {}; }
    Holdwell::CoPtrC<KelmarDef::ITag> GetKeyTag() const override { return {}; }
    // The raw-pointer form of GetKeyTag: the braces give nullptr here. The two forms are separate,
    // so a test with a key tag overrides both, and GetKeyTagID as well.
    const KelmarDef::ITag* GetKeyTag_() const override { return {}; }
    String GetKeyTagID() const override { return {}; }
    // Matches HasRootBlockDef, which is false. SetRootBlockDef changes neither.
    Holdwell::CoPtr<KelmarDef::IBlockDef> GetRootBlockDef() override { return {}; }
    Holdwell::CoPtrC<KelmarDef::IBlockDef> GetRootBlockDef() const override { return {}; }
    Holdwell::AutoPtr<Actwell::ScriptableObjectBase> GetScriptableObject() override { return {}; }
    Holdwell::AutoPtrC<Actwell::ScriptableObjectBase> GetScriptableObject() const override { return {}; }
    void GetSegments(vosk::InserterT<const Holdwell::CoPtr<KelmarDef::ISegment>&>&) const override {}
    String GetSqlDest() const override { return {}; }
    // For each title tag the object and its id are answered separately: overriding GetTitleTag1
    // leaves GetTitleTag1ID empty.
    Holdwell::CoPtrC<KelmarDef::ITag> GetTitleTag1() const override { return {}; }
    String GetTitleTag1ID() const override { return {}; }
    Holdwell::CoPtrC<KelmarDef::ITag> GetTitleTag2() const override { return {}; }
    String GetTitleTag2ID() const override { return {}; }
    Holdwell::CoPtrC<KelmarDef::ITag> GetTitleTag3() const override { return {}; }
    String GetTitleTag3ID() const override { return {}; }
    bool HasRootBlockDef() const override { return {}; }
    void WriteXML(Markwell::XMLWriteStream&) const override {}
    // The raw pointer is not kept, so this object never refers to the set later and puts no demand
    // on the set's lifetime.
    void SetDefinitionSet(KelmarDef::IDefinitionSet*) override {}
    void SetRootBlockDef(Holdwell::CoPtr<KelmarDef::IBlockDef>) override {}
    void SetSqlDest(const String&) override {}

protected:
    // Offers KelmarDef::IDocumentDef alone; an override for more interfaces should end by calling
    // this one.
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        if (Holdwell::AnswerInterface<KelmarDef::IDocumentDef>(iid, this, object))
            return S_OK;
        *object = nullptr;
        return E_NOINTERFACE;
    }
};

// Stands for a segment without fields, views, references or columns. It has the widest interface
// of the three, and many lookups come in families (by tag, by path, root only, ignoring case)
// whose members do not share an implementation, so a test has to override the exact variant its
// code calls.
class InertSegment : public Holdwell::UnknownImplBase, public KelmarDef::ISegment
{
public:
    using Holdwell::UnknownImplBase::AddRef;
    using Holdwell::UnknownImplBase::QueryInterface;
    using Holdwell::UnknownImplBase::Release;

    void AddCompoundTitle(unsigned long lcid, Holdwell::CoPtr<KelmarDef::ICompoundTitle> title) override {}
    void AddParagraphDef(Holdwell::CoPtr<KelmarDef::IParagraphDef> paragraph) override {}
    // The path is not remembered: SetPrimaryRefField with some path followed by IsPrimaryRefField
    // with the same path still gives false.
    void SetPrimaryRefField(const LightString& fieldPath) override {}
    void AddFieldDef(Holdwell::AutoPtr<KelmarDef::FieldDef> fieldDef) override {}
    void AddView(Holdwell::AutoPtr<KelmarDef::View> view) override {}
    // As with document definitions, 0 comes back for each argument, so two different inert
    // segments cannot be told apart by comparing ids.
    int CompareID(const LightString& id) const override { return {}; }
    int CompareID(const Holdwell::CoPtr<KelmarDef::ISegment>& other) const override { return {}; }
    int CompareID(const Holdwell::CoPtrC<KelmarDef::ISegment>& other) const override { return {}; }
    bool ContainsRootFieldDef(const LightString& tagID) const override { return {}; }
    bool CompoundTitleContainsField(unsigned long lcid, const LightString& tagID) const override
    {
        return {};
    }
    // Creates nothing despite being a factory call: the result is an empty pointer, and the caller
    // must check it before filling in a title.
    Holdwell::CoPtr<KelmarDef::ICompoundTitle> CreateCompoundTitle(unsigned long lcid) override { return {}; }
    vosk::IteratorT_<vosk::PairT<unsigned long, String>> GetDisplayLabelsIterator() const override
    {
        return {};
    }
    bool FindColumnDefGroup(const LightString& name,
                            Holdwell::AutoPtrC<KelmarDef::ColumnDefGroup>& out) const override
    {
        return {};
    }
    // `rootOnly` has no effect, since nested and root fields are equally absent. An override that
    // finds fields has to honour the flag itself.
    bool FindFieldDefByPath(const LightString& path, Holdwell::AutoPtr<KelmarDef::FieldDef>& out,
                            bool rootOnly) override
    {
        return {};
    }
    bool FindFieldDefByPath(const LightString& path, Holdwell::AutoPtrC<KelmarDef::FieldDef>& out,
                            bool rootOnly) const override
    {
        return {};
    }
    // The column name is returned through `out` and success through the bool; on this false `out`
    // keeps the text it had, which need not be empty.
    bool GetDetailTagColumn(const LightString& table, String& out) const override { return {}; }
    bool GetDetailNumberColumn(const LightString& table, String& out) const override { return {}; }
    bool FindIndexEntry(const LightString& id, Holdwell::AutoPtrC<KelmarDef::IndexEntry>& out) const override
    {
        return {};
    }
    bool FindFieldDef(const LightString& tagID, Holdwell::AutoPtr<KelmarDef::FieldDef>& out) override
    {
        return {};
    }
    // Not derived from FindFieldDef, so a test that supplies a field by tag id has to override
    // this variant too if its code searches with it.
    bool FindFieldDefIC(const LightString& tagID, Holdwell::AutoPtr<KelmarDef::FieldDef>& out) override
    {
        return {};
    }
    bool FindParagraphDef(const LightString& id, Holdwell::CoPtr<KelmarDef::IParagraphDef>& out) override
    {
        return {};
    }
    bool FindParagraphDef(const LightString& id,
                          Holdwell::CoPtrC<KelmarDef::IParagraphDef>& out) const override
    {
        return {};
    }
    bool FindReference(const LightString& id, Holdwell::AutoPtr<KelmarDef::Reference>& out) override
    {
        return {};
    }
    bool FindReference(const LightString& id, Holdwell::AutoPtrC<KelmarDef::Reference>& out) const override
    {
        return {};
    }
    bool FindReferenceByFieldTagID(const LightString& tagID,
                                   Holdwell::AutoPtr<KelmarDef::Reference>& out) override
    {
        return {};
    }
    bool FindReferenceByFieldTagID(const LightString& tagID,
                                   Holdwell::AutoPtrC<KelmarDef::Reference>& out) const override
    {
        return {};
    }
    bool FindRootFieldDef(const LightString& tagID, Holdwell::AutoPtr<KelmarDef::FieldDef>& out) override
    {
        return {};
    }
    bool FindRootFieldDefIC(const LightString& tagID, Holdwell::AutoPtr<KelmarDef::FieldDef>& out) override
    {
        return {};
    }
    bool FindSqlDestTable(const LightString& table, Holdwell::AutoPtr<KelmarDef::SqlDestTable>& out) override
    {
        return {};
    }
    bool FindSqlDestTable(const LightString& table,
                          Holdwell::AutoPtrC<KelmarDef::SqlDestTable>& out) const override
    {
        return {};
    }
    // `exact` is ignored because there is no view to match either way.
    bool FindView(const LightString& id, Holdwell::AutoPtr<KelmarDef::View>& out, bool exact) override
    {
        return {};
    }
    bool FindView(const LightString& id, Holdwell::AutoPtrC<KelmarDef::View>& out, bool exact) const override
    {
        return {};
    }
    bool FindVirtualIndexTerm(const LightString& primaryFieldTagID,
                              Holdwell::AutoPtr<KelmarDef::VirtualIndexTerm>& out) override
    {
        return {};
    }
    bool FindVirtualIndexTerm(const LightString& primaryFieldTagID,
                              Holdwell::AutoPtrC<KelmarDef::VirtualIndexTerm>& out) const override
    {
        return {};
    }
    // An empty string stands for no such column, in agreement with HasBlockKeyColumn. Overriding
    // this without the Has member leaves callers that ask first believing there is none.
    String GetBlockKeyColumn(const LightString& table) const override { return {}; }
    // `context` is not dereferenced, so this version can be called with a null one; an override
    // that evaluates a title has to decide about null itself.
    String GetCompoundTitle(unsigned long lcid, KelmarDef::EvalContextBase* context) const override
    {
        return {};
    }
    int GetCompoundTitleCount() const override { return {}; }
    Holdwell::CoPtr<KelmarDef::IDefinitionSet> GetDefinitionSet() override { return {}; }
    Holdwell::CoPtrC<KelmarDef::IDefinitionSet> GetDefinitionSet() const override { return {}; }
    // Raw counterpart of GetDefinitionSet, with nullptr for a segment outside any set. All three
    // forms ignore what SetDefinitionSet was given.
    const KelmarDef::IDefinitionSet* GetDefinitionSet_() const override { return {}; }
    String GetDisplayLabel(unsigned long lcid) const override { return {}; }
    int GetDisplayLabelCount() const override { return {}; }
    String GetDocKeyColumn(const LightString& table) const override { return {}; }
    void GetFieldDefCaptions(vosk::InserterT<const String&>& out, unsigned long lcid) const override {}
    vosk::IteratorT_<Holdwell::AutoPtr<KelmarDef::FieldDef>> GetFieldDefsIterator() const override
    {
        return {};
    }
    Holdwell::AutoPtr<KelmarDef::FrameDefTree> GetFrameDefTree() override { return {}; }
    Holdwell::AutoPtrC<KelmarDef::FrameDefTree> GetFrameDefTree() const override { return {}; }
    void
    GetGenerationRuleFieldDefs(vosk::InserterT<const Holdwell::AutoPtr<KelmarDef::FieldDef>&>& out) override
    {}
    void GetGenerationRuleFieldDefs(
        vosk::InserterT<const Holdwell::AutoPtrC<KelmarDef::FieldDef>&>& out) const override
    {}
    vosk::IteratorT_<Holdwell::AutoPtr<KelmarDef::FieldDef>>
    GetGenerationRuleFieldDefsIterator() const override
    {
        return {};
    }
    int GetColumnDefGroupCount() const override { return {}; }
    vosk::IteratorT_<vosk::PairT<String, Holdwell::AutoPtr<KelmarDef::ColumnDefGroup>>>
    GetColumnDefGroupsIterator() const override
    {
        return {};
    }
    // An unknown name gives an empty pointer, not a new group and not an error; FindColumnDefGroup
    // reports the same miss through its bool.
    Holdwell::AutoPtr<KelmarDef::ColumnDefGroup> GetColumnDefGroup(const LightString& name) override
    {
        return {};
    }
    Holdwell::AutoPtrC<KelmarDef::ColumnDefGroup> GetColumnDefGroup(const LightString& name) const override
    {
        return {};
    }
    String GetID() const override { return {}; }
    int GetIDHashValue() const override { return {}; }
    Holdwell::CoPtrC<KelmarDef::ITag> GetKeyTag() const override { return {}; }
    String GetKeyTagID() const override { return {}; }
    vosk::IteratorT_<Holdwell::CoPtr<KelmarDef::IParagraphDef>> GetParagraphDefsIterator() const override
    {
        return {};
    }
    int GetParagraphDefCount() const override { return {}; }
    String GetParentBlockKeyColumn(const LightString& table) const override { return {}; }
    // Agrees with the empty mask from GetPathPanelMask for each `lcid`. An override that offers a
    // mask for one language should raise this to 1 and supply the iterator.
    int GetPathPanelMaskCount() const override { return {}; }
    Holdwell::AutoPtr<KelmarDef::PathPanelMask::Expression>
    GetPathPanelMask(unsigned long lcid) const override
    {
        return {};
    }
    vosk::IteratorT_<vosk::PairT<unsigned long, Holdwell::AutoPtr<KelmarDef::PathPanelMask::Expression>>>
    GetPathPanelMasksIterator() const override
    {
        return {};
    }
    vosk::IteratorT_<Holdwell::AutoPtr<KelmarDef::Reference>> GetReferencesIterator() const override
    {
        return {};
    }
    vosk::IteratorT_<Holdwell::AutoPtr<KelmarDef::FieldDef>> GetRootFieldDefsTableIterator() const override
    {
        return {};
    }
    int GetRootFieldDefCount() const override { return {}; }
    void GetRootFieldDefs(vosk::InserterT<const Holdwell::AutoPtr<KelmarDef::FieldDef>&>& out) override {}
    void GetRootFieldDefs(vosk::InserterT<const Holdwell::AutoPtrC<KelmarDef::FieldDef>&>& out) const override
    {}
    vosk::IteratorT_<Holdwell::AutoPtr<KelmarDef::FieldDef>> GetRootFieldDefsIterator() const override
    {
        return {};
    }
    // The result is a null shared_ptr, not a pointer to an empty vector.
    std::shared_ptr<const std::vector<Holdwell::AutoPtr<KelmarDef::FieldDef>>>
    GetRequiredFieldDefs() const override
    {
        // Code that loops over the vector directly would dereference null here; a test for such
        // code overrides this with std::make_shared of an empty or filled vector.
        return {};
    }
    Holdwell::AutoPtr<Actwell::ScriptableObjectBase> GetScriptableObject() override { return {}; }
    Holdwell::AutoPtrC<Actwell::ScriptableObjectBase> GetScriptableObject() const override { return {}; }
    vosk::IteratorT_<Holdwell::AutoPtr<KelmarDef::SqlDestTable>> GetSqlDestTablesIterator() const override
    {
        return {};
    }
    // Both this and HasSqlDest are plain answers, not worked out from the table lookups, so a test
    // with an SQL destination overrides HasSqlDest as well as FindSqlDestTable.
    bool HasSqlSource() const override { return {}; }
    bool HasSqlDest() const override { return {}; }
    Holdwell::CoPtrC<KelmarDef::ITag> GetTitleTag1() const override { return {}; }
    String GetTitleTag1ID() const override { return {}; }
    Holdwell::CoPtrC<KelmarDef::ITag> GetTitleTag2() const override { return {}; }
    String GetTitleTag2ID() const override { return {}; }
    Holdwell::CoPtrC<KelmarDef::ITag> GetTitleTag3() const override { return {}; }
    String GetTitleTag3ID() const override { return {}; }
    // `number` is not range-checked: 1, 2, 3 and values outside them give nullptr alike.
    const KelmarDef::ITag* GetTitleTag_(int number) const override { return {}; }
    Holdwell::AutoPtrC<KelmarDef::DelimiterRule> GetTitleTagsDelimiterRule() const override { return {}; }
    // With a view count of 0 no index is valid, and the answer is an empty pointer rather than an
    // exception, for a negative index too.
    Holdwell::AutoPtrC<KelmarDef::View> GetView(int index) const override { return {}; }
    Holdwell::AutoPtr<KelmarDef::View> GetView(int index) override { return {}; }
    // The array is left as it came, not emptied, so a caller that reuses one still sees its
    // earlier views.
    void GetViews(KelmarDef::ViewArray& out) const override {}
    vosk::IteratorT_<Holdwell::AutoPtr<KelmarDef::View>> GetViewsIterator() const override { return {}; }
    int GetViewCount() const override { return {}; }
    // Four overloads differ in the container and in the constness of the terms. A test that
    // supplies terms overrides the one its code selects; the others go on adding nothing.
    void
    GetVirtualIndexTerms(vosk::ArrayT<Holdwell::AutoPtr<KelmarDef::VirtualIndexTerm>>& out) const override
    {}
    void
    GetVirtualIndexTerms(vosk::ArrayT<Holdwell::AutoPtrC<KelmarDef::VirtualIndexTerm>>& out) const override
    {}
    void GetVirtualIndexTerms(
        vosk::InserterT<const Holdwell::AutoPtr<KelmarDef::VirtualIndexTerm>&>& out) const override
    {}
    void GetVirtualIndexTerms(
        vosk::InserterT<const Holdwell::AutoPtrC<KelmarDef::VirtualIndexTerm>&>& out) const override
    {}
    int GetVirtualIndexTermCount() const override { return {}; }
    vosk::IteratorT_<Holdwell::AutoPtr<KelmarDef::VirtualIndexTerm>>
    GetVirtualIndexTermsIterator() const override
    {
        return {};
    }
    bool HasBlockKeyColumn(const LightString& table) const override { return {}; }
    bool HasDocKeyColumn(const LightString& table) const override { return {}; }
    bool HasParentBlockKeyColumn(const LightString& table) const override { return {}; }
    bool IsPrimaryRefField(const LightString& fieldPath) const override { return {}; }
    // Removing a field that was never there is not an error, and there is no result to tell the
    // caller so.
    void RemoveFieldDef(Holdwell::AutoPtr<KelmarDef::FieldDef> fieldDef) override {}
    void SetDefinitionSet(KelmarDef::IDefinitionSet* set) override {}
    void WriteXML(Markwell::XMLWriteStream& stream) const override {}
    // GetID stays empty afterwards, so a test that needs a named segment overrides GetID instead
    // of calling this.
    void SetID(const String& id) override {}
    void SetKeyTag(Holdwell::CoPtr<KelmarDef::ITag> tag) override {}
    void SetTitleTag1(Holdwell::CoPtr<KelmarDef::ITag> tag) override {}
    void SetTitleTag2(Holdwell::CoPtr<KelmarDef::ITag> tag) override {}
    void SetTitleTag3(Holdwell::CoPtr<KelmarDef::ITag> tag) override {}
    void SetTitleTagsDelimiterRule(Holdwell::AutoPtrC<KelmarDef::DelimiterRule> rule) override {}
    void AddReference(Holdwell::AutoPtr<KelmarDef::Reference> reference) override {}
    void AddFrameDef(Holdwell::AutoPtr<KelmarDef::FrameDef> frame) override {}
    void AddFrameDefConditionalGroup(Holdwell::AutoPtr<KelmarDef::FrameDefConditionalGroup> group) override {}
    // Attaching and detaching need not be paired: neither records the term, and
    // GetVirtualIndexTermCount is 0 before and after.
    void AttachVirtualIndexTerm(Holdwell::AutoPtr<KelmarDef::VirtualIndexTerm> term) override {}
    void RemoveReference(Holdwell::AutoPtr<KelmarDef::Reference> reference) override {}
    void RemoveFrameDefNode(Holdwell::AutoPtr<KelmarDef::FrameDefNode> node) override {}
    void DetachVirtualIndexTerm(Holdwell::AutoPtr<KelmarDef::VirtualIndexTerm> term) override {}
    void SetColumnDefGroup(const LightString& name,
                           Holdwell::AutoPtr<KelmarDef::ColumnDefGroup> group) override
    {}
    void SetDisplayLabel(unsigned long lcid, const String& label) override {}
    void RemoveView(Holdwell::AutoPtr<KelmarDef::View> view) override {}

protected:
    // Follows the same contract as in the other two classes, with KelmarDef::ISegment as the
    // interface on offer.
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        if (Holdwell::AnswerInterface<KelmarDef::ISegment>(iid, this, object))
            return S_OK;
        *object = nullptr;
        // Reached only with `*object` already null, so a failed query leaves the caller nothing to
        // release.
        return E_NOINTERFACE;
    }
};

} // namespace KelmarTest
