// The library's exception factory, guard and boxes as the load step installs them:
// library failures arrive as class-library exceptions and are logged as the rules
// say, the guard turns every kind back into error information, the guard's box
// reads assertion texts, COM callers get a failure code and the error information,
// and a thread's escaping exception becomes its error information.
#include "ovvclx_exceptions.h"

#include "../source/dialogs/ovvclx_messagebox.h"

#include <Faulter_Errors.h>
#include <Faulter_Exceptions.h>
#include <Holdwell_Allocators.h>
#include <Holdwell_ComObj.h>
#include <Loomer_Threads.h>
#include <kelmar/testing/Raised.h>

#include <platform/bstr.h>
#include <platform/errorinfo.h>
#include <platform/vcl/stdctrls.h>
#include <platform/vcl/testing.h>
#include <platform/vcl/vcl_application.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace orvBasePkg;
using Vcl::Testing::FormDriver;
using W = Textura::StringT<char16_t>;

// What reaches the error logger while it is installed, as written.
class RecordingLogger : public Faulter::CountedImplT<Faulter::IErrorLogger>
{
public:
    // Keeps the written text instead of the pointer, so a test can read the entries long after the
    // information object is gone.
    void LogException(Faulter::ExceptionInfoPtr info) override
    {
        written.push_back(KelmarTest::Written(*info));
    }
    void LogMessage(const char* text, int length) override { written.emplace_back(text, length); }
    std::vector<std::string> written;
};

// Swaps the process-wide error logger for a recording one around each test. The fixture keeps a
// reference of its own in logger_, so the entries stay readable until TearDown gives that
// reference up.
class ExceptionsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        logger_ = new RecordingLogger;
        previous_ = Faulter::SetErrorLogger(Faulter::ErrorLoggerPtr(logger_, true));
    }
    void TearDown() override
    {
        // The previous logger goes back in before the fixture drops its reference, so that nothing
        // can be logged to an object already freed.
        Faulter::SetErrorLogger(previous_);
        logger_->Release();
    }
    RecordingLogger* logger_ = nullptr;
    Faulter::ErrorLoggerPtr previous_;
};

// An empty message may come back as a null pointer, and building a std::string from null is
// undefined, hence the fallback to "".
std::string MessageOf(const Vcl::Exception& e)
{
    return e.Message().c_str() ? e.Message().c_str() : "";
}

TEST_F(ExceptionsTest, TheLoadStepInstallsTheHandlingAndUninstallingPutsThePreviousBack)
{
    EXPECT_NE(nullptr, dynamic_cast<VCLExceptionFactory*>(Faulter::GetExceptionFactory().Get()));
    EXPECT_NE(nullptr, dynamic_cast<VCLExceptionGuard*>(Faulter::GetExceptionGuard().Get()));
    // Setting a function returns the one it replaces, so the current function is read by putting
    // null in and then setting the result back at once. No thread is to be started between the two
    // calls.
    const Loomer::CreateThreadFunc ours = Loomer::SetCreateThreadFunc(nullptr);
    Loomer::SetCreateThreadFunc(ours);
    EXPECT_NE(Loomer::DefaultCreateThreadFunc, ours);

    // From here until the reinstall below, the whole process runs without the handling. The checks
    // in between are EXPECTs, which carry on after a failure, so the reinstall is reached and
    // later tests still find the handling in place.
    UninstallExceptionHandling();
    EXPECT_THROW(Faulter::ThrowException("back"), Faulter::InformativeException);
    EXPECT_EQ(nullptr, dynamic_cast<VCLExceptionGuard*>(Faulter::GetExceptionGuard().Get()));
    const Loomer::CreateThreadFunc restored = Loomer::SetCreateThreadFunc(nullptr);
    Loomer::SetCreateThreadFunc(restored);
    EXPECT_EQ(Loomer::DefaultCreateThreadFunc, restored);

    InstallExceptionHandling();
    EXPECT_THROW(Faulter::ThrowException("again"), VCLInformativeException);
}

TEST_F(ExceptionsTest, LibraryFailuresArriveAsClassLibraryExceptions)
{
    try {
        Faulter::ThrowException("Index %s is damaged", "Orte");
        ADD_FAILURE() << "nothing raised";
    } catch (const Vcl::Exception& e) {
        // The catch takes the base class and the exact type is checked inside, so a wrong type and
        // a wrong text are reported separately.
        EXPECT_NE(nullptr, dynamic_cast<const VCLInformativeException*>(&e));
        EXPECT_EQ("Index Orte is damaged", MessageOf(e));
    }
    ASSERT_EQ(1u, logger_->written.size());
    // A position of 0 means the entry begins with this text. Whatever the logger writes after it
    // is left open, and a missing text gives npos and fails.
    EXPECT_EQ(0u, logger_->written[0].find("Exception Index Orte is damaged"));

    EXPECT_THROW(Faulter::Abort(), Vcl::EAbort);
    try {
        // The number must survive twice: as the exception's error code and as the system's text
        // for it.
        Faulter::ThrowSysError(5);
        ADD_FAILURE() << "nothing raised";
    } catch (const Vcl::EOSError& e) {
        EXPECT_EQ(5u, e.ErrorCode());
        EXPECT_EQ("Access is denied.", MessageOf(e));
    }
    try {
        Faulter::ThrowAppException_("Nothing selected", 16);
        ADD_FAILURE() << "nothing raised";
    } catch (const VCLAppException& e) {
        EXPECT_EQ("Nothing selected", MessageOf(e));
    }
    // The one entry is still that of the first ThrowException; the three raises after it added
    // none.
    EXPECT_EQ(1u, logger_->written.size()) << "aborts, system and application errors are not logged";
}

// Each row raises one kind of exception inside SafeExecuteCall and states the text, the abort flag
// and the error code the resulting information must have. Both aborts and exhausted memory count
// as aborts here.
TEST_F(ExceptionsTest, TheGuardTurnsEveryKindIntoInformation)
{
    struct Row
    {
        std::string what;
        std::function<void()> raise;
        std::string text;
        bool abort;
        int code; // -1: no code
    };
    const Row rows[] = {
        {"app",
         [] { throw VCLAppException(Faulter::ExceptionInfoPtr(new Faulter::GenericExceptionInfo("own"))); },
         "own", false, -1},
        {"abort", [] { throw Vcl::EAbort("ignored"); }, "Operation aborted", true, -1},
        {"os error",
         [] {
             // The constructor takes only the text, so the code is set on a local object before it
             // is thrown.
             Vcl::EOSError e("Access is denied.");
             e.SetErrorCode(5);
             throw e;
         },
         "Access is denied.", false, 5},
        {"convert", [] { throw Vcl::EConvertError("x"); }, "x", false, -1},
        {"library",
         [] {
             throw Faulter::InformativeException(
                 Faulter::ExceptionInfoPtr(new Faulter::GenericExceptionInfo("lib")));
         },
         "lib", false, -1},
        // The free memory is read when the error is turned, so only its form is fixed.
        {"bad_alloc", [] { throw std::bad_alloc(); }, "std::bad_alloc. Available memory: <n> MB", true, -1},
        {"runtime_error", [] { throw std::runtime_error("y"); }, "y", false, -1},
        {"int", [] { throw 7; }, "Unknown exception", false, -1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Faulter::ExceptionInfoPtr info;
        EXPECT_NO_THROW(Faulter::SafeExecuteCall(row.raise, info));
        // Stops the test here if no information came back, since the lines below dereference it.
        ASSERT_TRUE(info);
        std::string text(info->GetMessage(), info->GetMessageLength());
        // Replaces the varying number by the row's placeholder. In the bad_alloc row <n> stands at
        // offset 34; for a text ending in "2048 MB" the first non-digit is at 38, so four
        // characters are replaced. With no digit at that offset the text stays as it is and the
        // comparison fails.
        if (const auto n = row.text.find("<n>"); n != std::string::npos) {
            const std::size_t digits = text.find_first_not_of("0123456789", n);
            if (digits != std::string::npos && digits > n)
                text.replace(n, digits - n, "<n>");
        }
        EXPECT_EQ(row.text, text);
        EXPECT_EQ(row.abort, info->IsAbortException());
        // The code is an extra interface that only some information objects have. Its absence is
        // mapped to -1, which keeps "no code" apart from a code of 0.
        const auto* withCode = dynamic_cast<const Faulter::IExceptionWithCodeInfo*>(info.Get());
        EXPECT_EQ(row.code, withCode ? withCode->GetErrorCode() : -1);
    }
    // A call that raises nothing leaves the pointer empty, which is how a caller tells success
    // from failure.
    Faulter::ExceptionInfoPtr info;
    Faulter::SafeExecuteCall([] {}, info);
    EXPECT_FALSE(info);
}

class ExceptionBoxTest : public ExceptionsTest
{
protected:
    void SetUp() override
    {
        // The recording logger goes in first, so that anything reported while the application and
        // the driver start is caught too.
        ExceptionsTest::SetUp();
        Vcl::Application->Initialize();
        driver_ = std::make_unique<FormDriver>();
    }
    void TearDown() override
    {
        // Messages still queued are handled while the driver and the recording logger are both in
        // place; only then are they taken down, in the reverse order of SetUp.
        driver_->RunUntilIdle();
        driver_.reset();
        ExceptionsTest::TearDown();
    }
    std::unique_ptr<FormDriver> driver_;
};

TEST_F(ExceptionBoxTest, TheGuardsBoxReadsAssertionsAndAccessViolations)
{
    struct Row
    {
        std::function<void()> show;
        std::u16string text;
    };
    // Returns a function that shows the box later, when its row is run. Only the pointer is
    // captured, so the message has to outlive the table, as string literals do.
    const auto guarded = [](const char* message) {
        return [message] {
            Faulter::ShowErrorMessageBox(
                Faulter::ExceptionInfoPtr(new Faulter::GenericExceptionInfo(message)));
        };
    };
    // Only the bare name eaccessviolation is replaced by plain words. A message that goes on after
    // the name, or that merely begins with "Assertion", is shown unchanged.
    const Row rows[] = {
        {[] {
             // The assertion is really raised and caught, so the box gets the exception the
             // installed factory builds. The condition, file and line passed here return in the
             // text, with an empty context between them.
             try {
                 Faulter::ThrowAssertException("count >= 0", "ovtest", 12);
             } catch (const Vcl::Exception& e) {
                 ShowMessageBoxForException(e);
             }
         },
         u"count >= 0\r\nContext: \r\n\r\nFILE=ovtest\r\nLINE=12"},
        {guarded("eaccessviolation"), u"Memory access violation"},
        {guarded("EAccessViolation at 0x0"), u"EAccessViolation at 0x0"},
        {guarded("Assertion of access rights failed"), u"Assertion of access rights failed"},
        {[] { ShowMessageBoxForUnknownException(); },
         u"Exception occurred (no further information available)."},
        {[] { ShowMessageBoxForException(std::runtime_error("plain")); }, u"plain"},
    };
    for (const Row& row : rows) {
        // Copying char16_t to char one by one is enough because the texts in the table are plain
        // ASCII.
        SCOPED_TRACE(std::string(row.text.begin(), row.text.end()));
        // The answer is arranged before the box opens, since show() does not return until the box
        // is closed.
        driver_->AnswerMessageBox(std::string(row.text.begin(), row.text.end()));
        // The driver keeps the boxes of earlier rows, so the row is checked by the growth of the
        // count, not by the count itself.
        const std::size_t before = driver_->MessageBoxes().size();
        row.show();
        ASSERT_EQ(before + 1, driver_->MessageBoxes().size());
        const Vcl::Testing::RecordedBox& box = driver_->MessageBoxes().back();
        EXPECT_EQ(row.text, box.text);
        EXPECT_EQ(u"Error", box.caption);
        EXPECT_EQ(0x30u, box.style);
    }
}

// A form whose button's click raises what the test gives it.
class RaisingForm : public Vcl::TObject
{
public:
    explicit RaisingForm(std::function<void()> raise) : m_raise(std::move(raise))
    {
        form = Vcl::CreateOwned<Vcl::TForm>(nullptr);
        form->SetName("frmRaising");
        form->SetBounds(100, 100, 300, 200);
        // The form owns the button and frees it, so the member is a plain pointer, valid only as
        // long as the form.
        button = Vcl::Create<Vcl::TButton>(form.get());
        button->SetName("btnRun");
        button->SetParent(form.get());
        button->SetBounds(20, 20, 100, 30);
        // The event keeps the address of this object, which must therefore stay where it was built
        // while the form can still be clicked.
        button->OnClick = Vcl::TNotifyEvent(this, &RaisingForm::Click);
        form->Show();
    }
    // Notes the message of a class-library exception on its way out and throws the same object on.
    // Other exceptions pass through without being noted.
    void Click(Vcl::TObject*)
    {
        try {
            m_raise();
        } catch (const Vcl::Exception& e) {
            caught.push_back(MessageOf(e));
            throw; // let out to the application's handling
        }
    }
    Vcl::TOwnedPtr<Vcl::TForm> form;
    Vcl::TButton* button = nullptr;
    std::vector<std::string> caught;

private:
    std::function<void()> m_raise;
};

TEST_F(ExceptionBoxTest, ALibraryErrorLetOutOfAClickIsShownAndLoggedAndAnAbortIsSilent)
{
    {
        // The inner block destroys this form before the second one is made, so the path
        // frmRaising.btnRun names one button at a time.
        RaisingForm raising([] { Faulter::ThrowException("Index %s is damaged", "Orte"); });
        driver_->RunUntilIdle();
        driver_->AnswerMessageBox("Index Orte is damaged");
        driver_->Click("frmRaising.btnRun");
        EXPECT_EQ(std::vector<std::string>{"Index Orte is damaged"}, raising.caught);
        ASSERT_EQ(1u, driver_->MessageBoxes().size());
        EXPECT_EQ(0u, driver_->MessageBoxes()[0].text.find(u"Index Orte is damaged"));
        ASSERT_EQ(1u, logger_->written.size());
        EXPECT_EQ(0u, logger_->written[0].find("Exception Index Orte is damaged"));
    }
    // The box and the log entry of the first part are still recorded, so the counts below stay at
    // 1 if the abort adds nothing.
    RaisingForm raising([] { Faulter::Abort(); });
    driver_->RunUntilIdle();
    driver_->Click("frmRaising.btnRun");
    // Proves that the click did run and raise; without it, a click that missed the button would
    // look like a silent abort.
    EXPECT_EQ(1u, raising.caught.size());
    EXPECT_EQ(1u, driver_->MessageBoxes().size()) << "an abort shows nothing";
    EXPECT_EQ(1u, logger_->written.size()) << "an abort logs nothing";
}

TEST_F(ExceptionBoxTest, TheWideBoxIsThePackagesOwn)
{
    std::u16string text;
    std::string caption;
    // The callback runs while the box is open. It reads both texts before it clicks OK, because
    // the click ends the box and the form may then be gone.
    driver_->AnswerNextModal("frmMessageBox", [&](FormDriver& driver) {
        text = driver.TextOfW("frmMessageBox.memMessage");
        caption = driver.TextOf("frmMessageBox");
        driver.Click("frmMessageBox.btnOk");
    });
    ShowErrorMessageBox(W(u"The file is locked"), W(), W(u"Saving"));
    EXPECT_EQ(u"The file is locked\r\nContext: Saving", text);
    EXPECT_EQ("Error", caption);
    // The driver recorded no message box, so the text was shown by the package's form alone.
    EXPECT_TRUE(driver_->MessageBoxes().empty());
}

TEST_F(ExceptionsTest, ComCallersGetAFailureAndTheErrorInformation)
{
    const auto osError = [](std::uint32_t code) {
        Vcl::EOSError e("denied");
        e.SetErrorCode(code);
        return e;
    };
    struct Row
    {
        std::string what;
        std::function<HRESULT()> call;
        std::uint32_t result;
        std::u16string description;
    };
    const GUID iid{};
    // Code 5 becomes 0x80070005, the Win32 facility with the code in the low 16 bits. Code 0
    // converted in the same way would give S_OK and tell the caller that the call succeeded, so it
    // yields the general failure 0x80004005, as does an exception that carries no code.
    const Row rows[] = {
        {"code 5", [&] { return ExceptionToComError(osError(5), u"Kelmar.Test", iid, u"help.chm", 3); },
         0x80070005u, u"denied"},
        {"code 0", [&] { return ExceptionToComError(osError(0), u"Kelmar.Test", iid, u"help.chm", 3); },
         0x80004005u, u"denied"},
        {"convert",
         [&] {
             return ExceptionToComError(Vcl::EConvertError("not a number"), u"Kelmar.Test", iid, u"help.chm",
                                        3);
         },
         0x80004005u, u"not a number"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // HRESULT is signed and failure codes are negative, so the result is compared as an
        // unsigned number.
        EXPECT_EQ(row.result, static_cast<std::uint32_t>(row.call()));
        ::IErrorInfo* info = nullptr;
        // Fetching the information also removes it from the thread, so no row can read what an
        // earlier one left. The caller owns the reference and releases it at the end of the loop.
        ASSERT_EQ(S_OK, ::GetErrorInfo(0, &info));
        ASSERT_NE(nullptr, info);
        // Each getter hands out a newly allocated string that the caller must free.
        BSTR description = nullptr, source = nullptr, helpFile = nullptr;
        info->GetDescription(&description);
        info->GetSource(&source);
        info->GetHelpFile(&helpFile);
        EXPECT_EQ(row.description, std::u16string(description));
        EXPECT_EQ(u"Kelmar.Test", std::u16string(source));
        EXPECT_EQ(u"help.chm", std::u16string(helpFile));
        ::SysFreeString(description);
        ::SysFreeString(source);
        ::SysFreeString(helpFile);
        info->Release();
    }
}

// A thread whose body runs a test's function.
class BodyThread : public Loomer::Thread
{
public:
    explicit BodyThread(std::function<void()> body) : Thread(true), m_body(std::move(body)) {}

protected:
    // Nothing is caught here on purpose: the exception has to leave the body for the thread's own
    // handling to turn it into information.
    void Execute() override { m_body(); }

private:
    std::function<void()> m_body;
};

TEST_F(ExceptionsTest, AThreadKeepsItsEscapingExceptionAsInformation)
{
    struct Row
    {
        std::function<void()> body;
        std::string info; // empty: none
    };
    const Row rows[] = {{[] { throw std::runtime_error("worker failed"); }, "worker failed"}, {[] {}, ""}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.info);
        Loomer::ThreadPtr thread(new Holdwell::UnknownImplT<BodyThread>(row.body));
        thread->Resume();
        // The information is written by the worker, so it may be read only after the thread has
        // ended. The time limit keeps a hung worker from blocking the test run.
        ASSERT_TRUE(thread->WaitFor(60000));
        const Faulter::ExceptionInfoPtr info = thread->GetExceptionInfo();
        EXPECT_EQ(row.info, info ? std::string(info->GetMessage(), info->GetMessageLength()) : "");
    }
}

std::uint32_t WorkerFails(void*)
{
    throw std::runtime_error("worker failed");
}

// Returns a value other than the 0 expected after an exception, so the two outcomes cannot be
// confused.
std::uint32_t WorkerReturnsThree(void*)
{
    return 3;
}

TEST_F(ExceptionsTest, AThreadEndsWithItsRoutinesResultOrZeroAfterAnException)
{
    // Reads the installed function by the same swap as above and puts it back, so the thread
    // objects below are still created through it.
    const Loomer::CreateThreadFunc ours = Loomer::SetCreateThreadFunc(nullptr);
    Loomer::SetCreateThreadFunc(ours);
    struct Row
    {
        Loomer::ThreadProcedure routine;
        std::uint32_t exitCode;
        std::string info; // empty: none
    };
    const Row rows[] = {{&WorkerFails, 0, "worker failed"}, {&WorkerReturnsThree, 3, ""}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.exitCode);
        // The thread object the routine runs for, its own thread run to its end first.
        Loomer::ThreadPtr thread(new Holdwell::UnknownImplT<BodyThread>([] {}));
        thread->Resume();
        // Once its own empty body has ended, the object holds no information, and whatever is
        // found in it later comes from the routine started below.
        ASSERT_TRUE(thread->WaitFor(60000));

        std::uint32_t id = 0;
        // Calls the installed function directly and passes the thread object as the routine's
        // parameter. An escaping exception is stored in that object, so it must stay alive until
        // the wait below is over.
        const Loomer::HANDLE handle = ours(nullptr, 0, row.routine, thread.Get(), 0, &id);
        ASSERT_NE(nullptr, handle);
        EXPECT_EQ(0u, Loomer::WaitForSingleObject(handle, 60000));
        // Starts from a value no row expects, so a failed query cannot pass for the exit code 0 of
        // the first row.
        std::uint32_t code = Loomer::STILL_ACTIVE;
        EXPECT_TRUE(Loomer::GetExitCodeThread(handle, &code));
        EXPECT_EQ(row.exitCode, code);
        EXPECT_TRUE(Loomer::CloseHandle(handle));
        const Faulter::ExceptionInfoPtr info = thread->GetExceptionInfo();
        EXPECT_EQ(row.info, info ? std::string(info->GetMessage(), info->GetMessageLength()) : "");
    }
}

} // namespace
