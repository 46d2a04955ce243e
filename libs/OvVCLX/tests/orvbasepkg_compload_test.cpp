// The load sequencer: the order in which components that depend on each other
// activate while a form streams in, what dependencies leave in both tables, and the
// errors of a bad dependency.
#include "ovvclx_testcomponents.h"

#include "base/orvbasepkg_compload_private.h"

#include <kelmar/testing/Raised.h>

#include <gtest/gtest.h>

#include <algorithm>

namespace OvVclxTest {
namespace {

using namespace Vcl;
using orvBasePkg::Private::SourceCount_;
using orvBasePkg::Private::TargetCount_;
using Lines = std::vector<std::string>;

// Log() is shared by the whole test program, so each test starts by emptying it. Components are
// found by name below the current root: pointers taken before root is replaced must not be used
// afterwards.
class LoadSequenceTest : public ::testing::Test
{
protected:
    void SetUp() override { Log().clear(); }

    TTestLoadComponent* operator[](const char* name) { return Find(root.get(), name); }
    // Sources and targets of the component's sequencer.
    std::pair<int, int> Links(const char* name)
    {
        // The first number is how many components this one still waits for, the second how many
        // wait for it. With B depending on A, Links("B") gives {1, 0} and Links("A") gives {0, 1}.
        const auto sequensor = (*this)[name]->Sequensor();
        return {SourceCount_(sequensor.Get()), TargetCount_(sequensor.Get())};
    }

    TOwnedPtr<TComponent> root = MakeRoot();
};

TEST_F(LoadSequenceTest, ComponentsActivateOnceTheyAndWhatTheyDependOnAreLoaded)
{
    struct Case
    {
        const char* what;
        std::vector<TestObject> objects;
        Lines expected;
    };
    // In the order B, A, B's Loaded comes first and finds A not yet activated, so B only logs that
    // it waits. A's Loaded then runs A's three hooks and, in the same call, those of the waiting
    // B; A's own "Loaded" line is therefore last and B gets no second one. With C on B on A the
    // activation passes down the chain in the same way. In a cycle no member can be first, so no
    // hook runs.
    const Case cases[] = {
        {"B on A, in the order A, B",
         {{"A", {}}, {"B", {"DependsOn = A"}}},
         {"A:BeforeLoad", "A:AwakeAfterLoad", "A:AfterLoad", "A:Loaded", //
          "B:BeforeLoad", "B:AwakeAfterLoad", "B:AfterLoad", "B:Loaded"}},
        {"B on A, in the order B, A",
         {{"B", {"DependsOn = A"}}, {"A", {}}},
         {"B:Loaded waiting incomplete", //
          "A:BeforeLoad", "A:AwakeAfterLoad", "A:AfterLoad", "B:BeforeLoad", "B:AwakeAfterLoad",
          "B:AfterLoad", "A:Loaded"}},
        {"C on B on A, in the order C, B, A",
         {{"C", {"DependsOn = B"}}, {"B", {"DependsOn = A"}}, {"A", {}}},
         {"C:Loaded waiting incomplete", "B:Loaded waiting incomplete", //
          "A:BeforeLoad", "A:AwakeAfterLoad", "A:AfterLoad", "B:BeforeLoad", "B:AwakeAfterLoad",
          "B:AfterLoad", "C:BeforeLoad", "C:AwakeAfterLoad", "C:AfterLoad", "A:Loaded"}},
        {"A and B on each other",
         {{"A", {"DependsOn = B"}}, {"B", {"DependsOn = A"}}},
         {"A:Loaded waiting incomplete", "B:Loaded waiting incomplete"}},
        {"A on itself", {{"A", {"DependsOn = A"}}}, {"A:Loaded waiting incomplete"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        root = MakeRoot();
        // Cleared after the old root is gone, so that nothing logged while it ends counts towards
        // this case.
        Log().clear();
        ReadForm(root.get(), FormText(c.objects));
        EXPECT_EQ(c.expected, Log());
    }
}

TEST_F(LoadSequenceTest, ACycleStaysWaitingAfterTheRead)
{
    ReadForm(root.get(),
             FormText({{"A", {"DependsOn = B"}}, {"B", {"DependsOn = A"}}, {"S", {"DependsOn = S"}}}));
    for (const char* name : {"A", "B", "S"}) {
        SCOPED_TRACE(name);
        // Loaded has run for all three, yet neither flag is set: the flags follow the activation,
        // not the end of the read.
        EXPECT_FALSE((*this)[name]->IsAwokeAfterLoad());
        EXPECT_FALSE((*this)[name]->IsCompletelyLoaded());
    }
    // Asking again changes nothing, and ending the root leaves no entry behind.
    (*this)["A"]->AwakeAfterLoad();
    EXPECT_EQ(
        (Lines{"A:Loaded waiting incomplete", "B:Loaded waiting incomplete", "S:Loaded waiting incomplete"}),
        Log());
    // In the cycle A is both a source and a target of B. S is its own source and target and so
    // counts once in each of its tables.
    EXPECT_EQ((std::pair{1, 1}), Links("A"));
    EXPECT_EQ((std::pair{1, 1}), Links("S"));
    // Ended here rather than by the fixture, so that the links still standing in the cycle are
    // taken down within the test.
    root.reset();
}

TEST_F(LoadSequenceTest, AComponentMadeInCodeIgnoresDependencies)
{
    // Unlike Waiting() below, this sets no csLoading and calls no BeginLoad, so both components
    // count as awake from the start.
    TTestLoadComponent* a = Create<TTestLoadComponent>(root.get());
    TTestLoadComponent* b = Create<TTestLoadComponent>(root.get());
    a->SetName("A");
    b->SetName("B");
    b->SetDependsOn(a);
    // SetDependsOn stored the reference but made no link on either side, as there is no load to
    // wait for.
    EXPECT_EQ((std::pair{0, 0}), Links("A"));
    EXPECT_EQ((std::pair{0, 0}), Links("B"));
    EXPECT_TRUE(b->IsAwokeAfterLoad());
    EXPECT_TRUE(b->IsCompletelyLoaded());
    // For a component that is already awake this runs no hook, hence the empty log.
    b->AwakeAfterLoad();
    EXPECT_TRUE(Log().empty());
}

// B waits (its Loaded is still to come) while the test declares and withdraws its
// dependencies by hand.
class WaitingTest : public LoadSequenceTest
{
protected:
    void SetUp() override
    {
        // The base goes first: it empties the log before A and B are made.
        LoadSequenceTest::SetUp();
        a = Waiting("A");
        b = Waiting("B");
    }
    // A component of the root that has begun loading.
    TTestLoadComponent* Waiting(const char* name)
    {
        TTestLoadComponent* c = Create<TTestLoadComponent>(root.get());
        c->SetName(name);
        // The flag must be set before BeginLoad, which asserts csLoading.
        c->SetFilerState_(csLoading, true);
        c->Sequensor()->BeginLoad();
        return c;
    }
    // Ends the load of `c` as the reader's Loaded does.
    void Load(TTestLoadComponent* c)
    {
        // AwakeAfterLoad is called directly instead of Loaded, so the logs of these tests hold
        // only hook lines and no "Loaded" line.
        c->SetFilerState_(csLoading, false);
        c->AwakeAfterLoad();
    }

    // Both belong to root. A test that frees one must not use its pointer again.
    TTestLoadComponent* a = nullptr;
    TTestLoadComponent* b = nullptr;
};

TEST_F(WaitingTest, ADependencyAddedTwiceIsListedOnceOnEachSideAndRemovedAtOnce)
{
    b->Sequensor()->AddDependency(a->Sequensor());
    // The second call finds the pair already listed, so the counts stay at 1 and the single
    // removal below empties both sides.
    b->Sequensor()->AddDependency(a->Sequensor());
    EXPECT_EQ((std::pair{1, 0}), Links("B"));
    EXPECT_EQ((std::pair{0, 1}), Links("A"));
    b->Sequensor()->RemoveDependency(a->Sequensor());
    EXPECT_EQ((std::pair{0, 0}), Links("B"));
    EXPECT_EQ((std::pair{0, 0}), Links("A"));
    // Nothing to wait for now: B activates alone.
    Load(b);
    EXPECT_EQ((Lines{"B:BeforeLoad", "B:AwakeAfterLoad", "B:AfterLoad"}), Log());
}

TEST_F(WaitingTest, ActivationDetachesFromTheSources)
{
    b->SetDependsOn(a);
    // A is not awake yet, so this call only leaves B waiting; the next Load runs A's hooks and
    // then B's.
    Load(b);
    EXPECT_TRUE(Log().empty());
    Load(a);
    EXPECT_EQ((Lines{"A:BeforeLoad", "A:AwakeAfterLoad", "A:AfterLoad", "B:BeforeLoad", "B:AwakeAfterLoad",
                     "B:AfterLoad"}),
              Log());
    // Nobody called RemoveDependency: the activation itself took the link out of both tables.
    EXPECT_EQ((std::pair{0, 0}), Links("A"));
    EXPECT_EQ((std::pair{0, 0}), Links("B"));
    EXPECT_TRUE(a->IsAwokeAfterLoad());
    EXPECT_TRUE(b->IsAwokeAfterLoad());
}

TEST_F(WaitingTest, DestroyingASourceLeavesItsTargetWaitingUntilItsNextAwake)
{
    b->SetDependsOn(a);
    Load(b);
    // The pointer a is dead from here on; the checks below go through b alone.
    a->Free();
    EXPECT_EQ(nullptr, b->DependsOn());
    EXPECT_EQ((std::pair{0, 0}), Links("B"));
    EXPECT_TRUE(Log().empty()); // nobody was told
    // B has no sources left but stays asleep, because losing a source does not start an
    // activation. It takes the explicit AwakeAfterLoad to run the hooks.
    EXPECT_FALSE(b->IsAwokeAfterLoad());
    b->AwakeAfterLoad();
    EXPECT_EQ((Lines{"B:BeforeLoad", "B:AwakeAfterLoad", "B:AfterLoad"}), Log());
}

TEST_F(WaitingTest, DestroyingAWaitingTargetTakesItOutOfItsSource)
{
    b->SetDependsOn(a);
    // B is still listed as A's target at this point. If its entry stayed, the activation of A
    // below would walk to a freed object.
    b->Free();
    EXPECT_EQ((std::pair{0, 0}), Links("A"));
    Load(a);
    EXPECT_EQ((Lines{"A:BeforeLoad", "A:AwakeAfterLoad", "A:AfterLoad"}), Log());
}

TEST_F(WaitingTest, AnActivationThatFreesAnotherWaitingTargetIsWalkedSafely)
{
    // X, Y and Z wait for S; Y also waits for X, so that X activates before Y whatever
    // order S's table walks in, and frees Y, which the walk then passes over.
    TTestLoadComponent* s = Waiting("S");
    TTestLoadComponent* x = Waiting("X");
    TTestLoadComponent* y = Waiting("Y");
    TTestLoadComponent* z = Waiting("Z");
    // When X is activated it frees its Victim, so Y goes while S is still walking its targets.
    x->AwakeAction = aaFree;
    x->Victim = y;
    for (TTestLoadComponent* target : {x, y, z})
        target->SetDependsOn(s);
    // Y now has two sources, S and X. If the walk meets Y before X, Y still waits for X and is not
    // activated.
    y->Sequensor()->AddDependency(x->Sequensor());
    for (TTestLoadComponent* target : {x, y, z})
        Load(target);
    EXPECT_TRUE(Log().empty());
    Load(s);
    // Y is looked up by name because the pointer y is dead by now.
    EXPECT_EQ(nullptr, root->FindComponent("Y"));
    EXPECT_EQ(nullptr, x->Victim);
    const Lines log = Log();
    EXPECT_EQ(0,
              std::count_if(log.begin(), log.end(), [](const std::string& line) { return line[0] == 'Y'; }));
    // X and Z may activate in either order, so the test asks only whether each line is there
    // instead of comparing the whole log.
    for (const char* hook : {"S:AfterLoad", "X:AfterLoad", "Z:AfterLoad"})
        EXPECT_NE(log.end(), std::find(log.begin(), log.end(), hook)) << hook;
    EXPECT_EQ((std::pair{0, 0}), Links("S"));
    EXPECT_TRUE(z->IsAwokeAfterLoad());
}

TEST_F(WaitingTest, BeginLoadOutsideLoadingIsAnAssertionAndLeavesTheComponentNotWaiting)
{
    TTestLoadComponent* c = Create<TTestLoadComponent>(root.get());
    // The component was made without csLoading, so the assertion is raised; it still counts as
    // awake afterwards, which means that the failed call did not leave it half begun.
    const std::string text = KelmarTest::RaisedText([&] { c->Sequensor()->BeginLoad(); });
    EXPECT_EQ("m_pComp->ComponentState.Contains(csLoading)", KelmarTest::AssertedCondition(text));
    EXPECT_NE(std::string::npos, text.find("FILE=orvbasepkg_compload\r\n")) << text;
    EXPECT_TRUE(c->IsAwokeAfterLoad());
}

TEST_F(WaitingTest, ADependencyOnAnObjectWithoutLoadSourceIsACastErrorAndChangesNothing)
{
    // This valid link is made first, so that the counts at the end can show that the failed call
    // neither added a link nor disturbed the existing one.
    b->SetDependsOn(a);
    TTestForeignComponent* foreign = Create<TTestForeignComponent>(root.get());
    const std::string text =
        KelmarTest::RaisedText([&] { b->Sequensor()->AddDependency(foreign->Sequensor()); });
    // Position 0 means that the text begins with the cast error.
    EXPECT_EQ(0u, text.find("Could not cast from ")) << text;
    EXPECT_NE(std::string::npos, text.find("ILoadSource")) << text;
    EXPECT_EQ((std::pair{1, 0}), Links("B"));
    EXPECT_EQ((std::pair{0, 1}), Links("A"));
}

TEST_F(LoadSequenceTest, ACastErrorFromASetterFailsTheReadCleanly)
{
    const std::string text = KelmarTest::RaisedText([&] {
        // F stands after B in the text, so B's reference can be resolved only once F has been
        // made. A depends on nothing and would activate on its own Loaded; the empty log thus
        // shows that the error came before any Loaded.
        ReadForm(root.get(), FormText({{"A", {}},
                                       {"B", {"DependsOn = F"}},
                                       {"F", {}, "TTestForeignComponent"},
                                       {"C", {"DependsOn = A"}}}));
    });
    EXPECT_NE(std::string::npos, text.find("Could not cast from ")) << text;
    EXPECT_TRUE(Log().empty()); // no Loaded, no activation
    root.reset();               // the sanitizers check that no table points at what went
}

} // namespace
} // namespace OvVclxTest
