// The library's start-up: one COM scope for the process, opened on the thread that
// loaded the library, and a refusal written to the debug output.
#include "base/ovvclx_load.h"

#include <platform/comapi.h>
#include <platform/messagebox.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

using orvBasePkg::CloseComScope;
using orvBasePkg::IsComScopeOpen;
using orvBasePkg::OpenComScope;

std::vector<std::u16string>& DebugLines()
{
    static std::vector<std::u16string> lines;
    return lines;
}

void Record(const char16_t* text)
{
    DebugLines().emplace_back(text);
}

TEST(LoadStep, TheScopeIsOpenOnceTheLibraryIsLoaded)
{
    EXPECT_TRUE(IsComScopeOpen());
}

TEST(LoadStep, OneScopeForTheProcessAndARefusalGoesToTheDebugOutput)
{
    CloseComScope(); // the load step's, on the thread that loaded the library
    EXPECT_FALSE(IsComScopeOpen());
    DebugLines().clear();
    const platform::DebugOutputHook previous = platform::SetDebugOutputHook(&Record);
    std::thread([] {
        OpenComScope();
        OpenComScope(); // opens no second scope
        EXPECT_TRUE(IsComScopeOpen());
        CloseComScope();
        EXPECT_FALSE(IsComScopeOpen());
        // Nothing of the library is left on the thread: the other model is free to take.
        ASSERT_EQ(S_OK, CoInitializeEx(nullptr, COINIT_MULTITHREADED));
        OpenComScope(); // refused: the thread is in the other model
        EXPECT_FALSE(IsComScopeOpen());
        CoUninitialize();
    }).join();
    platform::SetDebugOutputHook(previous);
    ASSERT_EQ(1u, DebugLines().size());
    const std::u16string head = u"OvVCLX: COM could not be initialised: ";
    EXPECT_EQ(head, DebugLines()[0].substr(0, head.size()));
    EXPECT_GT(DebugLines()[0].size(), head.size() + 1);
    OpenComScope();
    EXPECT_TRUE(IsComScopeOpen());
}

} // namespace
