/*
 * Checks the texts that the pointer error functions raise, the untyped pointer array and the
 * object-creation hook. Error cases run through RaisedText, which yields the message a callable
 * raised, so a case compares whole strings. The hook is a global that its test binds, calls and
 * clears again within its own body.
 */
#include "Holdwell_TestSupport.h"

#include "Holdwell_Errors.h"
#include "Holdwell_RefObject.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using namespace Holdwell;
using HoldwellTest::AssertionText;
using HoldwellTest::RaisedText;

TEST(PointerErrors, EachFunctionRaisesItsText)
{
    // The last case shows the length limit: the fixed prefix has 36 characters and the whole
    // message stops at 10239, so 10203 of the 12000 letters remain and the closing full stop is
    // cut off.
    struct Case
    {
        std::function<void()> raise;
        std::string message;
    } cases[] = {
        {[] { ThrowError_NullData_("T*"); }, "Attempt to dereference null pointer T*."},
        {[] { ThrowError_InvalidCast_("A", "B"); }, "Could not cast from A to B"},
        {[] { __ThrowError_InvalidCast("A", "B", "f", 3); },
         "Invalid typecast from A to B\r\n\r\nFILE: f\r\nLINE: 3"},
        {[] { __ThrowError_InvalidCast("A", "B"); }, "Invalid typecast from A to B"},
        {[] { DbgHelpers::ThrowError_DestroyedData("C", "f", 4); },
         AssertionText("Attempt to dereference invalid AutoPointer of class C.\r\n"
                       "The underlying object is already destroyed.",
                       "f", 4)},
        // A type name is text to print, never a format.
        {[] { ThrowError_NullData_("%s%d%n"); }, "Attempt to dereference null pointer %s%d%n."},
        {[] { ThrowError_NullData_(std::string(12000, 't').c_str()); },
         "Attempt to dereference null pointer " + std::string(10239 - 36, 't')},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.message, RaisedText(c.raise));
}

TEST(PtrArray, GrowsFindsAndRemoves)
{
    int a = 0, b = 0, c = 0, absent = 0;
    DbgHelpers::PtrArray array;
    EXPECT_TRUE(array.IsEmpty());
    array.Add(&a);
    array.Add(&b);
    array.Add(&c);
    array.Add(&b);
    EXPECT_EQ(4, array.Count());

    // Starts at 7 so that the -1 below can only come from Find, which writes the index on a miss
    // too.
    int index = 7;
    EXPECT_FALSE(array.Find(&absent, index));
    EXPECT_EQ(-1, index);
    array.Remove(&absent);
    EXPECT_EQ(4, array.Count());

    EXPECT_TRUE(array.Find(&b, index));
    EXPECT_EQ(1, index);
    array.Remove(&b); // the first equal entry
    EXPECT_EQ(3, array.Count());
    // Removal closes the gap and keeps the order: a, b, c, b becomes a, c, b.
    EXPECT_EQ(&c, array[1]);
    EXPECT_EQ(&b, array[2]);
    array.RemoveAt(0);
    EXPECT_EQ(&c, array[0]);
    array.Empty();
    EXPECT_TRUE(array.IsEmpty());
    array.RemoveAt(0); // nothing to remove: the count stays 0
    EXPECT_EQ(0, array.Count());
}

class Tracer
{
public:
    void Created(RefObjectBase* object) { last = GetClassName_(object); }
    std::string last;
};

TEST(TracerHooks, StartEmptyAndCallTheBoundObject)
{
    EXPECT_TRUE(DbgHelpers::g_OnCreateObject.IsEmpty());
    EXPECT_FALSE(DbgHelpers::g_bInsideObjectTracer);
    Tracer tracer;
    DbgHelpers::g_OnCreateObject.Bind<Tracer, &Tracer::Created>(&tracer);
    AutoPtr<RefObject> object(new RefObject);
    DbgHelpers::g_OnCreateObject(object.Get());
    EXPECT_EQ("Holdwell::RefObject", tracer.last);
    // The hook is global and tracer is local, so the binding must go before tracer does.
    DbgHelpers::g_OnCreateObject.Clear();
    DbgHelpers::g_OnCreateObject(object.Get()); // empty: nothing is called
    EXPECT_TRUE(DbgHelpers::g_OnCreateObject.IsEmpty());
}

} // namespace
