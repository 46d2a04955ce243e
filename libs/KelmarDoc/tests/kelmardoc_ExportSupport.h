// The fixture of the exporter tests: the definition set of tests/data/exports.xml in
// English, a memory-store session whose document service records every selection
// and hands out fixture documents by key, a reference service that answers the
// sources of documents from a table, and a recorder of the exporter's events.
#pragma once

#include "kelmardoc_MemoryStore.h"
#include "kelmardoc_SessionSupport.h"
#include "kelmardoc_TestSupport.h"

#include <kelmardoc_documentqueries.h>
#include <kelmardoc_documentreferenceservice.h>
#include <kelmardoc_exporters.h>

#include <Askwell_QueryParam.h>
#include <Holdwell_ComObj.h>

#include <kelmar/testing/Files.h>
#include <kelmar/testing/PinnedLocale.h>
#include <platform/registry_testing.h>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace KelmarDocTest {

using KelmarDoc::DocumentExporterBase;

// "EXP     00000007"
inline KelmarDef::DocKey ExportKey(int n, const char16_t* type = u"EXP")
{
    // Blanks fill the type up to eight characters; a longer type is kept whole, and the number
    // then starts further right.
    String text(type);
    while (text.Length() < 8)
        text += u" ";
    // The leading zeros let keys of one type compare as plain text in the order of their numbers,
    // which the comparison in SelectDocuments needs.
    return KelmarDef::DocKey(text + String::_Format(u"%08d", n));
}

inline KelmarDoc::KeyRange ExportRange(int from, int to, const char16_t* type = u"EXP")
{
    // The ends are handed over as plain numbers, without the padding of ExportKey: ExportRange(2,
    // 5) builds block keys of segment EXP from the texts "2" and "5".
    return KelmarDoc::KeyRange(KelmarDef::BlockKey(type, String().FromInt(from)),
                               KelmarDef::BlockKey(type, String().FromInt(to)));
}

// One selection as the document service saw it.
struct Selection
{
    std::string definition;
    std::string filter; // the SQL text, then " NAME=value" per parameter
    std::string order;
    // -1 marks a value that was not recorded; SelectDocuments overwrites it with what the query
    // holds.
    int right = -1;
    int criterion = -1;
    bool clients = true;
    bool pool = true;
    bool errorHandler = false;
};

// Answers selections and key lookups from a list the test fills, and notes each request.
// ExportSession installs it as the session's document service, so an exporter reaches it by way of
// the session.
class RecordingDocumentService : public MemoryDocumentService
{
public:
    using MemoryDocumentService::MemoryDocumentService;

    // Hands over the fixture documents of the query's definition whose keys lie
    // between the filter's two parameters (all of them without parameters), in the
    // order they were added.
    void SelectDocuments(KelmarDoc::DocumentInserter& inserter, const KelmarDoc::DocumentQuery& query,
                         const OnError& onError) override
    {
        // The cast to a reference throws std::bad_cast for another kind of query, so a selection
        // of the wrong type cannot pass unnoticed.
        const auto& select = dynamic_cast<const KelmarDoc::DocumentSelectQuery&>(query);
        Selection seen;
        seen.definition = Text(select.GetDocumentDef()->GetID());
        std::vector<std::u16string> bounds;
        if (!select.GetFilter().IsNull()) {
            seen.filter = Text(select.GetFilter()->GetSQL());
            // The order of the parameters counts: the first two values become the lower and the
            // upper bound below, whatever their names are.
            for (Askwell::QueryParamIterator it = select.GetFilter()->GetParams(); !it.AtEnd(); it.Next()) {
                String value;
                ZEPT::Convert(value, it.c_At()->GetValue());
                seen.filter += " " + Text(it.c_At()->GetName()) + "=" + Text(value);
                bounds.push_back(KelmarTest::Wide(value));
            }
        }
        seen.order = Text(select.GetOrderBy());
        seen.right = select.GetAccessRight();
        seen.criterion = select.GetDocAdditionCriterion();
        seen.clients = select.GetConsiderDocumentClients();
        seen.pool = select.GetAllowAddToPool();
        seen.errorHandler = !onError.IsEmpty();
        // Recorded before an error is reported or a document is handed over, so the entry is there
        // even if the inserter stops the selection early.
        selections.push_back(seen);
        // The error does not end the selection: the documents chosen below are still handed over
        // after it.
        if (!failSelection.empty())
            onError(this, String(failSelection.c_str()));

        std::vector<PersistentDocumentPtr> chosen;
        for (const PersistentDocumentPtr& document : fixture) {
            const std::u16string key = KelmarTest::Wide(document->GetKey().GetText());
            if (document->GetDocumentDef()->GetID() != select.GetDocumentDef()->GetID())
                continue;
            // Both bounds are inclusive and compared as text. With bounds "EXP     00000002" and
            // "EXP     00000004" the documents 2, 3 and 4 pass. A single parameter restricts
            // nothing, and those after the second are only recorded.
            if (bounds.size() >= 2 && (key < bounds[0] || key > bounds[1]))
                continue;
            chosen.push_back(document);
        }
        // The inserter is told the number of documents before the first is added, which is why
        // they are gathered in a list of their own first.
        inserter.Reset();
        inserter.Alloc(static_cast<int>(chosen.size()));
        for (const PersistentDocumentPtr& document : chosen) {
            // Asked before each document, so a request to stop leaves out all those that remain.
            if (inserter.TerminateRequested())
                return;
            inserter.Add(document, {});
        }
    }

    // Goes by the key's text alone and ignores the definition passed in. The first match in the
    // order of adding wins; without one the answer is false and the out parameter stays as it was.
    bool FindDocumentByKey(const DocumentDefPtrC&, const DocKey& key, PersistentDocumentPtr& out,
                           StringArrayPtr, bool) override
    {
        // Noted before the search, so failed lookups are listed too.
        found.push_back(Text(key.GetText()));
        for (const PersistentDocumentPtr& document : fixture)
            if (document->GetKey().GetText() == key.GetText()) {
                out = document;
                return true;
            }
        return false;
    }

    // Both SelectDocuments and FindDocumentByKey answer from this list. ExportFixture::Add fills
    // it and the fixture's destructor empties it.
    std::vector<PersistentDocumentPtr> fixture;
    std::vector<Selection> selections;
    std::vector<std::string> found; // the keys looked up
    std::string failSelection;      // reported through the error handler when set
};

// Sources by referring key text; records "realize <key>" for every refresh.
class TableReferenceService : public Holdwell::UnknownImplBase, public KelmarDoc::IDocumentReferenceService
{
public:
    using Holdwell::UnknownImplBase::AddRef;
    using Holdwell::UnknownImplBase::QueryInterface;
    using Holdwell::UnknownImplBase::Release;

    // Reports success but leaves the field unchanged.
    bool ApplyReferenceData(Holdwell::AutoPtr<KelmarDoc::Field>, Holdwell::CoPtrC<ZEPT::IProperties>) override
    {
        return true;
    }
    // This and the next two lookups answer false and leave their out parameters alone; the table
    // serves only FindReferenceSourceDocuments.
    bool GetReferenceData(Holdwell::AutoPtrC<KelmarDoc::Field>, KelmarDef::DocKey&, KelmarDef::BlockKey&,
                          Holdwell::CoPtrC<ZEPT::IProperties>&) override
    {
        return false;
    }
    bool GetReferenceDataSet(const KelmarDef::DocKey&, Holdwell::CoPtrC<ZEPT::IProperties>&) override
    {
        return false;
    }
    bool FindReferenceSource(Holdwell::AutoPtrC<KelmarDef::Reference>, const String&, KelmarDef::DocKey&,
                             KelmarDef::BlockKey&) override
    {
        return false;
    }
    bool FindReferenceSourceDocuments(const KelmarDef::DocKey& key,
                                      vosk::InserterT_<const KelmarDef::DocKey&> receiver) override
    {
        // Searched with find, not operator[], so that asking for an unknown key adds no entry to
        // the table.
        const auto it = sources.find(Text(key.GetText()));
        if (it == sources.end())
            return false;
        for (const KelmarDef::DocKey& source : it->second)
            receiver.Add(source);
        // A key entered with an empty list answers false, just like a key that is not in the
        // table.
        return !it->second.empty();
    }
    bool RealizeBlockReferences(Holdwell::AutoPtr<KelmarDoc::Block> block, bool recursive,
                                const KelmarDoc::OnBrokenReference&) override
    {
        // A recursive call is told apart by a suffix: for document 7 the line is "realize EXP
        // 00000007 below".
        calls.push_back("realize " + Text(block->GetDocument()->GetKey().GetText()) +
                        (recursive ? " below" : ""));
        // Claims success without touching the block, so the document is exported with the values
        // the test gave it.
        return true;
    }
    bool RealizeReference(Holdwell::AutoPtr<KelmarDoc::Field>, KelmarDef::DocKey&, KelmarDef::BlockKey&,
                          const KelmarDoc::OnBrokenReference&) override
    {
        return false;
    }
    void StoreReferenceLinks(const KelmarDef::DocKey&) override {}
    // Stays false whatever is set, since the setter below does nothing.
    bool GetCachingEnabled() override { return false; }
    void SetCachingEnabled(bool) override {}

    // The full key text is the index, blanks and zeros included, as ExportKey builds it.
    std::map<std::string, std::vector<KelmarDef::DocKey>> sources;
    std::vector<std::string> calls;

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        // On a match the call fills in the pointer itself; otherwise it is cleared before the
        // failure is returned, as COM requires.
        if (Holdwell::AnswerInterface<KelmarDoc::IDocumentReferenceService>(iid, this, object))
            return S_OK;
        *object = nullptr;
        return E_NOINTERFACE;
    }
};

// A memory session with two replacements: the recording document service, and a service
// environment that also offers the table of references.
class ExportSession : public MemorySession
{
public:
    // The base class's GetServices is named explicitly: the override below reads the member
    // services, which is still being initialised at this point.
    explicit ExportSession(const Holdwell::CoPtrC<KelmarDef::IDefinitionSet>& definitions)
        : MemorySession(definitions),
          services(new Holdwell::UnknownImplT<Services>(MemorySession::GetServices()))
    {
        // One object under two pointers: recording gives tests access to its lists, while the base
        // class's documents makes it the service in use.
        recording = Holdwell::AutoPtr<RecordingDocumentService>(new RecordingDocumentService(this));
        documents = Holdwell::AutoPtr<MemoryDocumentService>(recording);
    }

    Holdwell::CoPtr<vosk::IServiceEnvironment> GetServices() const override
    {
        // The member keeps its own reference, hence the flag that makes the returned pointer take
        // another one.
        return Holdwell::CoPtr<vosk::IServiceEnvironment>(services.Get(), true);
    }

    // Tests fill the sources and read the calls here.
    TableReferenceService& References() const { return *services->service; }

    using Services = ServiceOverlay<KelmarDoc::IDocumentReferenceService, TableReferenceService>;
    Holdwell::CoPtr<Holdwell::UnknownImplT<Services>> services;
    Holdwell::AutoPtr<RecordingDocumentService> recording;
};

// The exporter's events as lines: "status <text>", "exported <key>", "log <text>",
// "progress <n>", "error <text>", "warning <text>", "skipped <text>".
class EventLog
{
public:
    // The exporter's events are bound to this very object, so the log must stay in place and alive
    // for as long as the exporter can raise them.
    void Attach(DocumentExporterBase& exporter)
    {
        exporter.OnStatusMessage.Bind<EventLog, &EventLog::Status>(this);
        exporter.OnDocumentExported.Bind<EventLog, &EventLog::Exported>(this);
        exporter.OnLogMessage.Bind<EventLog, &EventLog::Log>(this);
        exporter.OnProgress.Bind<EventLog, &EventLog::Progress>(this);
        exporter.OnError.Bind<EventLog, &EventLog::Error>(this);
        exporter.OnWarning.Bind<EventLog, &EventLog::Warning>(this);
    }

    // All kinds of events share one list, so a test can check their order relative to each other.
    // Nothing clears it between runs.
    std::vector<std::string> lines;

private:
    void Status(DocumentExporterBase*, const String& text) { lines.push_back("status " + Text(text)); }
    void Exported(DocumentExporterBase*, const String& key) { lines.push_back("exported " + Text(key)); }
    void Log(DocumentExporterBase*, const String& text) { lines.push_back("log " + Text(text)); }
    void Progress(DocumentExporterBase*, long long n) { lines.push_back("progress " + std::to_string(n)); }
    void Error(DocumentExporterBase*, const String& text) { lines.push_back("error " + Text(text)); }
    void Warning(DocumentExporterBase*, const String& text) { lines.push_back("warning " + Text(text)); }
};

// A test adds documents, configures an exporter, runs it, and then reads the written file, the
// event lines and the recorded selections.
class ExportFixture : public ::testing::Test
{
protected:
    using SortFields = KelmarDoc::ExternalDocumentSorter::SortFieldTags;
    using Sets = std::vector<Holdwell::AutoPtrC<KelmarDoc::KeyRangeSet>>;

    ExportFixture()
        : definitions(LoadDefinitions("exports.xml")),
          session(new ExportSession(Holdwell::CoPtrC<KelmarDef::IDefinitionSet>(definitions)))
    {
        // Set after the session is built; the session was given this same definition set.
        definitions->SetLanguage(0x409);
    }
    // The list belongs to the session's own service, so the documents would otherwise last until
    // the session itself is being destroyed, though it has to outlive them.
    ~ExportFixture() override { session->recording->fixture.clear(); }

    Holdwell::CoPtrC<KelmarDef::IDocumentDef> Def(const char16_t* id) const
    {
        Holdwell::CoPtrC<KelmarDef::IDocumentDef> def;
        // A failed expectation does not end the test: an unknown ID is reported and a null
        // definition returned.
        EXPECT_TRUE(definitions->FindDocumentDef(String(id), def));
        return def;
    }
    // A fixture document of key n; the service hands documents out in the order they
    // were added.
    PersistentDocumentPtr Add(int n, std::vector<std::pair<const char16_t*, const char16_t*>> fields = {},
                              const char16_t* type = u"EXP")
    {
        // The type serves both as the ID of the definition and as the first part of the key, so
        // the two agree.
        const PersistentDocumentPtr document = session->CreateDocument(Def(type), ExportKey(n, type));
        for (const auto& [tag, value] : fields)
            document->GetRootBlock()->SetChildFieldValue(tag, value);
        // From here on the service finds the document; until then it is known only to the caller.
        session->recording->fixture.push_back(document);
        return document;
    }
    static Holdwell::AutoPtrC<KelmarDoc::KeyRangeSet> Set(std::vector<KelmarDoc::KeyRange> ranges)
    {
        // Filled through a pointer to non-const, then returned as const, the form that Run takes.
        Holdwell::AutoPtr<KelmarDoc::KeyRangeSet> set(new KelmarDoc::KeyRangeSet);
        for (const KelmarDoc::KeyRange& range : ranges)
            set->AddRange(range);
        return Holdwell::AutoPtrC<KelmarDoc::KeyRangeSet>(set);
    }
    static void SortBy(SortFields& fields, const char16_t* definition, std::vector<const char16_t*> tags)
    {
        // The tags keep the order given and are stored under the ID of the definition they sort;
        // call once per definition.
        Holdwell::RefDataPtr<vosk::ArrayT<String>> list(new vosk::ArrayT<String>);
        for (const char16_t* tag : tags)
            list->Add(String(tag));
        fields.Set(String(definition), list);
    }
    // Must come before Run, which itself passes neither definitions nor session to the exporter.
    void Configure(DocumentExporterBase& exporter)
    {
        exporter.SetDefinitionSet(Holdwell::CoPtrC<KelmarDef::IDefinitionSet>(definitions));
        exporter.SetSession(Holdwell::AutoPtr<KelmarDoc::Session>(session));
        events.Attach(exporter);
    }
    void Run(DocumentExporterBase& exporter, const std::string& file, const Sets& list,
             const SortFields& fields = SortFields(), Markwell::XMLEncoding encoding = Markwell::XMLUTF8)
    {
        // The exporter takes iterators over the library's own array, so the list is copied. The
        // iterators point to this local array and to fields, both of which live until Process
        // returns.
        vosk::ArrayT<Holdwell::AutoPtrC<KelmarDoc::KeyRangeSet>> sets;
        for (const auto& set : list)
            sets.Add(set);
        exporter.Process(String(Textura::StringT<char>(Path(file).c_str())),
                         DocumentExporterBase::KeyRangeSetsIterator(
                             vosk::ArrayIteratorT<Holdwell::AutoPtrC<KelmarDoc::KeyRangeSet>>(&sets)),
                         DocumentExporterBase::SortFieldsIterator(&fields), encoding);
    }
    // Names are relative to the temporary folder; Run, Read and Exists all resolve them there, so
    // the same short name serves for writing and checking.
    std::string Path(const std::string& file) const { return folder.Path(file).string(); }
    std::string Read(const std::string& file) const { return KelmarTest::ReadFile(folder.Path(file)); }
    bool Exists(const std::string& file) const { return std::filesystem::exists(folder.Path(file)); }
    const std::vector<Selection>& Selections() const { return session->recording->selections; }

    // Declared first, so it is in place before the definitions and the session are created and
    // goes only after them.
    platform::TemporaryRegistry registry_;
    // 1033 is 0x409 in decimal, the same English that the constructor sets for the definitions.
    KelmarTest::PinnedLocale locale_{1033};
    KelmarTest::TemporaryFolder folder{"kelmardoc-exports"};
    KelmarDef::DefinitionSetPtr definitions;
    // Declared after the definitions and before any document: it outlives them.
    Holdwell::AutoPtr<ExportSession> session;
    EventLog events;
};

} // namespace KelmarDocTest
