// A small file session for the tests of the services over users and access rights
// that a file store itself does not have: a file session base whose environment answers
// the session (with the definitions of tests/data/file_defs.xml) and records the
// logon events, a store under a fresh temporary folder, and the debugger output of
// the process collected while a test runs.
#pragma once

#include <kelmarfile_fileconnection.h>
#include <kelmarfile_fileconnectionservice.h>
#include <kelmarfile_filehistoryservice.h>
#include <kelmarfile_filesession.h>
#include <kelmarfile_filesessionbase.h>

#include <kelmardoc_session.h>

#include <KelmarDef_DefinitionSet.h>
#include <KelmarDef_LogonEvents.h>
#include <KelmarDef_XMLDefReader.h>

#include <kelmar/testing/Files.h>
#include <kelmar/testing/Raised.h>
#include <kelmar/testing/Text.h>
#include <kelmar/testing/TreePaths.h>
#include <kelmar/testing/UserStore.h>

#include <platform/messagebox.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace KelmarFileTest {

using String = Textura::StringT<char16_t>;
using Journal = std::vector<std::string>;
using KelmarTest::RaisedText;

inline String W(const std::string& text)
{
    return String(text.c_str());
}

// The debugger output while it lives, one entry per line written.
class TraceCapture
{
public:
    // The hook is a static function without a context argument, so it finds its capture through
    // s_pLines. The pointer is set before the hook is installed, which lets even the first line
    // reach this object.
    TraceCapture()
    {
        s_pLines = &m_Lines;
        m_Previous = platform::SetDebugOutputHook(&Hook);
    }
    ~TraceCapture()
    {
        // Undone in reverse order: the hook goes first, then the pointer it uses. As s_pLines is
        // shared by the whole process, captures must not overlap; the end of an inner one would
        // leave an outer one without its pointer.
        platform::SetDebugOutputHook(m_Previous);
        s_pLines = nullptr;
    }
    Journal Take()
    {
        // Swapping empties the collection, so the next call returns just the lines written since
        // this one.
        Journal taken;
        taken.swap(m_Lines);
        return taken;
    }

private:
    static void Hook(const char16_t* text)
    {
        if (s_pLines)
            s_pLines->push_back(KelmarTest::U8(String(text)));
    }
    static inline Journal* s_pLines = nullptr;
    Journal m_Lines;
    // The hook that was in force before, put back by the destructor.
    platform::DebugOutputHook m_Previous = nullptr;
};

// The environment the session under test talks to. It answers for the session, supplies the
// definitions and journals the logon events. IUnknown is inherited along several paths, so the
// using declarations settle on the reference counting and interface lookup of
// KelmarTest::Environment.
class TestEnvironment : public KelmarTest::Environment,
                        public KelmarDef::ILogonEvents,
                        public KelmarDoc::ISession
{
public:
    using KelmarTest::Environment::AddRef;
    using KelmarTest::Environment::QueryInterface;
    using KelmarTest::Environment::Release;

    void AfterLogon() override { Pass("AfterLogon", &KelmarDef::ILogonEvents::AfterLogon); }
    void AfterLogoff() override { Pass("AfterLogoff", &KelmarDef::ILogonEvents::AfterLogoff); }
    void BeforeLogon() override { Pass("BeforeLogon", &KelmarDef::ILogonEvents::BeforeLogon); }
    void BeforeLogoff() override { Pass("BeforeLogoff", &KelmarDef::ILogonEvents::BeforeLogoff); }

    void DiscardCache() override {}
    KelmarDoc::ConnectionDef GetConnDef() const override { return {}; }
    Holdwell::CoPtrC<KelmarDef::IDefinitionSet> GetDefinitionSet() const override { return definitions; }
    // Forwards to the session, so it may be called only while `session` is set.
    Holdwell::AutoPtr<KelmarDoc::DocumentService> GetDocumentService() const override
    {
        return session->GetDocumentService();
    }
    KelmarDoc::SessionPtr GetSession() const override { return session->KelmarDoc::Session::Self(); }
    Holdwell::CoPtrC<KelmarDef::IDefinitionSet> GetStorageDefinitionSet() const override { return {}; }
    // The setters drop their argument; a test that wants other definitions assigns the
    // `definitions` member.
    void SetConnDef(const KelmarDoc::ConnectionDef&) override {}
    void SetDefinitionSet(const Holdwell::CoPtrC<KelmarDef::IDefinitionSet>&) override {}

    // The environment answers for its own two interfaces first, then the definition set answers if
    // there is one, and whatever remains goes to the base. The const_cast is needed because the
    // set is held as const while QueryInterface is not a const method.
    HRESULT GetService(REFIID iid, void** service) override
    {
        if (IsEqualGUID(iid, uuidT<KelmarDoc::ISession>::uuid()) ||
            IsEqualGUID(iid, uuidT<KelmarDef::ILogonEvents>::uuid()))
            return QueryInterface(iid, service);
        if (IsEqualGUID(iid, uuidT<KelmarDef::IDefinitionSet>::uuid()) && !definitions.IsNull())
            return const_cast<KelmarDef::IDefinitionSet*>(definitions.Get())->QueryInterface(iid, service);
        return KelmarTest::Environment::GetService(iid, service);
    }

    Journal journal;
    // A plain back pointer: the session owns the environment, and an owning pointer here would
    // keep both alive in a cycle. TestSession sets it in its constructor and clears it in its
    // destructor.
    KelmarFile::FileSessionBase* session = nullptr;
    Holdwell::CoPtrC<KelmarDef::IDefinitionSet> definitions;
    // Told of every logon event after it is journalled, in order.
    std::vector<Holdwell::CoPtr<IUnknown>> listeners;

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        if (Holdwell::AnswerInterface<KelmarDef::ILogonEvents>(iid, this, object) ||
            Holdwell::AnswerInterface<KelmarDoc::ISession>(iid, this, object))
            return S_OK;
        return KelmarTest::Environment::QueryInterface_(iid, object);
    }

private:
    // Journals first and then notifies, so an event stands in the journal even if a listener
    // throws. Each listener is converted to ILogonEvents and has to support it. A listener must
    // not add or remove listeners during the call, as that would invalidate the running iteration.
    void Pass(const char* event, void (KelmarDef::ILogonEvents::*call)())
    {
        journal.push_back(event);
        for (const auto& listener : listeners)
            (Holdwell::CoPtr<KelmarDef::ILogonEvents>(listener).Get()->*call)();
    }
};

// Builds a new set on each call, so sessions do not share definitions.
inline KelmarDef::DefinitionSetPtr LoadDefinitions()
{
    const KelmarDef::DefinitionSetPtr set = KelmarDef::CreateDefinitionSet(false);
    KelmarDef::XMLDefReader reader(false);
    reader.ReadFromURL(String((KelmarTest::TreePath(KELMAR_TEST_DATA) + "/file_defs.xml").c_str()), set);
    return set;
}

class TestSession : public KelmarFile::FileSessionBase, public Holdwell::RefObject
{
public:
    // Connects both directions: the session holds the environment, and the environment learns its
    // session and definitions before any service is created.
    TestSession() : environment(new Holdwell::UnknownImplT<TestEnvironment>)
    {
        environment->session = this;
        environment->definitions = LoadDefinitions();
    }
    ~TestSession() override
    {
        // The services go first, while the environment and its back pointer are still intact. The
        // environment may outlive the session if someone else holds it, so its listeners, offers
        // and user service are dropped and the back pointer is cleared last.
        documents = nullptr;
        connection = nullptr;
        environment->listeners.clear();
        environment->ClearOffers();
        environment->SetUserService({});
        environment->session = nullptr;
    }

    int GetSessionType() const override { return 0; }
    Holdwell::CoPtr<vosk::IServiceEnvironment> GetServices() const override
    {
        return Holdwell::CoPtr<vosk::IServiceEnvironment>(environment);
    }
    Holdwell::AutoPtr<KelmarDoc::ConnectionService> GetConnectionService() const override
    {
        // Empty until AfterConstruction has run.
        return connection;
    }
    Holdwell::AutoPtr<KelmarDoc::DocumentService> GetDocumentService() const override { return documents; }
    Holdwell::AutoPtr<KelmarDoc::SecurityService> GetSecurityService() const override { return {}; }

    // The history service (the base's), then the connection service.
    void AfterConstruction() override
    {
        // The base runs first because the connection service is built on a session whose own setup
        // is complete.
        KelmarFile::FileSessionBase::AfterConstruction();
        connection =
            Holdwell::AutoPtr<KelmarDoc::ConnectionService>(new KelmarFile::FileConnectionService(this));
    }

    Holdwell::CoPtr<TestEnvironment> environment;
    Holdwell::AutoPtr<KelmarDoc::ConnectionService> connection;
    // Empty unless a test gives the session one.
    Holdwell::AutoPtr<KelmarDoc::DocumentService> documents;
};

inline Holdwell::AutoPtr<TestSession> MakeSession()
{
    // The pointer takes ownership before AfterConstruction passes `this` to the connection
    // service. Tests should come through here, since a bare TestSession has no connection service.
    const Holdwell::AutoPtr<TestSession> session(new TestSession);
    session->AfterConstruction();
    return session;
}

// The file session itself, with the definitions of tests/data/file_defs.xml.
inline Holdwell::AutoPtr<KelmarFile::FileSession> MakeFileSession()
{
    const Holdwell::AutoPtr<KelmarFile::FileSession> session = KelmarFile::FileSession::CreateSession();
    session->SetDefinitionSet(LoadDefinitions());
    return session;
}

// A root of "/tmp/x" gives the connection string "Storage=/tmp/x".
inline KelmarDoc::ConnectionDef StorageDefinition(const std::string& root)
{
    KelmarDoc::ConnectionDef def;
    def.m_strName = u"files";
    def.m_ConnString = Lexmoor::ConnectionString(W("Storage=" + root));
    return def;
}

// Every entry below `root`, relative, "/" after folders, sorted.
inline std::vector<std::string> Listing(const std::filesystem::path& root)
{
    // Directory iteration has no defined order, so the sort is what makes two listings comparable.
    // A table folder shows up as "docs/" and "docs/DOCS/".
    std::vector<std::string> entries;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
        entries.push_back(std::filesystem::relative(entry.path(), root).string() +
                          (entry.is_directory() ? "/" : ""));
    std::sort(entries.begin(), entries.end());
    return entries;
}

} // namespace KelmarFileTest
