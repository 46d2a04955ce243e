#include <ZEPT_Properties.h>
#include <ZEPT_PropertyMap.h>

#include "ZEPT_TestSupport.h"

#include <string>
#include <utility>
#include <vector>

using namespace ZEPT;
using namespace ZeptTest;

namespace {

using StringW = Textura::StringT<char16_t>;
using Names = std::vector<std::u16string>;

Names NamesOf(const IPropertiesPtrC& set)
{
    Names names;
    for (Iterator_Pair_Prop it = set->PropertiesBegin(); !it.AtEnd(); it.Next())
        names.push_back(Wide(it.c_At().first));
    return names;
}

int IntOf(const VariantValue& v)
{
    int n = -1;
    Convert(n, v);
    return n;
}

// c = 1, a = "x", b = true, in that order.
IEditPropertiesPtr ThreePairs()
{
    IEditPropertiesPtr set = CreateEditProperties();
    set->SetProperty(u"c", VariantValue(1));
    set->SetProperty(u"a", VariantValue(StringW(u"x")));
    set->SetProperty(u"b", VariantValue(true));
    return set;
}

} // namespace

TEST(Properties, NamesKeepTheirFirstSpellingAndInsertionOrder)
{
    IEditPropertiesPtr set = ThreePairs();
    set->SetProperty(u"Name", VariantValue(1));
    set->SetProperty(u"NAME", VariantValue(2)); // replaces in place
    set->SetProperty(u"a", VariantValue(3));
    EXPECT_EQ(NamesOf(set), (Names{u"c", u"a", u"b", u"Name"}));
    EXPECT_EQ(set->PropertyCount(), 4);
    EXPECT_EQ(IntOf(GetProperty(set, u"name")), 2);
    EXPECT_EQ(IntOf(GetPropertyByIndex(set, 1)), 3);
    EXPECT_EQ(IntOf(GetPropertyByIndex(set, 3)), 2);

    set->RemoveProperty(u"A");
    set->RemoveProperty(u"absent");
    EXPECT_EQ(NamesOf(set), (Names{u"c", u"b", u"Name"}));
    set->SetProperty(u"a", VariantValue(4)); // a removed name comes back at the end
    EXPECT_EQ(NamesOf(set), (Names{u"c", u"b", u"Name", u"a"}));

    EXPECT_TRUE(ContainsProperty(set, u"nAmE"));
    EXPECT_FALSE(ContainsProperty(set, u"Nam"));
    VariantValue value(5);
    EXPECT_FALSE(set->GetProperty(u"x", value));
    EXPECT_TRUE(value.IsNull());
    EXPECT_TRUE(GetProperty(set, u"x").IsNull());

    set->Empty();
    EXPECT_EQ(set->PropertyCount(), 0);
    EXPECT_TRUE(NamesOf(set).empty());
}

// Removing the first or the last pair leaves the others in order, a pair set after
// the last one removed comes after the pair before it, and an iterator standing on
// another pair walks on from there.
TEST(Properties, RemovingTheFirstOrLastPairKeepsTheOrderAndIteratorsElsewhere)
{
    IEditPropertiesPtr set = ThreePairs(); // c, a, b
    Iterator_Pair_Prop it = set->PropertiesBegin();
    it.Next();
    set->RemoveProperty(u"B");
    EXPECT_TRUE(it.AtLast());
    set->SetProperty(u"d", VariantValue(4));
    EXPECT_EQ(NamesOf(set), (Names{u"c", u"a", u"d"}));
    set->RemoveProperty(u"c");
    it.Next();
    EXPECT_EQ(Wide(it.c_At().first), u"d");
    EXPECT_TRUE(it.AtLast());
    it.Reset();
    EXPECT_EQ(Wide(it.c_At().first), u"a");
    set->RemoveProperty(u"a");
    set->RemoveProperty(u"d");
    EXPECT_TRUE(NamesOf(set).empty());
    set->SetProperty(u"e", VariantValue(5));
    EXPECT_EQ(NamesOf(set), (Names{u"e"}));
}

// A set of fewer pairs than its index needs walks them: a name finds its pair by
// length and case-ignoring comparison, beyond ASCII too, and only there.
TEST(Properties, SmallSetsFindNamesOfTheirLengthIgnoringCase)
{
    const struct
    {
        const char16_t* stored;
        const char16_t* asked;
        bool same;
    } cases[] = {
        {u"Title", u"TITLE", true},     {u"Title", u"Dated", false}, {u"Title", u"Titles", false},
        {u"Title", u"Titl", false},     {u"\u00c4rger", u"\u00e4RGER", true},
        {u"\u00c4rger", u"Arger", false}, {u"", u"", true},          {u"", u"z", false},
        {u"title", u"TITLE", true},     {u"Title", u"title", true},  {u"\u212aelvin", u"kelvin", true},
        {u"kelvin", u"\u212aELVIN", true},
    };
    for (const auto& c : cases) {
        IEditPropertiesPtr set = ThreePairs();
        set->SetProperty(c.stored, VariantValue(1));
        set->SetProperty(c.asked, VariantValue(2));
        EXPECT_EQ(set->PropertyCount(), c.same ? 4 : 5) << (&c - cases);
        EXPECT_EQ(IntOf(GetProperty(set, c.stored)), c.same ? 2 : 1);
        EXPECT_EQ(NamesOf(set)[3], std::u16string(c.stored));
    }
}

// Sets large enough for the index behave as small ones: names found ignoring case and
// replaced in place, removed ones gone from the index too, order kept; emptied, a set
// builds its index again, and a copy has its own.
TEST(Properties, LargeSetsFindNamesThroughTheirIndex)
{
    const auto fill = [](const IEditPropertiesPtr& set, int count) {
        for (int i = 0; i < count; ++i) {
            const char16_t name[] = {u'P', u'a', u'i', u'r', char16_t(u'A' + i), 0};
            set->SetProperty(name, VariantValue(i));
        }
    };
    IEditPropertiesPtr set = CreateEditProperties();
    fill(set, 20);
    set->SetProperty(u"PAIRC", VariantValue(100));
    set->RemoveProperty(u"pairb");
    set->SetProperty(u"Extra", VariantValue(200));
    EXPECT_EQ(set->PropertyCount(), 20);
    EXPECT_EQ(GetIntProperty(set, u"pairt", -1), 19);
    EXPECT_EQ(GetIntProperty(set, u"PairC", -1), 100);
    EXPECT_EQ(GetIntProperty(set, u"extra", -1), 200);
    EXPECT_FALSE(ContainsProperty(set, u"PairB"));
    const Names names = NamesOf(set);
    EXPECT_EQ(names.front(), u"PairA");
    EXPECT_EQ(names[1], u"PairC");
    EXPECT_EQ(names.back(), u"Extra");

    const IEditPropertiesPtr copy = CopyProperties(IPropertiesPtrC(set));
    set->Empty();
    EXPECT_FALSE(ContainsProperty(set, u"PairA"));
    fill(set, 12);
    EXPECT_EQ(set->PropertyCount(), 12);
    EXPECT_EQ(GetIntProperty(set, u"PAIRL", -1), 11);
    EXPECT_FALSE(ContainsProperty(set, u"Extra"));
    EXPECT_EQ(NamesOf(copy), names);
    EXPECT_EQ(GetIntProperty(copy, u"EXTRA", -1), 200);
}

// A value handed over moves into the set, new name or old, and leaves the caller's
// empty; a value passed as it stands is shared, one more reference.
TEST(Properties, HandedOverValuesAreTakenAndOthersShared)
{
    const auto counted = [](const VariantValue& v) {
        return dynamic_cast<const Holdwell::RefCounted&>(*v.GetValue()).GetRefCount();
    };
    for (const char16_t* name : {u"d", u"A"}) { // appended, replaced in place
        IEditPropertiesPtr set = ThreePairs();
        VariantValue given(StringW(u"given"));
        const IValue* payload = given.GetValue().Get();
        set->SetProperty(name, std::move(given));
        SCOPED_TRACE(name[0] == u'd' ? "appended" : "replaced");
        EXPECT_TRUE(given.IsNull());
        VariantValue stored;
        ASSERT_TRUE(set->GetProperty(name, stored));
        EXPECT_EQ(stored.GetValue().Get(), payload);
        EXPECT_EQ(counted(stored), 2); // the set's and `stored`
        EXPECT_EQ(NamesOf(set),
                  name[0] == u'd' ? (Names{u"c", u"a", u"b", u"d"}) : (Names{u"c", u"a", u"b"}));

        const VariantValue kept(7);
        set->SetProperty(name, kept);
        EXPECT_EQ(counted(kept), 2);
        EXPECT_EQ(counted(stored), 1); // the value handed over is released on replacement
        EXPECT_EQ(GetIntProperty(set, name, 0), 7);
    }
}

// A name handed over with a share taken for it is kept without counting another; on
// a name already present it is let go. The set releases the names it keeps.
TEST(Properties, HandedOverNamesAreTaken)
{
    const StringW name(u"Title");
    for (const char16_t* present : {u"other", u"TITLE"}) { // appended, replaced in place
        SCOPED_TRACE(present[0] == u'o' ? "appended" : "replaced");
        IEditPropertiesPtr set = CreateEditProperties();
        set->SetProperty(present, VariantValue(1));
        name.TakeShares(1);
        set->SetPropertySharedName(name, VariantValue(2));
        EXPECT_EQ(GetIntProperty(set, u"title", 0), 2);
        EXPECT_EQ(name.IsShared(), present[0] == u'o');
        EXPECT_EQ(NamesOf(set).back(), present[0] == u'o' ? u"Title" : u"TITLE");
        set = nullptr;
        EXPECT_FALSE(name.IsShared());
    }
}

// Names handed over with a share, or kept by the set's keeper, go every way a set has:
// into its room and beyond it, beside names of their length that differ in their first
// unit, or in case only (in ASCII and beyond), empty, present already, and past the
// size at which the set builds its index; removed, and emptied. The sets hold what
// SetProperty gives another, a set made without a keeper too, and every share is given
// back, the keeper's when the last of its sets goes.
TEST(Properties, HandedOverNamesGiveWhatSetPropertyGives)
{
    const Names names = {u"Title", u"Dated", u"ID",  u"TITLE", u"",   u"\u00c4rger", u"\u00e4rger", u"Amount",
                         u"Key",   u"a1",    u"a2",  u"a3",    u"A1", u"Z9",         u"",           u"dated"};
    for (const int room : {0, 1, 6, 32}) {
        SCOPED_TRACE(room);
        std::vector<StringW> strings;
        for (const std::u16string& name : names)
            strings.emplace_back(name.c_str());
        {
            PropertyNameKeeper* keeper = PropertyNameKeeper::New();
            keeper->TakeShares(1);
            const IEditPropertiesPtr kept = CreateEditProperties(room, *keeper);
            const IEditPropertiesPtr keptWithout = CreateEditProperties(room);
            const IEditPropertiesPtr shared = CreateEditProperties(room);
            const IEditPropertiesPtr plain = CreateEditProperties(room);
            for (std::size_t i = 0; i < names.size(); ++i) {
                keeper->Keep(strings[i]);
                kept->SetPropertyKeptName(strings[i], VariantValue(static_cast<int>(i)));
                keptWithout->SetPropertyKeptName(strings[i], VariantValue(static_cast<int>(i)));
                strings[i].TakeShares(1);
                shared->SetPropertySharedName(strings[i], VariantValue(static_cast<int>(i)));
                plain->SetProperty(StringW(names[i].c_str()), VariantValue(static_cast<int>(i)));
            }
            keeper->ReleaseShares(1); // the maker's: the set keeps it
            for (const IEditPropertiesPtr& set : {kept, keptWithout, shared}) {
                EXPECT_EQ(NamesOf(set), NamesOf(plain));
                for (const std::u16string& name : names)
                    EXPECT_EQ(GetIntProperty(set, name.c_str(), -1), GetIntProperty(plain, name.c_str(), -1));
            }
            for (const char16_t* name : {u"dated", u"id", u"a2"}) {
                kept->RemoveProperty(name);
                plain->RemoveProperty(name);
            }
            kept->SetPropertyKeptName(strings[1], VariantValue(-1)); // into a freed slot
            plain->SetProperty(StringW(u"Dated"), VariantValue(-1));
            EXPECT_EQ(NamesOf(kept), NamesOf(plain));
            keptWithout->Empty();
            EXPECT_EQ(keptWithout->PropertyCount(), 0);
        }
        for (const StringW& string : strings)
            EXPECT_FALSE(string.IsShared());
    }
}

// Sets made for a number of pairs hold that many and more, however their nodes are
// kept (inside the set up to its room, on the heap beyond), freed slots taken again.
TEST(Properties, SizedSetsHoldAnyNumberOfPairs)
{
    for (const int room : {0, 1, 5, 6, 32, 40}) {
        SCOPED_TRACE(room);
        IEditPropertiesPtr set = CreateEditProperties(room);
        const int count = room + 3;
        Names expected;
        for (int i = 0; i < count; ++i) {
            const std::u16string name = u"P" + std::u16string(1, char16_t(u'a' + i % 26)) +
                                        std::u16string(1, char16_t(u'a' + i / 26));
            set->SetProperty(StringW(name.c_str()), VariantValue(i));
            expected.push_back(name);
        }
        set->RemoveProperty(u"Paa");
        set->SetProperty(u"Last", VariantValue(-1));
        expected.erase(expected.begin());
        expected.push_back(u"Last");
        EXPECT_EQ(NamesOf(set), expected);
        EXPECT_EQ(GetIntProperty(set, u"pBA", 0), 1);
        EXPECT_EQ(GetIntProperty(set, u"last", 0), -1);
        const IEditPropertiesPtr copy = CopyProperties(IPropertiesPtrC(set));
        EXPECT_EQ(NamesOf(copy), expected);
    }
}

TEST(Properties, TypedReadsConvertOrGiveTheDefault)
{
    IEditPropertiesPtr set = ThreePairs();
    set->SetProperty(u"empty", VariantValue());
    set->SetProperty(u"bytes", VariantValue(ByteArray()));
    Chronel::DateTime when;
    when.Combine(1999, 12, 31, 23, 59, 58, 0);
    set->SetProperty(u"when", VariantValue(when));

    const struct
    {
        const char16_t* name;
        int asInt;
        std::u16string asString;
        bool asBool;
    } cases[] = {
        {u"C", 1, u"1", true},     {u"a", 0, u"x", false}, // lenient: neither a number nor a truth word
        {u"b", 1, u"true", true},  {u"empty", -1, u"dflt", true}, {u"absent", -1, u"dflt", true},
        {u"bytes", -1, u"", true}, // bytes read as text, not as a number or truth value
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GetIntProperty(set, c.name, -1), c.asInt)
            << Narrow(Textura::StringT<char>(StringW(c.name)));
        EXPECT_EQ(Wide(GetStringProperty(set, c.name, u"dflt")), c.asString);
        EXPECT_EQ(GetBoolProperty(set, c.name, true), c.asBool);
        // The finding reads answer presence and read as the typed reads do; an absent
        // name leaves the value alone.
        int found = 77;
        StringW text(u"kept");
        const bool present = ContainsProperty(set, c.name);
        EXPECT_EQ(FindIntProperty(set, c.name, -1, found), present);
        EXPECT_EQ(FindStringProperty(set, c.name, u"dflt", text), present);
        EXPECT_EQ(found, present ? c.asInt : 77);
        EXPECT_EQ(Wide(text), present ? c.asString : u"kept");
    }
    EXPECT_EQ(GetDateTimeProperty(set, u"when", Chronel::DateTime()).GetValue(), when.GetValue());
    EXPECT_EQ(GetDateTimeProperty(set, u"absent", when).GetValue(), when.GetValue());
    EXPECT_EQ(GetIntProperty(IPropertiesPtrC(), u"c", 9), 9); // a null set reads as defaults
}

TEST(Properties, ReadsByPositionStopAtTheEnd)
{
    IEditPropertiesPtr set = ThreePairs();
    const struct
    {
        int index;
        int asInt;
        bool asBool;
    } cases[] = {{-3, 1, true}, {0, 1, true}, {1, 0, false}, {2, 1, true}, {3, -1, false}, {5, -1, false}};
    for (const auto& c : cases) {
        EXPECT_EQ(GetIntPropertyByIndex(set, c.index, -1), c.asInt) << c.index;
        EXPECT_EQ(GetBoolPropertyByIndex(set, c.index, false), c.asBool) << c.index;
    }
    EXPECT_EQ(Wide(GetStringPropertyByIndex(set, 1, u"")), u"x");
    Chronel::DateTime fallback;
    fallback.Combine(2001, 1, 1, 0, 0, 0, 0);
    EXPECT_EQ(GetDateTimePropertyByIndex(set, 7, fallback), fallback);
    EXPECT_NE(RaisedText([&] { GetPropertyByIndex(set, 3); }).find("m_pItem != NULL"), std::string::npos);
}

TEST(Properties, NullSetRaisesWhereNoDefaultIsGiven)
{
    const IPropertiesPtrC none;
    for (const auto& call : std::vector<std::function<void()>>{
             [&] { ContainsProperty(none, u"a"); },
             [&] { GetProperty(none, u"a"); },
             [&] { GetPropertyByIndex(none, 0); },
             [&] { GetIntPropertyByIndex(none, 0, 0); },
         })
        EXPECT_EQ(RaisedText(call).rfind("Attempt to dereference null pointer", 0), 0u) << RaisedText(call);
}

TEST(Properties, CopiesShareValuesAndCopyingOntoItselfIsSafe)
{
    IEditPropertiesPtr source = ThreePairs();
    IEditPropertiesPtr target = CreateEditProperties();
    target->SetProperty(u"B", VariantValue(7));
    target->SetProperty(u"z", VariantValue(8));

    AppendProperties(target, source); // B keeps its place and spelling, new names follow
    EXPECT_EQ(NamesOf(target), (Names{u"B", u"z", u"c", u"a"}));
    EXPECT_EQ(GetBoolProperty(target, u"b", false), true);

    CopyProperties(target, source);
    EXPECT_EQ(NamesOf(target), (Names{u"c", u"a", u"b"}));
    VariantValue mine, theirs;
    target->GetProperty(u"a", mine);
    source->GetProperty(u"a", theirs);
    EXPECT_EQ(mine.GetValue().Get(), theirs.GetValue().Get()); // shared, not cloned

    CopyProperties(source, source);
    EXPECT_EQ(NamesOf(source), (Names{u"c", u"a", u"b"}));

    AppendProperties(target, IPropertiesPtrC());
    EXPECT_EQ(target->PropertyCount(), 3);
    EXPECT_EQ(CopyProperties(IPropertiesPtrC())->PropertyCount(), 0);
    EXPECT_EQ(NamesOf(CopyProperties(source)), (Names{u"c", u"a", u"b"}));
}

TEST(Properties, InterfacesAndClonesKeepTheSetKind)
{
    IPropertiesPtr readOnly = CreateProperties();
    EXPECT_EQ(readOnly->PropertyCount(), 0);
    void* object = reinterpret_cast<void*>(1);
    EXPECT_EQ(readOnly->QueryInterface(uuidT<IEditProperties>::uuid(), &object), E_NOINTERFACE);
    EXPECT_EQ(object, nullptr);

    IEditPropertiesPtr edit = ThreePairs();
    Holdwell::CoPtr<vosk::ICloneable> cloneable(edit);
    Holdwell::CoPtr<IEditProperties> clone(cloneable->Clone());
    edit->SetProperty(u"later", VariantValue(1));
    EXPECT_EQ(NamesOf(clone), (Names{u"c", u"a", u"b"}));

    Holdwell::CoPtr<vosk::ICloneable> fromReadOnly(readOnly);
    Holdwell::CoPtr<IUnknown> copy = fromReadOnly->Clone();
    EXPECT_EQ(copy->QueryInterface(uuidT<IEditProperties>::uuid(), &object), E_NOINTERFACE);
    EXPECT_EQ(Holdwell::CoPtr<IProperties>(copy)->PropertyCount(), 0);

    // An iterator keeps its set alive.
    Iterator_Pair_Prop it = ThreePairs()->PropertiesBegin();
    it.Next();
    EXPECT_EQ(Wide(it.c_At().first), u"a");
}

TEST(PropertyMap, NamesCompareExactly)
{
    PropertyMap map;
    EXPECT_TRUE(map.IsEmpty());
    map.SetProperty(u"a", u"1");
    map.SetProperty(u"A", u"2");
    map.SetProperty(u"a", u"3");
    EXPECT_EQ(Wide(map.GetProperty(u"a")), u"3");
    EXPECT_EQ(Wide(map.GetProperty(u"A")), u"2");
    EXPECT_EQ(Wide(map.GetProperty(u"b")), u"");

    std::vector<std::pair<std::u16string, std::u16string>> entries;
    for (PropertyMap::Iterator it = map.PropertiesBegin(); !it.AtEnd(); it.Next())
        entries.emplace_back(Wide(it.c_At().first), Wide(it.c_At().second));
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(entries, (decltype(entries){{u"A", u"2"}, {u"a", u"3"}}));

    Holdwell::RefPtr<PropertyMap> copy(new PropertyMap(map));
    EXPECT_EQ(copy->GetRefCount(), 1);
    map.Empty();
    EXPECT_TRUE(map.IsEmpty());
    EXPECT_EQ(Wide(copy->GetProperty(u"A")), u"2");
    map = *copy;
    EXPECT_EQ(Wide(map.GetProperty(u"a")), u"3");
}
