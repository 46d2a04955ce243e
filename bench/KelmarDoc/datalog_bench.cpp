// Appending to a data-log journal: 10,000 lock entries, and 1,000 saves of a document
// of 50 fields (the shape of the XML benchmarks' documents), every entry in the file
// when its call returns; beside libxml2's xmlTextWriter writing the same elements to
// a file with a flush after each entry.
#include "bench_documentset.h"
#include "kelmardoc_MemoryStore.h"

#include <kelmardoc_datalogs.h>
#include <kelmardoc_persistentdocument.h>

#include <benchmark/benchmark.h>
#include <libxml/xmlwriter.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

using namespace KelmarDocBench;

// Compares a data-log writer with xmlTextWriter on two kinds of entry, locks and whole documents.
// Each pass opens a writer on the journal path, appends all entries and closes it again, so
// opening and closing are timed too. After the loop a benchmark reports the file's size and then
// removes it. All four use the same path, which works because they run one after another.
constexpr int kLocks = 10000;
constexpr int kSaves = 1000;
// A constant, so the peer spends no time on reading or formatting a clock.
constexpr const char* kTimestamp = "125911584000000000";

// The process id keeps benchmark processes that run at the same time from writing to each other's
// journal. The path is computed once, so writing, measuring and removing refer to the same file.
const std::string& JournalPath()
{
    static const std::string path =
        (std::filesystem::temp_directory_path() / ("bench_datalog_" + std::to_string(::getpid()) + ".xml"))
            .string();
    return path;
}

String JournalName()
{
    return String(Textura::StringT<char>(JournalPath().c_str()));
}

// The type is padded with blanks to 8 characters and followed by the 8 digits of n: LockKey(7) is
// FOND, four blanks and 00000007.
KelmarDef::DocKey LockKey(int n)
{
    return KelmarDef::DocKey(String((u"FOND    " + KeyValue(n)).c_str()));
}

void BM_DataLogSetDocumentLock(benchmark::State& state)
{
    const String user(u"user01");
    for (auto _ : state) {
        const Holdwell::CoPtr<KelmarDoc::IDataLogWriter> writer =
            KelmarDoc::CreateDataLogWriter(JournalName(), String(u"Bench"), true);
        // The key object is built inside the timed loop here, whereas the peer prepares its key
        // texts in advance.
        for (int n = 0; n < kLocks; ++n)
            writer->SetDocumentLock(LockKey(n), KelmarDoc::lsReadOnly, user);
    }
    // Read after the loop, when the last pass's writer handle has gone out of scope, and before
    // the file is removed.
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(JournalPath()));
    state.SetItemsProcessed(state.iterations() * kLocks);
    std::filesystem::remove(JournalPath());
}
BENCHMARK(BM_DataLogSetDocumentLock)->Unit(benchmark::kMillisecond);

// Borrows the string's buffer. A temporary may be passed, as it lives until the end of the full
// call expression.
const auto X = [](const std::string& text) { return reinterpret_cast<const xmlChar*>(text.c_str()); };

// A journal opened as the writer opens one, for the peer.
xmlTextWriterPtr NewPeerJournal()
{
    // Opening truncates an existing file, so each pass starts an empty journal. The 0 turns
    // compression off.
    const xmlTextWriterPtr w = xmlNewTextWriterFilename(JournalPath().c_str(), 0);
    xmlTextWriterSetIndent(w, 1);
    xmlTextWriterSetIndentString(w, BAD_CAST "  ");
    xmlTextWriterStartDocument(w, "1.0", "UTF-8", nullptr);
    xmlTextWriterStartElement(w, BAD_CAST "DataLog");
    xmlTextWriterWriteAttribute(w, BAD_CAST "ConnectionDef", BAD_CAST "Bench");
    // Puts the declaration and the opening DataLog tag into the output before the first entry. The
    // element stays open, and entries become its children.
    xmlTextWriterFlush(w);
    return w;
}

void ClosePeerJournal(xmlTextWriterPtr w)
{
    // Closes whatever elements are still open, here DataLog. Freeing the writer afterwards also
    // closes the file.
    xmlTextWriterEndDocument(w);
    xmlFreeTextWriter(w);
}

void BM_DataLogSetDocumentLock__xmlTextWriter(benchmark::State& state)
{
    std::vector<std::string> keys;
    for (int n = 0; n < kLocks; ++n)
        keys.push_back(Narrow(u"FOND    " + KeyValue(n)));
    for (auto _ : state) {
        const xmlTextWriterPtr w = NewPeerJournal();
        for (const std::string& key : keys) {
            xmlTextWriterStartElement(w, BAD_CAST "SetDocumentLock");
            xmlTextWriterWriteAttribute(w, BAD_CAST "Timestamp", BAD_CAST kTimestamp);
            xmlTextWriterWriteAttribute(w, BAD_CAST "DocKey", X(key));
            xmlTextWriterWriteAttribute(w, BAD_CAST "LockState", BAD_CAST "lsReadOnly");
            xmlTextWriterWriteAttribute(w, BAD_CAST "LockUserID", BAD_CAST "user01");
            xmlTextWriterEndElement(w);
            // Flushing per entry, not once at the end, is what makes the peer's work comparable to
            // a log whose entries are in the file when the call returns.
            xmlTextWriterFlush(w);
        }
        ClosePeerJournal(w);
    }
    // The size of a single pass, because each pass overwrites the file of the one before.
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(JournalPath()));
    state.SetItemsProcessed(state.iterations() * kLocks);
    std::filesystem::remove(JournalPath());
}
BENCHMARK(BM_DataLogSetDocumentLock__xmlTextWriter)->Unit(benchmark::kMillisecond);

void BM_DataLogSaveDocument(benchmark::State& state)
{
    // Declared before the document made from it, so it is destroyed after that document.
    const Holdwell::AutoPtr<KelmarDocTest::MemorySession> session(
        new KelmarDocTest::MemorySession(Holdwell::CoPtrC<KelmarDef::IDefinitionSet>(Definitions())));
    Holdwell::CoPtrC<KelmarDef::IDocumentDef> definition;
    Definitions()->FindDocumentDef(String(u"FOND"), definition);
    const KelmarDoc::PersistentDocumentPtr document =
        session->CreateDocument(definition, KelmarDef::DocKey(String((u"FOND    " + KeyValue(1)).c_str())));
    const KelmarDoc::BlockPtr root = document->GetRootBlock();
    // With d = 0 and b = 0, Fill writes the key 00000001, matching the number in the document key.
    // The two child blocks get 2 and 3, and the three blocks have 20 + 20 + 10 = 50 fields.
    Fill(root, 0, 0, kBlockFields[0]);
    for (int b = 1; b < 3; ++b)
        Fill(root->CreateChildBlock(SeriesDef()), 0, b, kBlockFields[b]);
    const KelmarDoc::PersistentDocumentPtrC saved(document);
    for (auto _ : state) {
        const Holdwell::CoPtr<KelmarDoc::IDataLogWriter> writer =
            KelmarDoc::CreateDataLogWriter(JournalName(), String(u"Bench"), true);
        // The same unchanged document is saved each time, so building it does not enter the
        // timing.
        for (int n = 0; n < kSaves; ++n)
            writer->SaveDocument(saved, KelmarDoc::lsFree, String());
    }
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(JournalPath()));
    state.SetItemsProcessed(state.iterations() * kSaves);
    std::filesystem::remove(JournalPath());
}
BENCHMARK(BM_DataLogSaveDocument)->Unit(benchmark::kMillisecond);

void BM_DataLogSaveDocument__xmlTextWriter(benchmark::State& state)
{
    // The blocks of the document: type and fields, as the document writer writes them.
    std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>> blocks;
    // All texts are prepared here, so the timed loop only writes them. Keys and values follow Fill
    // for document 0.
    for (int b = 0; b < 3; ++b) {
        std::vector<std::pair<std::string, std::string>> fields;
        fields.emplace_back("KEY", Narrow(KeyValue(b + 1)));
        for (int f = 1; f < kBlockFields[b]; ++f)
            fields.emplace_back(Narrow(FieldTag(f)), Narrow(Value(0, b, f)));
        blocks.emplace_back(b == 0 ? "FOND" : "SER", fields);
    }
    // Leaves its kx:Block element open so that the caller can nest further blocks in it; each call
    // needs a matching xmlTextWriterEndElement later.
    const auto writeBlock = [&](xmlTextWriterPtr w, int b) {
        xmlTextWriterStartElement(w, BAD_CAST "kx:Block");
        xmlTextWriterWriteAttribute(w, BAD_CAST "Type", X(blocks[b].first));
        xmlTextWriterWriteAttribute(w, BAD_CAST "FieldsCount", X(std::to_string(blocks[b].second.size())));
        for (const auto& [tag, value] : blocks[b].second) {
            xmlTextWriterStartElement(w, BAD_CAST "kx:Field");
            xmlTextWriterWriteAttribute(w, BAD_CAST "Type", X(tag));
            xmlTextWriterWriteAttribute(w, BAD_CAST "Value", X(value));
            xmlTextWriterEndElement(w);
        }
    };
    for (auto _ : state) {
        const xmlTextWriterPtr w = NewPeerJournal();
        for (int n = 0; n < kSaves; ++n) {
            xmlTextWriterStartElement(w, BAD_CAST "SaveDocument");
            xmlTextWriterWriteAttribute(w, BAD_CAST "Timestamp", BAD_CAST kTimestamp);
            xmlTextWriterWriteAttribute(w, BAD_CAST "LockState", BAD_CAST "lsFree");
            xmlTextWriterStartElement(w, BAD_CAST "kx:Document");
            xmlTextWriterWriteAttribute(w, BAD_CAST "xmlns:kx",
                                        BAD_CAST "http://kelmar.org/Kelmar/DefService/XMLSchema");
            xmlTextWriterWriteAttribute(w, BAD_CAST "DocKey", BAD_CAST "FOND    00000001");
            // Written out by hand as the sum of kBlockFields, so it has to be changed together
            // with that array.
            xmlTextWriterWriteAttribute(w, BAD_CAST "FieldsCount", BAD_CAST "50");
            // Block 1 is opened inside the root block and closed before block 2 is opened, which
            // makes the two siblings. The ends after block 2 close it, the root block, the
            // document and the entry, leaving only DataLog open for the next entry.
            writeBlock(w, 0);
            writeBlock(w, 1);
            xmlTextWriterEndElement(w);
            writeBlock(w, 2);
            xmlTextWriterEndElement(w);
            xmlTextWriterEndElement(w); // root block
            xmlTextWriterEndElement(w); // document
            xmlTextWriterEndElement(w); // entry
            xmlTextWriterFlush(w);
        }
        ClosePeerJournal(w);
    }
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(JournalPath()));
    state.SetItemsProcessed(state.iterations() * kSaves);
    std::filesystem::remove(JournalPath());
}
BENCHMARK(BM_DataLogSaveDocument__xmlTextWriter)->Unit(benchmark::kMillisecond);

} // namespace
