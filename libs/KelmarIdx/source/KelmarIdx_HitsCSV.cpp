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

} // namespace

// ---- writers -------------------------------------------------------------------------

void HitsCSVWriter::WriteQueryLine_()
{
    if (m_pWriteStream.IsNull())
        Faulter::ThrowAssertException("!m_pWriteStream.IsEmpty()", "kelmaridx_termhits", __LINE__);
    // The query goes out as one item, so that separators, quotes and line breaks in
    // it read back as one field.
    if (m_Query.IsEmpty())
        return;
    Lexmoor::CSVLine line;
    line.Add(m_Query);
    WriteLineItems(line, true);
}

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
    WriteAll_<TermHitPtrC>(hits, [this](const TermHitPtrC& hit) { WriteHit_(hit); });
}

void TermHits_CSVWriter::Write(TermHitIterator& hits)
{
    WriteAll_<TermHitPtrC>(hits, [this](const TermHitPtrC& hit) { WriteHit_(hit); });
}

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
    WriteAll_<DocumentHitPtrC>(hits, [this](const DocumentHitPtrC& hit) { WriteHit_(hit); });
}

void DocumentHits_CSVWriter::Write(DocumentHitIterator& hits)
{
    WriteAll_<DocumentHitPtrC>(hits, [this](const DocumentHitPtrC& hit) { WriteHit_(hit); });
}

// ---- readers -------------------------------------------------------------------------

void TermHits_CSVReader::ReadHit_(const Lexmoor::CSVLine& fields)
{
    const int n = fields.Count();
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

void DocumentHits_CSVReader::ReadHit_(const Lexmoor::CSVLine& fields)
{
    const int n = fields.Count();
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
