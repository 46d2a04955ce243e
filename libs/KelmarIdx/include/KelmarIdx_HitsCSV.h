// Hit lists as CSV files (";" separated, text in the ANSI code page):
//
//   [query line: one item]
//   term hit:     DocInfoID;BlockInfoID;ZoneID;TermAdjacency;DocKey;BlockKey;
//                 DocTypeDescr;DisplayLabel;TermPath;Reliable ("true"/"false")
//   document hit: DocInfoID;DocKey;BlockKey;DocTypeDescr;DisplayLabel;TermPath
//
// Reading: a first line of one field is the query (also when empty); an empty line
// or a line of one empty field is skipped; missing columns keep their defaults,
// further columns are ignored; numbers that do not read give 0 and a Reliable
// field that does not read gives false.
#pragma once

#include <KelmarIdx_Hits.h>

#include <Holdwell_RefObject.h>
#include <Lexmoor_CSV.h>
#include <vosk_Closures.h>

namespace KelmarIdx {

// What the two writers share: the query and its line, written before the hits.
class HitsCSVWriter : public Lexmoor::CSVWriter
{
public:
    void SetQuery(const Textura::StringT<char>& query) { m_Query = query; }

protected:
    using Lexmoor::CSVWriter::CSVWriter;

    // The query line (one CSV item, when the query is not empty), then a line per hit
    // by `writeHit`.
    template <class HitPtrC, class Iterator, class WriteHit>
    void WriteAll_(Iterator& hits, WriteHit writeHit)
    {
        WriteQueryLine_();
        for (; !hits.AtEnd(); hits.Next())
            writeHit(HitPtrC(hits.c_At()));
    }

private:
    void WriteQueryLine_();

    Textura::StringT<char> m_Query;
};

class TermHits_CSVWriter : public HitsCSVWriter
{
public:
    explicit TermHits_CSVWriter(const Textura::LightStringT<char16_t>& path) : HitsCSVWriter(path) {}
    explicit TermHits_CSVWriter(Streams::ITextWriteStreamAPtr stream) : HitsCSVWriter(stream) {}

    void Write(vosk::IteratorT_<Holdwell::CoPtr<IUnknown>> hits);
    void Write(TermHitIterator& hits);

private:
    void WriteHit_(const TermHitPtrC& hit);
};

class DocumentHits_CSVWriter : public HitsCSVWriter
{
public:
    explicit DocumentHits_CSVWriter(const Textura::LightStringT<char16_t>& path) : HitsCSVWriter(path) {}
    explicit DocumentHits_CSVWriter(Streams::ITextWriteStreamAPtr stream) : HitsCSVWriter(stream) {}

    void Write(vosk::IteratorT_<Holdwell::CoPtr<IUnknown>> hits);
    void Write(DocumentHitIterator& hits);

private:
    void WriteHit_(const DocumentHitPtrC& hit);
};

// What the two readers share: the CSV reader, the count of lines, the query line
// and the lines skipped. `Derived` has the events OnReadQuery and the hit's, tells
// whether a hit is listened to (HeardHits_) and reads one from a line (ReadHit_).
template <class Derived>
class HitsCSVReaderT : public Holdwell::RefObject
{
public:
    bool ReadFromURL(const Textura::LightStringT<char16_t>& url)
    {
        m_nLineCount = 0;
        m_Reader.ReadFromURL(url);
        return true;
    }
    bool ReadFromStream(Streams::ITextReadStreamAPtr stream)
    {
        m_nLineCount = 0;
        m_Reader.ReadFromStream(stream);
        return true;
    }
    void CSVReader_OnReadLine(const Lexmoor::CSVReader*, const Lexmoor::CSVLine& fields)
    {
        Derived& self = static_cast<Derived&>(*this);
        const int n = fields.Count();
        if (++m_nLineCount == 1 && n == 1) {
            const Textura::StringT<char16_t> query(fields[0]);
            self.OnReadQuery(&self, query);
            return;
        }
        if (n == 0 || (n == 1 && fields[0].IsEmpty()) || !self.HeardHits_())
            return;
        self.ReadHit_(fields);
    }

protected:
    HitsCSVReaderT()
    {
        m_Reader.OnReadLine.template Bind<HitsCSVReaderT, &HitsCSVReaderT::CSVReader_OnReadLine>(this);
    }

private:
    Lexmoor::CSVReader m_Reader;
    int m_nLineCount = 0;
};

class TermHits_CSVReader : public HitsCSVReaderT<TermHits_CSVReader>
{
public:
    vosk::ClosureT<void(TermHits_CSVReader*, const Textura::LightStringT<char16_t>&)> OnReadQuery;
    vosk::ClosureT<void(TermHits_CSVReader*, TermHitPtr)> OnReadTermHit;

private:
    friend class HitsCSVReaderT<TermHits_CSVReader>;
    bool HeardHits_() const { return !OnReadTermHit.IsEmpty(); }
    void ReadHit_(const Lexmoor::CSVLine& fields);
};

class DocumentHits_CSVReader : public HitsCSVReaderT<DocumentHits_CSVReader>
{
public:
    vosk::ClosureT<void(DocumentHits_CSVReader*, const Textura::LightStringT<char16_t>&)> OnReadQuery;
    vosk::ClosureT<void(DocumentHits_CSVReader*, DocumentHitPtr)> OnReadDocumentHit;

private:
    friend class HitsCSVReaderT<DocumentHits_CSVReader>;
    bool HeardHits_() const { return !OnReadDocumentHit.IsEmpty(); }
    void ReadHit_(const Lexmoor::CSVLine& fields);
};

} // namespace KelmarIdx
