#include <ZEPT_ObjectTracer.h>

#include "ZEPT_TestSupport.h"

#include <Holdwell_Errors.h>

#include <regex>
#include <string>

using namespace ZEPT;
using namespace ZeptTest;
using namespace Holdwell::DbgHelpers;

namespace {

class Leaky : public Holdwell::RefObject
{};
class LeakyChild : public Leaky
{};

bool HooksEmpty()
{
    return g_OnCreateObject.IsEmpty() && g_OnDestroyObject.IsEmpty() && g_OnCreateCoObject.IsEmpty() &&
           g_OnDestroyCoObject.IsEmpty();
}

} // namespace

TEST(ObjectTracer, CountsLiveObjectsPerTypeThroughTheHooks)
{
    ASSERT_TRUE(HooksEmpty());
    {
        ObjectTracer tracer(0);
        EXPECT_FALSE(HooksEmpty());
        g_OnCreateCoObject("Doc");
        g_OnCreateCoObject("Doc");
        g_OnDestroyCoObject("Doc");
        EXPECT_EQ(tracer.GetObjectCount("Doc"), 1);
        g_OnDestroyCoObject("Doc");
        g_OnDestroyCoObject("Doc"); // never below zero, no entry left
        g_OnDestroyCoObject("Never");
        EXPECT_EQ(tracer.GetObjectCount("Doc"), 0);
        g_OnCreateCoObject("Doc");
        EXPECT_EQ(tracer.GetObjectCount("Doc"), 1);
        EXPECT_EQ(tracer.GetObjectCount("doc"), 0); // names compare exactly

        Holdwell::AutoPtr<LeakyChild> child(new Holdwell::AutoObjectBase<LeakyChild>());
        g_OnCreateObject(child.Get());
        const Textura::StringT<char> name(Holdwell::GetClassName_(child.Get()));
        EXPECT_NE(Narrow(name).find("LeakyChild"), std::string::npos) << Narrow(name);
        EXPECT_EQ(tracer.GetObjectCount(name), 1);
        g_OnDestroyObject(child.Get());
        EXPECT_EQ(tracer.GetObjectCount(name), 0);
        EXPECT_NE(RaisedText([] { g_OnCreateObject(nullptr); }).find("pObject != NULL"), std::string::npos);
        EXPECT_FALSE(g_bInsideObjectTracer);
    }
    EXPECT_TRUE(HooksEmpty());
}

TEST(ObjectTracer, ReportListsTypesAboveTheMinimumLargestFirst)
{
    ObjectTracer tracer(1);
    EXPECT_EQ(tracer.GetMinObjectCount(), 1);
    const std::regex header("\r\nAllocated Objects \\[[^\\]\r\n]+\\]\r\n");
    EXPECT_TRUE(std::regex_match(Narrow(tracer.GetAsString()), header)) << Narrow(tracer.GetAsString());

    for (const auto& [name, count] : {std::pair{"One", 1}, std::pair{"Three", 3}, std::pair{"Two", 2}})
        for (int i = 0; i < count; ++i)
            g_OnCreateCoObject(name);
    const std::string report = Narrow(tracer.GetAsString());
    const std::size_t rows = report.find("]\r\n") + 3;
    EXPECT_TRUE(std::regex_match(report.substr(0, rows), header)) << report;
    EXPECT_EQ(report.substr(rows), "Type: Three, Count: 3\r\nType: Two, Count: 2\r\n");

    tracer.SetObjectCount(2);
    const std::string fewer = Narrow(tracer.GetAsString());
    EXPECT_EQ(fewer.substr(fewer.find("]\r\n") + 3), "Type: Three, Count: 3\r\n");
    EXPECT_FALSE(g_bInsideObjectTracer);
}
