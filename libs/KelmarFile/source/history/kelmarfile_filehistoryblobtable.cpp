#include <kelmarfile_fileconnectionservice.h>
#include <kelmarfile_filehistoryblobtable.h>
#include <kelmarfile_filehistoryservice.h>
#include <kelmarfile_filesessionbase.h>
#include <kelmarfile_storenames.h>

#include <Chronel_TimeSpan.h>
#include <Faulter_Errors.h>
#include <Pathwise_FileSearch.h>
#include <Pathwise_Files.h>
#include <Pathwise_Folders.h>
#include <Pathwise_Paths.h>
#include <Pathwise_TimeStamp.h>
#include <Textura_Compare.h>

#include <algorithm>
#include <atomic>
#include <unistd.h>
#include <vector>

namespace KelmarFile {
namespace {

constexpr const char* kFile = "source\\kelmarfile_filehistoryblobtable";

using String = FileHistoryBlobTable::String;

std::atomic<FileHistoryBlobTable::ClockHook> g_clockHook{nullptr};

// The stamp of a snapshot's name; the empty date when its digits name no moment.
Chronel::DateTime StampOf(const String& fileName)
{
    Chronel::DateTime stamp;
    Faulter::ExceptionInfoPtr error;
    Faulter::SafeExecuteCall([&] { stamp = Pathwise::GetFileNameTimeStamp(fileName); }, error);
    return error.IsNull() ? stamp : Chronel::DateTime();
}

// "<key text>.xml" -> "<key text>_<stamp>.xml" in `folder`.
String SnapshotPath(const String& folder, const String& documentFile, const Chronel::DateTime& time)
{
    const String name = Pathwise::GetFileName(documentFile);
    const String base = Pathwise::GetFileNameNoExt(name);
    const String extension(name.c_str() + base.Length(), name.Length() - base.Length());
    return Pathwise::AddTimeStampToFileName(Pathwise::CombineDirFileName(folder, base + u"_" + extension),
                                            time);
}

// A folder that is not a link to one.
bool IsPlainFolder(const Pathwise::FileInfoW& entry)
{
    return entry.HasAttribute(Pathwise::kFileAttributeDirectory) &&
           !entry.HasAttribute(Pathwise::kFileAttributeReparsePoint);
}

} // namespace

// ---- FileHistoryBlobTable ----------------------------------------------------------------------

FileHistoryBlobTable::FileHistoryBlobTable(bool threadSafe) : Loomer::MTRefObject(threadSafe) {}

FileHistoryBlobTable::~FileHistoryBlobTable()
{
    const std::lock_guard<std::mutex> lock(m_RecordsLock);
    for (FileHistoryBlob* record : m_Records)
        record->m_pTable.Reset();
}

void FileHistoryBlobTable::Join_(FileHistoryBlob* record) const
{
    const std::lock_guard<std::mutex> lock(m_RecordsLock);
    m_Records.insert(record);
}

void FileHistoryBlobTable::Leave_(FileHistoryBlob* record) const
{
    const std::lock_guard<std::mutex> lock(m_RecordsLock);
    m_Records.erase(record);
}

FileHistoryBlobTable::ClockHook FileHistoryBlobTable::SetClockHook(ClockHook hook)
{
    return g_clockHook.exchange(hook);
}

Holdwell::AutoPtr<FileHistoryBlobTable> FileHistoryBlobTable::Create(FileHistoryService* service,
                                                                     const String& name)
{
    if (!service)
        Faulter::ThrowAssertException("pService != NULL", kFile, __LINE__);
    const Holdwell::AutoPtr<FileHistoryBlobTable> table(new FileHistoryBlobTable(service->IsThreadSafe()));
    table->m_Name = name.UpperCase();
    table->m_HistTableName = table->m_Name + u"_HIST";
    table->m_bEnabled = true;
    table->SetHistoryService(service);
    return table;
}

int FileHistoryBlobTable::CompareName(const String& name) const
{
    return Textura::StrCompare(m_Name.c_str(), m_Name.Length(), name.c_str(), name.Length());
}

int FileHistoryBlobTable::CompareName(const Holdwell::AutoPtrC<FileHistoryBlobTable>& other) const
{
    return CompareName(other->GetName());
}

Holdwell::AutoPtr<FileHistoryBlobTable> FileHistoryBlobTable::Self()
{
    Holdwell::AutoPtr<FileHistoryBlobTable> self;
    self.Attach(this, true);
    return self;
}

Holdwell::AutoPtrC<FileHistoryBlobTable> FileHistoryBlobTable::Self() const
{
    Holdwell::AutoPtrC<FileHistoryBlobTable> self;
    self.Attach(this, true);
    return self;
}

FileHistoryService& FileHistoryBlobTable::Service_() const
{
    return *m_pService;
}

Holdwell::AutoPtr<FileSessionBase> FileHistoryBlobTable::GetSession() const
{
    return Service_().GetSession();
}

Holdwell::CoPtrC<KelmarDef::IDefinitionSet> FileHistoryBlobTable::GetDefinitionSet() const
{
    return Service_().GetDefinitionSet();
}

Holdwell::CoPtrC<KelmarDef::IDocumentDef> FileHistoryBlobTable::GetDocumentDefFromKey(const DocKey& key) const
{
    return Service_().GetDocumentDefFromKey(key);
}

void FileHistoryBlobTable::SetHistoryService(FileHistoryService* service)
{
    if (m_pService.Get() == service)
        return;
    if (!m_pService.IsNull())
        m_pService->Unregister_(*this);
    m_pService = service;
    if (service &&
        service->m_Tables.find(std::u16string(m_Name.c_str(), m_Name.Length())) == service->m_Tables.end())
        service->Register_(Self());
}

void FileHistoryBlobTable::CheckIsLoggedOn_() const
{
    GetSession()->CheckIsLoggedOn();
}

void FileHistoryBlobTable::CreateHistoryBlob(const DocKey& key) const
{
    const ClockHook clock = g_clockHook.load();
    CreateHistoryBlobAt(key, clock ? clock() : Chronel::DateTime::Now());
}

void FileHistoryBlobTable::CreateHistoryBlobAt(const DocKey& key, const Chronel::DateTime& time) const
{
    if (!m_bEnabled)
        return;
    CheckIsLoggedOn_();
    const String source = Service_().GetDocumentFile(key);
    const String folder = Service_().GetHistoryFolder(key);
    if (!Pathwise::FileExists(source))
        return;
    // A name taken already (a second snapshot in the same millisecond) takes the
    // next millisecond; the first is never replaced.
    Chronel::DateTime stamp = time;
    for (;;) {
        const String target = SnapshotPath(folder, source, stamp);
        bool copied = false;
        Faulter::ExceptionInfoPtr error;
        Faulter::SafeExecuteCall(
            [&] {
                if (!Pathwise::FolderExists(folder))
                    Pathwise::CreateFolder(folder, true);
                copied = Pathwise::CopyFile(source, target, false);
            },
            error);
        // The error names the folder that could not be made or the document file
        // that could not be copied; the snapshot's path tells where it was to go.
        if (!error.IsNull())
            Faulter::ThrowException(u"%s\nThe snapshot '%s' was not made.", String(error->GetMessage()),
                                    target);
        if (copied)
            return;
        stamp.Add(Chronel::TimeSpan(Chronel::TimeSpan::kTicksPerMillisecond));
    }
}

FileHistoryBlobTable::StringArray FileHistoryBlobTable::CollectHistoryFiles(const DocKey& key) const
{
    return CollectFiles_(Service_().GetHistoryFolder(key));
}

FileHistoryBlobTable::StringArray FileHistoryBlobTable::CollectFiles_(const String& folder)
{
    StringArray names;
    Pathwise::FileSearchW search;
    Pathwise::FileInfoW info;
    for (bool found = search.FindFirst(Pathwise::CombineDirFileName(folder, String(u"*.xml")), info); found;
         found = search.FindNext(info))
        if (!info.HasAttribute(Pathwise::kFileAttributeDirectory))
            names.Add(info.Name);
    return names;
}

FileHistoryBlobTable::StringArray FileHistoryBlobTable::SortedHistoryFiles_(const DocKey& key) const
{
    const StringArray names = CollectHistoryFiles(key);
    std::vector<std::pair<Chronel::DateTime, String>> stamped;
    for (int i = 0; i < names.Count(); ++i)
        stamped.emplace_back(StampOf(names[i]), names[i]);
    std::sort(stamped.begin(), stamped.end(), [](const auto& a, const auto& b) {
        if (a.first != b.first)
            return a.first < b.first;
        return Textura::StrCompare(a.second.c_str(), a.second.Length(), b.second.c_str(), b.second.Length()) <
               0;
    });
    StringArray sorted;
    for (const auto& entry : stamped)
        sorted.Add(entry.second);
    return sorted;
}

int FileHistoryBlobTable::GetDocumentHistoryCount(const DocKey& key) const
{
    if (key.IsEmpty() || !m_bEnabled)
        return 0;
    return CollectHistoryFiles(key).Count();
}

template <class Record, class Make>
bool FileHistoryBlobTable::ListHistory_(vosk::InserterT<const Holdwell::AutoPtr<Record>&>& out,
                                        const DocKey& key, bool newestFirst, const Make& make) const
{
    out.Empty();
    if (key.IsEmpty() || !m_bEnabled)
        return false;
    CheckIsLoggedOn_();
    const StringArray names = SortedHistoryFiles_(key);
    const int count = names.Count();
    for (int i = 0; i < count; ++i)
        out.Add(Holdwell::AutoPtr<Record>(make(names[newestFirst ? count - 1 - i : i])));
    return count > 0;
}

bool FileHistoryBlobTable::GetHistory(vosk::InserterT<const Holdwell::AutoPtr<KelmarDoc::HistoryBlob>&>& out,
                                      const DocKey& key, bool newestFirst) const
{
    return ListHistory_(out, key, newestFirst,
                        [&](const String& name) { return GetHistoryBlobFromFileName(name, key); });
}

bool FileHistoryBlobTable::GetHistory(vosk::InserterT<const Holdwell::AutoPtr<KelmarDoc::HistoryInfo>&>& out,
                                      const DocKey& key, bool newestFirst) const
{
    return ListHistory_(out, key, newestFirst,
                        [&](const String& name) { return GetHistoryInfoFromFileName(name); });
}

bool FileHistoryBlobTable::GetHistoryBlob(const DocKey& key, const Chronel::DateTime& date,
                                          Holdwell::AutoPtr<KelmarDoc::HistoryBlob>& out) const
{
    out = nullptr;
    if (key.IsEmpty() || !m_bEnabled)
        return false;
    CheckIsLoggedOn_();
    const String path = SnapshotPath(Service_().GetHistoryFolder(key), Service_().GetDocumentFile(key), date);
    if (!Pathwise::FileExists(path))
        return false;
    out = Holdwell::AutoPtr<KelmarDoc::HistoryBlob>(
        GetHistoryBlobFromFileName(Pathwise::GetFileName(path), key));
    return true;
}

bool FileHistoryBlobTable::GetLastHistoryDate(const DocKey& key, Chronel::DateTime& out) const
{
    out = Chronel::DateTime();
    if (key.IsEmpty() || !m_bEnabled)
        return false;
    CheckIsLoggedOn_();
    const StringArray names = SortedHistoryFiles_(key);
    if (names.Count() == 0)
        return false;
    out = StampOf(names[names.Count() - 1]);
    return true;
}

bool FileHistoryBlobTable::GetLastHistoryBlob(const DocKey& key,
                                              Holdwell::AutoPtr<KelmarDoc::HistoryBlob>& out) const
{
    out = nullptr;
    if (key.IsEmpty() || !m_bEnabled)
        return false;
    CheckIsLoggedOn_();
    const StringArray names = SortedHistoryFiles_(key);
    // The last name itself, not a name rebuilt from its stamp: a stamp of 18
    // digits reads its first 17, and only the file found names the file.
    if (names.Count() == 0 || StampOf(names[names.Count() - 1]).IsEmpty())
        return false;
    out =
        Holdwell::AutoPtr<KelmarDoc::HistoryBlob>(GetHistoryBlobFromFileName(names[names.Count() - 1], key));
    return true;
}

Holdwell::AutoPtr<FileHistoryBlob> FileHistoryBlobTable::GetHistoryBlobFromFileName(const String& fileName,
                                                                                    const DocKey& key) const
{
    const Holdwell::AutoPtr<FileHistoryBlob> blob(new FileHistoryBlob(this));
    blob->m_ID = Vexbind::COMID(fileName);
    blob->m_Date = StampOf(fileName);
    blob->m_DocKey = key;
    return blob;
}

Holdwell::AutoPtr<FileHistoryInfo>
FileHistoryBlobTable::GetHistoryInfoFromFileName(const String& fileName) const
{
    const Holdwell::AutoPtr<FileHistoryInfo> info(new FileHistoryInfo(this));
    info->m_ID = Vexbind::COMID(fileName);
    info->m_Date = StampOf(fileName);
    return info;
}

void FileHistoryBlobTable::ClearFolder_(const String& folder)
{
    const StringArray names = CollectFiles_(folder);
    Faulter::ExceptionInfoPtr ignored;
    for (int i = 0; i < names.Count(); ++i) {
        const String path = Pathwise::CombineDirFileName(folder, names[i]);
        if (Pathwise::FileExists(path))
            Pathwise::DeleteFileA(path, ignored);
    }
    // Stays when it still holds other files.
    ::rmdir(Pathwise::NativePath(folder).c_str());
}

void FileHistoryBlobTable::ClearFolderBeforeDate_(const String& folder, const Chronel::DateTime& date)
{
    const StringArray names = CollectFiles_(folder);
    Faulter::ExceptionInfoPtr ignored;
    for (int i = 0; i < names.Count(); ++i) {
        const String path = Pathwise::CombineDirFileName(folder, names[i]);
        if (Pathwise::FileExists(path) && StampOf(names[i]) < date)
            Pathwise::DeleteFileA(path, ignored);
    }
}

void FileHistoryBlobTable::ClearHistory(const DocKey& key) const
{
    if (!m_bEnabled)
        return;
    CheckIsLoggedOn_();
    ClearFolder_(Service_().GetHistoryFolder(key));
}

void FileHistoryBlobTable::ClearHistoryBeforeDate(const DocKey& key, const Chronel::DateTime& date) const
{
    if (!m_bEnabled)
        return;
    CheckIsLoggedOn_();
    ClearFolderBeforeDate_(Service_().GetHistoryFolder(key), date);
}

FileHistoryBlobTable::StringArray FileHistoryBlobTable::DocumentFolders_() const
{
    // The table's name is upper-cased, but the history folder of a type is named by
    // the table name as the definitions spell it ("Notes" keeps "Notes_HIST"): every
    // folder of the history location that is "<table>_HIST" ignoring case is walked.
    // Links are not followed: what the walk deletes lies inside the store.
    CheckStoreNamePart(m_Name, StoreNamePart::TableName);
    const String location = Service_().Location_(true);
    StringArray folders;
    Pathwise::FileSearchW tables;
    Pathwise::FileInfoW table;
    for (bool found = tables.FindFirst(Pathwise::CombineDirFileName(location, String(u"*")), table); found;
         found = tables.FindNext(table)) {
        if (!IsPlainFolder(table) || String(table.Name).UpperCase() != m_HistTableName)
            continue;
        const String tableFolder = Pathwise::CombineDirFileName(location, table.Name);
        Pathwise::FileSearchW documents;
        Pathwise::FileInfoW document;
        for (bool more =
                 documents.FindFirst(Pathwise::CombineDirFileName(tableFolder, String(u"*")), document);
             more; more = documents.FindNext(document)) {
            const bool dots = document.Name == String(u".") || document.Name == String(u"..");
            if (!dots && IsPlainFolder(document))
                folders.Add(Pathwise::CombineDirFileName(tableFolder, document.Name));
        }
    }
    return folders;
}

void FileHistoryBlobTable::ClearHistory() const
{
    if (!m_bEnabled)
        return;
    CheckIsLoggedOn_();
    const StringArray folders = DocumentFolders_();
    for (int i = 0; i < folders.Count(); ++i)
        ClearFolder_(folders[i]);
}

void FileHistoryBlobTable::ClearHistoryBeforeDate(const Chronel::DateTime& date) const
{
    if (!m_bEnabled)
        return;
    CheckIsLoggedOn_();
    const StringArray folders = DocumentFolders_();
    for (int i = 0; i < folders.Count(); ++i)
        ClearFolderBeforeDate_(folders[i], date);
}

} // namespace KelmarFile
