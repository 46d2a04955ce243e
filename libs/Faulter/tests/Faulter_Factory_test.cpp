/*
 * Exercises the library's replaceable slots: the factory that raises errors, the guard that turns
 * exceptions leaving a callback into information, and the error logger. Raising asks the installed
 * factory first and falls back to built-in handling when the slot is empty or the factory returns.
 * Guarded calls go through SafeExecute_, with Thrower running a std::function handed over as a
 * void pointer. The slots are shared by the whole process, so a test that replaces one has to put
 * it back: FactoryRestorer does so for factory and guard, ScopedLogger for the logger.
 */
#include "Faulter_TestSupport.h"

#include <platform/messagebox.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>
#include <typeinfo>
#include <vector>

namespace {

using namespace Faulter;
using FaulterTest::Raised;
using FaulterTest::ScopedLogger;
using FaulterTest::Written;

TEST(DefaultFactory, AbortsAreThrownSilentlyAndOtherErrorsAreLoggedOnce)
{
    struct Case
    {
        const char* name;
        std::function<void()> raise;
        // Compared with the dynamic type of the caught exception. Catching by reference to the
        // base class keeps that type, so an AppException isn't mistaken for a plain
        // InformativeException.
        const std::type_info& type;
        const char* message;
        // Application errors stay out of the log as aborts do. So does the bad_alloc row, whose
        // information answers true to IsAbortException.
        bool logged;
    } cases[] = {
        {"Abort", [] { Abort(); }, typeid(AbortException), "Operation aborted", false},
        {"ThrowAppException", [] { ThrowAppException("App %s", "x"); }, typeid(AppException), "App x", false},
        {"ThrowException", [] { ThrowException("Value %d", 3); }, typeid(InformativeException), "Value 3",
         true},
        {"ThrowExceptionWithCode", [] { ThrowExceptionWithCode(32, "busy"); }, typeid(InformativeException),
         "busy", true},
        {"ThrowAssertException", [] { ThrowAssertException("a", "f", 1); }, typeid(InformativeException),
         "ASSERTION FAILED:\r\n\r\na\r\n\r\nFILE=f\r\nLINE=1", true},
        // Abort information raised as information: the plain class, and no log.
        {"ThrowInformativeException(abort)",
         [] { ThrowInformativeException(ExceptionInfoPtr(new AbortExceptionInfo)); },
         typeid(InformativeException), "Operation aborted", false},
        {"ThrowInformativeException(bad_alloc)",
         [] { ThrowInformativeException(ExceptionInfoPtr(new BadAllocExceptionInfo("oom"))); },
         typeid(InformativeException), "oom", false},
        {"ThrowInformativeException(empty)", [] { ThrowInformativeException(ExceptionInfoPtr()); },
         typeid(InformativeException), "Unknown exception", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh logger for each case, so that the expected count of one belongs to this case
        // alone.
        ScopedLogger logger;
        try {
            c.raise();
            // Reached only when the raise came back, which no raise function may do.
            ADD_FAILURE() << "returned";
        } catch (const InformativeException& e) {
            EXPECT_EQ(c.type, typeid(e));
            EXPECT_STREQ(c.message, e.what());
            if (c.logged) {
                // An assertion rather than an expectation, because the element is read next and
                // must exist.
                ASSERT_EQ(1u, logger->exceptions.size());
                // The logger sees the error wrapped, the same object inside.
                const auto* local = dynamic_cast<const LocalExceptionInfo*>(logger->exceptions[0].Get());
                ASSERT_NE(nullptr, local);
                EXPECT_EQ(e.GetExceptionInfo(), local->GetInner());
                // The wrapper only adds its prefix to the written form: code 32 with "busy" is
                // logged as "Exception: ErrCode=32, ErrMsg=busy", while what() gives just "busy".
                EXPECT_EQ("Exception: " + Written(*e.GetExceptionInfo()), Written(*local));
            } else {
                EXPECT_TRUE(logger->exceptions.empty());
            }
        }
    }
}

TEST(DefaultFactory, ThrowExceptionCarriesAGenericExceptionInfo)
{
    const ExceptionInfoPtr info = Raised([] { ThrowException("Value %d", 3); });
    EXPECT_NE(nullptr, dynamic_cast<GenericExceptionInfo*>(info.Get()));
    EXPECT_TRUE(zunt::Pointers::RefPtr<IExceptionWithCodeInfo>(info).IsNull());
}

TEST(Slots, SetErrorLoggerReturnsThePreviousLogger)
{
    // Holds only while every earlier test has taken its logger out again, since the slot outlives
    // a test.
    ASSERT_TRUE(GetErrorLogger().IsNull()); // the library installs none
    ErrorLoggerPtr first(new FaulterTest::RecordingLogger);
    ErrorLoggerPtr second(new FaulterTest::RecordingLogger);
    EXPECT_TRUE(SetErrorLogger(first).IsNull());
    EXPECT_EQ(first, GetErrorLogger());
    EXPECT_EQ(first, SetErrorLogger(second));
    EXPECT_EQ(second, SetErrorLogger(nullptr));
    EXPECT_TRUE(GetErrorLogger().IsNull());
}

TEST(Slots, TheDefaultsAreInstalledAtLoad)
{
    // Compares identity, not behaviour, so it also depends on earlier tests having restored these
    // same two objects.
    EXPECT_EQ(g_pStdExceptionFactory, GetExceptionFactory());
    EXPECT_EQ(g_pStdExceptionGuard, GetExceptionGuard());
}

// A factory that records what it was asked and returns: a broken contract.
class ReturningFactory : public CountedImplT<IExceptionFactory>
{
public:
    void Abort() override { calls.push_back("Abort"); }
    void LogException(ExceptionInfoPtr) override { calls.push_back("LogException"); }
    void ThrowAppException(const char* text, int) override { calls.push_back(std::string("App:") + text); }
    void ThrowInformativeException(ExceptionInfoPtr info) override
    {
        // Reads the information without a null check, so this factory must be given a real object.
        calls.push_back(std::string("Informative:") + info->GetMessage());
    }
    void ThrowSysError(std::uint32_t code) override { calls.push_back("Sys:" + std::to_string(code)); }
    void ThrowSysError(std::uint32_t code, const char* text, int) override
    {
        calls.push_back("Sys:" + std::to_string(code) + ":" + text);
    }
    // One entry for each request in the order received, with the arguments joined on, so a single
    // comparison checks both order and content.
    std::vector<std::string> calls;
};

class FactoryRestorer : public testing::Test
{
protected:
    // Runs after the test body even when a failed assertion leaves it early. The error logger
    // isn't restored here; a test that sets one has to reset it itself.
    ~FactoryRestorer() override
    {
        SetExceptionFactory(g_pStdExceptionFactory);
        SetExceptionGuard(g_pStdExceptionGuard);
    }
};

TEST_F(FactoryRestorer, RaisingNeverReturnsWithAnEmptyOrBrokenFactory)
{
    // An empty slot is allowed: raising must still throw, with the same exception types as the
    // default factory.
    SetExceptionFactory(nullptr);
    EXPECT_TRUE(GetExceptionFactory().IsNull());
    EXPECT_STREQ("x", Raised([] { ThrowException("x"); })->GetMessage());
    EXPECT_THROW(Abort(), AbortException);

    // Held by its concrete type as well as by the slot, so that calls can be read at the end.
    zunt::Pointers::RefPtr<ReturningFactory> factory(new ReturningFactory);
    SetExceptionFactory(factory);
    // The factory receives finished text: "a%d" with 1 is recorded as "App:a1". When it returns,
    // the fallback must still throw the type that was asked for.
    EXPECT_THROW(ThrowAppException("a%d", 1), AppException);
    EXPECT_STREQ("b", Raised([] { ThrowException("b"); })->GetMessage());
    EXPECT_THROW(ThrowSysError(5, "c"), InformativeException);
    EXPECT_THROW(Abort(), AbortException);
    // The installed factory was asked first, each time (the built-in handling of the
    // system error hands its text back through the slot before throwing it).
    const std::vector<std::string> expected = {"App:a1", "Informative:b", "Sys:5:c", "Informative:c",
                                               "Abort"};
    EXPECT_EQ(expected, factory->calls);
}

// Raises its own marker so that a test can tell which factory threw.
class MarkingFactory : public CountedImplT<IExceptionFactory>
{
public:
    void Abort() override { throw std::runtime_error("marked abort"); }
    void LogException(ExceptionInfoPtr) override {}
    void ThrowAppException(const char*, int) override { throw std::runtime_error("marked"); }
    void ThrowInformativeException(ExceptionInfoPtr) override { throw std::runtime_error("marked"); }
    void ThrowSysError(std::uint32_t) override { throw std::runtime_error("marked"); }
    void ThrowSysError(std::uint32_t, const char*, int) override { throw std::runtime_error("marked"); }
};

TEST_F(FactoryRestorer, ReplacingSlotsWhileOtherThreadsRaiseIsClean)
{
    std::atomic<bool> stop{false};
    // Counts the raises that were caught as expected, over all four threads; the replacing loop
    // below waits on it.
    std::atomic<int> raised{0};
    std::vector<std::thread> raisers;
    for (int t = 0; t < 4; ++t) {
        raisers.emplace_back([&] {
            while (!stop.load()) {
                // Which handler runs depends on the factory installed at that instant: the default
                // and the empty slot give the formatted text, MarkingFactory gives its marker. An
                // exception of another type would leave the thread function and end the process.
                try {
                    ThrowException("thread %d", 1);
                } catch (const InformativeException& e) {
                    EXPECT_STREQ("thread 1", e.what());
                    ++raised;
                } catch (const std::runtime_error& e) {
                    EXPECT_STREQ("marked", e.what());
                    ++raised;
                }
                // Given a place for the information, CheckSysError reports through it instead of
                // throwing. It must be filled whatever the slots hold at that moment.
                ExceptionInfoPtr info;
                CheckSysError(5, info);
                EXPECT_FALSE(info.IsNull());
            }
        });
    }
    // Three factories turn against two states of guard and logger, so six rounds cover each
    // combination. Round 5, for example, has MarkingFactory, no guard and a new logger.
    const ExceptionFactoryPtr factories[] = {ExceptionFactoryPtr(g_pStdExceptionFactory),
                                             ExceptionFactoryPtr(), ExceptionFactoryPtr(new MarkingFactory)};
    // Keep replacing until the raisers have been through a good number of rounds, however
    // slowly they were scheduled.
    for (int i = 0; i < 3000 || raised.load() < 200; ++i) {
        SetExceptionFactory(factories[i % 3]);
        SetExceptionGuard(i % 2 ? ExceptionGuardPtr() : ExceptionGuardPtr(g_pStdExceptionGuard));
        // A logger that lives only while installed: the slot must keep it alive.
        SetErrorLogger(i % 2 ? ErrorLoggerPtr(new FaulterTest::RecordingLogger) : ErrorLoggerPtr());
    }
    // The threads use this function's locals by reference, so they have to be stopped and joined
    // before it returns.
    stop = true;
    for (auto& t : raisers)
        t.join();
    // The fixture doesn't reset the logger, and the last round may have left one installed.
    SetErrorLogger(nullptr);
    EXPECT_GT(raised.load(), 0);
}

// Throws according to its parameter.
class Thrower : public zunt::IFunctor
{
public:
    // The parameter must be the address of exactly a std::function<void()>, since the type is lost
    // in the void pointer and can't be checked here.
    void Invoke(void* parameter) const override { (*static_cast<std::function<void()>*>(parameter))(); }
};

TEST(DefaultGuard, TurnsEachKindOfExceptionIntoInformation)
{
    const ExceptionInfoPtr carried(new GenericExceptionInfo("carried"));
    struct Case
    {
        const char* name;
        std::function<void()> body;
        const std::type_info& type; // of the information
        const char* message;
        // Running out of memory counts as an abort here, while an ordinary std::exception, a
        // thrown int and an exception without information don't.
        bool abort;
    } cases[] = {
        {"informative", [&] { throw InformativeException(carried); }, typeid(GenericExceptionInfo), "carried",
         false},
        {"abort", [] { throw AbortException(); }, typeid(AbortExceptionInfo), "Operation aborted", true},
        {"bad_alloc", [] { throw std::bad_alloc(); }, typeid(BadAllocExceptionInfo), "std::bad_alloc", true},
        {"std::exception", [] { throw std::runtime_error("boom"); }, typeid(GenericExceptionInfo), "boom",
         false},
        {"unknown", [] { throw 42; }, typeid(UnknownExceptionInfo), "Unknown exception", false},
        {"informative without information", [] { throw InformativeException(); },
         typeid(UnknownExceptionInfo), "Unknown exception", false},
    };
    ScopedLogger logger;
    const Thrower thrower;
    // The element isn't const because the address of its body is passed on as a plain void
    // pointer.
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        ExceptionInfoPtr info;
        SafeExecute_(&thrower, &c.body, info);
        // Each kind of exception must leave information behind, even one that carried none, which
        // becomes UnknownExceptionInfo.
        ASSERT_FALSE(info.IsNull());
        const auto& raised = *info; // named: typeid of a call is evaluated
        EXPECT_EQ(c.type, typeid(raised));
        EXPECT_STREQ(c.message, info->GetMessage());
        EXPECT_EQ(c.abort, info->IsAbortException());
    }
    ExceptionInfoPtr shared;
    std::function<void()> rethrow = [&] { throw InformativeException(carried); };
    SafeExecute_(&thrower, &rethrow, shared);
    EXPECT_EQ(carried, shared); // shared, not copied

    std::function<void()> fine = [] {};
    SafeExecute_(&thrower, &fine, shared);
    EXPECT_TRUE(shared.IsNull()); // emptied although it held something
    // Converting an exception isn't reporting it: the bodies throw directly, without the factory,
    // and the guard writes nothing to the log.
    EXPECT_TRUE(logger->exceptions.empty());
}

// The standard guard, writing its name to a record at each call and at its end.
class NamedGuard : public StdExceptionGuard
{
public:
    // The record is kept by reference, so it must outlive every holder of this guard, the slot
    // included.
    NamedGuard(std::string name, std::vector<std::string>& record) : m_name(std::move(name)), m_record(record)
    {}
    // Writing from the destructor places the end of the guard's life in the same sequence as the
    // calls.
    ~NamedGuard() override { m_record.push_back(m_name + " ended"); }
    void SafeExecute(const zunt::IFunctor* functor, void* parameter, ExceptionInfoPtr& info) override
    {
        // Written before the functor runs, so the name comes ahead of whatever the guarded work
        // records.
        m_record.push_back(m_name);
        StdExceptionGuard::SafeExecute(functor, parameter, info);
    }

private:
    std::string m_name;
    std::vector<std::string>& m_record;
};

std::ptrdiff_t Place(const std::vector<std::string>& record, const std::string& entry)
{
    // An entry that doesn't occur gives the size of the record, one past the last valid place.
    return std::find(record.begin(), record.end(), entry) - record.begin();
}

// A guard replaced inside its own call lives until that call has ended, however
// deeply the call goes on to guard more work; that work, and every call after, runs
// through the new guard.
TEST_F(FactoryRestorer, AGuardReplacedInsideItsOwnCallLivesOnUntilTheCallHasEnded)
{
    // Declared before the guards that write to it, so it is destroyed after them.
    std::vector<std::string> record;
    SetExceptionGuard(ExceptionGuardPtr(new NamedGuard("first", record)));
    const Thrower thrower;
    std::function<void()> nothing = [] {};
    // Guards a further call from inside a guarded one, which makes two calls through "second"
    // within the outer call.
    std::function<void()> inner = [&] {
        ExceptionInfoPtr info;
        SafeExecute_(&thrower, &nothing, info);
        EXPECT_TRUE(info.IsNull());
    };
    std::function<void()> outer = [&] {
        // The slot held the only other reference to "first".
        SetExceptionGuard(ExceptionGuardPtr(new NamedGuard("second", record)));
        // From here on only the call in progress keeps "first" alive.
        ExceptionInfoPtr info;
        SafeExecute_(&thrower, &inner, info);
        EXPECT_TRUE(info.IsNull());
        // The last step of the outer body. "first" must still exist at this point, so its end has
        // to be recorded later.
        record.push_back("outer ends");
    };
    ExceptionInfoPtr info;
    SafeExecute_(&thrower, &outer, info);
    EXPECT_TRUE(info.IsNull());
    SafeExecute_(&thrower, &nothing, info);
    SetExceptionGuard(g_pStdExceptionGuard);
    // Gives this thread one more guarded call, at which it takes up the standard guard. That guard
    // records nothing, but "second" must have been let go by then.
    SafeExecute_(&thrower, &nothing, info);
    // Two guarded calls inside the outer one, and the one after it, through "second".
    ASSERT_EQ(std::count(record.begin(), record.end(), "second"), 3) << testing::PrintToString(record);
    // A record that passes: first, second, second, outer ends, first ended, second, second ended.
    EXPECT_EQ(record.front(), "first");
    EXPECT_GT(Place(record, "first ended"), Place(record, "outer ends")) << testing::PrintToString(record);
    // Smaller than the size means that the entry was found.
    EXPECT_LT(Place(record, "second ended"), static_cast<std::ptrdiff_t>(record.size()))
        << "let go once replaced and no call holds it";
}

// A replacement on one thread reaches every other thread at its next guarded call and
// raised error.
TEST_F(FactoryRestorer, ConcurrencyASlotReplacedOnOneThreadServesTheOthersAtTheirNextCall)
{
    std::vector<std::string> record;
    const Thrower thrower;
    std::function<void()> nothing = [] {};
    // Hands the turn back and forth: 1 says the other thread has made its first guarded call, 2
    // says that both slots have been replaced.
    std::atomic<int> step{0};
    std::string secondRaise;
    std::thread other([&] {
        ExceptionInfoPtr info;
        SafeExecute_(&thrower, &nothing, info); // the thread's copy of the default guard
        step = 1;
        // Waits here so that the next guarded call surely comes after the replacement, on a thread
        // that has already used the old guard.
        while (step.load() != 2)
            std::this_thread::yield();
        SafeExecute_(&thrower, &nothing, info);
        try {
            ThrowException("raised");
        } catch (const std::runtime_error& e) {
            secondRaise = e.what();
        } catch (const InformativeException&) {
            secondRaise = "the default factory";
        }
    });
    while (step.load() != 1)
        std::this_thread::yield();
    // Written by the other thread alone, and read after it ended.
    SetExceptionGuard(ExceptionGuardPtr(new NamedGuard("second", record)));
    SetExceptionFactory(ExceptionFactoryPtr(new MarkingFactory));
    step = 2;
    // Joining makes secondRaise and record readable without a lock, and ends whatever hold the
    // other thread had on the guard.
    other.join();
    SetExceptionGuard(g_pStdExceptionGuard);
    SetExceptionFactory(g_pStdExceptionFactory);
    // One guarded call went through the new guard, and its end is recorded too, so neither the
    // slot nor the finished thread still holds it.
    EXPECT_EQ(record, (std::vector<std::string>{"second", "second ended"}));
    EXPECT_EQ(secondRaise, "marked");
}

TEST_F(FactoryRestorer, WithoutAGuardTheBuiltInOneStillRuns)
{
    // An empty guard slot doesn't mean unguarded: the exception must still be caught and turned
    // into information.
    SetExceptionGuard(nullptr);
    const Thrower thrower;
    std::function<void()> body = [] { throw std::runtime_error("still caught"); };
    ExceptionInfoPtr info;
    SafeExecute_(&thrower, &body, info);
    ASSERT_FALSE(info.IsNull());
    EXPECT_STREQ("still caught", info->GetMessage());
}

TEST(CheckSysError, ReturnsTheCodeAndFillsTheInformation)
{
    // Starts with old content to show that a code of zero empties the pointer rather than leaving
    // it as it was.
    ExceptionInfoPtr info(new GenericExceptionInfo("stale"));
    EXPECT_EQ(0u, CheckSysError(0, info));
    EXPECT_TRUE(info.IsNull());
    // The form without a place for information returns on zero and throws on an error code, as the
    // last line of the test shows.
    EXPECT_EQ(0u, CheckSysError(0));

    EXPECT_EQ(5u, CheckSysError(5, info));
    zunt::Pointers::RefPtr<IExceptionWithCodeInfo> code(info);
    ASSERT_FALSE(code.IsNull());
    EXPECT_EQ(5, code->GetErrorCode());
    EXPECT_STREQ("Access is denied.", code->GetMessage());
    EXPECT_THROW(CheckSysError(5), InformativeException);
}

// A logger that fails while logging, raising through the library again.
class FailingLogger : public CountedImplT<IErrorLogger>
{
public:
    void LogException(ExceptionInfoPtr) override
    {
        // Counted before the raise, because this method never returns normally. Raising here would
        // call the logger again if nothing stopped it.
        ++calls;
        ThrowException("log file is gone");
    }
    void LogMessage(const char*, int) override { ThrowException("log file is gone"); }
    int calls = 0;
};

TEST(DefaultFactory, ALoggerThatFailsNeitherRecursesNorReplacesTheError)
{
    zunt::Pointers::RefPtr<FailingLogger> logger(new FailingLogger);
    const ErrorLoggerPtr previous = SetErrorLogger(logger);
    // The caller must receive its own error, not "log file is gone", and the count of one shows
    // that the failure inside the logger wasn't logged in turn.
    EXPECT_STREQ("the error", Raised([] { ThrowException("the error"); })->GetMessage());
    EXPECT_EQ(1, logger->calls);
    SetErrorLogger(previous);
}

// The members are static because the hook is a plain function pointer and has no object to store
// into.
struct ShownBox
{
    static inline std::u16string text, caption;
    static inline std::uint32_t style = 0;
    static int Hook(void* owner, const char16_t* text, const char16_t* caption, std::uint32_t style)
    {
        EXPECT_EQ(nullptr, owner);
        // The parameters hide the members of the same name, so the qualified name is needed to
        // reach the static ones.
        ShownBox::text = text;
        ShownBox::caption = caption;
        ShownBox::style = style;
        return platform::IDOK;
    }
};

TEST(DefaultGuard, ShowsTheMessageInTheStandardErrorBox)
{
    platform::SetMessageBoxHook(&ShownBox::Hook);
    ShowErrorMessageBox(ExceptionInfoPtr(new GenericExceptionInfo("Datei gel\xF6scht")));
    // The byte F6 of the narrow message must arrive as the character U+00F6, so the text is
    // converted and not merely widened with its sign.
    EXPECT_EQ(u"Datei gel\u00F6scht", ShownBox::text);
    EXPECT_EQ(u"Fehler", ShownBox::caption);
    EXPECT_EQ(0x2030u, ShownBox::style);

    const std::string longText(12000, 'x');
    ShowErrorMessageBox(ExceptionInfoPtr(new GenericExceptionInfo(longText.c_str())));
    // Of 12000 characters 10239 arrive: an overlong message is cut, not refused.
    EXPECT_EQ(10239u, ShownBox::text.size());

    ShowErrorMessageBox(ExceptionInfoPtr());
    // An empty pointer is accepted and gives the text for an unknown exception.
    EXPECT_EQ(u"Unknown exception", ShownBox::text);
    // The hook is set for the whole process, so it is taken out again for later tests.
    platform::SetMessageBoxHook(nullptr);
}

} // namespace
