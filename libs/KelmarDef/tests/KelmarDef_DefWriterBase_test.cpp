/*
 * Checks that a writer's begin, end and progress notifications reach bound handlers in call order,
 * with their arguments unchanged.
 */
#include <KelmarDef_DefWriterBase.h>

#include <Holdwell_RefObject.h>

#include <gtest/gtest.h>

#include <vector>

using namespace KelmarDef;

namespace {

struct Listener
{
    std::vector<long long> calls; // -1 begin, -2 end, then progress triples
    void Begin(DefWriterBase*) { calls.push_back(-1); }
    void End(DefWriterBase*) { calls.push_back(-2); }
    void Progress(DefWriterBase*, long long position, long long lower, long long upper)
    {
        calls.insert(calls.end(), {position, lower, upper});
    }
};

TEST(DefWriterBase, ReportsOnlyThroughSetHandlersAndNonEmptyRanges)
{
    Holdwell::AutoPtr<DefWriterBase> writer(new Holdwell::AutoObjectBase<DefWriterBase>());
    // Nothing is bound yet, so these three calls must return without a handler to call.
    writer->DoBegin();
    writer->DoEnd();
    writer->DoProgress(0, 0, 10);

    Listener listener;
    writer->OnBegin.Bind<Listener, &Listener::Begin>(&listener);
    writer->OnEnd.Bind<Listener, &Listener::End>(&listener);
    writer->OnProgress.Bind<Listener, &Listener::Progress>(&listener);
    writer->DoBegin();
    // Bounds 0 and 0 span nothing, so this call must leave no triple.
    writer->DoProgress(5, 0, 0);
    writer->DoProgress(0, 0, 10);
    // Bounds 3 and -4 run backwards yet differ, so the triple is still reported.
    writer->DoProgress(12, 3, -4); // the position is not checked against the bounds
    writer->DoEnd();
    // One flat list also proves the order across handlers: a reported empty range would put 5, 0,
    // 0 after -1.
    EXPECT_EQ((std::vector<long long>{-1, 0, 0, 10, 12, 3, -4, -2}), listener.calls);
}

} // namespace
