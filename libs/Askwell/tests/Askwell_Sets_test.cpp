/*
 * Exercises the string and data sets, the wrappers and copy helpers that join them to iterators,
 * arrays and lists, and requests run through a fake service. A set carries one cursor: Next moves
 * it, and ReadAll and the copy helpers run it to the end. Adding to a memory set puts its cursor
 * back on the first element. Results therefore depend on the order of calls, and several tests add
 * an element just to make a consumed source readable again. The last test pins the interface ids.
 */
#include <Askwell_IteratorStringset.h>
#include <Askwell_Sets.h>

#include "Askwell_TestSupport.h"

#include <vosk_Arrays.h>
#include <vosk_Lists.h>

#include <kelmar/testing/FakeRequestService.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace AskwellTest;
using Askwell::IDataset;
using Askwell::IStringset;
using Row = Holdwell::CoPtrC<ZEPT::IProperties>;

Row MakeRow(const char16_t* name, const Askwell::QueryValue& value)
{
    const ZEPT::IEditPropertiesPtr row = ZEPT::CreateEditProperties();
    row->SetProperty(name, value);
    return Row(row);
}

Row EmptyRow()
{
    return Row(ZEPT::CreateEditProperties());
}

// Reads from the cursor on, not from the start, and leaves the set at its end, so a second call
// without an Add between gives nothing.
std::vector<std::u16string> ReadAll(const Holdwell::CoPtr<IStringset>& set)
{
    std::vector<std::u16string> read;
    for (; !set->AtEnd(); set->Next())
        read.push_back(Wide(set->Peek()));
    return read;
}

// `set` must come in empty, and `text` must turn the four elements into A, B, C and D. `edit` is a
// second pointer to the same object, so what it adds shows through `set`.
template <class Set, class Edit, class T>
void CheckMemorySet(const Holdwell::CoPtr<Set>& set, const T& a, const T& b, const T& c, const T& d,
                    const std::function<std::u16string(const T&)>& text)
{
    const Holdwell::CoPtr<Edit> edit(set);
    EXPECT_TRUE(set->AtEnd());
    edit->Add(a);
    edit->Add(b);
    edit->Add(c);
    EXPECT_EQ(3, set->GetCount());
    // The first element is current right after adding, without a call of Next, and Peek does not
    // move the cursor.
    EXPECT_EQ(u"A", text(set->Peek()));
    std::u16string read;
    for (; !set->AtEnd(); set->Next())
        read += text(set->Peek());
    EXPECT_EQ(u"ABC", read);
    // The count covers the whole set and not what remains, so it is still 3 at the end.
    EXPECT_EQ(3, set->GetCount());
    EXPECT_EQ("m_pItem != NULL", AssertedCondition(RaisedText([&] { set->Peek(); })));
    // Reading at the end raises what the end of a list raises, text and place alike.
    const vosk::ListT<T> list;
    // The null item makes this an iterator at its end, as a reference for what reading there
    // raises.
    const vosk::ListIteratorT<T> end(&list, nullptr);
    EXPECT_EQ(RaisedText([&] { end.c_At(); }), RaisedText([&] { set->Peek(); }));
    // Next changes the iterator, so it is called on a copy of the const `end`.
    EXPECT_EQ(RaisedText([&] { vosk::ListIteratorT<T>(end).Next(); }), RaisedText([&] { set->Next(); }));
    edit->Add(d); // the cursor starts over
    read.clear();
    for (; !set->AtEnd(); set->Next())
        read += text(set->Peek());
    // All four come back, not just the D that was added while the cursor stood at the end.
    EXPECT_EQ(u"ABCD", read);
    edit->Clear();
    EXPECT_TRUE(set->AtEnd());
    EXPECT_EQ(0, set->GetCount());
}

TEST(Sets, MemorySets)
{
    // The template arguments are spelled out so that the literals convert to StringT and the
    // lambda to std::function; deduction would fail on both.
    CheckMemorySet<IStringset, Askwell::IEditStringset, Textura::StringT<char16_t>>(
        Askwell::CreateMemoryStringset(), u"A", u"B", u"C", u"D",
        [](const Textura::StringT<char16_t>& s) { return Wide(s); });
    const Row a = MakeRow(u"X", ZEPT::StringW(u"A")), b = MakeRow(u"X", ZEPT::StringW(u"B")),
              c = MakeRow(u"X", ZEPT::StringW(u"C")), d = MakeRow(u"X", ZEPT::StringW(u"D"));
    CheckMemorySet<IDataset, Askwell::IEditDataset, Row>(
        Askwell::CreateMemoryDataset(), a, b, c, d,
        [](const Row& row) { return Wide(ZEPT::GetStringProperty(row, u"X", u"")); });
    // The edit interfaces are other interfaces of the same object.
    const Holdwell::CoPtr<IStringset> strings = Askwell::CreateMemoryStringset();
    void* edit = nullptr;
    ASSERT_EQ(S_OK, strings->QueryInterface(uuidT<Askwell::IEditStringset>::uuid(), &edit));
    // QueryInterface added a reference that no smart pointer owns here, so it is given back by
    // hand.
    static_cast<Askwell::IEditStringset*>(edit)->Release();
}

TEST(Sets, Wrappers)
{
    const Holdwell::CoPtr<IDataset> rows = Askwell::CreateMemoryDataset();
    const Holdwell::CoPtr<Askwell::IEditDataset> edit(rows);
    // The rows use different property names, so the string set cannot go by a fixed one. A number
    // is read as text, and a row without properties gives an empty string instead of being
    // skipped.
    edit->Add(MakeRow(u"N", 5));
    edit->Add(EmptyRow());
    edit->Add(MakeRow(u"S", ZEPT::StringW(u"x")));
    EXPECT_EQ((std::vector<std::u16string>{u"5", u"", u"x"}), ReadAll(Askwell::WrapAsStringset(rows)));

    // A data set over an iterator, kept alive by its owner.
    Holdwell::CoPtr<IDataset> wrapped;
    {
        const Holdwell::CoPtr<IDataset> source = Askwell::CreateMemoryDataset();
        Holdwell::CoPtr<Askwell::IEditDataset>(source)->Add(MakeRow(u"N", 1));
        Holdwell::CoPtr<Askwell::IEditDataset>(source)->Add(MakeRow(u"N", 2));
        // The rows live in an object that the data set must keep alive.
        struct Owner : public Holdwell::UnknownImplBase
        {
            HRESULT QueryInterface_(REFIID, void** object) override
            {
                *object = nullptr;
                // No interface is offered; the object is only held by reference count to keep its
                // rows alive.
                return E_NOINTERFACE;
            }
            // Deleting itself requires that the owner was made with new, as it is below.
            void Destroy_() override { delete this; }
            vosk::ArrayT<Row> rows;
        };
        const Holdwell::CoPtr<Owner> owner(new Owner);
        // This row shows that Copy empties its target first: the count afterwards is 2, not 3.
        owner->rows.Add(MakeRow(u"old", 0));
        Askwell::Copy(vosk::InserterT_<const Row&>(vosk::ArrayInserterT<Row>(&owner->rows)), source);
        EXPECT_EQ(2, owner->rows.Count());
        EXPECT_TRUE(source->AtEnd());
        // The iterator points into owner->rows. The second argument makes the data set hold the
        // owner, whose other pointer ends with this block.
        wrapped = Askwell::WrapAsDataset(vosk::ArrayIteratorT<Row>(&owner->rows),
                                         Holdwell::CoPtrC<IUnknown>(owner));
    }
    EXPECT_EQ(2, wrapped->GetCount());
    wrapped->Next();
    // Unlike a memory set, a set over an iterator counts what remains from the cursor on: 2, then
    // 1 after Next.
    EXPECT_EQ(1, wrapped->GetCount());
    EXPECT_EQ(2, ZEPT::GetIntProperty(wrapped->Peek(), u"N", 0));

    // Clones of a set's iterator share its cursor.
    const Holdwell::CoPtr<IStringset> strings = Askwell::CopyToStringset(Askwell::StringIterator());
    Holdwell::CoPtr<Askwell::IEditStringset>(strings)->Add(u"a");
    Holdwell::CoPtr<Askwell::IEditStringset>(strings)->Add(u"b");
    Askwell::StringIterator first = Askwell::WrapStringsetAsIterator(strings);
    Askwell::StringIterator second(first);
    first.Next();
    // Only `first` was advanced, yet `second` reads b too, as both work on the cursor of
    // `strings`.
    EXPECT_EQ(u"b", Wide(second.c_At()));
    // b is the last string and AtLast is still false, so it means being past the last one.
    EXPECT_FALSE(second.AtLast());
}

TEST(Sets, CopyHelpers)
{
    const Holdwell::CoPtr<IStringset> source = Askwell::CopyToStringset(Askwell::StringIterator());
    const Holdwell::CoPtr<Askwell::IEditStringset> sourceEdit(source);
    sourceEdit->Add(u"x");
    sourceEdit->Add(u"y");
    const Holdwell::CoPtr<IStringset> target = Askwell::CreateMemoryStringset();
    const Holdwell::CoPtr<Askwell::IEditStringset> targetEdit(target);
    targetEdit->Add(u"old");
    // Copying replaces what the target held, so "old" is gone below, while AppendFromStringset
    // keeps it.
    Askwell::CopyToStringset(targetEdit, Askwell::WrapStringsetAsIterator(source));
    EXPECT_TRUE(source->AtEnd());
    EXPECT_EQ((std::vector<std::u16string>{u"x", u"y"}), ReadAll(target));
    sourceEdit->Add(u"z"); // the source starts over at x
    Askwell::AppendFromStringset(targetEdit, source);
    EXPECT_TRUE(source->AtEnd());
    // The old x and y stay and x, y, z follow. The appending also put the target's cursor, left at
    // the end by ReadAll, back to the start.
    EXPECT_EQ((std::vector<std::u16string>{u"x", u"y", u"x", u"y", u"z"}), ReadAll(target));

    vosk::ListT<Textura::StringT<char16_t>> list;
    list.AddTail(u"kept");
    // Puts the source's cursor back to x; otherwise it would still stand at the end and nothing
    // would be appended.
    sourceEdit->Add(u"w");
    Askwell::AppendFromStringset(
        vosk::InserterT_<Textura::StringT<char16_t>>(vosk::ListInserterT<Textura::StringT<char16_t>>(&list)),
        source);
    // "kept" and then x, y, z and w: appending through an inserter does not clear the list.
    EXPECT_EQ(5, list.GetCount());

    const Holdwell::CoPtr<IDataset> rows = Askwell::CreateMemoryDataset();
    Holdwell::CoPtr<Askwell::IEditDataset>(rows)->Add(MakeRow(u"N", 1));
    Holdwell::CoPtr<Askwell::IEditDataset>(rows)->Add(MakeRow(u"N", 2));
    const Holdwell::CoPtr<IDataset> copy = Askwell::CopyDataset(rows);
    EXPECT_TRUE(rows->AtEnd());
    EXPECT_EQ(2, copy->GetCount());
    // A null data set gives a null copy and raises nothing.
    EXPECT_FALSE(Askwell::CopyDataset(nullptr));
    const Holdwell::CoPtr<IDataset> again = Askwell::CreateMemoryDataset();
    Holdwell::CoPtr<Askwell::IEditDataset>(again)->Add(EmptyRow());
    Askwell::Copy(Holdwell::CoPtr<Askwell::IEditDataset>(again), Askwell::WrapDatasetAsIterator(copy));
    EXPECT_TRUE(copy->AtEnd());
    // The empty row added before was replaced, or there would be three.
    EXPECT_EQ(2, again->GetCount());
}

TEST(Sets, SimpleResultValue)
{
    const auto service = KelmarTest::FakeRequestService::Create();
    const Holdwell::CoPtr<IDataset> one = Askwell::CreateMemoryDataset();
    Holdwell::CoPtr<Askwell::IEditDataset>(one)->Add(MakeRow(u"COUNT", 5));
    service->SetResult(u"U", u"one", ZEPT::VariantValue(one));
    service->SetResult(u"U", u"none", ZEPT::VariantValue(Askwell::CreateMemoryDataset()));
    service->SetResult(u"U", u"scalar", ZEPT::VariantValue(ZEPT::StringW(u"s")));
    // Gives back a request already executed, since the result is there to read only after Execute.
    const auto run = [&](const char16_t* name) {
        const Holdwell::CoPtr<Askwell::IDynamicRequest> request = service->CreateRequest();
        request->SetURI(u"U");
        request->SetName(name);
        request->Execute();
        return request;
    };
    Askwell::QueryValue value;
    // The result is a data set of one row with one property, and that property's value is what
    // comes out.
    EXPECT_TRUE(Askwell::GetSimpleResultValue_(run(u"one"), value));
    int count = 0;
    ZEPT::Convert(count, value);
    EXPECT_EQ(5, count);
    EXPECT_FALSE(one->AtEnd()); // the cursor did not move
    EXPECT_FALSE(Askwell::GetSimpleResultValue1_(run(u"none"), value));
    // `value` still held 5 from the first call, so a data set without rows sets it to null as well
    // as returning false.
    EXPECT_TRUE(value.IsNull());
    // A result that is no data set is handed over as it is.
    EXPECT_TRUE(Askwell::GetSimpleResultValue_(run(u"scalar"), value));
    EXPECT_EQ(u"s", Wide(Askwell::ValueText(value)));
    // With no result at all the call succeeds with a null value, so true alone does not mean that
    // there is something to read.
    EXPECT_TRUE(Askwell::GetSimpleResultValue_(run(u"absent"), value));
    EXPECT_TRUE(value.IsNull());
    // A null data set fails an assertion, unlike one without rows, which returns false.
    EXPECT_EQ("!dataset.IsEmpty()", AssertedCondition(RaisedText([&] {
                  Askwell::GetSimpleResultValue_(Holdwell::CoPtr<IDataset>(), value);
              })));
}

TEST(Sets, RequestsThroughTheFakeService)
{
    const auto service = KelmarTest::FakeRequestService::Create();
    service->SetError(u"Kelmar/KeyService", u"Fail", "no keys");
    const Holdwell::CoPtr<Askwell::IDynamicRequest> request = service->CreateRequest();
    EXPECT_TRUE(request->GetParam(u"A").IsNull());
    EXPECT_TRUE(request->GetResult(u"Result").IsNull());
    // There is no parameter set at all until the first SetParam, so the pointer is null and has to
    // be checked before use.
    EXPECT_FALSE(request->GetParams());
    request->SetURI(u"Kelmar/KeyService");
    request->SetNamespace(u"urn:k");
    request->SetName(u"Fail");
    request->SetParam(u"A", 1);
    EXPECT_TRUE(request->GetParams());
    const ZEPT::IEditPropertiesPtr pairs = ZEPT::CreateEditProperties();
    pairs->SetProperty(u"B", ZEPT::StringW(u"two"));
    pairs->SetProperty(u"A", 3);
    // A is already set to 1 and becomes 3, while B is new; that leaves two parameters, not three.
    Askwell::AppendParams(request, pairs->PropertiesBegin());
    EXPECT_TRUE(request->ContainsParam(u"B"));
    EXPECT_FALSE(request->ContainsParam(u"C"));
    EXPECT_EQ(u"3", Wide(Askwell::ValueText(request->GetParam(u"A"))));
    EXPECT_EQ("no keys", RaisedText([&] { request->Execute(); }));
    // The request is recorded although its execution raised. The check is fatal because the next
    // line takes the first entry.
    ASSERT_EQ(1u, service->GetExecuted().size());
    const auto& executed = service->GetExecuted()[0];
    EXPECT_EQ(u"Kelmar/KeyService", executed.uri);
    EXPECT_EQ(u"urn:k", executed.ns);
    EXPECT_EQ(u"Fail", executed.name);
    EXPECT_EQ(2, executed.params->PropertyCount());
}

struct Number
{
    int n;
};
// Passed as the second template argument, this tells the string set how to turn an element that is
// no string into text.
struct NumberText
{
    static Textura::StringT<char16_t> ToText(const Number& number)
    {
        // Gives a single character, so it holds for 0 to 9 only: 4 becomes u'0' + 4, which is
        // u'4'.
        return Textura::StringT<char16_t>(std::u16string(1, static_cast<char16_t>(u'0' + number.n)).c_str());
    }
};

TEST(Sets, IteratorStringsets)
{
    vosk::ArrayT<Textura::StringT<char16_t>> words;
    words.Add(u"a");
    words.Add(u"b");
    words.Add(u"c");
    // The set gets an iterator into `words` and no owner, so the array has to outlive it; being
    // declared first, it is destroyed last.
    const Holdwell::CoPtr<IStringset> set = Askwell::IteratorStringsetT<Textura::StringT<char16_t>>::Create(
        vosk::IteratorT_<Textura::StringT<char16_t>>(
            vosk::ArrayIteratorT<Textura::StringT<char16_t>>(&words)));
    EXPECT_EQ(3, set->GetCount());
    set->Next();
    EXPECT_EQ(2, set->GetCount());
    // Reading starts at b because the cursor was moved before.
    EXPECT_EQ((std::vector<std::u16string>{u"b", u"c"}), ReadAll(set));

    vosk::ArrayT<Number> numbers;
    numbers.Add(Number{4});
    numbers.Add(Number{2});
    const Holdwell::CoPtr<IStringset> texts = Askwell::IteratorStringsetT<Number, NumberText>::Create(
        vosk::IteratorT_<Number>(vosk::ArrayIteratorT<Number>(&numbers)));
    EXPECT_EQ((std::vector<std::u16string>{u"4", u"2"}), ReadAll(texts));
}

std::string Text(const GUID& id)
{
    // The text takes 32 digits, 4 hyphens and the closing zero, 37 characters in all.
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X", id.Data1,
                  id.Data2, id.Data3, id.Data4[0], id.Data4[1], id.Data4[2], id.Data4[3], id.Data4[4],
                  id.Data4[5], id.Data4[6], id.Data4[7]);
    return buffer;
}

TEST(Sets, InterfaceIds)
{
    // Callers find an interface by its id alone, so a changed id would break code built with the
    // old one. The expected texts use capital hex digits, as Text writes them.
    const struct
    {
        const GUID& id;
        const char* text;
    } cases[] = {
        {uuidT<Askwell::IDynamicRequest>::uuid(), "2BA510FE-0E50-4109-A1B2-56B477AF922C"},
        {uuidT<Askwell::IStringset>::uuid(), "BE101AE0-A328-4B94-801C-BE85989273AD"},
        {uuidT<Askwell::IEditStringset>::uuid(), "FEA2231D-4B09-4942-A074-1EA3D6D5A67E"},
        {uuidT<Askwell::IDataset>::uuid(), "6F007552-6964-418B-A200-11AFE7017737"},
        {uuidT<Askwell::IEditDataset>::uuid(), "1B4558FB-50C7-4E7C-9DEF-3F6A89BA55BA"},
        {uuidT<Askwell::IDynamicRequestService>::uuid(), "BFFFD2D5-60B8-45E7-906E-080DDA176986"},
        {uuidT<Askwell::IDynamicRequestHandlerBinder>::uuid(), "910C599E-6FAE-490F-A996-F3C074B2DF2F"},
        {uuidT<Askwell::IDynamicRequestHandler>::uuid(), "73F64575-98E6-4236-8188-9FBCC765CCFB"},
        {uuidT<Askwell::IQueryParam>::uuid(), "16982AD9-4AE3-4D3F-995D-B3BD593247A5"},
        {uuidT<Askwell::IFilter>::uuid(), "FB3972E2-2EBF-46F8-808E-4E3DEC3689BC"},
        {uuidT<Askwell::IQuery>::uuid(), "E76D970C-074F-464E-9594-774635C09793"},
        {uuidT<Askwell::ICommandTextGenerator>::uuid(), "7717CB8E-9C66-4E23-B3F2-E58C2E0A4A9F"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.text, Text(c.id));
}

} // namespace
