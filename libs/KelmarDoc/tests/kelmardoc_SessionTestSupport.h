// The fixture of the session tests: the definition set of tests/data/session.xml (a
// fonds BESTAND of files AKTE, segment UNIT keyed by KEY and titled by TITEL) in
// German, a session of the memory store over it, documents made through it, and a
// recorder of the session messages.
#pragma once

#include "kelmardoc_MemoryStore.h"
#include "kelmardoc_TestSupport.h"

#include <platform/registry_testing.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <kelmar/testing/TreePaths.h>

namespace KelmarDocTest {

using KelmarTest::AssertedCondition;
using KelmarTest::RaisedText;
// The entries and messages a test records, in order.
using Log = std::vector<std::string>;
using UserID = KelmarUser::UserID;

inline KelmarDef::DefinitionSetPtr LoadSessionDefinitions()
{
    KelmarDef::DefinitionSetPtr read = KelmarDef::CreateDefinitionSet(true);
    KelmarDef::XMLDefReader reader(true);
    const std::string path = KelmarTest::TreePath(KELMAR_TEST_DATA) + "/session.xml";
    reader.ReadFromURL(String(Textura::StringT<char>(path.c_str())), read);
    read->SetLanguage(0x407);
    return read;
}

// "BESTAND 0000000<n>".
inline KelmarDef::DocKey FondsKey(int n)
{
    return KelmarDef::DocKey(String::_Format(u"BESTAND %08d", n));
}

// The name of a session message and its further value: the key of the document or
// the key's text.
class SessionRecorder : public ZEPT::Notifications::Receiver
{
public:
    explicit SessionRecorder(std::vector<std::string>& log) : m_Log(log) {}
    ~SessionRecorder() override { UnlinkAllBroadcasters(); }

    std::function<void(const ZEPT::Notifications::Message&)> onReceive;
    // The sender of every message.
    const Holdwell::RefObjectBase* sender = nullptr;

protected:
    void DoReceive(const ZEPT::Notifications::Message& message) const override
    {
        std::string entry = Name(message.id);
        const_cast<SessionRecorder*>(this)->sender = Held<Holdwell::RefObjectBase>(message.value);
        if (message.values.Count() == 1) {
            if (auto* document = Held<KelmarDoc::PersistentDocument>(message.values[0])) {
                entry += " " + Text(document->GetKey().GetText());
            } else {
                String text;
                ZEPT::Convert(text, message.values[0]);
                entry += " " + Text(text);
            }
        } else {
            entry += " (" + std::to_string(message.values.Count()) + " values)";
        }
        m_Log.push_back(entry);
        if (onReceive)
            onReceive(message);
    }

private:
    static std::string Name(int id)
    {
        if (id == KelmarDoc::MID_KELMARDOC_SESSION_AFTER_DELETE_DOCUMENT)
            return "AFTER_DELETE";
        if (id == KelmarDoc::MID_KELMARDOC_SESSION_AFTER_SAVE_DOCUMENT)
            return "AFTER_SAVE";
        if (id == KelmarDoc::MID_KELMARDOC_SESSION_BEFORE_DELETE_DOCUMENT)
            return "BEFORE_DELETE";
        if (id == KelmarDoc::MID_KELMARDOC_SESSION_BEFORE_SAVE_DOCUMENT)
            return "BEFORE_SAVE";
        return MessageName(id);
    }

    std::vector<std::string>& m_Log;
};

class SessionFixture : public ::testing::Test
{
protected:
    SessionFixture()
        : definitions(LoadSessionDefinitions()),
          session(new MemorySession(Holdwell::CoPtrC<KelmarDef::IDefinitionSet>(definitions)))
    {}

    Holdwell::CoPtrC<KelmarDef::IDocumentDef> FondsDef() const
    {
        Holdwell::CoPtrC<KelmarDef::IDocumentDef> def;
        EXPECT_TRUE(definitions->FindDocumentDef(String(u"BESTAND"), def));
        return def;
    }
    Holdwell::CoPtrC<KelmarDef::IBlockDef> FileDef() const
    {
        return FondsDef()->GetRootBlockDef()->GetChildBlockDefs().c_At();
    }
    // A new document of key n whose root block is titled `title`.
    PersistentDocumentPtr NewFonds(int n, const char16_t* title) const
    {
        const PersistentDocumentPtr document = session->CreateDocument(FondsDef(), FondsKey(n));
        document->GetRootBlock()->SetChildFieldValue(u"TITEL", title);
        return document;
    }
    // A stored document of key n owned by `owner`, loaded into the pool.
    PersistentDocumentPtr StoredFonds(int n, const char16_t* title, const char16_t* owner) const
    {
        const PersistentDocumentPtr document = NewFonds(n, title);
        document->SetOwnerID(KelmarUser::UserID(String(owner)), false);
        document->Save(Markwell::XMLUTF8);
        EXPECT_FALSE(document->IsDirty());
        return document;
    }
    MemoryDocumentService& Store() const { return *session->documents; }
    MemoryEnvironment& Environment() const { return *session->environment; }
    std::vector<std::string>& Journal() const { return Environment().dataLog->file->writer->entries; }

    platform::TemporaryRegistry registry_;
    KelmarDef::DefinitionSetPtr definitions;
    // Declared after the definitions and before any document: it outlives them.
    Holdwell::AutoPtr<MemorySession> session;
};

} // namespace KelmarDocTest
