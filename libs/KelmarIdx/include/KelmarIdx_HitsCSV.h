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

class TermHits_CSVWriter : public Lexmoor::CSVWriter
{
public:
    explicit TermHits_CSVWriter(const Textura::LightStringT<char16_t>& path);
    explicit TermHits_CSVWriter(Streams::ITextWriteStreamAPtr stream);

    void SetQuery(const Textura::StringT<char>& query) { m_Query = query; }
    // The query line (one CSV item, when the query is not empty), then a line per hit.
    void Write(vosk::IteratorT_<Holdwell::CoPtr<IUnknown>> hits);
    void Write(TermHitIterator& hits);

private:
    void WriteQuery_();
    void WriteHit_(const TermHitPtrC& hit);

    Textura::StringT<char> m_Query;
};

class DocumentHits_CSVWriter : public Lexmoor::CSVWriter
{
public:
    explicit DocumentHits_CSVWriter(const Textura::LightStringT<char16_t>& path);
    explicit DocumentHits_CSVWriter(Streams::ITextWriteStreamAPtr stream);

    void SetQuery(const Textura::StringT<char>& query) { m_Query = query; }
    void Write(vosk::IteratorT_<Holdwell::CoPtr<IUnknown>> hits);
    void Write(DocumentHitIterator& hits);

private:
    void WriteQuery_();
    void WriteHit_(const DocumentHitPtrC& hit);

    Textura::StringT<char> m_Query;
};

class TermHits_CSVReader : public Holdwell::RefObject
{
public:
    TermHits_CSVReader();

    bool ReadFromURL(const Textura::LightStringT<char16_t>& url);
    bool ReadFromStream(Streams::ITextReadStreamAPtr stream);
    void CSVReader_OnReadLine(const Lexmoor::CSVReader* sender, const Lexmoor::CSVLine& fields);

    vosk::ClosureT<void(TermHits_CSVReader*, const Textura::LightStringT<char16_t>&)> OnReadQuery;
    vosk::ClosureT<void(TermHits_CSVReader*, TermHitPtr)> OnReadTermHit;

private:
    Lexmoor::CSVReader m_Reader;
    int m_nLineCount = 0;
};

class DocumentHits_CSVReader : public Holdwell::RefObject
{
public:
    DocumentHits_CSVReader();

    bool ReadFromURL(const Textura::LightStringT<char16_t>& url);
    bool ReadFromStream(Streams::ITextReadStreamAPtr stream);
    void CSVReader_OnReadLine(const Lexmoor::CSVReader* sender, const Lexmoor::CSVLine& fields);

    vosk::ClosureT<void(DocumentHits_CSVReader*, const Textura::LightStringT<char16_t>&)> OnReadQuery;
    vosk::ClosureT<void(DocumentHits_CSVReader*, DocumentHitPtr)> OnReadDocumentHit;

private:
    Lexmoor::CSVReader m_Reader;
    int m_nLineCount = 0;
};

} // namespace KelmarIdx
