#include "kelmardoc_SessionTestSupport.h"

#include <kelmardoc_keyrange.h>

#include <KelmarSecurity_Functions.h>
#include <kelmar/testing/ResourceLanguage.h>

#include <set>

namespace KelmarDocTest {

namespace {

using namespace KelmarDoc;

std::vector<std::string> Lines(const Textura::StringT<char>& text)
{
    std::vector<std::string> lines;
    std::string all = Text(text);
    for (std::size_t at = 0;;) {
        const std::size_t end = all.find("\r\n", at);
        lines.push_back(all.substr(at, end == std::string::npos ? end : end - at));
        if (end == std::string::npos)
            return lines;
        at = end + 2;
    }
}

} // namespace

// ---- the save and delete hooks ----------------------------------------------------------

TEST_F(SessionFixture, SavingValidatesThroughTheServiceOnlyWhileTheSessionValidates)
{
    struct Row
    {
        const char* name;
        bool validate;
        const char* validationError;
        bool receiverRaises;
        Log calls;
        const char* raised; // null: the save succeeds
        Log log;
    };
    const Log announced = {"BEFORE_SAVE BESTAND 00000001", "AFTER_SAVE BESTAND 00000001"};
    const Row rows[] = {
        {"validated", true, "", false, {"Validate", "Write BESTAND 00000001"}, nullptr, announced},
        {"not validated", false, "", false, {"Write BESTAND 00000001"}, nullptr, announced},
        {"invalid", true, "Titel fehlt.", false, {"Validate"}, "Titel fehlt.", {}},
        {"invalid, not validated",
         false,
         "Titel fehlt.",
         false,
         {"Write BESTAND 00000001"},
         nullptr,
         announced},
        {"refused by a receiver", true, "", true, {"Validate"}, "not now", {"BEFORE_SAVE BESTAND 00000001"}},
    };
    for (const Row& row : rows) {
        Store().calls.clear();
        Store().store.clear();
        Store().validationError = row.validationError;
        session->SetValidateDocumentsBeforeSave(row.validate);
        Log log;
        SessionRecorder recorder(log);
        recorder.onReceive = [&](const ZEPT::Notifications::Message& message) {
            if (row.receiverRaises && message.id == MID_KELMARDOC_SESSION_BEFORE_SAVE_DOCUMENT)
                Faulter::ThrowException("not now");
        };
        session->m_Broadcaster.RegisterReceiver(&recorder, true);
        const PersistentDocumentPtr document = NewFonds(1, u"Bestand A");
        if (row.raised) {
            EXPECT_EQ(RaisedText([&] { document->Save(Markwell::XMLUTF8); }), row.raised) << row.name;
            EXPECT_TRUE(Store().store.empty()) << row.name;
            EXPECT_TRUE(document->IsNew()) << row.name;
        } else {
            document->Save(Markwell::XMLUTF8);
            EXPECT_EQ(Store().store.size(), 1u) << row.name;
        }
        EXPECT_EQ(Store().calls, row.calls) << row.name;
        EXPECT_EQ(log, row.log) << row.name;
        if (!log.empty()) {
            EXPECT_EQ(recorder.sender, static_cast<const Holdwell::RefObjectBase*>(session.Get()))
                << row.name;
        }
        session->m_Broadcaster.RegisterReceiver(&recorder, false);
        Store().Close();
    }
}

TEST_F(SessionFixture, AfterASaveTheJournalHoldsTheEntriesBeforeTheDocumentIsClearedAndAnnounced)
{
    struct Row
    {
        const char* name;
        bool statusChanged;
        bool lock;
        Log log;
    };
    const Row rows[] = {
        {"status changed, locked",
         true,
         true,
         {"BEFORE_SAVE BESTAND 00000001", "SaveDocument BESTAND 00000001 lsReadOnly 'u2' (dirty)",
          "ChangeDocumentStatus BESTAND 00000001..BESTAND 00000001 dsReviewed forced (dirty)",
          "AFTER_SAVE BESTAND 00000001 (clean)"}},
        {"status kept, free",
         false,
         false,
         {"BEFORE_SAVE BESTAND 00000001", "SaveDocument BESTAND 00000001 lsFree '' (dirty)",
          "AFTER_SAVE BESTAND 00000001 (clean)"}},
    };
    for (const Row& row : rows) {
        Store().locks.clear();
        if (row.lock)
            Store().locks[u"BESTAND 00000001"] = DocumentLockInfo(UserID(String(u"u2")), lsReadOnly);
        const PersistentDocumentPtr document = NewFonds(1, u"Bestand A");
        if (row.statusChanged)
            document->SetDocumentStatus(dsReviewed);
        Log log;
        auto state = [&] { return document->IsDirty() ? " (dirty)" : " (clean)"; };
        Environment().dataLog->file->writer->onWrite = [&](const std::string& entry) {
            log.push_back(entry + state());
        };
        SessionRecorder recorder(log);
        recorder.onReceive = [&](const ZEPT::Notifications::Message& message) {
            if (message.id == MID_KELMARDOC_SESSION_AFTER_SAVE_DOCUMENT)
                log.back() += state();
        };
        session->m_Broadcaster.RegisterReceiver(&recorder, true);
        document->Save(Markwell::XMLUTF8);
        session->m_Broadcaster.RegisterReceiver(&recorder, false);
        EXPECT_EQ(log, row.log) << row.name;
        EXPECT_FALSE(document->IsDocumentStatusDirty()) << row.name;
        Store().Close();
    }
}

TEST_F(SessionFixture, WithoutAJournalASaveStillClearsAndAnnounces)
{
    for (const bool withFile : {true, false}) {
        if (withFile)
            Environment().dataLog->file->writer = nullptr; // a write file without writer
        else
            Environment().dataLog->file = nullptr;
        Log log;
        SessionRecorder recorder(log);
        session->m_Broadcaster.RegisterReceiver(&recorder, true);
        const PersistentDocumentPtr document = NewFonds(1, u"Bestand A");
        document->SetDocumentStatus(dsReviewed);
        document->Save(Markwell::XMLUTF8);
        session->m_Broadcaster.RegisterReceiver(&recorder, false);
        EXPECT_FALSE(document->IsDirty());
        EXPECT_EQ(log, (Log{"BEFORE_SAVE BESTAND 00000001", "AFTER_SAVE BESTAND 00000001"}));
        Store().Close();
    }
}

TEST_F(SessionFixture, AnEnvironmentWithoutDataLogServiceFailsTheSaveAfterTheWrite)
{
    Environment().dataLog = nullptr;
    const PersistentDocumentPtr document = NewFonds(1, u"Bestand A");
    EXPECT_EQ(RaisedText([&] { document->Save(Markwell::XMLUTF8); }),
              "Service 'Holdwell::CoPtr<KelmarDoc::IDataLogService>' is not supported.");
    // Written, but not marked clean.
    EXPECT_EQ(Store().store.size(), 1u);
    EXPECT_TRUE(document->IsDirty());
    EXPECT_EQ(RaisedText([&] { session->DoAfterDeleteDocument(FondsDef(), FondsKey(1)); }),
              "Service 'Holdwell::CoPtr<KelmarDoc::IDataLogService>' is not supported.");
}

TEST_F(SessionFixture, AFailedSaveTakesANewDocumentOutOfThePoolAndLeavesAStoredOne)
{
    const PersistentDocumentPtr stored = StoredFonds(1, u"Bestand A", u"u1");
    const PersistentDocumentPtr fresh = NewFonds(2, u"Bestand B");
    Store().AddDocumentToPool(fresh);
    Store().failWrite = true;
    for (const PersistentDocumentPtr& document : {fresh, stored}) {
        document->GetRootBlock()->SetChildFieldValue(u"NOTE", u"changed");
        EXPECT_EQ(RaisedText([&] { document->Save(Markwell::XMLUTF8); }), "the store refused the write");
    }
    // The new document has left the documents the pool holds (it stays referenced
    // while the test holds it); the stored one is still there, with its changes.
    DocumentService::DocumentArray changed;
    DocumentService::DocumentArray created;
    Store().GetChangedDocumentsFromPool(changed, created);
    EXPECT_EQ(created.Count(), 0);
    ASSERT_EQ(changed.Count(), 1);
    EXPECT_EQ(changed[0].Get(), stored.Get());
    EXPECT_EQ(Journal(), (Log{"SaveDocument BESTAND 00000001 lsFree ''"}));
}

TEST_F(SessionFixture, TheDeleteHooksSendTheKeyAndJournalTheDeleteBeforeTheLastMessage)
{
    const PersistentDocumentPtr document = StoredFonds(1, u"Bestand A", u"u1");
    Journal().clear();
    Log log;
    Environment().dataLog->file->writer->onWrite = [&](const std::string& entry) { log.push_back(entry); };
    SessionRecorder recorder(log);
    session->m_Broadcaster.RegisterReceiver(&recorder, true);
    session->DeleteDocument(FondsDef(), FondsKey(1));
    EXPECT_EQ(log, (Log{"BEFORE_DELETE BESTAND 00000001", "DeleteDocument BESTAND 00000001",
                        "AFTER_DELETE BESTAND 00000001"}));

    // A receiver of the last message that raises cannot keep the delete out of the
    // journal.
    StoredFonds(2, u"Bestand B", u"u1");
    log.clear();
    recorder.onReceive = [&](const ZEPT::Notifications::Message& message) {
        if (message.id == MID_KELMARDOC_SESSION_AFTER_DELETE_DOCUMENT)
            Faulter::ThrowException("the view is gone");
    };
    EXPECT_EQ(RaisedText([&] { session->DeleteDocument(FondsDef(), FondsKey(2)); }), "the view is gone");
    EXPECT_EQ(log, (Log{"BEFORE_DELETE BESTAND 00000002", "DeleteDocument BESTAND 00000002",
                        "AFTER_DELETE BESTAND 00000002"}));

    // A receiver of the first one stops the delete.
    StoredFonds(3, u"Bestand C", u"u1");
    log.clear();
    recorder.onReceive = [&](const ZEPT::Notifications::Message& message) {
        if (message.id == MID_KELMARDOC_SESSION_BEFORE_DELETE_DOCUMENT)
            Faulter::ThrowException("keep it");
    };
    EXPECT_EQ(RaisedText([&] { session->DeleteDocument(FondsDef(), FondsKey(3)); }), "keep it");
    EXPECT_EQ(log, (Log{"BEFORE_DELETE BESTAND 00000003"}));
    EXPECT_EQ(Store().store.count(u"BESTAND 00000003"), 1u);
    session->m_Broadcaster.RegisterReceiver(&recorder, false);
}

TEST(SessionMessages, TheFourIdsAreAssignedAndDistinct)
{
    const std::set<int> ids = {MID_KELMARDOC_SESSION_AFTER_DELETE_DOCUMENT,
                               MID_KELMARDOC_SESSION_AFTER_SAVE_DOCUMENT,
                               MID_KELMARDOC_SESSION_BEFORE_DELETE_DOCUMENT,
                               MID_KELMARDOC_SESSION_BEFORE_SAVE_DOCUMENT, MID_KELMARDOC_DOCUMENT_CHANGED};
    EXPECT_EQ(ids.size(), 5u);
    EXPECT_EQ(ids.count(0), 0u);
    // In the order they are listed.
    EXPECT_LT(MID_KELMARDOC_SESSION_AFTER_DELETE_DOCUMENT, MID_KELMARDOC_SESSION_AFTER_SAVE_DOCUMENT);
    EXPECT_LT(MID_KELMARDOC_SESSION_AFTER_SAVE_DOCUMENT, MID_KELMARDOC_SESSION_BEFORE_DELETE_DOCUMENT);
    EXPECT_LT(MID_KELMARDOC_SESSION_BEFORE_DELETE_DOCUMENT, MID_KELMARDOC_SESSION_BEFORE_SAVE_DOCUMENT);
}

// ---- where an error happened ------------------------------------------------------------

TEST_F(SessionFixture, TheErrorContextNamesTheDocumentTheBlockAndTheField)
{
    const PersistentDocumentPtr document = NewFonds(1, u"Bestand A");
    const BlockPtr root = document->GetRootBlock();
    const BlockPtr file = root->CreateChildBlock(FileDef());
    file->SetChildFieldValue(u"KEY", u"12");
    file->SetChildFieldValue(u"TITEL", u"Akte 12");
    auto contextOf = [&](const DocNodePtr& node, bool expected) {
        const Faulter::ExceptionInfoPtr info(new DocNodeExceptionInfo(node, "Falsch."));
        Textura::StringT<char> context("stale");
        EXPECT_EQ(session->GetErrorContext(info, context), expected);
        return context;
    };

    // An ordinary error has no context.
    Textura::StringT<char> context("stale");
    EXPECT_FALSE(
        session->GetErrorContext(KelmarTest::Raised([] { Faulter::ThrowException("plain"); }), context));
    EXPECT_TRUE(context.IsEmpty());

    const std::vector<std::string> inFile = Lines(contextOf(file->GetChildField(u"TITEL"), true));
    const std::vector<std::string> inRoot = Lines(contextOf(root->GetChildField(u"TITEL"), true));
    const std::vector<std::string> onFile = Lines(contextOf(file, true));
    ASSERT_EQ(inFile.size(), 3u);
    ASSERT_EQ(inRoot.size(), 2u);
    ASSERT_EQ(onFile.size(), 2u);
    EXPECT_EQ(inFile[2], "Feld: 'Titel'");
    EXPECT_EQ(inRoot[1], "Feld: 'Titel'");
    EXPECT_EQ(onFile[1].substr(0, 7), "Block: ");

    // The labels are the blocks' titles.
    EXPECT_EQ(inFile,
              (std::vector<std::string>{"Dokument: 'Bestand A'", "Block: 'Akte 12'", "Feld: 'Titel'"}));
    EXPECT_EQ(inRoot, (std::vector<std::string>{"Dokument: 'Bestand A'", "Feld: 'Titel'"}));
    EXPECT_EQ(onFile, (std::vector<std::string>{"Dokument: 'Bestand A'", "Block: 'Akte 12'"}));
}

// ---- definitions ------------------------------------------------------------------------

TEST(StorageDefinitionSet, HoldsTheSettingsDocuments)
{
    const Holdwell::CoPtr<KelmarDef::IDefinitionSet> set = CreateStorageDefinitionSet();
    EXPECT_EQ(Text(set->GetName()), "KelmarStorageDefinitionSet");
    EXPECT_EQ(Text(set->GetTitle()), "Property Definition Set");
    EXPECT_TRUE(set->IsStorageDefinitionSet());
    EXPECT_NE(CreateStorageDefinitionSet().Get(), set.Get());

    struct Tag
    {
        const char16_t* id;
        int size;
        const char* german;
        const char* english;
    };
    const Tag tags[] = {
        {u"Key", 36, "Schluessel (GUID)", ""},
        {u"Name", 512, "Name des Bestandteils", "Name of component"},
        {u"Path", 512, "Path to component", ""},
        {u"PropName", 512, "Property name", ""},
        {u"Property", 512, "", ""},
        {u"PropValue", 0, "Property value", ""},
        {u"User_ID", 36, "User ID (GUID)", ""},
    };
    EXPECT_EQ(set->GetTagCount(), 7);
    for (const Tag& expected : tags) {
        Holdwell::CoPtr<KelmarDef::ITag> tag;
        ASSERT_TRUE(set->FindTag(String(expected.id), tag)) << Text(String(expected.id));
        EXPECT_EQ(tag->GetSize(), expected.size) << Text(String(expected.id));
        EXPECT_EQ(tag->GetType(), KelmarDef::ttText) << Text(String(expected.id));
        EXPECT_EQ(Text(tag->GetDisplayLabel(0x407)), expected.german) << Text(String(expected.id));
        if (*expected.english) {
            EXPECT_EQ(Text(tag->GetDisplayLabel(0x409)), expected.english);
        }
    }

    // The fields a block of the segment defines at its root, in their order.
    auto fields = [&](const char16_t* blockID) {
        Holdwell::CoPtrC<KelmarDef::IBlockDef> block;
        EXPECT_TRUE(set->FindBlockDef(String(blockID), block));
        std::vector<std::string> described;
        described.push_back("key " + Text(block->GetKeyTagID()) + ", title " + Text(block->GetTitleTag1ID()));
        vosk::ArrayT<Holdwell::AutoPtrC<KelmarDef::FieldDef>> defs;
        block->GetRootFieldDefs(defs);
        for (int i = 0; i < defs.Count(); ++i) {
            const Holdwell::AutoPtrC<KelmarDef::FieldDef> def = defs[i];
            std::string field = Text(def->GetTagID());
            for (auto dest = def->GetSqlDestsIterator(); !dest.AtEnd(); dest.Next())
                field +=
                    " -> " + Text(dest.c_At()->GetTableName()) + "." + Text(dest.c_At()->GetColumnName());
            if (def->IsRepeated())
                field += " repeated:";
            for (auto child = def->GetChildFieldDefsIterator(); !child.AtEnd(); child.Next())
                field += " " + Text(child.c_At()->GetTagID());
            described.push_back(field);
        }
        return described;
    };
    EXPECT_EQ(
        fields(u"RootProp"),
        (std::vector<std::string>{"key Key, title Path", "Key", "User_ID -> OBJMODEL.USERID",
                                  "Path -> OBJMODEL.PATH", "Property repeated: Key PropName PropValue"}));
    EXPECT_EQ(fields(u"RootProp.Prop_1"),
              (std::vector<std::string>{"key Key, title Name", "Key", "Name",
                                        "Property repeated: Key PropName PropValue"}));

    Holdwell::CoPtrC<KelmarDef::IDocumentDef> document;
    ASSERT_TRUE(set->FindDocumentDef(String(u"RootProp"), document));
    EXPECT_EQ(set->GetDocumentDefCount(), 1);
    EXPECT_EQ(Text(document->GetSqlDest()), "OBJMODEL");
    Holdwell::CoPtrC<KelmarDef::IBlockDef> block = document->GetRootBlockDef();
    EXPECT_EQ(Text(block->GetSegmentID()), "RootProp");
    std::vector<std::string> chain;
    while (block->GetChildBlockDefCount() == 1) {
        block = block->GetChildBlockDefs().c_At();
        chain.push_back(Text(block->GetID()) + " " + Text(block->GetSegmentID()) + " " +
                        Text(block->GetKeyTagID()));
    }
    EXPECT_EQ(block->GetChildBlockDefCount(), 0);
    ASSERT_EQ(chain.size(), 15u);
    EXPECT_EQ(chain.front(), "RootProp.Prop_1 PropSet Key");
    EXPECT_EQ(chain.back(), "RootProp.Prop_15 PropSet Key");
}

TEST_F(SessionFixture, DefinitionsAreFoundInTheMainSetThenInTheStorageSet)
{
    const SessionPtrC self(session);
    Holdwell::CoPtrC<KelmarDef::IBlockDef> block;
    // Below the root a block definition's id holds the document type.
    EXPECT_TRUE(FindBlockDef(self, u"BESTAND.AKTE", block));
    EXPECT_FALSE(block->GetDefinitionSet()->IsStorageDefinitionSet());
    EXPECT_TRUE(FindBlockDef(self, u"RootProp.Prop_7", block));
    EXPECT_EQ(Text(block->GetID()), "RootProp.Prop_7");
    EXPECT_TRUE(block->GetDefinitionSet()->IsStorageDefinitionSet());
    Holdwell::CoPtrC<KelmarDef::IDocumentDef> document;
    EXPECT_TRUE(FindDocumentDef(self, u"RootProp", document));
    Holdwell::CoPtrC<KelmarDef::ISegment> segment;
    EXPECT_TRUE(FindSegment(self, u"UNIT", segment));
    EXPECT_TRUE(FindSegment(self, u"PropSet", segment));
    Holdwell::CoPtrC<KelmarDef::ITag> tag;
    EXPECT_TRUE(FindTag(self, u"PropName", tag));
    EXPECT_EQ(Text(GetTag(self, u"TITEL")->GetID()), "TITEL");

    // An unknown id answers false and empties the output.
    EXPECT_FALSE(FindBlockDef(self, u"X", block));
    EXPECT_TRUE(block.IsNull());
    EXPECT_FALSE(FindTag(self, u"X", tag));
    EXPECT_TRUE(tag.IsNull());

    struct Row
    {
        const char* name;
        std::function<void()> get;
        const char* english;
        const char* german;
    };
    const Row rows[] = {
        {"document", [&] { GetDocumentDef(self, u"X"); },
         "The document definition 'X' was not found in the definition file.",
         "Die Dokumentendefinition 'X' wurde nicht in der Definitionsdatei gefunden."},
        {"block", [&] { GetBlockDef(self, u"X"); },
         "The block definition 'X' was not found in the definition file.",
         "Die Blockdefinition 'X' wurde nicht in der Definitionsdatei gefunden."},
        {"segment", [&] { GetSegment(self, u"X"); },
         "The segment definition 'X' was not found in the definition file.",
         "Die Segmentdefinition 'X' wurde nicht in der Definitionsdatei gefunden."},
        {"tag", [&] { GetTag(self, u"X"); }, "The tag definition 'X' was not found in the definition file.",
         "Die Tagdefinition 'X' wurde nicht in der Definitionsdatei gefunden."},
    };
    for (const Row& row : rows)
        EXPECT_EQ(RaisedText(row.get), row.english) << row.name;
    KelmarTest::SetResourceLanguage(u"DEU");
    for (const Row& row : rows)
        EXPECT_EQ(RaisedText(row.get), row.german) << row.name;
}

TEST(SessionDefinitions, EveryLookupWithoutMainSetAsserts)
{
    platform::TemporaryRegistry registry;
    const Holdwell::AutoPtr<MemorySession> session(new MemorySession({}));
    const SessionPtrC self(session);
    EXPECT_EQ(session->GetLanguage(), LCID_KELMAR_DEFAULT);
    Holdwell::CoPtrC<KelmarDef::IDocumentDef> document;
    Holdwell::CoPtrC<KelmarDef::IBlockDef> block;
    Holdwell::CoPtrC<KelmarDef::ISegment> segment;
    Holdwell::CoPtrC<KelmarDef::ITag> tag;
    const std::function<void()> lookups[] = {
        [&] { FindDocumentDef(self, u"RootProp", document); },
        [&] { FindBlockDef(self, u"Prop_7", block); },
        [&] { FindSegment(self, u"PropSet", segment); },
        [&] { FindTag(self, u"Key", tag); },
        [&] { GetDocumentDef(self, u"RootProp"); },
        [&] { GetBlockDef(self, u"Prop_7"); },
        [&] { GetSegment(self, u"PropSet"); },
        [&] { GetTag(self, u"Key"); },
    };
    for (const auto& lookup : lookups)
        EXPECT_EQ(AssertedCondition(RaisedText(lookup)), "!pDefSet.IsEmpty()");
}

// ---- rights and locks -------------------------------------------------------------------

TEST_F(SessionFixture, ARightNeedsTheDocumentServiceAndTheAccessControlLibrary)
{
    struct Row
    {
        const char* name;
        bool serviceAllows;
        const char16_t* user;
        bool expected;
        const char* reason;
    };
    // A type the definition set lacks is left to the store by the access control.
    const KelmarDef::DocKey unknownType(String(u"OTHER   00000001"));
    const Row rows[] = {
        {"both allow", true, u"u1", true, ""},
        {"the store refuses", false, u"u1", false, "locked in the store"},
        {"the access control refuses", true, u"", false, "*"},
    };
    for (const Row& row : rows) {
        Store().allow = row.serviceAllows;
        const UserID user{String(row.user)};
        const std::function<bool(KelmarSecurity::AccessInfo*)> checks[] = {
            [&](KelmarSecurity::AccessInfo* info) {
                return session->CanReadDocument(unknownType, false, user, info);
            },
            [&](KelmarSecurity::AccessInfo* info) {
                return session->CanSaveDocument(unknownType, false, user, info);
            },
            [&](KelmarSecurity::AccessInfo* info) {
                return session->CanDeleteDocument(unknownType, false, user, info);
            },
            [&](KelmarSecurity::AccessInfo* info) {
                return session->CanChangeDocumentLock(unknownType, false, user, info);
            },
        };
        for (const auto& check : checks) {
            KelmarSecurity::AccessInfo info;
            EXPECT_EQ(check(&info), row.expected) << row.name;
            if (std::string(row.reason) == "*") {
                EXPECT_FALSE(info.GetReason().IsEmpty()) << row.name;
            } else {
                EXPECT_EQ(Text(info.GetReason()), row.reason) << row.name;
            }
            EXPECT_EQ(check(nullptr), row.expected) << row.name;
        }
    }

    // Changing the lock of a new document asks for the right to save it, which an
    // ordinary user has, not for the right to change its permissions.
    Store().allow = true;
    const UserID anna{String(u"u1")};
    EXPECT_TRUE(session->CanChangeDocumentLock(FondsKey(9), true, anna));
    EXPECT_TRUE(session->CanSaveDocument(FondsKey(9), true, anna));
    EXPECT_FALSE(KelmarSecurity::CanChangeDocumentPermissions(session->GetServices().Get(), FondsKey(9), true,
                                                              anna, nullptr));
}

TEST_F(SessionFixture, ALockBelongsToAnotherUserUnlessItIsFreeOrTheClientsOwn)
{
    Environment().agent->userID = u"u1";
    const Chronel::DateTime set = Chronel::DateTime::Now();
    auto lock = [&](const char16_t* user, EnumLockState state) {
        DocumentLockInfo info(UserID(String(user)), state);
        info.SetCreationDate(set);
        return info;
    };
    struct Row
    {
        const char* name;
        bool hasRecord;
        DocumentLockInfo record;
        bool expected;
        const char* user;
    };
    const Row rows[] = {
        {"no record", false, DocumentLockInfo(), false, ""},
        {"free", true, lock(u"u2", lsFree), false, ""},
        {"own lock", true, lock(u"u1", lsReadOnly), false, ""},
        {"another user's", true, lock(u"u2", lsNoReadWrite), true, "u2"},
        {"another case", true, lock(u"U1", lsReadOnly), true, "U1"},
    };
    for (const Row& row : rows) {
        Store().locks.clear();
        if (row.hasRecord)
            Store().locks[u"BESTAND 00000001"] = row.record;
        UserID user{String(u"stale")};
        Chronel::DateTime date;
        EXPECT_EQ(session->IsDocumentLockedByAnotherUser(FondsKey(1), user, date), row.expected) << row.name;
        EXPECT_EQ(Text(user.Get()), row.user) << row.name;
        if (row.expected) {
            EXPECT_EQ(date.GetValue(), set.GetValue()) << row.name;
        }
        EXPECT_EQ(session->IsDocumentLockedByAnotherUser(FondsKey(1)), row.expected) << row.name;
        if (row.hasRecord) {
            EXPECT_EQ(session->IsDocumentLockedByAnotherUser(row.record), row.expected) << row.name;
        }
    }
    EXPECT_EQ(
        RaisedText([&] { session->IsDocumentLockedByAnotherUser(KelmarDef::DocKey(String(u"NONE    1"))); }),
        "The document definition 'NONE' was not found in the definition file.");
}

} // namespace KelmarDocTest
