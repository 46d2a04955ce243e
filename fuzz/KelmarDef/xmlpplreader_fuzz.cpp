// Mask documents from definition files and the path panel: any bytes read to a mask
// or end with a reported reading error, never crash, hang or grow without bound. A
// mask handed out is complete: it writes as a document and evaluates (to a text and
// to a list) against an empty block without anything but a reported error.
//
// Input: the first byte chooses the reader's mode (bit 0: errors are collected and
// the reading goes on, else the first error is raised) and its root element (bit 1:
// "kx:Mask", else "kx:PathPanelMask"); the rest is the document.
#include <KelmarDef_FieldDef.h>
#include <KelmarDef_Segment.h>
#include <KelmarDef_Tag.h>
#include <KelmarDef_XMLPPLReader.h>
#include <KelmarDef_XMLPPLWriter.h>

#include <Faulter_Errors.h>
#include <Streams_DynamicMemTypedStreams.h>

#include <cstdint>
#include <cstdlib>

namespace {

using namespace KelmarDef::PathPanelMask;
using String = Textura::StringT<char16_t>;
using View = Textura::LightStringT<char16_t>;

Holdwell::AutoPtr<KelmarDef::FieldDef> Field(const char16_t* id)
{
    const KelmarDef::TagPtr tag = KelmarDef::CreateTag(false);
    tag->SetID(String(id));
    const Holdwell::AutoPtr<KelmarDef::FieldDef> def = KelmarDef::FieldDef::Create(false);
    def->SetTag(tag);
    return def;
}

// Segment "S": Title, Date and the repeated group G with Name.
Holdwell::CoPtrC<KelmarDef::ISegment> MakeSegment()
{
    const KelmarDef::SegmentPtr segment = KelmarDef::CreateSegment(false);
    segment->SetID(String(u"S"));
    segment->AddFieldDef(Field(u"Title"));
    segment->AddFieldDef(Field(u"Date"));
    const Holdwell::AutoPtr<KelmarDef::FieldDef> group = Field(u"G");
    group->AddChild(Field(u"Name"));
    segment->AddFieldDef(group);
    return Holdwell::CoPtrC<KelmarDef::ISegment>(segment);
}

// A block whose fields are empty, with two repetitions and two index terms.
class EmptyBlock : public KelmarDef::EvalContextBase
{
public:
    Holdwell::CoPtrC<KelmarDef::ISegment> GetSegment() const override { return {}; }
    bool GetFieldValue(const View&, String& value, bool) const override
    {
        value = String();
        return false;
    }
    bool GetFieldValue(const View&, StringList&) const override { return false; }
    bool GetDataLinkValue(Holdwell::AutoPtr<KelmarDef::DataPath::Expression>, String&) const override
    {
        return false;
    }
    void GetIndexTerms(const View&, StringList& terms) const override
    {
        terms.Empty();
        terms.Add(String(u"t1"));
        terms.Add(String(u"t2"));
    }
    int GetRepeatedGroupFieldsCount(const View&) const override { return 2; }
    void GetRepeatedGroupDefinedFields(const View&, StringList& tagIDs) const override
    {
        tagIDs.Add(String(u"Name"));
    }
    void GetRepeatedGroupValue(const View&, int, char16_t, String& value) const override { value = String(); }
    bool GetVariableValue(const View&, String&) const override { return false; }
    KelmarDef::DelimiterRulePtrC GetDelimiterRule() const override { return {}; }
    void SetDelimiterRule(KelmarDef::DelimiterRulePtrC) override {}
};

void Check(const ExpressionPtr& mask)
{
    if (!mask->IsComplete())
        std::abort();
    {
        Holdwell::AutoPtr<XMLPPLWriter> writer(new XMLPPLWriter(false));
        auto memory = Streams::DynamicMemTextWriteStreamT<char16_t>::Create();
        writer->BeginWriteUTF16(Holdwell::CoPtr<Streams::TextWriteStreamT<char16_t>>(memory), true);
        writer->Write(mask); // a mask the reader handed out always writes
        writer->EndWrite();
    }
    // Evaluation may report errors (a truncation without content has nothing to
    // cut); it must not do more.
    EmptyBlock block;
    try {
        String text;
        mask->Evaluate(block, text);
    } catch (const Faulter::InformativeException&) {
    }
    try {
        StringList list;
        mask->Evaluate(block, list);
    } catch (const Faulter::InformativeException&) {
    }
    if (!block.IsEmptyStack())
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1 || size > 16384)
        return 0;
    static const Holdwell::CoPtrC<KelmarDef::ISegment> segment = MakeSegment();
    const bool collect = data[0] & 1;
    XMLPPLReader reader(1033, segment);
    reader.m_bThrowErrors = !collect;
    if (data[0] & 2)
        reader.GetHandler().SetRootElementName(u"kx:Mask");
    bool read = false;
    try {
        read = reader.ReadFromByteArray(data + 1, static_cast<int>(size - 1));
    } catch (const Faulter::InformativeException&) {
        if (collect)
            std::abort(); // a collecting reader reports, it does not raise
        return 0;
    }
    const ExpressionPtr mask = reader.GetExpression();
    if (!mask.IsNull())
        Check(mask);
    (void)read;
    return 0;
}
