// The snapshot records of a file store's history: whatever files lie in a document's
// history folder (a store copied from elsewhere, a folder others may write), the
// listings give one record per "*.xml" file (the name's case aside), oldest first by
// the stamp of their names and newest first the other way round; the last date is
// the last record's; each record's document reads or raises the reader's error; a
// record under the name the store gives its date is found again by that date; and a
// clear before a date deletes exactly the records stamped before it.
//
// Input: records of a flag byte (bit 0: ".xml" appended to the name), a name length,
// the name's bytes (as printable ASCII, each of < > : " / \ | ? * as '_'), a content
// length (two bytes, little-endian) and the content.
#include <kelmarfile_fileconnectionservice.h>
#include <kelmarfile_filehistoryblobtable.h>
#include <kelmarfile_filehistoryservice.h>
#include <kelmarfile_filesession.h>

#include <kelmardoc_connectiondefs.h>
#include <kelmardoc_persistentdocument.h>

#include <Faulter_Exceptions.h>
#include <KelmarDef_DefinitionSet.h>
#include <KelmarDef_XMLDefReader.h>
#include <Lexmoor_ConnectionString.h>
#include <vosk_Arrays.h>

#include <kelmar/testing/Files.h>
#include <kelmar/testing/TreePaths.h>

#include <platform/registry_testing.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace {

using String = Textura::StringT<char16_t>;
using InfoPtr = Holdwell::AutoPtr<KelmarDoc::HistoryInfo>;
using BlobPtr = Holdwell::AutoPtr<KelmarDoc::HistoryBlob>;

String Wide(const std::string& text)
{
    return String(std::u16string(text.begin(), text.end()).c_str());
}

// A file session logged on to a store in a temporary folder, with the definitions of
// the library's tests ("DOC" stored in the table DOCS).
struct Store
{
    platform::TemporaryRegistry registry;
    KelmarTest::TemporaryFolder folder{"kelmarfile-history-fuzz"};
    std::string root = folder.Path("store").string();
    Holdwell::AutoPtr<KelmarFile::FileSession> session = KelmarFile::FileSession::CreateSession();
    KelmarDef::DocKey key{u"DOC     00000001"};

    Store()
    {
        const KelmarDef::DefinitionSetPtr set = KelmarDef::CreateDefinitionSet(false);
        KelmarDef::XMLDefReader reader(false);
        reader.ReadFromURL(Wide(KelmarTest::TreePath(KELMAR_TEST_DATA) + "/file_defs.xml"), set);
        session->SetDefinitionSet(set);
        KelmarDoc::ConnectionDef def;
        def.m_strName = u"files";
        def.m_ConnString = Lexmoor::ConnectionString(Wide("Storage=" + root));
        session->GetConnectionService_()->Logon(def);
    }
    std::filesystem::path Folder() const { return root + "/history/DOCS_HIST/DOC     00000001"; }
    KelmarFile::FileHistoryService& Service() const { return *session->GetHistoryService_(); }
    KelmarFile::FileHistoryBlobTable& Table() const
    {
        return *Service().GetHistoryBlobTable(String(u"DOCS"));
    }
};

bool IsSnapshotName(const std::string& name)
{
    if (name.size() < 4)
        return false;
    std::string end = name.substr(name.size() - 4);
    std::transform(end.begin(), end.end(), end.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return end == ".xml";
}

std::vector<Chronel::DateTime> Dates(const Store& store, bool newestFirst)
{
    vosk::ArrayT<InfoPtr> infos;
    vosk::ArrayInserterT<InfoPtr> to(&infos);
    store.Service().GetHistory(to, store.key, newestFirst);
    std::vector<Chronel::DateTime> dates;
    for (int i = 0; i < infos.Count(); ++i)
        dates.push_back(infos[i]->GetDate());
    return dates;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const Store store;
    std::filesystem::remove_all(store.Folder());
    std::filesystem::create_directories(store.Folder());
    std::set<std::string> snapshots;
    for (std::size_t at = 0; at + 2 <= size && snapshots.size() < 16;) {
        const bool xml = data[at] & 1;
        const std::size_t length = std::min<std::size_t>(data[at + 1], size - at - 2);
        std::string name;
        for (std::size_t i = 0; i < length; ++i) {
            const char c = static_cast<char>(0x20 + data[at + 2 + i] % 95);
            // The characters a name may not hold where the store's path functions keep
            // Windows' rules ('\' a separator too, '*' and '?' wildcards).
            name += std::string_view("<>:\"/\\|?*").find(c) == std::string_view::npos ? c : '_';
        }
        at += 2 + length;
        if (xml)
            name += ".xml";
        std::size_t bytes = 0;
        if (at + 2 <= size) {
            bytes = std::min<std::size_t>(data[at] | data[at + 1] << 8, size - at - 2);
            at += 2;
        }
        const std::string content(reinterpret_cast<const char*>(data + at), bytes);
        at += bytes;
        if (name.empty() || name == "." || name == "..")
            continue;
        // A name the file system refuses (too long) makes no file.
        KelmarTest::WriteFile(store.Folder() / name, content);
        std::error_code refused;
        if (IsSnapshotName(name) && std::filesystem::exists(store.Folder() / name, refused))
            snapshots.insert(name);
    }

    try {
        const std::vector<Chronel::DateTime> oldest = Dates(store, false);
        std::vector<Chronel::DateTime> newest = Dates(store, true);
        std::reverse(newest.begin(), newest.end());
        if (oldest.size() != snapshots.size() || newest != oldest ||
            store.Service().GetDocumentHistoryCount(store.key) != static_cast<int>(snapshots.size()) ||
            !std::is_sorted(oldest.begin(), oldest.end()))
            std::abort();
        Chronel::DateTime last;
        if (store.Table().GetLastHistoryDate(store.key, last) != !oldest.empty() ||
            (!oldest.empty() && last != oldest.back()))
            std::abort();

        vosk::ArrayT<BlobPtr> blobs;
        vosk::ArrayInserterT<BlobPtr> to(&blobs);
        store.Table().GetHistory(to, store.key, false);
        for (int i = 0; i < blobs.Count(); ++i) {
            // A snapshot under the name the store gives its date is found by that date.
            const Chronel::DateTime date = blobs[i]->GetDate();
            BlobPtr found;
            if (!date.IsEmpty() &&
                blobs[i]->GetID().GetString() == u"DOC     00000001_" + date.TimeStampW() + u".xml" &&
                (!store.Service().GetHistoryBlob(store.key, date, found) || found->GetDate() != date))
                std::abort();
            try {
                (void)store.Service().GetDocumentFromHistoryBlob(blobs[i]);
            } catch (const Faulter::InformativeException&) {
            }
        }

        if (!oldest.empty()) {
            const Chronel::DateTime middle = oldest[oldest.size() / 2];
            const auto kept = std::count_if(oldest.begin(), oldest.end(),
                                            [&](const Chronel::DateTime& date) { return !(date < middle); });
            store.Service().ClearHistoryBeforeDate(store.key, middle);
            if (Dates(store, false).size() != static_cast<std::size_t>(kept))
                std::abort();
        }
    } catch (const Faulter::InformativeException&) {
        // A file that cannot be read or deleted is an error, never a crash.
    }
    return 0;
}
