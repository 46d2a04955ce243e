// What the session tests share: the environment's makers put back after each test,
// recording stand-ins for the services of the session and its environment (the
// shared ones of KelmarTest::Recording, and the remote key, document and security
// services, whose journals show the orders), a receiver of the closure messages
// that writes into the same journal, and the errors the logger received.
#pragma once

#include "kelmarnetcli_TestSupport.h"
#include "session/kelmarnetcli_serviceenvironment.h"

#include <kelmardoc_remotekeyservice.h>
#include <kelmarnetcli_netconnectionservice.h>
#include <kelmarnetcli_session.h>
#include <kelmarnetcli_sessionbase.h>

#include <kelmardoc_documentservice.h>
#include <kelmardoc_interfaces.h>
#include <kelmardoc_session.h>

#include <Faulter_Factory.h>
#include <Holdwell_ComObj.h>
#include <ZEPT_Notifications.h>
#include <ZEPT_Value.h>
#include <kelmar/testing/RecordingServices.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace KelmarNetCliTest {

using Makers = KelmarNetCli::Private::ServiceMakers;
using SessionPtr = Holdwell::AutoPtr<KelmarNetCli::Session>;
using KelmarTest::Recording::Journal;

// The identity of a COM object (its IUnknown), without a reference kept.
inline IUnknown* Identity(IUnknown* object)
{
    if (!object)
        return nullptr;
    void* identity = nullptr;
    object->QueryInterface(IID_IUnknown, &identity);
    static_cast<IUnknown*>(identity)->Release();
    return static_cast<IUnknown*>(identity);
}

// The remote key service the client will have: it hears the logon events and resets
// its key generators.
class RecordingRemoteKeys : public KelmarTest::Recording::ListeningService<KelmarDoc::IRemoteKeyService>
{
public:
    void ResetKeyGenerators() override { journal->push_back(name + " ResetKeyGenerators"); }
    bool MergeUserKeyRanges(const Textura::StringT<char16_t>&, const KelmarDoc::UserKeyRangePtrArray&,
                            KelmarDoc::UserKeyRangePtrArray&) override
    {
        return false;
    }
    void RenewKeyRanges() override {}
};

// A document service that only journals the discard of its cache and its release.
Holdwell::AutoPtr<KelmarDoc::DocumentService> CreateRecordingDocuments(Journal& journal);

class RecordingSecurity : public KelmarDoc::SecurityService, public Holdwell::RefObject
{
public:
    explicit RecordingSecurity(Journal& journal) : m_pJournal(&journal) {}
    ~RecordingSecurity() override { m_pJournal->push_back("security released"); }
    void DiscardCache() const override { m_pJournal->push_back("security DiscardCache"); }
    Holdwell::AutoPtr<KelmarDoc::Session> GetSession() override { return {}; }
    Holdwell::AutoPtrC<KelmarDoc::Session> GetSession() const override { return {}; }
    void InvalidateCachedSecurityInfo(const KelmarDef::DocKey&) const override {}

private:
    Journal* m_pJournal;
};

// Journals each closure message as "closed <reason> '<text>'" and keeps its sender.
class ClosureRecorder : public ZEPT::Notifications::Receiver
{
public:
    ClosureRecorder(KelmarNetCli::Session& session, Journal& journal)
        : m_pSession(&session), m_pJournal(&journal)
    {
        session.m_Broadcaster.RegisterReceiver(this, true);
    }
    ~ClosureRecorder() override { UnlinkAllBroadcasters(); }

    // The senders of the messages, each compared with the session.
    std::vector<bool> fromSession;

protected:
    void DoReceive(const ZEPT::Notifications::Message& message) const override
    {
        if (message.id == KelmarNetCli::MID_KELMARNETCLI_SESSION_AFTER_CLOSE_CONNECTION)
            const_cast<ClosureRecorder*>(this)->Hear(message);
    }

private:
    void Hear(const ZEPT::Notifications::Message& message)
    {
        Holdwell::AutoPtrC<Holdwell::RefObjectBase> sender;
        ZEPT::ConvertOrEmpty(sender, message.value);
        fromSession.push_back(sender.Get() == static_cast<const Holdwell::RefObjectBase*>(m_pSession));
        int reason = -1;
        WStr text;
        if (message.values.Count() == 2) {
            ZEPT::Convert(reason, message.values[0]);
            ZEPT::Convert(text, message.values[1]);
        }
        std::string narrow;
        for (int i = 0; i < text.Length(); ++i)
            narrow += static_cast<char>(text[i]);
        m_pJournal->push_back("closed " + std::to_string(reason) + " '" + narrow + "'");
    }

    KelmarNetCli::Session* m_pSession;
    Journal* m_pJournal;
};

// Collects what reaches the error logger while it lives.
class LoggedErrors
{
public:
    LoggedErrors() : m_Previous(Faulter::SetErrorLogger(Faulter::ErrorLoggerPtr(&m_Logger))) {}
    ~LoggedErrors() { Faulter::SetErrorLogger(m_Previous); }
    const std::vector<std::string>& Logged() const { return m_Logger.logged; }

private:
    KelmarTest::Recording::CollectingLogger m_Logger;
    Faulter::ErrorLoggerPtr m_Previous;
};

// A session test: the makers are the defaults again after it. Record() puts recording
// stand-ins for the index, remote key, data-log, thesaurus, document and security
// services into the makers, and the real user and access-control services behind
// forwarding ones that record their events.
class SessionTestBase : public ::testing::Test, public KelmarTest::Recording::Recorder
{
protected:
    ~SessionTestBase() override { KelmarNetCli::Private::CurrentServiceMakers() = m_Saved; }

    static Makers& CurrentMakers() { return KelmarNetCli::Private::CurrentServiceMakers(); }

    void Record()
    {
        using namespace KelmarTest::Recording;
        Makers& makers = CurrentMakers();
        const Makers defaults = makers;
        makers.index = [this](vosk::IServiceEnvironment*) {
            return Make<FakeIndex, KelmarDoc::IIndexService>("index");
        };
        makers.remoteKeys = [this](vosk::IServiceEnvironment*) {
            return Make<RecordingRemoteKeys, KelmarDoc::IRemoteKeyService>("remote keys");
        };
        makers.dataLog = [this](vosk::IServiceEnvironment*) {
            return Make<FakeDataLog, KelmarDoc::IDataLogService>("datalog");
        };
        makers.thesaurus = [this](vosk::IServiceEnvironment*) {
            return Make<FakeThesaurus, KelmarThes::IThesService>("thesaurus");
        };
        makers.users = [this, defaults](vosk::IServiceEnvironment* environment) {
            return Forward<ForwardingUsers, KelmarUser::IUserService>("users", defaults.users(environment));
        };
        makers.security = [this, defaults](vosk::IServiceEnvironment* environment) {
            return Forward<ForwardingAccessControl, KelmarSecurity::ISecurityService>(
                "access control", defaults.security(environment));
        };
        makers.documentService = [this](KelmarNetCli::SessionBase*) {
            return CreateRecordingDocuments(journal);
        };
        makers.securityService = [this](KelmarNetCli::SessionBase*) {
            return Holdwell::AutoPtr<KelmarDoc::SecurityService>(
                new Holdwell::AutoObjectBase<RecordingSecurity>(journal));
        };
    }

private:
    Makers m_Saved = KelmarNetCli::Private::CurrentServiceMakers();
};

} // namespace KelmarNetCliTest
