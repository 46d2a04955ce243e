// A document hands its index terms to an inserter: GenerateAutomaticIndexTerms over
// 10,000 fields of running text (1,000 blocks of ten repetitions of TXT) into an
// inserter that cuts each source's text with the fields' term reader and counts the
// terms, beside ICU's word break iterator counting the words of the same texts.
#include "bench_definitions.h"

#include <kelmardoc_block.h>
#include <kelmardoc_document.h>
#include <kelmardoc_field.h>
#include <kelmardoc_indexterms.h>

#include <Holdwell_ComObj.h>
#include <KelmarDef_DefinitionSet.h>
#include <KelmarDef_IndexDef.h>
#include <KelmarDef_IndexSection.h>
#include <KelmarDef_XMLDefReader.h>
#include <Streams_MemTypedStreams.h>

#include <benchmark/benchmark.h>
#include <unicode/ubrk.h>

#include <random>
#include <string>
#include <vector>

namespace {

using String = Textura::StringT<char16_t>;

// With kFieldsPerBlock this fixes both the number of texts generated and the number used up: 1,000
// times 10 is 10,000.
constexpr int kBlocks = 1000;
constexpr int kFieldsPerBlock = 10;

// The index entry on TXT ties it to the section Words, whose delimiters are blank, full stop,
// comma, semicolon and colon; KEY has no index entry. CountingInserter looks up Main and Words by
// these names, so a renamed ID must change there too.
const KelmarDef::DefinitionSetPtr& Definitions()
{
    static const KelmarDef::DefinitionSetPtr set = [] {
        const std::string xml =
            "<kx:DefinitionSet xmlns:kx=\"http://kelmar.org/Kelmar/DefService/XMLSchema\" Name=\"Bench\">"
            "<kx:Tags><kx:Tag ID=\"KEY\"/><kx:Tag ID=\"TXT\"/></kx:Tags>"
            "<kx:IndexDefs><kx:IndexDef ID=\"Main\"><kx:IndexSections>"
            "<kx:IndexSection ID=\"Words\" Delimiters=\"&#x20;.,;:\"/>"
            "</kx:IndexSections></kx:IndexDef></kx:IndexDefs>"
            "<kx:Segments><kx:Segment ID=\"S\" KeyTag=\"KEY\"><kx:FieldDefs><kx:FieldDef Tag=\"KEY\"/>"
            "<kx:FieldDef Tag=\"TXT\" Repeated=\"true\"><kx:IndexEntry Section=\"Words\"/></kx:FieldDef>"
            "</kx:FieldDefs></kx:Segment></kx:Segments>"
            "<kx:DocumentDefs><kx:DocumentDef SqlDest=\"F\"><kx:BlockDef ID=\"FOND\" Segment=\"S\">"
            "<kx:BlockDef ID=\"SER\" Segment=\"S\"/></kx:BlockDef></kx:DocumentDef></kx:DocumentDefs>"
            "</kx:DefinitionSet>";
        return KelmarDocBench::ReadDefinitions(xml);
    }();
    return set;
}

// Sentences of archival description: 8 to 20 words, commas now and then, a full stop.
std::vector<std::u16string> RunningTexts()
{
    static const char16_t* const words[] = {u"letters",  u"of",         u"the",    u"mayor",   u"to",
                                            u"council",  u"concerning", u"bridge", u"repairs", u"and",
                                            u"tolls",    u"archive",    u"deeds",  u"Zürich",  u"parish",
                                            u"register", u"1848",       u"minutes"};
    // A fixed seed gives the same texts on every run, so term counts and times can be compared
    // between runs.
    std::mt19937 random(4711);
    std::vector<std::u16string> texts;
    for (int i = 0; i < kBlocks * kFieldsPerBlock; ++i) {
        std::u16string text;
        // The remainder runs from 0 to 12, which gives 8 to 20 words.
        const int count = 8 + static_cast<int>(random() % 13);
        for (int w = 0; w < count; ++w) {
            // No separator before the first word; after that about one in seven is a comma with a
            // blank, so that two delimiters stand side by side.
            if (w > 0)
                text += random() % 7 == 0 ? u", " : u" ";
            // The divisor is the number of words in the table, so words can be added without
            // changing this line.
            text += words[random() % (sizeof words / sizeof *words)];
        }
        text += u'.';
        texts.push_back(text);
    }
    return texts;
}

// Made once and shared: the document is filled from these strings and ICU walks the same ones, so
// both sides cut identical text.
const std::vector<std::u16string>& Texts()
{
    static const std::vector<std::u16string> texts = RunningTexts();
    return texts;
}

KelmarDoc::DocumentPtr BuildDocument()
{
    const Holdwell::CoPtrC<KelmarDef::IBlockDef> rootDef = KelmarDocBench::RootDef(Definitions());
    const Holdwell::CoPtrC<KelmarDef::IBlockDef> seriesDef = KelmarDocBench::SeriesDef(Definitions());
    const KelmarDoc::DocumentPtr document(new KelmarDoc::Document(false));
    const KelmarDoc::BlockPtr root = document->CreateRootBlock(rootDef);
    root->CreateChildField(u"KEY", String(u"1"));
    // Runs on across the blocks: block b takes the texts from 10 * b on, so field 4 of block 3
    // gets text 34. The last field takes text 9,999, the last there is.
    std::size_t next = 0;
    for (int b = 0; b < kBlocks; ++b) {
        const KelmarDoc::BlockPtr block = root->CreateChildBlock(seriesDef);
        // The root has key 1, so the children get 2 to 1,001 and no key occurs twice.
        block->CreateChildField(u"KEY", String().FromInt(b + 2));
        for (int f = 0; f < kFieldsPerBlock; ++f) {
            const std::u16string& text = Texts()[next++];
            block->CreateChildField(u"TXT", String(text.c_str(), static_cast<int>(text.size())));
        }
    }
    return document;
}

// Cuts every source's text with its field's term reader and counts the terms.
class CountingInserter : public Holdwell::UnknownImplBase, public KelmarDoc::IIndexTermInserter
{
public:
    // Fetches the delimiters and their mode once, so that Add does not look them up for every
    // source. The section is used straight away, so Words must exist in the definitions.
    CountingInserter()
    {
        Definitions()->FindIndexDef(String(u"Main"), m_pIndexDef);
        KelmarDef::IndexSectionPtrC section;
        Definitions()->FindIndexSection(String(u"Words"), section);
        m_Delimiters = section->GetDelimiters();
        m_Mode = section->GetDelimiterMode();
    }

    // Receives one source per call, asks it for the term source interface and lets the source's
    // own field cut the text. The words themselves are dropped; only their number is kept.
    void Add(const Holdwell::CoPtrC<IUnknown>& term) override
    {
        const Holdwell::CoPtrC<KelmarDoc::IIndexTermSource> source(term);
        const String text = source->GetTermValue();
        Streams::MemTextReadStreamT<char16_t> stream(text);
        String word;
        // Passed to every ReadIndexTerm call for this text and started again at -1 for the next
        // source, so no state passes from one text to another.
        int counter = -1;
        const KelmarDoc::FieldPtrC field = source->GetField();
        // Each call takes the next term from the stream and overwrites word; the loop ends when
        // the reader returns false.
        while (field->ReadIndexTerm(word, counter, stream, m_Delimiters, m_Mode))
            ++count;
    }
    void BeginProcessing(const Holdwell::AutoPtrC<KelmarDoc::Document>&) override {}
    bool CanIndexField(const Holdwell::AutoPtrC<KelmarDoc::Field>&) const override { return true; }
    void EndProcessing() override {}
    Holdwell::AutoPtrC<KelmarDef::IndexDef> GetIndexDef() const override { return m_pIndexDef; }

    // Never reset here: it starts at 0 with each new inserter and grows over all the sources given
    // to it.
    long long count = 0;

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        // Answers for the inserter interface; for other ids the out pointer is set to null along
        // with the error code, as COM requires.
        if (Holdwell::AnswerInterface<KelmarDoc::IIndexTermInserter>(iid, this, object))
            return S_OK;
        *object = nullptr;
        return E_NOINTERFACE;
    }

private:
    Holdwell::AutoPtrC<KelmarDef::IndexDef> m_pIndexDef;
    KelmarDef::DelimiterSetW m_Delimiters;
    // The initial value lasts only until the constructor puts in the mode of the section.
    KelmarDef::DelimiterModeEnum m_Mode = KelmarDef::dmNoBlank;
};

void BM_GenerateAutomaticIndexTerms(benchmark::State& state)
{
    const KelmarDoc::DocumentPtr document = BuildDocument();
    long long terms = 0;
    for (auto _ : state) {
        // The plain pointer is kept to read count, which the interface does not offer. The holder
        // keeps the object alive, so the pointer may be used only while the holder exists, that is
        // within this iteration.
        auto* inserter = new Holdwell::UnknownImplT<CountingInserter>;
        const KelmarDoc::IIndexTermInserterPtr holder(inserter);
        // The root has no TXT of its own; all 10,000 lie in its child blocks, so the call has to
        // reach down to them.
        document->GetRootBlock()->GenerateAutomaticIndexTerms(holder, true);
        terms = inserter->count;
        benchmark::DoNotOptimize(terms);
    }
    // The number of terms in one pass, not the sum over the iterations, since terms is overwritten
    // each time.
    state.counters["terms"] = static_cast<double>(terms);
    state.SetItemsProcessed(state.iterations() * kBlocks * kFieldsPerBlock);
}
BENCHMARK(BM_GenerateAutomaticIndexTerms)->Unit(benchmark::kMillisecond);

void BM_GenerateAutomaticIndexTerms__icu(benchmark::State& state)
{
    const std::vector<std::u16string>& texts = Texts();
    UErrorCode status = U_ZERO_ERROR;
    // Opened without a text and used for all of them, so opening it is not part of the measured
    // time.
    UBreakIterator* words = ubrk_open(UBRK_WORD, "en", nullptr, 0, &status);
    if (U_FAILURE(status)) {
        state.SkipWithError("ubrk_open failed");
        return;
    }
    long long terms = 0;
    for (auto _ : state) {
        // Starts again with each pass, so that the counter reported at the end covers one pass, as
        // in the benchmark above.
        terms = 0;
        for (const std::u16string& text : texts) {
            // The iterator refers to the caller's characters and does not copy them, so the text
            // must stay in place while it is walked; these strings live as long as the program.
            ubrk_setText(words, text.data(), static_cast<int32_t>(text.size()), &status);
            for (int32_t end = ubrk_next(words); end != UBRK_DONE; end = ubrk_next(words)) {
                // The status describes the piece that ends at this boundary. Values below the
                // limit mark blanks and punctuation: "bridge, 1848." falls into "bridge", the
                // comma, the blank, "1848" and the full stop, and counts as two terms.
                if (ubrk_getRuleStatus(words) >= UBRK_WORD_NONE_LIMIT)
                    ++terms;
            }
        }
        benchmark::DoNotOptimize(terms);
    }
    ubrk_close(words);
    state.counters["terms"] = static_cast<double>(terms);
    // Items are fields here and above, not terms, so the two rates stay comparable even if the two
    // sides cut words differently.
    state.SetItemsProcessed(state.iterations() * kBlocks * kFieldsPerBlock);
}
BENCHMARK(BM_GenerateAutomaticIndexTerms__icu)->Unit(benchmark::kMillisecond);

} // namespace
