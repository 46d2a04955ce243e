// The destination texts of field definitions from definition files: the column text,
// the multi-destination text and the key-column texts. No crash, no hang, and every
// refusal is one of the destination messages or the SQL-name check.
//
// Input: one byte choosing the form and the key-column slot, then UTF-16 units; in
// the key-column forms the text is split at the first U+0001 into key text and
// destination text.
#include <KelmarDef_FieldDef.h>
#include <KelmarDef_Segment.h>

#include <Faulter_Errors.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

bool Expected(const std::string& text)
{
    for (const char* start : {"Default KeyColumn already defined [",
                              "It is impossible to use different table names", "SQL name '"}) {
        if (text.rfind(start, 0) == 0)
            return true;
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const int mode = data[0] % 4;
    const int slot = (data[0] / 4) % 5;
    const std::size_t units = (size - 1) / 2;
    std::vector<char16_t> chars(units + 1, 0);
    std::memcpy(chars.data(), data + 1, units * 2);
    std::u16string all(chars.data(), units);
    const std::size_t split = all.find(u'\u0001');
    const std::u16string keys = split == std::u16string::npos ? std::u16string() : all.substr(0, split);
    const std::u16string text = split == std::u16string::npos ? all : all.substr(split + 1);
    const Textura::StringT<char16_t> t(text.c_str(), static_cast<int>(text.size()));
    const Textura::StringT<char16_t> k(keys.c_str(), static_cast<int>(keys.size()));
    const Textura::StringT<char16_t> none;

    const KelmarDef::SegmentPtr segment = KelmarDef::CreateSegment(false);
    const KelmarDef::FieldDefPtr field = KelmarDef::FieldDef::Create(false);
    const KelmarDef::TagPtr tag = KelmarDef::CreateTag(false);
    tag->SetID(u"F");
    field->SetTag(tag);
    segment->AddFieldDef(field);
    try {
        if (mode == 0) {
            field->AddSqlDest(t, none, none, none, none, none, none, t, true, true, false);
        } else if (mode == 1) {
            Textura::StringT<char16_t> key[5];
            key[slot] = k;
            field->AddSqlDest(t, none, key[0], key[1], key[2], key[3], key[4], none, true, true, true);
        } else {
            field->AddSqlDests(t, mode == 2 ? k : none, mode == 3 ? k : none, k, t, true, true);
        }
    } catch (const Faulter::InformativeException& e) {
        if (!Expected(e.what()))
            std::abort();
        if (field->GetSqlDestCount() != 0)
            std::abort(); // a refused text adds nothing
    }
    for (auto it = field->GetSqlDestsIterator(); !it.AtEnd(); it.Next()) {
        if (it.c_At()->GetColumnName().IsEmpty())
            std::abort();
    }
    return 0;
}
