// What the tests of the batch processors share: keys and ranges of the deed type,
// the log and before-range hooks, the master row as the processors write it, and a
// fixture over a store fixture with a fixed clock.
#pragma once

#include "kelmardb_DocStoreTesting.h"

#include <kelmardb_batchprocessors.h>

#include <kelmardoc_keyrange.h>

#include <Tablora_FieldValues.h>
#include <Tablora_Fields.h>

#include <string>
#include <vector>

namespace KelmarDBTest {

using KelmarDoc::IKeyRangeProcessor;
using KelmarDoc::lsFree;
using KelmarDoc::lsNoReadWrite;
using KelmarDoc::lsReadOnly;
using KelmarTest::RaisedText;
using Processor = Holdwell::CoPtr<IKeyRangeProcessor>;

constexpr const char16_t* kOneill = u"DOC     00000001O'Neil";

inline std::u16string Key(int n)
{
    return u"DOC     0000000" + std::u16string(1, static_cast<char16_t>(u'0' + n));
}

inline KelmarDoc::KeyRange Range(const std::u16string& first, const std::u16string& last)
{
    return KelmarDoc::KeyRange(KelmarDef::BlockKey(first.c_str()), KelmarDef::BlockKey(last.c_str()));
}

inline Chronel::DateTime g_Now;
inline Chronel::DateTime Now()
{
    return g_Now;
}

// The lines of the log hook.
struct Log
{
    void Write(const IKeyRangeProcessor*, const String& line) { lines.push_back(Text(line)); }
    Strings lines;
};

// The before-range hook: names `open` as the open documents of every range.
struct OpenDocuments
{
    void Fill(IKeyRangeProcessor*, const KelmarDoc::KeyRange&, vosk::InserterT<const DocKey&>& out)
    {
        for (const std::u16string& key : open)
            out.Add(DocKey(key.c_str()));
    }
    std::vector<std::u16string> open;
};

// A master row as the processors read and write it.
struct Row
{
    int lock = 0;
    std::string holder;
    int status = 0;
    Chronel::DateTime lockDate, changeDate;
    std::string changer;
};

// The processors' fixture over a store fixture (DocStore or one of its kind): the
// rows, the hooks and a fixed clock.
template <class Store>
class BatchTesting : public Store
{
protected:
    void SetUp() override
    {
        Store::SetUp();
        if (this->HasFatalFailure())
            return;
        this->definitions->SetLanguage(0x409);
        g_Now = Date(2026, 3, 4, 10, 30);
        m_Previous = KelmarDoc::SetCurrentDateTimeFunction(&Now);
    }
    void TearDown() override
    {
        KelmarDoc::SetCurrentDateTimeFunction(m_Previous);
        Store::TearDown();
    }

    // A deed row: lock state and holder, status and TITLE, with its content.
    void Put(const std::u16string& key, int lock = 0, const char16_t* holder = u" ", int status = 0,
             const char16_t* title = u"Akte")
    {
        InsertRow(*this->connection, u"KDBDOC_DEEDS",
                  {{u"DOCKEY", ZEPT::VariantValue(String(key.c_str()))},
                   {u"LOCKSTATE", ZEPT::VariantValue(lock)},
                   {u"LOCKSESSIONID", ZEPT::VariantValue(String(holder))},
                   {u"STATUS", ZEPT::VariantValue(status)},
                   {u"TITLE", ZEPT::VariantValue(String(title))},
                   {u"BLOB", Blob(*this->Unpooled(u"DOC", key.c_str(), title), Markwell::XMLUTF16, true)}});
    }
    Row Read(const std::u16string& key, const char16_t* table = u"KDBDOC_DEEDS")
    {
        const bool deeds = String(table) == String(u"KDBDOC_DEEDS");
        const Holdwell::CoPtr<Tablora::DBCommand> command = Tablora::DBCommand::Create(this->connection);
        command->SetTemplateCommandText(String(u"SELECT LOCKSTATE, LOCKSESSIONID, CHDATE") +
                                        (deeds ? u", STATUS, LOCKDATE, CHANGERID" : u"") + u" FROM {" +
                                        table + u"} WHERE DOCKEY=?");
        command->GetParams_()->CreateParam_(u"DOCKEY", Tablora::IParameters::Value(String(key.c_str())));
        const Holdwell::CoPtr<Tablora::IRecordset> rows =
            command->OpenRecordset(0, adOpenStatic, adLockReadOnly, adUseClient);
        Row row;
        EXPECT_FALSE(rows->GetEOF()) << Text(String(key.c_str()));
        if (rows->GetEOF())
            return row;
        const Tablora::FieldsC fields(rows->GetFields());
        String text;
        Tablora::GetValue(fields, 0, row.lock);
        Tablora::GetValue(fields, 1, text);
        row.holder = Text(text);
        Tablora::GetValue(fields, 2, row.changeDate);
        if (deeds) {
            Tablora::GetValue(fields, 3, row.status);
            Tablora::GetValue(fields, 4, row.lockDate);
            Tablora::GetValue(fields, 5, text);
            row.changer = Text(text);
        }
        return row;
    }
    // The hooks of the fixture set on the processor.
    void Hook(const Processor& processor, bool withOpen = true)
    {
        IKeyRangeProcessor::LogHandler log;
        log.Bind<Log, &Log::Write>(&m_Log);
        processor->SetWriteToLog(log);
        if (withOpen) {
            IKeyRangeProcessor::BeforeRangeHandler before;
            before.Bind<OpenDocuments, &OpenDocuments::Fill>(&m_Open);
            processor->SetBeforeKeyRangeProcessing(before);
        }
    }
    Processor Lock(KelmarDoc::EnumLockState state, bool logChanged = false)
    {
        const Processor processor =
            KelmarDB::CreateDocumentLockStateProcessor(this->session->GetServices(), state, logChanged);
        Hook(processor);
        return processor;
    }
    Processor Status(KelmarDoc::DocumentStatusEnum status, bool forcibly, bool logChanged = false)
    {
        const Processor processor(new Holdwell::UnknownImplT<KelmarDB::DocumentStatusProcessor>(
            this->session->GetServices(), status, forcibly, logChanged));
        Hook(processor);
        return processor;
    }
    PersistentDocumentPtr Pooled(const std::u16string& key)
    {
        PersistentDocumentPtr document;
        EXPECT_TRUE(
            this->Service().FindDocumentByKey(this->Def(u"DOC"), DocKey(key.c_str()), document, {}, false));
        return document;
    }
    // The journal of the session's data log, written to a file of the test's.
    std::string StartJournal()
    {
        const std::string file = this->folder.Path("journal.xml").string();
        this->session->dataLog->file = KelmarDoc::CreateDataLogWriteFile(
            String(std::u16string(file.begin(), file.end()).c_str()), String());
        return file;
    }
    // The journal's "ChangeDocumentStatus" entries, each from its start tag to its end tag.
    Strings StatusEntries(const std::string& file)
    {
        this->session->dataLog->file->Close();
        const std::string journal = KelmarTest::ReadFile(file);
        Strings entries;
        for (std::size_t at = journal.find("<ChangeDocumentStatus "); at != std::string::npos;
             at = journal.find("<ChangeDocumentStatus ", at + 1)) {
            const std::size_t end = journal.find("</ChangeDocumentStatus>", at);
            entries.push_back(journal.substr(at, end == std::string::npos ? std::string::npos : end - at));
        }
        return entries;
    }

    Log m_Log;
    OpenDocuments m_Open;
    KelmarDoc::CurrentDateTimeFunction m_Previous = nullptr;
};

} // namespace KelmarDBTest
