// The fixture of the tests of stamps, copies, clones and input checks: the definition
// set of tests/data/copies.xml (read in English, 0x409), a stored document that
// stamps its blocks and makes keys as a session's document does, a library clock
// that stands still, content filters and rule sets made of lambdas and lists.
#pragma once

#include "kelmardoc_SessionSupport.h"

#include <kelmardoc_clock.h>
#include <kelmardoc_interfaces.h>

#include <Holdwell_ComObj.h>
#include <KelmarDef_GenerationRules.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace KelmarDocTest {

using UserID = KelmarUser::UserID;

inline const KelmarDef::DefinitionSetPtr& CopyDefinitions()
{
    static const KelmarDef::DefinitionSetPtr set = [] {
        KelmarDef::DefinitionSetPtr read = LoadDefinitions("copies.xml");
        read->SetLanguage(0x409);
        return read;
    }();
    return set;
}

// "FOND", "FOND.SER", "FOND.SER.FILE", "OTH" or "COD" of the copies fixture.
inline Holdwell::CoPtrC<KelmarDef::IBlockDef> CopyDef(const char16_t* path)
{
    return BlockDef(path, CopyDefinitions());
}

inline UserID User(const char16_t* id)
{
    return UserID(String(id));
}

inline std::string Text(const UserID& id)
{
    return Text(id.Get());
}

// 2024-03-<day> <hour>:00.
inline Chronel::DateTime At(int day, int hour)
{
    Chronel::DateTime time;
    time.Combine(2024, 3, day, hour, 0, 0, 0);
    return time;
}

// The library's clock stands at the time set last, for the life of the scope.
class FixedClock
{
public:
    explicit FixedClock(Chronel::DateTime now) : m_Previous(KelmarDoc::SetCurrentDateTimeFunction(&Read))
    {
        Set(now);
    }
    ~FixedClock() { KelmarDoc::SetCurrentDateTimeFunction(m_Previous); }
    FixedClock(const FixedClock&) = delete;
    FixedClock& operator=(const FixedClock&) = delete;

    void Set(Chronel::DateTime now) const { Now() = now; }

private:
    static Chronel::DateTime& Now()
    {
        static Chronel::DateTime now;
        return now;
    }
    static Chronel::DateTime Read() { return Now(); }

    KelmarDoc::CurrentDateTimeFunction m_Previous;
};

// A session's document: it stamps every block it makes at the library's clock (by
// "maker", owned by "maker") and makes keys 901, 902 ... of the definition's segment.
class StoredDocument : public KelmarDoc::PersistentDocument
{
public:
    StoredDocument() : PersistentDocument(false), session(new TestSession) {}

    KelmarDoc::SessionPtr GetSession() override { return session; }
    KelmarDoc::SessionPtrC GetSession() const override { return session; }
    bool IsNew() const override { return isNew; }
    void SetIsNew(bool value) override { isNew = value; }
    bool LoadByKey(const DocumentDefPtrC&, const DocKey&, const Holdwell::RefDataPtr<StringArray>&) override
    {
        return false; // the store holds nothing
    }

    BlockPtr CreateBlock(const BlockDefPtrC& blockDef, const KelmarDoc::DocNodeInsertSpec& place) override
    {
        const BlockPtr block = PersistentDocument::CreateBlock(blockDef, place);
        const Chronel::DateTime now = KelmarDoc::GetCurrentDateTime();
        block->SetCreationDate(now);
        block->SetChangeDate(now);
        block->SetCreatorID(User(u"maker"));
        block->SetChangerID(User(u"maker"));
        block->SetOwnerID(User(u"maker"), false);
        return block;
    }
    KelmarDef::BlockKey GenerateKey(const BlockDefPtrC& blockDef) const override
    {
        return KelmarDef::BlockKey(blockDef->GetSegmentID(), String().FromInt(++nextKey));
    }

    Holdwell::AutoPtr<TestSession> session;
    bool isNew = true;
    mutable int nextKey = 900;
};

using StoredDocumentPtr = Holdwell::AutoPtr<StoredDocument>;

// A stored document with a root block of the definition.
inline StoredDocumentPtr NewStoredDocument(const char16_t* rootDef = u"FOND")
{
    const StoredDocumentPtr document(new StoredDocument);
    document->CreateRootBlock(CopyDef(rootDef));
    return document;
}

// A plain document of the copies fixture with a root block of the definition.
inline DocumentPtr NewPlainDocument(const char16_t* rootDef = u"FOND")
{
    const DocumentPtr document(new KelmarDoc::Document(false));
    document->CreateRootBlock(CopyDef(rootDef));
    return document;
}

// Takes the nodes a predicate admits.
class LambdaFilter : public Holdwell::UnknownImplBase, public KelmarDoc::IDocumentContentFilter
{
public:
    bool CanCopyDocNode(const KelmarDoc::DocNodePtrC& node) const override { return admit(node); }

    std::function<bool(const KelmarDoc::DocNodePtrC&)> admit;

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        if (Holdwell::AnswerInterface<KelmarDoc::IDocumentContentFilter>(iid, this, object))
            return S_OK;
        *object = nullptr;
        return E_NOINTERFACE;
    }
};

inline KelmarDoc::IDocumentContentFilterPtrC Filter(std::function<bool(const KelmarDoc::DocNodePtrC&)> admit)
{
    const Holdwell::CoPtr<Holdwell::UnknownImplT<LambdaFilter>> filter(
        new Holdwell::UnknownImplT<LambdaFilter>);
    filter->admit = std::move(admit);
    return KelmarDoc::IDocumentContentFilterPtrC(filter);
}

// Literal rules by tag ID.
class LiteralRuleSet : public Holdwell::UnknownImplBase, public KelmarDef::IGenerationRuleSet
{
public:
    bool FindRule(const Textura::LightStringT<char16_t>& tagID,
                  KelmarDef::GenerationRulePtr& rule) const override
    {
        const auto found = rules.find(Textura::ToStdString(tagID));
        rule = found == rules.end() ? KelmarDef::GenerationRulePtr() : found->second;
        return found != rules.end();
    }
    void Add(const char16_t* tagID, const char16_t* value)
    {
        const Holdwell::CoPtr<KelmarDef::LiteralRule> rule = KelmarDef::LiteralRule::Create();
        rule->SetValue(String(value));
        rules[tagID] = KelmarDef::GenerationRulePtr(rule);
    }

    std::map<std::u16string, KelmarDef::GenerationRulePtr> rules;

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        if (Holdwell::AnswerInterface<KelmarDef::IGenerationRuleSet>(iid, this, object))
            return S_OK;
        *object = nullptr;
        return E_NOINTERFACE;
    }
};

// A rule set of literal rules, each pair a tag ID and its value.
inline Holdwell::CoPtr<KelmarDef::IGenerationRuleSet>
Rules(std::initializer_list<std::pair<const char16_t*, const char16_t*>> literals)
{
    const Holdwell::CoPtr<Holdwell::UnknownImplT<LiteralRuleSet>> set(
        new Holdwell::UnknownImplT<LiteralRuleSet>);
    for (const auto& [tag, value] : literals)
        set->Add(tag, value);
    return Holdwell::CoPtr<KelmarDef::IGenerationRuleSet>(set);
}

} // namespace KelmarDocTest
