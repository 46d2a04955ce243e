#include "Vexbind_TestSupport.h"

#include "Vexbind_CoInit.h"

#include <thread>

namespace {

// Each case runs on a fresh thread: the thread that loads the library already holds
// the library's own scope.
template <class F>
void OnNewThread(F body)
{
    std::thread(body).join();
}

TEST(CoInit, NestedScopesAnswerSFalseAndEachClosesItsOwn)
{
    OnNewThread([] {
        {
            Vexbind::CoInit outer;
            EXPECT_EQ(S_OK, outer.GetResult());
            {
                Vexbind::CoInit inner(COINIT_APARTMENTTHREADED);
                EXPECT_EQ(S_FALSE, inner.GetResult());
            }
            Vexbind::CoInit again;
            EXPECT_EQ(S_FALSE, again.GetResult()); // the outer scope is still open
        }
        // Both closed: the thread may now choose the other model.
        Vexbind::CoInit free(COINIT_MULTITHREADED);
        EXPECT_EQ(S_OK, free.GetResult());
    });
}

TEST(CoInit, AChangeOfModelRaisesAndOpensNoScope)
{
    OnNewThread([] {
        Vexbind::CoInit multi(COINIT_MULTITHREADED);
        const VexbindTest::Raised r =
            VexbindTest::Catch([] { Vexbind::CoInit apartment(COINIT_APARTMENTTHREADED); });
        EXPECT_EQ(RPC_E_CHANGED_MODE, r.code);
        EXPECT_EQ("Cannot change thread mode after it is set.", r.message);
        // The refused scope left no CoUninitialize behind: one more scope in the
        // same model is still nested under `multi`.
        Vexbind::CoInit nested(COINIT_MULTITHREADED);
        EXPECT_EQ(S_FALSE, nested.GetResult());
    });
}

TEST(CoInit, TheLoadingThreadIsInTheLibrarysApartment)
{
    Vexbind::CoInit scope;
    EXPECT_EQ(S_FALSE, scope.GetResult());
}

} // namespace
