/*
 * Creates the four kinds of list source through their factory functions and checks the type number
 * and typed interface each one answers, the values an enumeration holds and the XML element each
 * one writes. Expectations compare the whole text that Written returns, so attribute order,
 * indentation and CR LF line ends are part of what is fixed here. No state is shared: each test
 * builds its own objects.
 */
#include "KelmarDef_TestSupport.h"

#include <KelmarDef_ListSources.h>

#include <gtest/gtest.h>

#include <vector>

using namespace KelmarDef;
using namespace KelmarDefTest;
using KelmarTest::Wide;

namespace {

TEST(ListSources, TypesAndInterfaces)
{
    const GUID enumId = uuidT<IEnumListSource>::uuid();
    const GUID sqlId = uuidT<ISQLListSource>::uuid();
    const GUID sql2Id = uuidT<ISQLListSource2>::uuid();
    struct Case
    {
        Holdwell::CoPtr<IListSource> source;
        int type;
        // The address of the one interface ID the source must answer, or null for a source that
        // must refuse all three.
        const GUID* own;
    };
    const Case cases[] = {
        {Holdwell::CoPtr<IListSource>(CreateEnumListSource(0x409, true)), 1, &enumId},
        {Holdwell::CoPtr<IListSource>(CreateSQLListSource(0x409, false)), 2, &sqlId},
        {Holdwell::CoPtr<IListSource>(CreateSQLListSource2(0x409, false)), 3, &sql2Id},
        {CreateNoneListSource(0x407, false), 4, nullptr},
    };
    for (const Case& c : cases) {
        ASSERT_FALSE(c.source.IsNull()) << c.type;
        EXPECT_EQ(c.type, c.source->GetType());
        for (const GUID* id : {&enumId, &sqlId, &sql2Id}) {
            // A non-null start value proves that a refused query itself writes null to the out
            // pointer.
            void* answer = reinterpret_cast<void*>(1);
            const HRESULT hr = c.source->QueryInterface(*id, &answer);
            // Both sides point at the three local GUIDs, so comparing addresses is enough to tell
            // which ID belongs to the source.
            if (id == c.own) {
                EXPECT_EQ(S_OK, hr) << c.type;
                // A successful query hands over a reference, which has to be given back here.
                static_cast<IUnknown*>(answer)->Release();
            } else {
                EXPECT_EQ(E_NOINTERFACE, hr) << c.type;
                EXPECT_EQ(nullptr, answer);
            }
        }
    }
    EXPECT_EQ(0x407u, cases[3].source->GetLanguage());
}

TEST(ListSources, EnumerationValuesKeepOrderAndDuplicates)
{
    const auto source = CreateEnumListSource(0x409, false);
    EXPECT_EQ("<kx:ListSource Language=\"0x409\" Type=\"Enum\"/>", Written(*source));
    for (const char16_t* value : {u"b", u"a", u"b"})
        source->AddValue(value);
    EXPECT_EQ(3, source->GetValueCount());
    std::vector<std::u16string> values;
    for (auto it = source->GetValuesIterator(); !it.AtEnd(); it.Next())
        values.push_back(Wide(it.c_At()));
    EXPECT_EQ((std::vector<std::u16string>{u"b", u"a", u"b"}), values);
    vosk::ArrayT<Textura::StringT<char16_t>> array;
    // GetValues appends through the inserter and leaves what is there: one old entry plus three
    // values makes 4.
    array.Add(S(u"old"));
    vosk::ArrayInserterT<Textura::StringT<char16_t>> inserter(&array);
    source->GetValues(inserter);
    EXPECT_EQ(4, array.Count());
    EXPECT_EQ("<kx:ListSource Language=\"0x409\" Type=\"Enum\">\r\n"
              "  <kx:Item Value=\"b\"/>\r\n"
              "  <kx:Item Value=\"a\"/>\r\n"
              "  <kx:Item Value=\"b\"/>\r\n"
              "</kx:ListSource>",
              Written(*source));
}

TEST(ListSources, SqlKindsWriteTheirAttributes)
{
    const auto sql = CreateSQLListSource(0x409, u"SELECT A FROM T", u"", u"", true, false);
    // The empty filter and sort columns and the shown nulls leave no attribute behind; the three
    // setters below make each of them appear.
    EXPECT_EQ("<kx:ListSource Language=\"0x409\" Type=\"SQL\" SqlSource=\"SELECT A FROM T\"/>",
              Written(*sql));
    sql->SetFilter(u"A > 1");
    sql->SetSortColumns(u"A");
    sql->SetShowNulls(false);
    EXPECT_EQ(
        "<kx:ListSource Language=\"0x409\" Type=\"SQL\" SqlSource=\"SELECT A FROM T\" Filter=\"A &gt; 1\" "
        "SortColumns=\"A\" ShowNulls=\"false\"/>",
        Written(*sql));

    const auto table = CreateSQLListSource2(0x407, u"T", u"ID", u"NAME", false);
    EXPECT_TRUE(table->GetShowNulls());
    EXPECT_EQ("<kx:ListSource Language=\"0x407\" Type=\"SQL\" Table=\"T\" PrimaryKey=\"ID\" "
              "DisplayColumns=\"NAME\"/>",
              Written(*table));
    const auto empty = CreateSQLListSource2(0x409, false);
    // Table, PrimaryKey and DisplayColumns are written even when empty, unlike Filter and
    // SortColumns. Both SQL kinds write Type="SQL", although GetType tells them apart as 2 and 3.
    EXPECT_EQ(
        "<kx:ListSource Language=\"0x409\" Type=\"SQL\" Table=\"\" PrimaryKey=\"\" DisplayColumns=\"\"/>",
        Written(*empty));
    const auto full = CreateSQLListSource2(0x409, u"T", u"ID", u"N", u"F", u"S", false, true);
    EXPECT_EQ(
        "<kx:ListSource Language=\"0x409\" Type=\"SQL\" Table=\"T\" PrimaryKey=\"ID\" DisplayColumns=\"N\" "
        "Filter=\"F\" SortColumns=\"S\" ShowNulls=\"false\"/>",
        Written(*full));
    EXPECT_EQ("<kx:ListSource Language=\"0x409\" Type=\"None\"/>",
              Written(*CreateNoneListSource(0x409, false)));
}

} // namespace
