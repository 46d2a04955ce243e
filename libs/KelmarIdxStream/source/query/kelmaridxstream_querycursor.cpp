// Running a query (IndexImpl::Query) and the cursor it returns.
#include "kelmaridxstream_querylanguageparser.h"

#include "core/kelmaridxstream_indeximpl.h"

#include <KelmarIdxStream_DocPointerComparers.h>
#include <KelmarIdxStream_DocPointerObjects.h>
#include <KelmarIdxStream_DocPointerSequences.h>
#include <KelmarIdxStream_QueryCursor.h>

#include <KelmarDef_IndexSection.h>

#include <Streams_MemTypedStreams.h>
#include <vosk_Inserters.h>
#include <vosk_SortedSequences.h>

#include <algorithm>

namespace KelmarIdxStream {

namespace {

using KelmarIdxStream_QueryLanguage::String;

bool Terminated(const Holdwell::CoPtr<vosk::IQueryTerminateStatus>& status)
{
    return !status.IsNull() && status->IsTerminated();
}

// Makes each doc-pointer element its document hit, which reads its texts from the
// index only when asked for them; an element that is no doc pointer is an invalid cast.
struct DocumentHitOf
{
    static Holdwell::CoPtr<KelmarIdx::IDocumentHit> Convert(const Holdwell::CoPtr<IUnknown>& element)
    {
        const Holdwell::CoPtr<IDocPointer> docPointer(element);
        Holdwell::CoPtr<CoDocPointer> record;
        if (Holdwell::TryQueryInterface(record, docPointer) >= 0 && !record.IsNull())
            return record->CreateLazyDocumentHit();
        return docPointer->CreateDocumentHit();
    }
};

// The caller's inserter of document hits as an inserter of the sequence's elements.
using DocPointerInserterAdapter =
    vosk::InserterAdapterT<vosk::InserterT_<const Holdwell::CoPtr<KelmarIdx::IDocumentHit>&>,
                           const Holdwell::CoPtr<IUnknown>&, DocumentHitOf>;

// The granularity prefixes, recognised only at the very start of the text.
constexpr char16_t kGranularityData[] = u"$COMPARISON_GRANULARITY(DATA)";
constexpr char16_t kGranularityDocument[] = u"$COMPARISON_GRANULARITY(DOCUMENT)";

} // namespace

// ---- running a query --------------------------------------------------------------------

bool IndexImpl::Query(const Holdwell::CoPtrC<KelmarIdx::IIndexQuery>& query,
                      Holdwell::CoPtr<KelmarIdx::IQueryCursor>& cursor)
{
    using namespace KelmarIdxStream_QueryLanguage;
    cursor.Reset();
    KelmarIdxStream_QueryLanguage::Context context(Holdwell::CoPtrC<Index>(m_pOwner, true), query);
    const String text = query->GetQueryText();
    const Holdwell::CoPtr<Streams::ITextReadStreamW> stream(
        Streams::MemTextReadStreamT<char16_t>::Create(text.c_str(), text.c_str() + text.Length()));
    Holdwell::CoPtrC<vosk::ICompare> compare;
    if (stream->MatchIC(kGranularityData))
        compare = context.GetCompareData_();
    else {
        stream->MatchIC(kGranularityDocument);
        compare = context.GetCompareDocuments_();
    }
    // The stack holds plain IUnknown pointers; the comparer is only read through it.
    const TempContextPush push(context,
                               Holdwell::CoPtr<IUnknown>(const_cast<vosk::ICompare*>(compare.Get()), true));
    String rest;
    stream->ReadToEnd(rest);
    ExpressionPtr tree;
    {
        Parser parser;
        if (!parser.Run(context, tree, rest, true))
            return false;
    }
    SequencePtr sequence;
    tree->GetSequence(context, sequence);
    // One entry per document, whatever the granularity the operators combined by; read
    // in blocks of records where the sequence gives them.
    if (OffersDocPointerRecords(sequence))
        sequence = UniqueRecordsSequence::Create(sequence);
    else
        sequence = vosk::Make_UniqueSequence(Holdwell::CoPtrC<vosk::ICompare>(Holdwell::CoPtr<vosk::ICompare>(
                                                 CoDocPointer_CompareByDocument::Create())),
                                             sequence);
    const Holdwell::CoPtr<vosk::IQueryTerminateStatus> status = query->GetQueryTerminateStatus();
    if (Terminated(status))
        return false;
    sequence->SetTerminateStatus(status);
    cursor = Holdwell::CoPtr<KelmarIdx::IQueryCursor>(QueryCursor::Create(sequence));
    return true;
}

// ---- QueryCursor -----------------------------------------------------------------------

Holdwell::CoPtr<QueryCursor> QueryCursor::Create(const Holdwell::CoPtr<vosk::ISequence>& sequence)
{
    return Holdwell::CoPtr<QueryCursor>(new Holdwell::UnknownImplT<QueryCursor>(sequence));
}

bool QueryCursor::AtEnd() const
{
    return m_pSequence->AtEnd();
}

bool QueryCursor::GetElements(KelmarIdx::DocumentHitInserter& inserter, int count,
                              Holdwell::CoPtr<vosk::IQueryTerminateStatus> terminateStatus)
{
    Holdwell::CoPtr<IDocPointerRecords> records;
    if (Holdwell::TryQueryInterface(records, m_pSequence) >= 0 && !records.IsNull()) {
        // Records in blocks, each made a hit that reads its texts when asked.
        m_pSequence->SetTerminateStatus(terminateStatus);
        constexpr int kBlock = 256;
        DocPointer block[kBlock];
        int delivered = 0;
        while (delivered < count) {
            const int wanted = std::min(kBlock, count - delivered);
            Index* index = nullptr;
            const int read = records->GetNextRecords(block, wanted, index);
            AddLazyDocumentHits(index, block, read, inserter);
            delivered += read;
            if (read < wanted)
                break;
        }
        return delivered > 0 && !Terminated(terminateStatus);
    }
    const vosk::InserterT_<const Holdwell::CoPtr<IUnknown>&> adapter(
        Holdwell::RefPtr<vosk::InserterT<const Holdwell::CoPtr<IUnknown>&>>(new DocPointerInserterAdapter(
            vosk::InserterT_<const Holdwell::CoPtr<KelmarIdx::IDocumentHit>&>(inserter))));
    m_pSequence->SetTerminateStatus(terminateStatus);
    const int delivered = vosk::GetElements(adapter, m_pSequence, count);
    return delivered > 0 && !Terminated(terminateStatus);
}

HRESULT QueryCursor::QueryInterface_(REFIID iid, void** object)
{
    if (Holdwell::AnswerInterface<KelmarIdx::IQueryCursor>(iid, this, object) ||
        Holdwell::AnswerInterface<vosk::IObjectWithID>(iid, this, object))
        return S_OK;
    *object = nullptr;
    return E_NOINTERFACE;
}

} // namespace KelmarIdxStream
