// Hit lists as CSV files; the layout is described in KelmarIdx_HitsCSV.h.
#include <KelmarIdx_HitsCSV.h>

#include <Faulter_Errors.h>
#include <Textura_NumberText.h>

namespace KelmarIdx {
namespace {

using StringA = Textura::StringT<char>;
using StringW = Textura::StringT<char16_t>;

StringA Number(int value)
{
    StringA text;
    text.FromInt(value);
    return text;
}

// The number at the start of a field (a radix prefix recognised); 0 when none.
int ReadNumber(const StringA& field)
{
    Textura::StringIteratorA it(field.c_str(), field.Length());
    int value = 0;
    return it._GetInt(value, 0) ? value : 0;
}

bool ReadBool(const StringA& field)
{
    Textura::StringIteratorA it(field.c_str(), field.Length());
    bool value = false;
    return it.GetBool(value) && value;
}

void CheckStream(const Streams::ITextWriteStreamAPtr& stream)
{
    if (stream.IsNull())
        Faulter::ThrowAssertException("!m_pWriteStream.IsEmpty()", "kelmaridx_termhits", __LINE__);
}

// The query goes out as one item, so that separators, quotes and line breaks in it
// read back as one field.
void WriteQueryLine(Lexmoor::CSVWriter& writer, const StringA& query)
{
    if (query.IsEmpty())
        return;
    Lexmoor::CSVLine line;
    line.Add(query);
    writer.WriteLineItems(line, true);
}

} // namespace

// ---- writers -------------------------------------------------------------------------

TermHits_CSVWriter::TermHits_CSVWriter(const Textura::LightStringT<char16_t>& path) : CSVWriter(path) {}

TermHits_CSVWriter::TermHits_CSVWriter(Streams::ITextWriteStreamAPtr stream) : CSVWriter(stream) {}

void TermHits_CSVWriter::WriteHit_(const TermHitPtrC& hit)
{
    const Holdwell::CoPtrC<IReliableIndexItem> reliable(hit);
    Lexmoor::CSVLine line;
    line.Add(Number(hit->GetDocInfoID()));
    line.Add(Number(hit->GetBlockInfoID()));
    line.Add(Number(hit->GetZoneID()));
    line.Add(Number(hit->GetTermAdjacency()));
    line.Add(StringA(hit->GetDocKey()));
    line.Add(StringA(hit->GetBlockKey()));
    line.Add(StringA(hit->GetDocTypeDescr()));
    line.Add(StringA(hit->GetDisplayLabel()));
    line.Add(StringA(hit->GetTermPath()));
    line.Add(reliable->IsReliable() ? "true" : "false");
    WriteLineItems(line, true);
}

void TermHits_CSVWriter::Write(vosk::IteratorT_<Holdwell::CoPtr<IUnknown>> hits)
{
    CheckStream(m_pWriteStream);
    WriteQueryLine(*this, m_Query);
    for (; !hits.AtEnd(); hits.Next())
        WriteHit_(TermHitPtrC(hits.c_At()));
}

void TermHits_CSVWriter::Write(TermHitIterator& hits)
{
    CheckStream(m_pWriteStream);
    WriteQueryLine(*this, m_Query);
    for (; !hits.AtEnd(); hits.Next())
        WriteHit_(TermHitPtrC(hits.c_At()));
}

DocumentHits_CSVWriter::DocumentHits_CSVWriter(const Textura::LightStringT<char16_t>& path) : CSVWriter(path)
{}

DocumentHits_CSVWriter::DocumentHits_CSVWriter(Streams::ITextWriteStreamAPtr stream) : CSVWriter(stream) {}

void DocumentHits_CSVWriter::WriteHit_(const DocumentHitPtrC& hit)
{
    Lexmoor::CSVLine line;
    line.Add(Number(hit->GetDocInfoID()));
    line.Add(StringA(hit->GetDocKey()));
    line.Add(StringA(hit->GetBlockKey()));
    line.Add(StringA(hit->GetDocTypeDescr()));
    line.Add(StringA(hit->GetDisplayLabel()));
    line.Add(StringA(hit->GetTermPath()));
    WriteLineItems(line, true);
}

void DocumentHits_CSVWriter::Write(vosk::IteratorT_<Holdwell::CoPtr<IUnknown>> hits)
{
    CheckStream(m_pWriteStream);
    WriteQueryLine(*this, m_Query);
    for (; !hits.AtEnd(); hits.Next())
        WriteHit_(DocumentHitPtrC(hits.c_At()));
}

void DocumentHits_CSVWriter::Write(DocumentHitIterator& hits)
{
    CheckStream(m_pWriteStream);
    WriteQueryLine(*this, m_Query);
    for (; !hits.AtEnd(); hits.Next())
        WriteHit_(DocumentHitPtrC(hits.c_At()));
}

// ---- readers -------------------------------------------------------------------------

TermHits_CSVReader::TermHits_CSVReader()
{
    m_Reader.OnReadLine.Bind<TermHits_CSVReader, &TermHits_CSVReader::CSVReader_OnReadLine>(this);
}

bool TermHits_CSVReader::ReadFromURL(const Textura::LightStringT<char16_t>& url)
{
    m_nLineCount = 0;
    m_Reader.ReadFromURL(url);
    return true;
}

bool TermHits_CSVReader::ReadFromStream(Streams::ITextReadStreamAPtr stream)
{
    m_nLineCount = 0;
    m_Reader.ReadFromStream(stream);
    return true;
}

void TermHits_CSVReader::CSVReader_OnReadLine(const Lexmoor::CSVReader*, const Lexmoor::CSVLine& fields)
{
    const int n = fields.Count();
    if (++m_nLineCount == 1 && n == 1) {
        const StringW query(fields[0]);
        OnReadQuery(this, query);
        return;
    }
    if (n == 0 || (n == 1 && fields[0].IsEmpty()) || OnReadTermHit.IsEmpty())
        return;
    const TermHitPtr hit = CreateTermHit();
    for (int column = 0; column < n && column < 10; ++column) {
        const StringA& field = fields[column];
        switch (column) {
        case 0:
            hit->SetDocInfoID(ReadNumber(field));
            break;
        case 1:
            hit->SetBlockInfoID(ReadNumber(field));
            break;
        case 2:
            hit->SetZoneID(ReadNumber(field));
            break;
        case 3:
            hit->SetTermAdjacency(ReadNumber(field));
            break;
        case 4:
            hit->SetDocKey(StringW(field));
            break;
        case 5:
            hit->SetBlockKey(StringW(field));
            break;
        case 6:
            hit->SetDocTypeDescr(StringW(field));
            break;
        case 7:
            hit->SetDisplayLabel(StringW(field));
            break;
        case 8:
            hit->SetTermPath(StringW(field));
            break;
        case 9:
            hit->SetReliable(ReadBool(field));
            break;
        default:
            break;
        }
    }
    OnReadTermHit(this, hit);
}

DocumentHits_CSVReader::DocumentHits_CSVReader()
{
    m_Reader.OnReadLine.Bind<DocumentHits_CSVReader, &DocumentHits_CSVReader::CSVReader_OnReadLine>(this);
}

bool DocumentHits_CSVReader::ReadFromURL(const Textura::LightStringT<char16_t>& url)
{
    m_nLineCount = 0;
    m_Reader.ReadFromURL(url);
    return true;
}

bool DocumentHits_CSVReader::ReadFromStream(Streams::ITextReadStreamAPtr stream)
{
    m_nLineCount = 0;
    m_Reader.ReadFromStream(stream);
    return true;
}

void DocumentHits_CSVReader::CSVReader_OnReadLine(const Lexmoor::CSVReader*, const Lexmoor::CSVLine& fields)
{
    const int n = fields.Count();
    if (++m_nLineCount == 1 && n == 1) {
        const StringW query(fields[0]);
        OnReadQuery(this, query);
        return;
    }
    if (n == 0 || (n == 1 && fields[0].IsEmpty()) || OnReadDocumentHit.IsEmpty())
        return;
    const DocumentHitPtr hit = CreateDocumentHit();
    for (int column = 0; column < n && column < 6; ++column) {
        const StringA& field = fields[column];
        switch (column) {
        case 0:
            hit->SetDocInfoID(ReadNumber(field));
            break;
        case 1:
            hit->SetDocKey(StringW(field));
            break;
        case 2:
            hit->SetBlockKey(StringW(field));
            break;
        case 3:
            hit->SetDocTypeDescr(StringW(field));
            break;
        case 4:
            hit->SetDisplayLabel(StringW(field));
            break;
        case 5:
            hit->SetTermPath(StringW(field));
            break;
        default:
            break;
        }
    }
    OnReadDocumentHit(this, hit);
}

} // namespace KelmarIdx
