// A definition set and a document definition whose every member is inert: they find
// nothing, answer empty values and ignore changes. Tests derive from them and
// override the few members they need, for instance to stand for definitions that the
// definition library itself would refuse.
//
// For test programs that link the definition library.
#pragma once

#include <Actwell_ScriptableObject.h>
#include <KelmarDef_DefinitionObjects.h>
#include <KelmarDef_DefinitionSet.h>
#include <KelmarDef_DelimiterRule.h>
#include <KelmarDef_DocumentDef.h>
#include <KelmarDef_EnumTypeDef.h>
#include <KelmarDef_Segment.h>
#include <KelmarDef_Tag.h>

#include <Holdwell_ComObj.h>

namespace KelmarTest {

class InertDefinitionSet : public Holdwell::UnknownImplBase, public KelmarDef::IDefinitionSet
{
public:
    using Holdwell::UnknownImplBase::AddRef;
    using Holdwell::UnknownImplBase::QueryInterface;
    using Holdwell::UnknownImplBase::Release;

    void AddDelimiterRule(Holdwell::AutoPtr<KelmarDef::DelimiterRule> rule) override {}
    void AttachIndexDef(Holdwell::AutoPtr<KelmarDef::IndexDef> indexDef) override {}
    void AttachSegment(Holdwell::CoPtr<KelmarDef::ISegment> segment) override {}
    void AddTag(Holdwell::CoPtr<KelmarDef::ITag> tag) override {}
    void AddEnumTypeDef(Holdwell::AutoPtr<KelmarDef::EnumTypeDef> type) override {}
    bool HasDocumentDefWithSqlDest(const LightString& sqlDest) override { return {}; }
    void Clear() override {}
    bool FindBlockDef(const LightString& id, Holdwell::CoPtr<KelmarDef::IBlockDef>& out) override
    {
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
    bool FindTag(const LightString& id, Holdwell::CoPtr<KelmarDef::ITag>& out) override { return {}; }
    bool FindTagIgnoreCase(const LightString& id, Holdwell::CoPtr<KelmarDef::ITag>& out) override
    {
        return {};
    }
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
    bool FindQuestionMarkTerms(const String& rule, KelmarDef::QuestionMarkTermsPtr& out) override
    {
        return {};
    }
    String GetAbstract() const override { return {}; }
    vosk::IteratorT_<Holdwell::AutoPtrC<KelmarDef::DelimiterRule>> GetDelimiterRulesIterator() const override
    {
        return {};
    }
    int GetDelimiterRuleCount() const override { return {}; }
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
    void GetDocumentDefs(vosk::InserterT_<const Holdwell::CoPtr<KelmarDef::IDocumentDef>&> out) const override
    {}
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
    unsigned long GetLanguage() const override { return {}; }
    String GetName() const override { return {}; }
    Holdwell::AutoPtr<Actwell::ScriptStorage> GetScriptStorage() override { return {}; }
    Holdwell::AutoPtrC<Actwell::ScriptStorage> GetScriptStorage() const override { return {}; }
    int GetSegmentCount() const override { return {}; }
    vosk::IteratorT_<Holdwell::CoPtr<KelmarDef::ISegment>> GetSegmentsIterator() const override { return {}; }
    int GetTagCount() const override { return {}; }
    int GetTagIDCount(const LightString& id) const override { return {}; }
    vosk::IteratorT_<Holdwell::CoPtr<KelmarDef::ITag>> GetTagsIterator() const override { return {}; }
    String GetTitle() const override { return {}; }
    bool IsMainDefinitionSet() const override { return {}; }
    bool IsStorageDefinitionSet() const override { return {}; }
    bool IsThreadSafe() const override { return {}; }
    void ReadFromURL(const String& url) override {}
    vosk::IteratorT_<String> GetBTextValidCodesIterator() const override { return {}; }
    bool AddBTextValidCode(const String& code) override { return {}; }
    bool RemoveTag(Holdwell::CoPtr<KelmarDef::ITag> tag) override { return {}; }
    void SetLanguage(unsigned long lcid) override {}
    void SetName(const String& name) override {}
    void SetQuestionMarkTerms(const String& rule, KelmarDef::QuestionMarkTermsPtr terms) override {}
    void SetScriptStorage(Holdwell::AutoPtr<Actwell::ScriptStorage> storage) override {}
    void WriteToXMLStream(Holdwell::RefPtr<Markwell::XMLWriteStream> stream) override {}

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        if (Holdwell::AnswerInterface<KelmarDef::IDefinitionSet>(iid, this, object))
            return S_OK;
        *object = nullptr;
        return E_NOINTERFACE;
    }
};

class InertDocumentDef : public Holdwell::UnknownImplBase, public KelmarDef::IDocumentDef
{
public:
    using Holdwell::UnknownImplBase::AddRef;
    using Holdwell::UnknownImplBase::QueryInterface;
    using Holdwell::UnknownImplBase::Release;

    int CompareID(const LightString&) const override { return {}; }
    int CompareID(const Holdwell::CoPtr<KelmarDef::IDocumentDef>&) const override { return {}; }
    int CompareID(const Holdwell::CoPtrC<KelmarDef::IDocumentDef>&) const override { return {}; }
    bool ContainsBlockDef(const LightString&) const override { return {}; }
    bool ContainsSegment(const LightString&) const override { return {}; }
    bool FindBlockDef(const LightString&, Holdwell::CoPtr<KelmarDef::IBlockDef>&) override { return {}; }
    bool FindBlockDef(const LightString&, Holdwell::CoPtrC<KelmarDef::IBlockDef>&) const override
    {
        return {};
    }
    bool FindSegment(const LightString&, Holdwell::CoPtr<KelmarDef::ISegment>&) override { return {}; }
    bool FindSegment(const LightString&, Holdwell::CoPtrC<KelmarDef::ISegment>&) const override { return {}; }
    String GetSQLColumnList(vosk::IteratorT_<String>, const String&) const override { return {}; }
    void GetBlockDefIDs(vosk::InserterT<const String&>&) const override {}
    vosk::IteratorT_<Holdwell::CoPtr<KelmarDef::IBlockDef>> GetBlockDefs() const override { return {}; }
    Holdwell::CoPtr<KelmarDef::IDefinitionSet> GetDefinitionSet() override { return {}; }
    Holdwell::CoPtrC<KelmarDef::IDefinitionSet> GetDefinitionSet() const override { return {}; }
    String GetDisplayLabel(LCID) const override { return {}; }
    String GetID() const override { return {}; }
    int GetIDHashValue() const override { return {}; }
    Holdwell::CoPtrC<KelmarDef::ITag> GetKeyTag() const override { return {}; }
    const KelmarDef::ITag* GetKeyTag_() const override { return {}; }
    String GetKeyTagID() const override { return {}; }
    Holdwell::CoPtr<KelmarDef::IBlockDef> GetRootBlockDef() override { return {}; }
    Holdwell::CoPtrC<KelmarDef::IBlockDef> GetRootBlockDef() const override { return {}; }
    Holdwell::AutoPtr<Actwell::ScriptableObjectBase> GetScriptableObject() override { return {}; }
    Holdwell::AutoPtrC<Actwell::ScriptableObjectBase> GetScriptableObject() const override { return {}; }
    void GetSegments(vosk::InserterT<const Holdwell::CoPtr<KelmarDef::ISegment>&>&) const override {}
    String GetSqlDest() const override { return {}; }
    Holdwell::CoPtrC<KelmarDef::ITag> GetTitleTag1() const override { return {}; }
    String GetTitleTag1ID() const override { return {}; }
    Holdwell::CoPtrC<KelmarDef::ITag> GetTitleTag2() const override { return {}; }
    String GetTitleTag2ID() const override { return {}; }
    Holdwell::CoPtrC<KelmarDef::ITag> GetTitleTag3() const override { return {}; }
    String GetTitleTag3ID() const override { return {}; }
    bool HasRootBlockDef() const override { return {}; }
    void WriteXML(Markwell::XMLWriteStream&) const override {}
    void SetDefinitionSet(KelmarDef::IDefinitionSet*) override {}
    void SetRootBlockDef(Holdwell::CoPtr<KelmarDef::IBlockDef>) override {}
    void SetSqlDest(const String&) override {}

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        if (Holdwell::AnswerInterface<KelmarDef::IDocumentDef>(iid, this, object))
            return S_OK;
        *object = nullptr;
        return E_NOINTERFACE;
    }
};

} // namespace KelmarTest
