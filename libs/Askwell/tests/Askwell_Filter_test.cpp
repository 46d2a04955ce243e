#include <Askwell_Filter.h>

#include "Askwell_TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace AskwellTest;
using Askwell::Filter;
using Askwell::IFilter;
using Askwell::ParametrizedFilter;

using FilterPtr = Holdwell::CoPtr<IFilter>;

std::vector<Askwell::IQueryParam*> ParamsOf(const FilterPtr& filter)
{
    std::vector<Askwell::IQueryParam*> params;
    for (Askwell::QueryParamIterator it = filter->GetParams(); !it.AtEnd(); it.Next())
        params.push_back(it.c_At().Get());
    return params;
}

bool IsPlain(const FilterPtr& filter)
{
    void* object = nullptr;
    const bool plain = SUCCEEDED(filter->QueryInterface(uuidT<Filter>::uuid(), &object));
    if (object)
        static_cast<IFilter*>(static_cast<Filter*>(object))->Release();
    return plain;
}

TEST(Filter, And)
{
    const auto p1 = Param(u"p1", "Integer", u"1");
    const auto p2 = Param(u"p2", "Integer", u"2");
    const FilterPtr a(ParametrizedFilter::Create(u"A = ?", Askwell::QueryParamIterator()));
    Holdwell::CoPtr<ParametrizedFilter>(a)->AddParam(p1);
    const FilterPtr b(ParametrizedFilter::Create(u"B = ?"));
    Holdwell::CoPtr<ParametrizedFilter>(b)->AddParam(p2);
    const FilterPtr plainX(Filter::Create(u"X = 1"));
    const FilterPtr plainY(Filter::Create(u"Y = 2"));
    const FilterPtr emptyPlain(Filter::Create(u""));
    const FilterPtr emptyText(ParametrizedFilter::Create(u""));
    Holdwell::CoPtr<ParametrizedFilter>(emptyText)->AddParam(p1);

    EXPECT_FALSE(Askwell::And(nullptr, nullptr));
    EXPECT_FALSE(Askwell::And(emptyPlain, FilterPtr(Filter::Create(u""))));

    const FilterPtr copy = Askwell::And(plainX, nullptr);
    ASSERT_TRUE(copy);
    EXPECT_NE(plainX.Get(), copy.Get());
    copy->SetSQL(u"changed");
    EXPECT_EQ(u"X = 1", Wide(plainX->GetSQL()));
    EXPECT_EQ(u"Y = 2", Wide(Askwell::And(nullptr, plainY)->GetSQL()));

    const FilterPtr ab = Askwell::And(a, b);
    EXPECT_EQ(u"(A = ?) AND (B = ?)", Wide(ab->GetSQL()));
    EXPECT_FALSE(IsPlain(ab));
    EXPECT_EQ((std::vector<Askwell::IQueryParam*>{p1.Get(), p2.Get()}), ParamsOf(ab));

    const FilterPtr xy = Askwell::And(plainX, plainY);
    EXPECT_EQ(u"(X = 1) AND (Y = 2)", Wide(xy->GetSQL()));
    EXPECT_TRUE(IsPlain(xy));

    EXPECT_FALSE(emptyText->IsEmpty());
    EXPECT_EQ(u"() AND (X = 1)", Wide(Askwell::And(emptyText, plainX)->GetSQL()));
    EXPECT_EQ((std::vector<Askwell::IQueryParam*>{p1.Get(), p1.Get()}), ParamsOf(a->And(a)));

    // Copies share the parameter objects.
    const FilterPtr aCopy = a->CreateCopy();
    p1->SetValue(Askwell::QueryValue(Askwell::QueryParam::CreateValue("Integer", u"42")));
    EXPECT_EQ(u"42", Wide(Askwell::ValueText(ParamsOf(aCopy)[0]->GetValue())));
}

TEST(Filter, ContainsColumn)
{
    const struct
    {
        const char16_t* sql;
        const char16_t* column;
        bool contained;
    } cases[] = {
        {u"t.TITLE = ?", u"title", true},
        {u"\"Title\" = 1", u"Title", true},
        {u"X = 'Title'", u"Title", false},
        {u"{TITLE}.ID = 1", u"Title", false},
        {u"'it''s' = TITLE", u"TITLE", true},
        {u"\"TITLE", u"TITLE", false},
        {u"TITLE = 1", u"", false},
        {u"", u"", false},
        {u"\"TI\\\"TLE\" = 1", u"TI\"TLE", true},
        {u"(A=1)OR(b<>2)", u"B", true},
        {u"{T} X", u"X", true},
        {u"{unclosed TITLE", u"TITLE", false},
        {u"'unclosed TITLE", u"TITLE", true},
        {u"TITLES = 1", u"TITLE", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(KelmarTest::Narrow(Textura::StringT<char>(Textura::StringT<char16_t>(c.sql))));
        EXPECT_EQ(c.contained, Filter(c.sql).ContainsColumn(c.column));
        EXPECT_EQ(c.contained, ParametrizedFilter(c.sql).ContainsColumn(c.column));
    }
}

TEST(Filter, PropertySets)
{
    const FilterPtr plain(Filter::Create(u"X = 1"));
    const auto plainSet = Askwell::Filter2Properties(plain);
    EXPECT_EQ(1, plainSet->PropertyCount());
    EXPECT_FALSE(ZEPT::ContainsProperty(plainSet, u"Params"));
    const FilterPtr plainBack = Askwell::Properties2Filter(plainSet);
    EXPECT_TRUE(IsPlain(plainBack));
    EXPECT_EQ(u"X = 1", Wide(plainBack->GetSQL()));

    const FilterPtr two(ParametrizedFilter::Create(u"A = ? AND B = ?"));
    Holdwell::CoPtr<ParametrizedFilter>(two)->AddParam(Param(u"B", "Integer", u"2"));
    Holdwell::CoPtr<ParametrizedFilter>(two)->AddParam(Param(u"A", "String", u"one"));
    const FilterPtr back = Askwell::Properties2Filter(Askwell::Filter2Properties(two));
    const auto params = ParamsOf(back);
    ASSERT_EQ(2u, params.size());
    EXPECT_EQ(u"B", Wide(params[0]->GetName()));
    EXPECT_EQ(u"2", Wide(Askwell::ValueText(params[0]->GetValue())));
    EXPECT_EQ(u"one", Wide(Askwell::ValueText(params[1]->GetValue())));
    EXPECT_FALSE(Askwell::Filter2Properties(nullptr));
    EXPECT_FALSE(Askwell::Properties2Filter(nullptr));
}

TEST(Filter, XMLAndParameterAccess)
{
    XmlDocument doc;
    ParametrizedFilter filter(u"A = ? AND N = 'x<y'");
    filter.AddParam(Askwell::QueryParam(u"A", "Integer", u"5"));
    filter.WriteToXML(doc.xml);
    Filter(u"B = 1").WriteToXML(doc.xml);
    EXPECT_EQ("<Filter SQL=\"A = ? AND N = 'x&lt;y'\">\r\n"
              "  <Param Name=\"A\" Type=\"Integer\" Value=\"5\"/>\r\n"
              "</Filter>\r\n"
              "<Filter SQL=\"B = 1\"/>",
              doc.Text());

    Askwell::QueryParamArray array;
    filter.AppendParamsTo(array);
    filter.AppendParamsTo(array);
    EXPECT_EQ(2, array.Count());
    filter.GetParams(array);
    EXPECT_EQ(1, array.Count());
    filter.CopyParamsIt(Askwell::QueryParamIterator());
    EXPECT_FALSE(filter.IsParametrized());
    filter.Empty();
    EXPECT_TRUE(filter.IsEmpty());
}

} // namespace
