// Field paths and key texts from definition files, documents and clients: any text
// resolves to a field definition of the segment or to nothing, and raises nothing but
// the unclosed-bracket error, through the segment and through the set ("S/<path>");
// any text gives a key, and normalising a normalised key changes nothing.
//
// Input: the first byte chooses the segment's form (odd: rootOnly) and the text's
// encoding (bit 1: UTF-16 units, KelmarTest::FuzzText); the rest is the text.
#include <KelmarDef_DefinitionSet.h>
#include <KelmarDef_FieldDef.h>
#include <KelmarDef_Keys.h>
#include <KelmarDef_Segment.h>
#include <KelmarDef_Tag.h>

#include <Faulter_Errors.h>
#include <kelmar/testing/FuzzInput.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

using String = Textura::StringT<char16_t>;
using namespace KelmarDef;

FieldDefPtr Field(const char16_t* tagID)
{
    const FieldDefPtr field = FieldDef::Create(false);
    const TagPtr tag = CreateTag(false);
    tag->SetID(tagID);
    field->SetTag(tag);
    return field;
}

// The segment S of a set: G with the children F and A.B (a tag ID with a dot), the
// top-level T, and F again below T.
struct Definitions
{
    DefinitionSetPtr set = CreateDefinitionSet(false);
    SegmentPtr segment = CreateSegment(false);

    Definitions()
    {
        segment->SetID(String(u"S"));
        const FieldDefPtr g = Field(u"G"), t = Field(u"T");
        g->AddChild(Field(u"F"));
        g->AddChild(Field(u"A.B"));
        t->AddChild(Field(u"F"));
        segment->AddFieldDef(g);
        segment->AddFieldDef(t);
        set->AttachSegment(segment);
    }
};

bool HasBracket(const String& text)
{
    for (int i = 0; i < text.Length(); ++i) {
        if (text[i] == u'[')
            return true;
    }
    return false;
}

// The field definitions found belong to the segment; only a text with "[" may raise.
template <class Find>
void Resolve(const String& text, const SegmentPtr& segment, Find find)
{
    FieldDefPtr found;
    try {
        if (find(found) != !found.IsNull())
            std::abort();
    } catch (const Faulter::InformativeException&) {
        if (!HasBracket(text))
            std::abort();
        return;
    }
    if (!found.IsNull() && found->GetSegment().Get() != segment.Get())
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const Definitions definitions;
    if (size < 1 || size > 4096)
        return 0;
    const bool rootOnly = data[0] & 1;
    const std::u16string chars = KelmarTest::FuzzText(data, size, data[0] & 2);
    const String text(chars.c_str(), static_cast<int>(chars.size()));

    const SegmentPtr& segment = definitions.segment;
    const int fields = segment->GetRootFieldDefCount();
    Resolve(text, segment,
            [&](FieldDefPtr& out) { return segment->FindFieldDefByPath(text, out, rootOnly); });
    Resolve(text, segment, [&](FieldDefPtr& out) { return definitions.set->FindFieldDef(text, out); });
    Resolve(text, segment,
            [&](FieldDefPtr& out) { return definitions.set->FindFieldDef(String(u"S/") + text, out); });
    try {
        segment->IsPrimaryRefField(text);
    } catch (const Faulter::InformativeException&) {
        if (!HasBracket(text))
            std::abort();
    }
    if (segment->GetRootFieldDefCount() != fields)
        std::abort();

    const DocKey key(text);
    const int length = key.GetText().Length();
    if (!key.IsEmpty() && (length < 16 || length > 48))
        std::abort();
    if (!(DocKey(key.GetText()) == key))
        std::abort();
    const int half = text.Length() / 2;
    const BlockKey parts(text.Left(half), text.Right(text.Length() - half));
    if (parts.GetCode().Length() > 40 || parts.GetSuffix().Length() > 32)
        std::abort();
    try {
        CheckKeyNumber(text);
        CheckKeySuffix(text);
    } catch (const Faulter::InformativeException&) {
        if (KeyPartLength(text) <= KEY_NUMBER_LENGTH)
            std::abort();
    }
    return 0;
}
