// The IndexInfo header, all integers little-endian:
//
//   offset  width  field
//   0       1      consistency flag: 1 consistent, 0 while a commit writes the lists
//   1       13     the version, the ASCII bytes "Version 01.38" (no count)
//   14      4      N, the time stamps: N x (document-definition ID as a UTF-16 string:
//                  int32 count of code units, the units; then the date-time, int64)
//   var     var    the notice text, a UTF-8 string (int32 count of bytes, the bytes)
//   var     var    IndexID, then IndexDefID, UTF-8 strings
//   var     4      the language, an LCID
//   var     4      the index definition's checksum
//   var     4      M, the virtual index terms: M x (the term's key: segment, section
//                  and primary field as UTF-16 strings; then its checksum, int32)
//
// It is always written from offset 0 and the file is never cut, so a shorter header
// may leave old bytes behind it that are never read. Every count and length read is
// held against the bytes left in the file before anything is sized by it.
#include "kelmaridxstream_indeximpl.h"

#include "kelmaridxstream_resources.h"

#include <KelmarIdxStream_IndexErrors.h>
#include <KelmarIdxStream_IndexFiles.h>

#include <KelmarDef_IndexEntry.h>
#include <KelmarDef_IndexSection.h>
#include <KelmarDef_Keys.h>
#include <KelmarDef_Segment.h>
#include <kelmardoc_document.h>
#include <kelmardoc_field.h>

#include <Faulter_Errors.h>
#include <Laddera_Cursors.h>
#include <Loomtrace_ThreadDebugger.h>
#include <Pathwise_FileSearch.h>
#include <Pathwise_Files.h>
#include <Pathwise_Paths.h>
#include <Streams_DynamicMemTypedStreams.h>
#include <Streams_FileTypedStreams.h>
#include <Streams_MemTypedStreams.h>
#include <Textura_Resources.h>
#include <vosk_Updatable.h>

#include <platform/syserror.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <thread>
#include <vector>

namespace KelmarIdxStream {
namespace {

using String = Textura::StringT<char16_t>;
using Private::LoadStringW;

#define KELMARIDXSTREAM_ASSERT(cond, text)                                                                   \
    do {                                                                                                     \
        if (!(cond))                                                                                         \
            Faulter::ThrowAssertException(text, "kelmaridxstream_indeximpl", __LINE__);                      \
    } while (0)

constexpr int kVersionLength = 13;
// The file attribute of a file its owner may not write.
constexpr unsigned long kReadOnlyAttribute = 0x1;
// A fixed text of the maker; readers keep it and never compare it.
constexpr const char16_t* kNotice = u"Kelmar Index Engine - Copyright (c) The Kelmar Developers.";

// The least bytes one entry takes: a time stamp (an empty ID and the date-time), a
// virtual term (three empty strings and the checksum).
constexpr long long kTimeStampBytes = 4 + 8;
constexpr long long kVirtualTermBytes = 3 * 4 + 4;

struct ReadCacheBounds
{
    int minimum;
    int maximum;
};
constexpr ReadCacheBounds kReadCacheBounds[rcCount] = {
    {100, 10000}, {500, 50000}, {500, 50000}, {300, 30000}, {300, 30000}, {100, 10000}, {100, 10000},
};

// The descriptors' nodes a commit keeps beyond the read cache: indexing comes back to
// the same terms transaction after transaction, and each node kept spares the next
// one a read of its record and the decoding of its descriptor. At most 8,192 nodes
// and 4 MiB of them as the list counts them (node, key and record: some 220 bytes a
// node for titles), their descriptors besides (some 500 bytes each): about 6 MB.
constexpr int kDescriptorsKeptByCommits = 8192;
constexpr long long kDescriptorBytesKeptByCommits = 4 << 20;

#define LOAD(id) LoadStringW(Private::id, #id)

template <class... A>
[[noreturn]] void Fail(const String& format, const A&... args)
{
    Faulter::ThrowException(format.c_str(), args...);
}

[[noreturn]] void FailCorrupted()
{
    Fail(LOAD(IDS_INDEX_CORRUPTED));
}

String Quoted(const String& text)
{
    return text.Quote(u'"', u'\\');
}

// Reads the header's fields, holding counts against the end of the file.
class HeaderReader
{
public:
    explicit HeaderReader(Streams::IBinaryReadWriteStream& stream)
        : m_Stream(stream), m_nSize(stream.Seek64(0, Streams::dirEnd))
    {
        stream.Seek64(0, Streams::dirBegin);
    }

    long long Left() const { return m_nSize - m_Stream.Pos64(); }

    template <class T>
    T Value()
    {
        T value{};
        m_Stream >> value;
        return value;
    }
    // A count of entries of at least `entryBytes` each.
    int Count(long long entryBytes)
    {
        const int n = Value<int>();
        if (n < 0 || n > Left() / entryBytes)
            FailCorrupted();
        return n;
    }
    String Utf16() { return String_<char16_t>(false); }
    String Utf8() { return String_<char>(true); }

private:
    template <class Unit>
    String String_(bool utf8)
    {
        const int n = Value<int>();
        if (n < 0 || n > Left() / static_cast<long long>(sizeof(Unit)))
            FailCorrupted();
        m_Stream.Seek64(-4, Streams::dirCur);
        String text;
        const bool read = utf8 ? m_Stream.ReadStringUtf8(text) : m_Stream.ReadString(text);
        if (!read)
            FailCorrupted();
        return text;
    }

    Streams::IBinaryReadWriteStream& m_Stream;
    long long m_nSize;
};

} // namespace

IndexImpl::IndexImpl(Index* owner)
    : m_pOwner(owner), m_Version(kVersion), m_Notice(kNotice), m_nLanguage(::LCID_KELMAR_DEFAULT),
      m_pSectionTraits(SectionSkipListTraits::Create(owner)),
      m_pDescriptorTraits(DescriptorSkipListTraits::Create(owner)),
      m_pZoneTraits(ZoneSkipListTraits::Create(owner)), m_DocPointerTraits(owner),
      m_Sections(m_pSectionTraits.Get()), m_Descriptors(m_pDescriptorTraits.Get()),
      m_DescriptorsByID(&m_KeysByIDTraits), m_DescriptorsByDocInfoID(&m_ByDocInfoTraits),
      m_DocPointers(&m_DocPointerTraits), m_BlockInfosByID(&m_KeysByIDTraits),
      m_DocInfosByID(&m_KeysByIDTraits), m_Zones(m_pZoneTraits.Get()), m_ZonesByID(&m_PathsByIDTraits)
{
    for (int i = 0; i < rcCount; ++i)
        m_ReadCacheSizes[i] = kReadCacheBounds[i].minimum;
}

IndexImpl::~IndexImpl() = default;

void Delete_IndexImpl(const IndexImpl* impl)
{
    delete impl;
}

bool IndexImpl::SetReadCacheSize(ReadCacheEnum list, int size)
{
    const ReadCacheBounds& bounds = kReadCacheBounds[list];
    const bool inBounds = size >= bounds.minimum && size <= bounds.maximum;
    m_ReadCacheSizes[list] = inBounds ? size : bounds.minimum;
    return inBounds;
}

Holdwell::RefPtr<BlockInfoSkipListTraits> IndexImpl::CreateBlockInfoSkipListTraits()
{
    return BlockInfoSkipListTraits::Create(m_pOwner);
}

Holdwell::RefPtr<BlockInfoSkipListTraits> IndexImpl::CreateDocInfoSkipListTraits()
{
    return BlockInfoSkipListTraits::Create(m_pOwner);
}

void IndexImpl::HoldIndexDef(const Holdwell::AutoPtrC<KelmarDef::IndexDef>& indexDef)
{
    if (indexDef.Get() != m_pIndexDef.Get()) {
        m_pIndexDef = indexDef;
        m_nIndexDefCheckSum = -1;
    }
}

int IndexImpl::GetIndexDefCheckSum_()
{
    if (m_nIndexDefCheckSum == -1)
        m_nIndexDefCheckSum = m_pIndexDef->GetCheckSum();
    return m_nIndexDefCheckSum;
}

int IndexImpl::GetVirtualIndexTermCheckSum(const Holdwell::AutoPtrC<KelmarDef::VirtualIndexTerm>& term)
{
    const auto it = m_VirtualTermCheckSums.find(term.Get());
    if (it != m_VirtualTermCheckSums.end())
        return it->second;
    const int checkSum = term->GetCheckSum();
    m_VirtualTermCheckSums.emplace(term.Get(), checkSum);
    return checkSum;
}

void IndexImpl::AddVirtualIndexTerm(const Holdwell::AutoPtrC<KelmarDef::VirtualIndexTerm>& term)
{
    m_VirtualTerms.emplace(term.Get(), term);
}

// ---- the header ---------------------------------------------------------------------

void IndexImpl::CreateIndexInfoStream()
{
    const auto stream = Streams::FileBinaryReadWriteStream::Create(
        GetIndexFileName(m_BaseName, u"IndexInfo"),
        m_bReadOnly ? Streams::amRead : Streams::amRead | Streams::amWrite, Streams::crOpenAlways, 0, true);
    // The lock keeps a second open of the family out, here or in another process,
    // for as long as this one is open.
    stream->DenyWriteSharing();
    m_Journal.Reset(m_BaseName);
    m_pIndexInfoStream = Journaled(1, stream);
}

// The file's place in the journal is its place among the family's files.
IndexImpl::Stream IndexImpl::Journaled(int fileNumber,
                                       const Holdwell::CoPtr<Streams::FileBinaryReadWriteStream>& file)
{
    const JournaledFilePtr journaled = JournaledFile::Create(file);
    m_Journal.Add(fileNumber, journaled);
    return Stream(journaled);
}

void IndexImpl::WriteIndexInfo()
{
    Streams::IBinaryReadWriteStream& s = *m_pIndexInfoStream;
    s.Seek64(0, Streams::dirBegin);
    s.WriteValue(m_bConsistent);
    s.Write(m_Version.c_str(), m_Version.Length());
    s.WriteValue(static_cast<int>(m_TimeStamps.size()));
    for (const auto& [id, stamp] : m_TimeStamps) {
        s.WriteString(String(id.data(), static_cast<int>(id.size())));
        s << stamp;
    }
    s.WriteStringUtf8(m_Notice);
    s.WriteStringUtf8(m_IndexID);
    s.WriteStringUtf8(m_IndexDefID);
    s.WriteValue(static_cast<unsigned int>(m_nLanguage));
    KELMARIDXSTREAM_ASSERT(!m_pIndexDef.IsNull(), "!m_pIndexDef.IsEmpty()");
    s.WriteValue(GetIndexDefCheckSum_());
    s.WriteValue(static_cast<int>(m_VirtualTerms.size()));
    const Holdwell::CoPtr<Streams::IBinaryWriteStream> keyStream(m_pIndexInfoStream);
    for (const auto& [address, term] : m_VirtualTerms) {
        term->GetKey().WriteTo(keyStream);
        s.WriteValue(GetVirtualIndexTermCheckSum(term));
    }
    if (!m_BaseName.IsEmpty())
        WriteKeyRangeSets();
}

namespace {

// Whether the file holds exactly `bytes`.
bool FileHolds(const String& name, const std::string& bytes)
{
    if (!Pathwise::FileExists(name))
        return false;
    bool same = false;
    Faulter::ExceptionInfoPtr error;
    Faulter::SafeExecuteCall(
        [&] {
            const auto file =
                Streams::FileBinaryReadStream::Create(name, Streams::amRead, Streams::crOpenExisting,
                                                      Streams::smShareRead | Streams::smShareWrite, true);
            const long long size = file->Seek64(0, Streams::dirEnd);
            if (size != static_cast<long long>(bytes.size()))
                return;
            file->Seek64(0, Streams::dirBegin);
            std::string held(bytes.size(), '\0');
            same =
                size == 0 || (file->SoftRead(held.data(), static_cast<int>(size)) == static_cast<int>(size) &&
                              held == bytes);
        },
        error);
    return !error && same;
}

} // namespace

// The "sel" file is replaced whole: written to a new file beside it, synced, then
// renamed over it, so that no crash leaves the index without its sets. The header is
// written twice a commit and the sets seldom change: a file that holds them already
// is left as it is, which spares a sync and a rename.
void IndexImpl::WriteKeyRangeSets() const
{
    const String name = GetIndexFileName(m_BaseName, u"sel");
    std::string bytes;
    for (int i = 0; i < m_KeyRangeSets.Count(); ++i) {
        const Textura::StringT<char> line = m_KeyRangeSets[i]->ToStringA(true);
        bytes.append(line.c_str(), static_cast<std::size_t>(line.Length()));
        bytes.append("\r\n");
    }
    if (FileHolds(name, bytes))
        return;
    const auto file = Streams::FileTextWriteStreamT<char>::Create();
    file->SetThrowExceptions(true);
    file->CreateTempFile(Pathwise::GetFileDir(name), Streams::amRead | Streams::amWrite,
                         Streams::crCreateAlways, Streams::smShareRead);
    const String temporary = file->FileName();
    Faulter::ExceptionInfoPtr error;
    Faulter::SafeExecuteCall(
        [&] {
            if (!bytes.empty())
                file->WriteString(Textura::StringT<char>(bytes.data(), static_cast<int>(bytes.size())));
            file->Flush();
            file->Close();
            if (std::rename(Pathwise::NativePath(temporary).c_str(), Pathwise::NativePath(name).c_str()) != 0)
                Faulter::ThrowSysError(platform::WinErrorFromErrno(errno));
        },
        error);
    if (error) {
        file->Close();
        Faulter::ExceptionInfoPtr ignored;
        Pathwise::DeleteFileA(temporary, ignored);
        Faulter::ThrowInformativeException(error);
    }
}

void IndexImpl::ReadIndexInfo()
{
    Streams::IBinaryReadWriteStream& s = *m_pIndexInfoStream;
    HeaderReader header(s);
    if (s.AtEnd())
        FailCorrupted();
    if (!header.Value<bool>())
        Fail(LOAD(IDS_INDEX_INCONSISTENT));

    char version[kVersionLength];
    const int got = s.SoftRead(version, kVersionLength);
    m_Version = Textura::StringT<char>(version, got > 0 ? got : 0);
    if (m_bCheckVersion && (got != kVersionLength || std::memcmp(version, kVersion, kVersionLength) != 0))
        Fail(LOAD(IDS_INDEX_VERSION_MISMATCH), String(Textura::StringT<char>(kVersion)), String(m_Version));

    TimeStamps stamps;
    for (int n = header.Count(kTimeStampBytes); n > 0; --n) {
        const String id = header.Utf16();
        KELMARIDXSTREAM_ASSERT(!id.IsEmpty(), "!strDocumentDefID.IsEmpty()");
        stamps[std::u16string(id.c_str(), id.Length())] = header.Value<Chronel::DateTime>();
    }
    m_TimeStamps.swap(stamps);
    m_Notice = header.Utf8();

    const String indexID = header.Utf8();
    if (indexID.CompareIC(m_IndexID) != 0) {
        if (!m_IndexID.IsEmpty())
            Fail(LOAD(IDS_INDEXID_MISMATCH), m_IndexID, indexID);
        m_IndexID = indexID;
    }
    const String indexDefID = header.Utf8();
    if (indexDefID != m_IndexDefID) {
        if (!m_IndexDefID.IsEmpty())
            Fail(LOAD(IDS_INDEXDEFID_MISMATCH), m_IndexDefID, indexDefID);
        m_IndexDefID = indexDefID;
    }
    Holdwell::AutoPtrC<KelmarDef::IndexDef> indexDef;
    if (!m_pDefSet->FindIndexDef(m_IndexDefID, indexDef))
        Fail(LOAD(IDS_INDEXDEFID_NOT_FOUND), m_IndexDefID.SQuote());
    HoldIndexDef(indexDef);

    const unsigned long language = header.Value<unsigned int>();
    if (language != m_nLanguage) {
        if (m_nLanguage != 0)
            Fail(LOAD(IDS_INDEX_LANG_MISMATCH), Textura::GetLocalizedLanguageName(m_nLanguage),
                 Textura::GetLocalizedLanguageName(language));
        m_nLanguage = language;
    }
    const int checkSum = header.Value<int>();
    KELMARIDXSTREAM_ASSERT(!m_pIndexDef.IsNull(), "!m_pIndexDef.IsEmpty()");
    if (GetIndexDefCheckSum_() != checkSum)
        Fail(LOAD(IDS_INDEX_BUILD_WITH_DIFFERENT_DEFSET), Quoted(m_IndexDefID));

    for (int n = header.Count(kVirtualTermBytes); n > 0; --n) {
        const String segmentID = header.Utf16();
        const String sectionID = header.Utf16();
        const String tagID = header.Utf16();
        // A term whose segment or definition is gone is not checked: the index
        // simply holds no more terms of it.
        Holdwell::AutoPtrC<KelmarDef::VirtualIndexTerm> found;
        Holdwell::CoPtrC<KelmarDef::ISegment> segment;
        if (m_pDefSet->FindSegment(segmentID, segment)) {
            vosk::ArrayT<Holdwell::AutoPtrC<KelmarDef::VirtualIndexTerm>> terms;
            segment->GetVirtualIndexTerms(terms);
            for (int i = 0; i < terms.Count() && found.IsNull(); ++i)
                if (terms[i]->GetIndexSectionID() == sectionID && terms[i]->GetPrimaryFieldTagID() == tagID)
                    found = terms[i];
        }
        const int termCheckSum = header.Value<int>();
        if (!found.IsNull() && GetVirtualIndexTermCheckSum(found) != termCheckSum)
            Fail(LOAD(IDS_VIRTUAL_TERMS_WITH_DIFFERENT_DEFSET), Quoted(segmentID), Quoted(sectionID),
                 Quoted(tagID));
    }
}

// ---- opening and closing --------------------------------------------------------------

void IndexImpl::OpenFile(const String& name, KelmarDoc::LocalIndexOpenModeEnum mode,
                         const Holdwell::CoPtrC<KelmarDef::IDefinitionSet>& defSet, const String& indexID,
                         const String& indexDefID)
{
    Faulter::ExceptionInfoPtr error;
    Faulter::SafeExecuteCall([&] { OpenFile_(name, mode, defSet, indexID, indexDefID); }, error);
    if (error)
        RethrowAsIndexException(error, esPhysicalRead);
}

void IndexImpl::OpenExistingFile(const String& name,
                                 const Holdwell::CoPtrC<KelmarDef::IDefinitionSet>& defSet)
{
    OpenFile(name, KelmarDoc::liomOpen, defSet, String(), String());
}

void IndexImpl::OpenFile_(const String& name, KelmarDoc::LocalIndexOpenModeEnum mode,
                          const Holdwell::CoPtrC<KelmarDef::IDefinitionSet>& defSet, const String& indexID,
                          const String& indexDefID)
{
    Close();
    m_bOpen = true;
    m_BaseName = name;
    m_OpenMode = mode;
    m_pDefSet = defSet;
    m_IndexID = indexID;
    m_IndexDefID = indexDefID;
    m_nLanguage = m_pDefSet->GetLanguage();
    // A commit that a crash interrupted is finished (or, never journaled whole,
    // forgotten) before anything looks at the files.
    FinishIndexJournal(m_BaseName);

    bool anew = false;
    switch (mode) {
    case KelmarDoc::liomCreate:
        anew = true;
        break;
    case KelmarDoc::liomCreateNew:
        if (ValidIndex(m_BaseName))
            Fail(LOAD(IDS_INDEX_EXISTS), m_BaseName.SQuote());
        anew = true;
        break;
    case KelmarDoc::liomOpenOrCreate:
        anew = !ValidIndex(m_BaseName);
        break;
    case KelmarDoc::liomRecreate:
        if (!ValidIndex(m_BaseName))
            Fail(LOAD(IDS_INDEX_ISNT_VALID), m_BaseName.SQuote());
        anew = true;
        break;
    case KelmarDoc::liomOpen:
        break;
    }
    const String folder = Pathwise::GetFileDir(m_BaseName);
    if (!folder.IsEmpty())
        Pathwise::CreateFolder(folder, true);
    if (anew) {
        // Another open of the family keeps its lock on the header: its files are
        // not deleted under it.
        const String infoName = GetIndexFileName(m_BaseName, u"IndexInfo");
        if (Pathwise::FileExists(infoName)) {
            Faulter::ExceptionInfoPtr error;
            Faulter::SafeExecuteCall(
                [&] {
                    Streams::FileBinaryReadWriteStream::Create(infoName, Streams::amRead,
                                                               Streams::crOpenExisting, 0, true)
                        ->DenyWriteSharing();
                },
                error);
            if (error)
                ThrowIndexException(error, esPhysicalAccess);
        }
        DeleteIndexFiles(m_BaseName);
    }
    const bool existed = CreateFileStreams();
    if (existed)
        RefuseShortListFiles();
    CreateLaddera();
    if (existed) {
        RefuseListCountsBeyondTheirFiles();
        RefuseCountsTheirChainsDoNotHold();
        RefuseDisagreeingListCounts();
    }
    m_KeyRangeSets.Empty();
    KelmarIdxStream::GetKeyRangeSets(m_BaseName,
                                     vosk::ArrayInserterT<KelmarDoc::KeyRangeSetPtrC>(&m_KeyRangeSets));
}

bool IndexImpl::CreateFileStreams()
{
    KELMARIDXSTREAM_ASSERT(!m_BaseName.IsEmpty(), "!m_strIndexFileNameBase.IsEmpty()");
    if (m_OpenMode == KelmarDoc::liomOpen) {
        // A family of which some files are missing (a copy not yet complete, a file
        // moved away) is refused and left alone; none at all is a new index.
        vosk::ArrayT<String> names;
        GetIndexFileNames(vosk::ArrayInserterT<String>(&names), m_BaseName);
        int missing = -1;
        bool any = false;
        for (int i = 1; i < names.Count(); ++i) {
            if (Pathwise::FileExists(names[i]))
                any = true;
            else if (missing < 0)
                missing = i;
        }
        if (any && missing >= 0)
            Fail(LOAD(IDS_INDEX_ISNT_VALID) + u"\r\n%s", m_BaseName.SQuote(), names[missing]);
    } else {
        DeleteIndexIfFilesAreMissing(m_BaseName);
    }

    const String infoName = GetIndexFileName(m_BaseName, u"IndexInfo");
    const bool isNew = !Pathwise::FileExists(infoName);
    if (!isNew) {
        Pathwise::FileSearchT<char16_t> search;
        Pathwise::FileInfoT<char16_t> info;
        m_bReadOnly = search.FindFirst(infoName, info) && info.HasAttribute(kReadOnlyAttribute);
    }
    Faulter::ExceptionInfoPtr error;
    Faulter::SafeExecuteCall([&] { CreateIndexInfoStream(); }, error);
    if (error)
        ThrowIndexException(error, esPhysicalAccess);
    KELMARIDXSTREAM_ASSERT(!m_pIndexInfoStream.IsNull(), "!m_pIndexInfoStream.IsEmpty()");

    if (isNew) {
        Holdwell::AutoPtrC<KelmarDef::IndexDef> indexDef;
        if (!m_pDefSet->FindIndexDef(m_IndexDefID, indexDef))
            Fail(LOAD(IDS_INDEXDEFID_NOT_FOUND), m_IndexDefID.SQuote());
        HoldIndexDef(indexDef);
        WriteIndexInfo();
    } else {
        ReadIndexInfo();
    }

    m_pSectionsStream = OpenFileStream(2, u"Sections");
    m_pDescriptorsStream = OpenFileStream(3, u"Descriptors");
    m_pDescriptorsByIDStream = OpenFileStream(4, u"DescriptorsByID");
    m_pDescriptorsByDocInfoIDStream = OpenFileStream(5, u"DescriptorsByDocInfoID");
    m_pDocPointersStream = OpenFileStream(6, u"DocPointers");
    m_pBlockInfosStream = OpenFileStream(7, u"BlockInfos");
    m_pBlockInfosByIDStream = OpenFileStream(8, u"BlockInfosByID");
    m_pDocInfosStream = OpenFileStream(9, u"DocInfos");
    m_pDocInfosByIDStream = OpenFileStream(10, u"DocInfosByID");
    m_pZonesStream = OpenFileStream(11, u"Zones");
    m_pZonesByIDStream = OpenFileStream(12, u"ZonesByID");
    return !isNew;
}

// ---- the checks of a family's lists at its open ----
//
// They run before anything is written to the lists, and read no more of them than
// their sizes, head records and the links of their records.

namespace {

template <class Traits>
long long HeadRecordBytes(const Traits& traits)
{
    return Laddera::SkipListT<Traits>::kNewListBytes + traits.GetHeaderStreamSize();
}

String CountText(long long count)
{
    return String(Textura::StringT<char>(std::to_string(count).c_str()));
}

} // namespace

// No commit leaves a list file shorter than the head record a new list starts with: a
// shorter one lost its bytes (a cut copy, a full disk), and attaching it would make it
// a new, empty list and its elements gone without a word.
template <class F>
void IndexImpl::ForEachListFile(F each)
{
    // The list, asked for only once the lists are attached.
    const auto list = [](auto& l) {
        return [&l]() -> auto&
        {
            return l;
        };
    };
    const auto infos = [](const std::unique_ptr<BlockInfoList>& l) {
        return [&l]() -> BlockInfoList& { return *l; };
    };
    const Holdwell::RefPtr<BlockInfoSkipListTraits> infoTraits = CreateBlockInfoSkipListTraits();
    each(m_pSectionsStream, HeadRecordBytes(*m_pSectionTraits), u"Sections", list(m_Sections));
    each(m_pDescriptorsStream, HeadRecordBytes(*m_pDescriptorTraits), u"Descriptors", list(m_Descriptors));
    each(m_pDescriptorsByIDStream, HeadRecordBytes(m_KeysByIDTraits), u"DescriptorsByID",
         list(m_DescriptorsByID));
    each(m_pDescriptorsByDocInfoIDStream, HeadRecordBytes(m_ByDocInfoTraits), u"DescriptorsByDocInfoID",
         list(m_DescriptorsByDocInfoID));
    each(m_pBlockInfosStream, HeadRecordBytes(*infoTraits), u"BlockInfos", infos(m_pBlockInfos));
    each(m_pBlockInfosByIDStream, HeadRecordBytes(m_KeysByIDTraits), u"BlockInfosByID",
         list(m_BlockInfosByID));
    each(m_pDocInfosStream, HeadRecordBytes(*infoTraits), u"DocInfos", infos(m_pDocInfos));
    each(m_pDocInfosByIDStream, HeadRecordBytes(m_KeysByIDTraits), u"DocInfosByID", list(m_DocInfosByID));
    each(m_pZonesStream, HeadRecordBytes(*m_pZoneTraits), u"Zones", list(m_Zones));
    each(m_pZonesByIDStream, HeadRecordBytes(m_PathsByIDTraits), u"ZonesByID", list(m_ZonesByID));
}

void IndexImpl::RefuseShortListFiles()
{
    ForEachListFile([&](const Stream& stream, long long headBytes, const char16_t* suffix, const auto&) {
        if (stream->Seek64(0, Streams::dirEnd) < headBytes)
            Fail(LOAD(IDS_INDEX_FILE_CORRUPTED), GetIndexFileName(m_BaseName, suffix).SQuote());
    });
}

// Each element is a record of at least kMinRecordSize bytes after the head record: a
// head whose count the file cannot hold was written over.
void IndexImpl::RefuseListCountsBeyondTheirFiles()
{
    ForEachListFile([&](const Stream& stream, long long headBytes, const char16_t* suffix, const auto& list) {
        const long long room = (stream->Seek64(0, Streams::dirEnd) - headBytes) / Laddera::kMinRecordSize;
        if (list().GetCount() > room)
            Fail(LOAD(IDS_INDEX_FILE_CORRUPTED), GetIndexFileName(m_BaseName, suffix).SQuote());
    });
}

// The head's count against the elements its chain links: a count written over (read
// as 0, the list then seen as empty) or a link written over (which passes elements
// by) disagree. Reads every record's links once, none of its element.
void IndexImpl::RefuseCountsTheirChainsDoNotHold()
{
    ForEachListFile([&](const Stream&, long long, const char16_t* suffix, const auto& list) {
        if (list().CountChainedNodes() != list().GetCount())
            Fail(LOAD(IDS_INDEX_FILE_CORRUPTED), GetIndexFileName(m_BaseName, suffix).SQuote());
    });
}

// Every commit changes a list of infos or zones and the list that finds them by ID
// together: counts that disagree mean a file lost a commit (an older copy put back, a
// lost write). The descriptors have no such pair: one that lost its last doc pointer
// leaves Descriptors and keeps its entry in DescriptorsByID, and a section counts only
// the descriptors directly below it, not the nested ones.
void IndexImpl::RefuseDisagreeingListCounts()
{
    const auto agree = [&](long long count, const char16_t* suffix, long long pairCount,
                           const char16_t* pairSuffix) {
        if (count != pairCount)
            Fail(LOAD(IDS_INDEX_FILES_DISAGREE), GetIndexFileName(m_BaseName, suffix).SQuote(),
                 CountText(count), GetIndexFileName(m_BaseName, pairSuffix).SQuote(), CountText(pairCount));
    };
    agree(m_pDocInfos->GetCount(), u"DocInfos", m_DocInfosByID.GetCount(), u"DocInfosByID");
    agree(m_pBlockInfos->GetCount(), u"BlockInfos", m_BlockInfosByID.GetCount(), u"BlockInfosByID");
    agree(m_Zones.GetCount(), u"Zones", m_ZonesByID.GetCount(), u"ZonesByID");
}

IndexImpl::Stream IndexImpl::OpenFileStream(int fileNumber, const char16_t* suffix)
{
    return Journaled(fileNumber, Streams::FileBinaryReadWriteStream::Create(
                                     GetIndexFileName(m_BaseName, suffix),
                                     m_bReadOnly ? Streams::amRead : Streams::amRead | Streams::amWrite,
                                     Streams::crOpenAlways, 0, true));
}

void IndexImpl::CreateMemoryStreams()
{
    const auto memory = [] { return Stream(Streams::DynamicMemBinaryReadWriteStream::Create()); };
    // Memory holds nothing across a crash: no journal.
    m_Journal.Reset(String());
    m_pIndexInfoStream = memory();
    WriteIndexInfo();
    m_pSectionsStream = memory();
    m_pDescriptorsStream = memory();
    m_pDescriptorsByIDStream = memory();
    m_pDescriptorsByDocInfoIDStream = memory();
    m_pDocPointersStream = memory();
    m_pBlockInfosStream = memory();
    m_pBlockInfosByIDStream = memory();
    m_pDocInfosStream = memory();
    m_pDocInfosByIDStream = memory();
    m_pZonesStream = memory();
    m_pZonesByIDStream = memory();
}

void IndexImpl::DropInfoEnds()
{
    const auto drop = [](auto& list, auto& end) {
        const Loomtrace::DbgThreadMutexLock lock(list.GetMutex_(), "IndexImpl", __LINE__);
        end.point.Clear();
    };
    if (m_pBlockInfos)
        drop(*m_pBlockInfos, m_BlockInfosEnd);
    drop(m_BlockInfosByID, m_BlockInfosByIDEnd);
    if (m_pDocInfos)
        drop(*m_pDocInfos, m_DocInfosEnd);
    drop(m_DocInfosByID, m_DocInfosByIDEnd);
}

void IndexImpl::CreateLaddera()
{
    DropInfoEnds();
    DropKeptByID();
    m_Sections.OnBeforeFlushNode = &IndexImpl::SectionSkipList_BeforeFlushNode;
    m_Sections.SetReadCacheSize(m_ReadCacheSizes[rcSections]);
    m_Sections.SetStream(m_pSectionsStream);
    m_DocPointers.Attach(m_pDocPointersStream);
    m_Descriptors.OnBeforeFlushNode = &IndexImpl::DescriptorSkipList_BeforeFlushNode;
    m_Descriptors.OnBeforeFlushNodeData = this;
    m_Descriptors.OnBeforeChange = &IndexImpl::DescriptorSkipList_BeforeChange;
    m_Descriptors.OnBeforeChangeData = this;
    m_Descriptors.SetReadCacheSize(m_ReadCacheSizes[rcDescriptors]);
    m_Descriptors.SetCommitCacheBounds(kDescriptorsKeptByCommits, kDescriptorBytesKeptByCommits);
    m_Descriptors.SetStream(m_pDescriptorsStream);
    m_DescriptorsByID.SetReadCacheSize(m_ReadCacheSizes[rcDescriptorsByID]);
    m_DescriptorsByID.SetStream(m_pDescriptorsByIDStream);
    m_DescriptorsByDocInfoID.SetReadCacheSize(m_ReadCacheSizes[rcDescriptorsByID]);
    m_DescriptorsByDocInfoID.SetStream(m_pDescriptorsByDocInfoIDStream);

    m_pBlockInfoTraits = CreateBlockInfoSkipListTraits();
    m_pBlockInfos = std::make_unique<BlockInfoList>(m_pBlockInfoTraits.Get());
    m_pBlockInfos->SetReadCacheSize(m_ReadCacheSizes[rcBlockInfos]);
    m_pBlockInfos->SetStream(m_pBlockInfosStream);
    m_BlockInfosByID.SetReadCacheSize(m_ReadCacheSizes[rcBlockInfosByID]);
    m_BlockInfosByID.SetStream(m_pBlockInfosByIDStream);

    m_pDocInfoTraits = CreateDocInfoSkipListTraits();
    m_pDocInfos = std::make_unique<BlockInfoList>(m_pDocInfoTraits.Get());
    m_pDocInfos->SetReadCacheSize(m_ReadCacheSizes[rcBlockInfos]);
    m_pDocInfos->SetStream(m_pDocInfosStream);
    m_DocInfosByID.SetReadCacheSize(m_ReadCacheSizes[rcBlockInfosByID]);
    m_DocInfosByID.SetStream(m_pDocInfosByIDStream);

    m_Zones.SetReadCacheSize(m_ReadCacheSizes[rcZones]);
    m_Zones.SetStream(m_pZonesStream);
    m_ZonesByID.SetReadCacheSize(m_ReadCacheSizes[rcZonesByID]);
    m_ZonesByID.SetStream(m_pZonesByIDStream);
    RebuildDeletedDocInfos();
}

void IndexImpl::RebuildDeletedDocInfos()
{
    m_DeletedDocInfos.clear();
    for (auto cursor = m_pDocInfos->GetFirst(); cursor.HasElement(); cursor.MoveNext()) {
        const BlockInfoPtr docInfo = cursor.GetElement();
        if (docInfo->GetDeleted())
            m_DeletedDocInfos.insert(docInfo->GetID());
    }
}

void IndexImpl::ReattachLists()
{
    DropHeldDescriptorsByDocInfo();
    DropHeldDocPointers();
    m_pHeldChanges = nullptr;
    ForgetHeldLost();
    DropKeptByID();
    m_Sections.SetStream(m_pSectionsStream);
    m_DocPointers.Attach(m_pDocPointersStream);
    m_Descriptors.SetStream(m_pDescriptorsStream);
    m_DescriptorsByID.SetStream(m_pDescriptorsByIDStream);
    m_DescriptorsByDocInfoID.SetStream(m_pDescriptorsByDocInfoIDStream);
    m_pBlockInfos->SetStream(m_pBlockInfosStream);
    m_BlockInfosByID.SetStream(m_pBlockInfosByIDStream);
    m_pDocInfos->SetStream(m_pDocInfosStream);
    m_DocInfosByID.SetStream(m_pDocInfosByIDStream);
    m_Zones.SetStream(m_pZonesStream);
    m_ZonesByID.SetStream(m_pZonesByIDStream);
    RebuildDeletedDocInfos();
}

void IndexImpl::OpenInMemory(const Holdwell::CoPtrC<KelmarDef::IDefinitionSet>& defSet, const String& indexID,
                             const String& indexDefID)
{
    KELMARIDXSTREAM_ASSERT(!defSet.IsNull(), "!pDefSet.IsEmpty()");
    Close();
    m_bOpen = true;
    m_pDefSet = defSet;
    m_IndexID = indexID;
    m_IndexDefID = indexDefID;
    Holdwell::AutoPtrC<KelmarDef::IndexDef> indexDef;
    m_pDefSet->FindIndexDef(m_IndexDefID, indexDef);
    KELMARIDXSTREAM_ASSERT(!indexDef.IsNull(), "!pIndexDef.IsEmpty()");
    HoldIndexDef(indexDef);
    m_nLanguage = m_pDefSet->GetLanguage();
    CreateMemoryStreams();
    CreateLaddera();
}

void IndexImpl::Close()
{
    // What was not committed is lost.
    DropHeldDescriptorsByDocInfo();
    DropHeldDocPointers();
    m_pHeldChanges = nullptr;
    ForgetHeldLost();
    DropInfoEnds();
    DropKeptByID();
    const auto detach = [](auto& list, Stream& stream) {
        list.SetStream(Stream());
        stream.Reset();
    };
    detach(m_Sections, m_pSectionsStream);
    detach(m_Descriptors, m_pDescriptorsStream);
    detach(m_DescriptorsByID, m_pDescriptorsByIDStream);
    detach(m_DescriptorsByDocInfoID, m_pDescriptorsByDocInfoIDStream);
    m_DocPointers.Attach(Stream());
    m_pDocPointersStream.Reset();
    if (m_pBlockInfos)
        m_pBlockInfos->SetStream(Stream());
    m_pBlockInfosStream.Reset();
    detach(m_BlockInfosByID, m_pBlockInfosByIDStream);
    if (m_pDocInfos)
        m_pDocInfos->SetStream(Stream());
    m_pDocInfosStream.Reset();
    detach(m_DocInfosByID, m_pDocInfosByIDStream);
    m_DeletedDocInfos.clear();
    detach(m_Zones, m_pZonesStream);
    detach(m_ZonesByID, m_pZonesByIDStream);
    m_pIndexInfoStream.Reset();
    m_Journal.Reset(String());
    m_bNeedsReopen = false;
    SaveIndexingQueue();
    m_BaseName.Empty();
    m_OpenMode = KelmarDoc::liomCreate;
    m_pDefSet.Reset();
    if (m_bOpen)
        ResetFamilyState();
    m_bOpen = false;
}

void IndexImpl::ResetFamilyState()
{
    m_bConsistent = true;
    m_Version = kVersion;
    m_Notice = kNotice;
    m_TimeStamps.clear();
    m_PendingTimeStamps.clear();
    m_VirtualTerms.clear();
    m_VirtualTermCheckSums.clear();
    m_KeyRangeSets.Empty();
    m_bReadOnly = false;
}

// ---- settings, time stamps and key-range sets -------------------------------------------

void IndexImpl::EmptyCachedCollections()
{
    m_DisplayLabels.RemoveAll();
    m_DocumentProxies.Empty();
}

String IndexImpl::GetBlockDisplayLabel(const Holdwell::AutoPtrC<KelmarDoc::Block>& block)
{
    // One search of the table for a new block as for a known one: the key goes in with
    // an empty label, which the label made fills, and out again should making it fail.
    // Nearly every block asked for is new: the table is emptied at every commit.
    BlockDisplayLabelMap::Table::Item* item = nullptr;
    if (!m_DisplayLabels.m_Table.Insert(BlockDisplayLabelMap::Pair(block->GetKey().GetText(), String()),
                                        item))
        return item->m_Value.second;
    try {
        item->m_Value.second = block->GetDisplayLabel(m_nLanguage, 90, &m_DocumentProxies);
    } catch (...) {
        const String key = item->m_Value.first;
        m_DisplayLabels.Remove(key);
        throw;
    }
    return item->m_Value.second;
}

Chronel::DateTime IndexImpl::GetTimeStamp(const String& documentDefID) const
{
    const auto it = m_TimeStamps.find(std::u16string(documentDefID.c_str(), documentDefID.Length()));
    return it != m_TimeStamps.end() ? it->second : Chronel::DateTime();
}

namespace {

// An absent stamp counts as the zero date-time: only a later one goes in.
void KeepLater(IndexImpl::TimeStamps& stamps, const std::u16string& id, const Chronel::DateTime& stamp)
{
    const auto it = stamps.find(id);
    if (it == stamps.end()) {
        if (Chronel::DateTime() < stamp)
            stamps.emplace(id, stamp);
    } else if (it->second < stamp) {
        it->second = stamp;
    }
}

} // namespace

void IndexImpl::UpdateTimeStamp(const String& documentDefID, const Chronel::DateTime& stamp)
{
    const std::u16string id(documentDefID.c_str(), documentDefID.Length());
    switch (m_TimeStampsUpdateState) {
    case tsusImmediate:
        KeepLater(m_TimeStamps, id, stamp);
        break;
    case tsusDeferred:
        KeepLater(m_PendingTimeStamps, id, stamp);
        break;
    case tsusLocked:
        break;
    }
}

void IndexImpl::SetTimeStampsUpdateState(TimeStampsUpdateStateEnum state)
{
    m_TimeStampsUpdateState = state;
    if (state == tsusImmediate)
        for (const auto& [id, stamp] : m_PendingTimeStamps)
            KeepLater(m_TimeStamps, id, stamp);
    m_PendingTimeStamps.clear();
}

void IndexImpl::SetKeyRangeSets(vosk::IteratorT_<KelmarDoc::KeyRangeSetPtrC> sets)
{
    vosk::ArrayT<KelmarDoc::KeyRangeSetPtrC> fresh;
    for (; !sets.AtEnd(); sets.Next())
        fresh.Add(sets.c_At());
    m_KeyRangeSets.Swap(fresh);
}

bool IndexImpl::ContainsInKeyRangeSets(const KelmarDef::BlockKey& key) const
{
    for (int i = 0; i < m_KeyRangeSets.Count(); ++i)
        if (m_KeyRangeSets[i]->Contains(key))
            return true;
    return false;
}

bool IndexImpl::IsEmpty() const
{
    return m_Sections.GetCount() == 0 && m_DocPointers.GetElementCount() == 0 &&
           (!m_pBlockInfos || m_pBlockInfos->GetCount() == 0) && m_DocInfosByID.GetCount() == 0 &&
           m_BlockInfosByID.GetCount() == 0 && m_Descriptors.GetCount() == 0 &&
           m_DescriptorsByID.GetCount() == 0 && m_DescriptorsByDocInfoID.GetCount() == 0 &&
           m_Zones.GetCount() == 0 && m_ZonesByID.GetCount() == 0;
}

bool IndexImpl::IndexSectionReversed(const String& sectionID) const
{
    Holdwell::AutoPtrC<KelmarDef::IndexSection> section;
    m_pDefSet->FindIndexSection(sectionID, section);
    return !section->GetReversedSectionID().IsEmpty();
}

// ---- lookups --------------------------------------------------------------------------

namespace {

template <class Element>
bool NotFound(Element& element)
{
    element.Reset();
    return false;
}

} // namespace

bool IndexImpl::FindDescriptorByID(int id, Holdwell::CoPtr<KelmarIdx::IDescriptor>& descriptor)
{
    vosk::BinaryKey key;
    DescriptorPtr element;
    if (!m_DescriptorsByID.FindElement(id, key) || !m_Descriptors.FindElement(key, element))
        return NotFound(descriptor);
    descriptor = element;
    return true;
}

void IndexImpl::DropKeptByID()
{
    m_BlockInfosFound.Drop();
    m_DocInfosFound.Drop();
    m_ZonesFound.Drop();
    m_DocumentHitTextsFound.Drop();
}

namespace {

// A look-up by ID through its memo: the stamps are read before the look-up, so that
// an element found across a change is not kept under the stamps before it.
template <class P, class A, class B, class F>
bool FindKept(FoundByIDMemo<P>& memo, const Laddera::SkipListT<A>& byID, const Laddera::SkipListT<B>& list,
              int id, P& element, F&& find)
{
    const ListStamps stamps = StampsOf(byID, list);
    if (memo.Find(id, stamps, element))
        return true;
    if (!find(id, element))
        return false;
    memo.Keep(id, stamps, element);
    return true;
}

} // namespace

bool IndexImpl::FindBlockInfoByID(int id, BlockInfoPtr& blockInfo)
{
    if (!m_pBlockInfos)
        return NotFound(blockInfo);
    return FindKept(m_BlockInfosFound, m_BlockInfosByID, *m_pBlockInfos, id, blockInfo,
                    [this](int i, BlockInfoPtr& found) { return FindBlockInfoByIDUnkept(i, found); });
}

bool IndexImpl::FindDocInfoByID(int id, BlockInfoPtr& docInfo)
{
    if (!m_pDocInfos)
        return NotFound(docInfo);
    return FindKept(m_DocInfosFound, m_DocInfosByID, *m_pDocInfos, id, docInfo,
                    [this](int i, BlockInfoPtr& found) { return FindDocInfoByIDUnkept(i, found); });
}

bool IndexImpl::FindZoneByID(int id, ZonePtr& zone)
{
    return FindKept(m_ZonesFound, m_ZonesByID, m_Zones, id, zone,
                    [this](int i, ZonePtr& found) { return FindZoneByIDUnkept(i, found); });
}

namespace {

// The key text normalised, sharing the text it came from where it reads the same, as
// the keys an index holds mostly do: a memo of a walk's hits keeps one text less.
template <class Traits>
String NormalisedKey(const String& text)
{
    String key = KelmarDef::KeyT<Traits>(text).GetText();
    return key == text ? text : key;
}

} // namespace

IndexImpl::DocumentHitTexts IndexImpl::DocumentHitTextsOf(const BlockInfoPtr& docInfo)
{
    return {docInfo, NormalisedKey<KelmarDef::DocKeyTraits>(docInfo->GetDocKey()),
            NormalisedKey<KelmarDef::BlockKeyTraits>(docInfo->GetBlockKey())};
}

bool IndexImpl::FindDocumentHitTexts(int docInfoID, DocumentHitTexts& texts)
{
    const auto find = [this](int id, DocumentHitTexts& found) {
        BlockInfoPtr docInfo;
        if (!FindDocInfoByID(id, docInfo))
            return false;
        found = DocumentHitTextsOf(docInfo);
        return true;
    };
    if (m_pDocInfos &&
        FindKept(m_DocumentHitTextsFound, m_DocInfosByID, *m_pDocInfos, docInfoID, texts, find))
        return true;
    texts = DocumentHitTexts();
    return false;
}

namespace {

// FindKept for a batch of IDs: those the memo does not hold are found together by
// `find(ids, count, elements, found)` and kept, under the stamps read before it.
template <class P, class A, class B, class F>
void FindManyKept(FoundByIDMemo<P>& memo, const Laddera::SkipListT<A>& byID,
                  const Laddera::SkipListT<B>& list, const int* ids, std::size_t count, P* elements, F&& find)
{
    const ListStamps stamps = StampsOf(byID, list);
    const std::unique_ptr<bool[]> kept(new bool[count + 1]);
    memo.FindMany(ids, count, stamps, elements, kept.get());
    std::vector<int> missing;
    std::vector<std::size_t> at;
    for (std::size_t n = 0; n < count; ++n)
        if (!kept[n]) {
            missing.push_back(ids[n]);
            at.push_back(n);
        }
    if (missing.empty())
        return;
    std::vector<P> results(missing.size());
    const std::unique_ptr<bool[]> found(new bool[missing.size() + 1]());
    find(missing.data(), missing.size(), results.data(), found.get());
    for (std::size_t j = 0; j < missing.size(); ++j)
        if (found[j]) {
            memo.Keep(missing[j], stamps, results[j]);
            elements[at[j]] = std::move(results[j]);
        }
}

} // namespace

void IndexImpl::FindDocInfosByID(const int* ids, std::size_t count, BlockInfoPtr* docInfos)
{
    for (std::size_t n = 0; n < count; ++n)
        docInfos[n].Reset();
    if (!m_pDocInfos)
        return;
    FindManyKept(m_DocInfosFound, m_DocInfosByID, *m_pDocInfos, ids, count, docInfos,
                 [this](const int* missing, std::size_t n, BlockInfoPtr* results, bool* found) {
                     FindDocInfosByIDUnkept(missing, n, results);
                     for (std::size_t j = 0; j < n; ++j)
                         found[j] = !results[j].IsNull();
                 });
}

void IndexImpl::FindDocInfosByIDUnkept(const int* ids, std::size_t count, BlockInfoPtr* docInfos)
{
    for (std::size_t n = 0; n < count; ++n)
        docInfos[n].Reset();
    if (!m_pDocInfos || count == 0)
        return;
    // The IDs in ascending order, then the keys found in that order: those of a bulk
    // build ascend with the IDs.
    std::vector<std::size_t> order(count);
    for (std::size_t n = 0; n < count; ++n)
        order[n] = n;
    std::stable_sort(order.begin(), order.end(),
                     [ids](std::size_t a, std::size_t b) { return ids[a] < ids[b]; });
    std::vector<int> sorted(count);
    for (std::size_t n = 0; n < count; ++n)
        sorted[n] = ids[order[n]];
    std::vector<vosk::BinaryKey> keys(count);
    const std::unique_ptr<bool[]> hasKey(new bool[count]);
    m_DocInfosByID.FindElements(sorted.data(), count, keys.data(), hasKey.get());
    std::size_t withKey = 0;
    for (std::size_t n = 0; n < count; ++n)
        if (hasKey[n]) {
            keys[withKey] = std::move(keys[n]);
            order[withKey] = order[n];
            sorted[withKey] = sorted[n];
            ++withKey;
        }
    std::vector<BlockInfoPtr> records(withKey);
    const std::unique_ptr<bool[]> hasRecord(new bool[withKey + 1]);
    m_pDocInfos->FindElements(keys.data(), withKey, records.data(), hasRecord.get());
    for (std::size_t n = 0; n < withKey; ++n)
        if (hasRecord[n]) {
            KELMARIDXSTREAM_ASSERT(records[n]->CompareID(sorted[n]) == 0,
                                   "pFoundDocInfo->CompareID(nDocInfoID) == 0");
            docInfos[order[n]] = std::move(records[n]);
        }
}

void IndexImpl::FindDocumentHitTexts(const int* docInfoIDs, std::size_t count, DocumentHitTexts* texts)
{
    for (std::size_t n = 0; n < count; ++n)
        texts[n] = DocumentHitTexts();
    if (!m_pDocInfos)
        return;
    FindManyKept(m_DocumentHitTextsFound, m_DocInfosByID, *m_pDocInfos, docInfoIDs, count, texts,
                 [this](const int* missing, std::size_t n, DocumentHitTexts* results, bool* found) {
                     std::vector<BlockInfoPtr> docInfos(n);
                     FindDocInfosByID(missing, n, docInfos.data());
                     for (std::size_t j = 0; j < n; ++j) {
                         found[j] = !docInfos[j].IsNull();
                         if (found[j])
                             results[j] = DocumentHitTextsOf(docInfos[j]);
                     }
                 });
}

bool IndexImpl::FindBlockInfoByIDUnkept(int id, BlockInfoPtr& blockInfo)
{
    vosk::BinaryKey key;
    if (!m_pBlockInfos || !m_BlockInfosByID.FindElement(id, key) ||
        !m_pBlockInfos->FindElement(key, blockInfo))
        return NotFound(blockInfo);
    KELMARIDXSTREAM_ASSERT(blockInfo->CompareID(id) == 0, "pFoundBlockInfo->CompareID(nBlockInfoID) == 0");
    return true;
}

bool IndexImpl::FindDocInfoByIDUnkept(int id, BlockInfoPtr& docInfo)
{
    vosk::BinaryKey key;
    if (!m_pDocInfos || !m_DocInfosByID.FindElement(id, key) || !m_pDocInfos->FindElement(key, docInfo))
        return NotFound(docInfo);
    KELMARIDXSTREAM_ASSERT(docInfo->CompareID(id) == 0, "pFoundDocInfo->CompareID(nDocInfoID) == 0");
    return true;
}

bool IndexImpl::FindZoneByIDUnkept(int id, ZonePtr& zone)
{
    String path;
    if (!m_ZonesByID.FindElement(id, path) || !m_Zones.FindElement(path, zone))
        return NotFound(zone);
    return true;
}

bool IndexImpl::FindBlockInfo(const KelmarDef::DocKey& docKey, const KelmarDef::BlockKey& blockKey,
                              BlockInfoPtr& blockInfo)
{
    if (!m_pBlockInfos ||
        !m_pBlockInfos->FindElement(BlockInfo_Tip_Key(docKey.GetText(), blockKey.GetText()), blockInfo))
        return NotFound(blockInfo);
    return true;
}

bool IndexImpl::FindDocInfoByDocKey(const KelmarDef::DocKey& docKey, BlockInfoPtr& docInfo)
{
    if (m_pDocInfos)
        for (auto range = m_pDocInfos->GetRangeFirst(BlockInfo_DocKey_Key(docKey.GetText()));
             range.IsInRange(); range.MoveNext()) {
            const BlockInfoPtr record = range.GetElement();
            if (!record->GetDeleted()) {
                docInfo = record;
                return true;
            }
        }
    return NotFound(docInfo);
}

bool IndexImpl::FindZoneByTermPath(const String& termPath, ZonePtr& zone)
{
    if (!m_Zones.FindElement(termPath, zone))
        return NotFound(zone);
    return true;
}

Holdwell::CoPtr<KelmarIdx::ITermHit> IndexImpl::CreateTermHit(const DocPointer& docPointer)
{
    BlockInfoPtr blockInfo;
    ZonePtr zone;
    FindBlockInfoByID(docPointer.BlockInfoID, blockInfo);
    FindZoneByID(docPointer.ZoneID, zone);
    const String termPath = zone->GetTermPath();
    return KelmarIdx::CreateTermHit(docPointer.DocInfoID, docPointer.BlockInfoID, docPointer.ZoneID,
                                    docPointer.TermAdjacency, blockInfo->GetDocKey(),
                                    blockInfo->GetBlockKey(), blockInfo->GetDocTypeDescr(),
                                    blockInfo->GetDisplayLabel(), termPath, docPointer.IsReliable != 0);
}

// ---- removing documents -----------------------------------------------------------------

std::vector<BlockInfoPtr> IndexImpl::RecordsOf(BlockInfoList& list, const BlockInfo_DocKey_Key& key)
{
    std::vector<BlockInfoPtr> records;
    if (IsAboveLast(list, key))
        return records;
    for (auto range = list.GetRangeFirst(key); range.IsInRange(); range.MoveNext())
        records.push_back(range.GetElement());
    return records;
}

void IndexImpl::MarkDeleted(BlockInfoList& list, const std::vector<BlockInfoPtr>& records)
{
    for (const BlockInfoPtr& record : records) {
        if (record->GetDeleted())
            continue;
        list.Remove(list.GetTraits()->GetElementKey(record));
        record->SetDeleted(true);
        list.Insert(record);
    }
}

void IndexImpl::RemoveDocument(const KelmarDef::DocKey& docKey)
{
    const Holdwell::CoPtr<vosk::IUpdatable> updatable(Holdwell::CoPtr<Index>(m_pOwner, true));
    updatable->BeginUpdate();
    Faulter::ExceptionInfoPtr error;
    Faulter::SafeExecuteCall(
        [&] {
            // Collected first: re-filing a record moves it inside the range being
            // walked. A document the index holds no record of changes nothing, and
            // no transaction is opened for it.
            const bool open = m_pBlockInfos && m_pDocInfos;
            std::vector<BlockInfoPtr> blockInfos;
            std::vector<BlockInfoPtr> docInfos;
            if (open) {
                // One key serves both lists: their keys begin alike.
                const BlockInfo_DocKey_Key key(docKey.GetText());
                blockInfos = RecordsOf(*m_pBlockInfos, key);
                docInfos = RecordsOf(*m_pDocInfos, key);
                if (blockInfos.empty() && docInfos.empty()) {
                    CheckChangeable();
                    return;
                }
            }
            TransactionImpl transaction(Holdwell::CoPtr<Index>(m_pOwner, true));
            MarkDeleted(*m_pBlockInfos, blockInfos);
            MarkDeleted(*m_pDocInfos, docInfos);
            for (const BlockInfoPtr& docInfo : docInfos) {
                const int id = docInfo->GetID();
                m_DeletedDocInfos.insert(id);
                std::vector<vosk::BinaryKey> keys;
                for (auto range =
                         m_DescriptorsByDocInfoID.GetRangeFirst(DescriptorsByDocInfoID::DocInfoIDKey{id});
                     range.IsInRange(); range.MoveNext())
                    keys.push_back(range.GetElement());
                for (const vosk::BinaryKey& key : keys) {
                    DescriptorPtr descriptor;
                    if (!m_Descriptors.FindElement(key, descriptor))
                        continue;
                    descriptor->RemoveDocument(id);
                    m_Descriptors.Insert(key, descriptor);
                }
            }
            transaction.Commit();
        },
        error);
    updatable->EndUpdate();
    if (error)
        Faulter::ThrowInformativeException(error);
}

namespace {

// The index of the first byte where the two words differ, as they lie in memory.
int FirstDifferentByte(std::uint64_t x, std::uint64_t y)
{
    if constexpr (std::endian::native == std::endian::little)
        return std::countr_zero(x ^ y) / 8;
    else
        return std::countl_zero(x ^ y) / 8;
}

// How many leading bytes the two runs share, `length` at most: eight at a time, the
// last eight where fewer are left.
int SharedBytes(const char* a, const char* b, int length)
{
    std::uint64_t x;
    std::uint64_t y;
    if (length < 8) {
        int i = 0;
        while (i < length && a[i] == b[i])
            ++i;
        return i;
    }
    for (int i = 0; i + 8 <= length; i += 8) {
        std::memcpy(&x, a + i, 8);
        std::memcpy(&y, b + i, 8);
        if (x != y)
            return i + FirstDifferentByte(x, y);
    }
    const int last = length - 8;
    std::memcpy(&x, a + last, 8);
    std::memcpy(&y, b + last, 8);
    return x != y ? last + FirstDifferentByte(x, y) : length;
}

// The eight bytes of the key from `from` on as a number, the first most significant,
// zeros past the key's end: two keys whose numbers differ are in their order.
std::uint64_t BytesFrom(const vosk::BinaryKey& key, int from)
{
    const char* bytes = key.GetBytes() + from;
    const int left = key.Length() - from;
    std::uint64_t value = 0;
    if (left >= 8) {
        std::memcpy(&value, bytes, 8);
        if constexpr (std::endian::native == std::endian::little)
            value = __builtin_bswap64(value);
        return value;
    }
    for (int i = 0; i < left; ++i)
        value |= std::uint64_t{static_cast<unsigned char>(bytes[i])} << (56 - 8 * i);
    return value;
}

// The held keys of one doc info, [first, last), in order, one of each, added to
// `order`. The keys of one doc info mostly begin alike (the terms of one field share
// their section's bytes): they are sorted by the eight bytes after those they all
// share, and compared in full only where those are equal.
void SortHeldKeys(const vosk::BinaryKey* first, const vosk::BinaryKey* last,
                  std::vector<HeldKeyOrder>& sorting, std::vector<const vosk::BinaryKey*>& order)
{
    int shared = first->Length();
    for (const vosk::BinaryKey* key = first + 1; key != last && shared > 0; ++key)
        shared = SharedBytes(first->GetBytes(), key->GetBytes(), std::min(shared, key->Length()));
    sorting.clear();
    sorting.reserve(static_cast<std::size_t>(last - first));
    for (const vosk::BinaryKey* key = first; key != last; ++key)
        sorting.push_back({BytesFrom(*key, shared), key});
    // The keys' own comparison, called in place rather than through the virtual one.
    const auto compare = [](const HeldKeyOrder& a, const HeldKeyOrder& b) {
        if (a.next != b.next)
            return a.next < b.next ? -1 : 1;
        return vosk::CompareKeyBytes(a.key->GetBytes(), a.key->Length(), b.key->GetBytes(), b.key->Length());
    };
    std::sort(sorting.begin(), sorting.end(),
              [&](const HeldKeyOrder& a, const HeldKeyOrder& b) { return compare(a, b) < 0; });
    order.reserve(sorting.size());
    order.push_back(sorting.front().key);
    for (std::size_t i = 1; i < sorting.size(); ++i)
        if (compare(sorting[i - 1], sorting[i]) != 0)
            order.push_back(sorting[i].key);
}

// The held entries' use (see HeldByDocInfo), taken for a few steps at a time.
class HeldUse
{
public:
    explicit HeldUse(std::atomic_flag& inUse) : m_InUse(inUse)
    {
        while (m_InUse.test_and_set(std::memory_order_acquire))
            std::this_thread::yield();
    }
    HeldUse(const HeldUse&) = delete;
    HeldUse& operator=(const HeldUse&) = delete;
    ~HeldUse() { m_InUse.clear(std::memory_order_release); }

private:
    std::atomic_flag& m_InUse;
};

// The most keys by doc info held back before a further doc info has them filed: some
// hundred titles' entries, filed while they are still in the processor's caches, and
// enough that the filing's own cost (a lock, a transaction and an append of the list)
// is spread over many documents. Filing them only at the commit writes no fewer
// instructions and spends more on their misses.
constexpr std::size_t kMostHeldByDocInfo = 1 << 10;
std::size_t g_nMostHeldByDocInfo = kMostHeldByDocInfo;

} // namespace

void IndexImpl::AddDescriptorByDocInfo(std::int32_t docInfoID, const vosk::BinaryKey& key)
{
    // A further key of the doc info held, and the first of one above it while the
    // bound allows, go with the others without the list's lock: entries are held only
    // inside a transaction, and every step that ends one files them first.
    if (m_bHeldByDocInfo.load(std::memory_order_acquire)) {
        const HeldUse use(m_HeldInUse);
        if (m_bHeldByDocInfo.load(std::memory_order_relaxed)) {
            if (m_HeldByDocInfo.docInfoID == docInfoID) {
                m_HeldByDocInfo.keys.push_back(key);
                return;
            }
            if (m_HeldByDocInfo.docInfoID < docInfoID && m_HeldByDocInfo.keys.size() < g_nMostHeldByDocInfo) {
                m_HeldByDocInfo.docInfoID = docInfoID;
                m_HeldByDocInfo.groups.push_back({docInfoID, m_HeldByDocInfo.keys.size()});
                m_HeldByDocInfo.keys.push_back(key);
                return;
            }
        }
    }
    const Loomtrace::DbgThreadMutexLock lock(m_DescriptorsByDocInfoID.GetMutex_(), "IndexImpl", __LINE__);
    if (m_DescriptorsByDocInfoID.GetTransactionLevel_() == 0) {
        m_DescriptorsByDocInfoID.Insert({docInfoID, key}, key);
        return;
    }
    // Any other doc info has those held filed first (a doc info above the last one
    // held joined them above, and they then still rise), and starts them anew. A
    // reader files them only under the list's lock, which this holds.
    FileHeldDescriptorsByDocInfo();
    const HeldUse use(m_HeldInUse);
    m_HeldByDocInfo.docInfoID = docInfoID;
    m_HeldByDocInfo.groups.push_back({docInfoID, m_HeldByDocInfo.keys.size()});
    m_HeldByDocInfo.keys.push_back(key);
    m_bHeldByDocInfo.store(true, std::memory_order_release);
}

namespace {

// The entry at which every filing of held doc pointers fails (from 1; 0: none).
std::size_t g_nFailFilingAt = 0;

} // namespace

namespace Private {

void SetHeldFilingFailForTests(std::size_t entry)
{
    g_nFailFilingAt = entry;
}

void SetMostHeldByDocInfoForTests(std::size_t keys)
{
    g_nMostHeldByDocInfo = keys > 0 ? keys : kMostHeldByDocInfo;
}

} // namespace Private

void IndexImpl::DescriptorSkipList_BeforeChange(void* data)
{
    IndexImpl& impl = *static_cast<IndexImpl*>(data);
    if (impl.m_nHeldWriters == 0)
        impl.FileHeldDocPointers();
}

void IndexImpl::FailHeldLost_() const
{
    Fail(LOAD(IDS_INDEX_HELD_DOC_POINTERS_LOST), m_HeldLostBy);
}

void IndexImpl::FileHeldDocPointers_()
{
    std::vector<HeldDocPointers::Entry>& entries = m_HeldDocPointers.entries;
    const std::size_t count = entries.size();
    // Where the tests make it fail, as out of memory for a descriptor's pending doc
    // pointers would.
    const std::size_t failAt = g_nFailFilingAt > 0 ? std::min(g_nFailFilingAt, count) - 1 : count;
    // Each descriptor's parts fetched well ahead, its pending doc pointers' end (which
    // only the fetched descriptor tells) a while later: most are far apart in memory
    // and in no cache, and the fetches overlap.
    constexpr std::size_t kAhead = 16;
    constexpr std::size_t kPendingAhead = 8;
    for (std::size_t i = 0; i < std::min(count, kAhead); ++i)
        entries[i].descriptor->PrefetchForDocPointer(0);
    for (std::size_t i = 0; i < std::min(count, kPendingAhead); ++i)
        entries[i].descriptor->PrefetchForDocPointer(1);
    std::size_t filed = 0;
    try {
        for (; filed < count; ++filed) {
            if (filed + kAhead < count)
                entries[filed + kAhead].descriptor->PrefetchForDocPointer(0);
            if (filed + kPendingAhead < count)
                entries[filed + kPendingAhead].descriptor->PrefetchForDocPointer(1);
            if (filed == failAt)
                throw std::bad_alloc();
            const HeldDocPointers::Entry& e = entries[filed];
            e.descriptor->InsertDocPointer(e.docInfoID, e.blockInfoID, e.zoneID, e.termAdjacency,
                                           e.isReliable);
        }
    } catch (...) {
        // Those filed are their descriptors' now; the rest stay held, in order.
        entries.erase(entries.begin(), entries.begin() + static_cast<std::ptrdiff_t>(filed));
        throw;
    }
    entries.clear();
    m_HeldDocPointers.kept.clear();
}

void IndexImpl::DropHeldDescriptorsByDocInfo()
{
    const Loomtrace::DbgThreadMutexLock lock(m_DescriptorsByDocInfoID.GetMutex_(), "IndexImpl", __LINE__);
    const HeldUse use(m_HeldInUse);
    m_HeldByDocInfo.keys.clear();
    m_HeldByDocInfo.groups.clear();
    m_HeldByDocInfo.end.Clear();
    m_bHeldByDocInfo.store(false, std::memory_order_release);
}

void IndexImpl::FileHeldDescriptorsByDocInfo_()
{
    const Loomtrace::DbgThreadMutexLock lock(m_DescriptorsByDocInfoID.GetMutex_(), "IndexImpl", __LINE__);
    using Group = HeldByDocInfo::Group;
    std::vector<vosk::BinaryKey> keys;
    std::vector<Group> groups;
    {
        const HeldUse use(m_HeldInUse);
        keys.swap(m_HeldByDocInfo.keys);
        groups.swap(m_HeldByDocInfo.groups);
        m_bHeldByDocInfo.store(false, std::memory_order_release);
    }
    // The room goes back for the next doc infos' entries, unless entries came
    // while these were filed.
    struct GiveBack
    {
        std::vector<vosk::BinaryKey>& keys;
        std::vector<Group>& groups;
        HeldByDocInfo& held;
        std::atomic_flag& inUse;
        ~GiveBack()
        {
            const HeldUse use(inUse);
            if (held.keys.empty()) {
                keys.clear();
                keys.swap(held.keys);
                groups.clear();
                groups.swap(held.groups);
            }
        }
    } giveBack{keys, groups, m_HeldByDocInfo, m_HeldInUse};
    if (keys.empty())
        return;
    // One entry per key of a doc info, as filing the same key again leaves one. The
    // keys are put in order by pointer: moving the keys themselves costs more than
    // comparing them.
    std::vector<HeldKeyOrder>& sorting = m_HeldByDocInfo.sorting;
    std::vector<const vosk::BinaryKey*>& order = m_HeldByDocInfo.order;
    std::vector<DescriptorsByDocInfoID::BorrowedKey>& entries = m_HeldByDocInfo.entries;
    struct EmptyRoom
    {
        std::vector<HeldKeyOrder>& sorting;
        std::vector<const vosk::BinaryKey*>& order;
        std::vector<DescriptorsByDocInfoID::BorrowedKey>& entries;
        ~EmptyRoom()
        {
            sorting.clear();
            order.clear();
            entries.clear();
        }
    } emptyRoom{sorting, order, entries};
    // Each doc info's keys in order, after those of the one before: the entries rise,
    // as the doc infos do.
    entries.reserve(keys.size());
    for (std::size_t g = 0; g < groups.size(); ++g) {
        const std::size_t to = g + 1 < groups.size() ? groups[g + 1].from : keys.size();
        const std::size_t sorted = order.size();
        SortHeldKeys(keys.data() + groups[g].from, keys.data() + to, sorting, order);
        for (std::size_t i = sorted; i < order.size(); ++i)
            entries.push_back({groups[g].docInfoID, order[i]});
    }
    auto& list = m_DescriptorsByDocInfoID;
    EndPointT<DescriptorsByDocInfoID::SkipListTraits>& end = m_HeldByDocInfo.end;
    // The doc infos in turn, as each would be filed alone: those of one not above the
    // list's last entry are inserted one by one, and from the first one above it on
    // (all of them, where they are new documents) the rest are appended.
    for (std::size_t at = 0; at < entries.size();) {
        const std::int32_t id = entries[at].m_nDocInfoID;
        // While the list has not changed since the last batch, nor committed, that
        // batch's last doc info ends it: known without reading the last element, which
        // would make a node of the record it lies in still.
        end.Renew(list);
        const bool atEnd =
            end.Holds(list) ? m_HeldByDocInfo.lastDocInfoID < id
                            : list.GetCount() == 0 || list.GetLastNode()->GetElementKey_().m_nDocInfoID < id;
        if (atEnd) {
            // Appended as one batch: one lock and one transaction of the list for all,
            // each entry its record alone until the commit writes it, without a node
            // that the commit's queue holds, sorts and lets go of. The list borrows the
            // held keys, which live through the append, as each entry's key and
            // element, and writes them into the records from where they are
            // (AppendBorrowedRecords). The entries rise, sorted, one of each key of a
            // doc info and the doc infos rising: the list compares only the first with
            // its last (AppendRisingBorrowedRecords).
            list.AppendRisingBorrowedRecords(&end.point, entries.data() + at, order.data() + at,
                                             static_cast<int>(entries.size() - at));
            end.Note(list);
            m_HeldByDocInfo.lastDocInfoID = entries.back().m_nDocInfoID;
            return;
        }
        for (; at < entries.size() && entries[at].m_nDocInfoID == id; ++at)
            list.Insert({id, *entries[at].m_pKey}, *entries[at].m_pKey);
    }
}

// ---- descriptors leaving the index ------------------------------------------------------

void IndexImpl::DescriptorSkipList_BeforeFlushNode(void* data, List<DescriptorSkipListTraits>* list,
                                                   List<DescriptorSkipListTraits>::Node* node,
                                                   Laddera::BeforeFlushNodeResultEnum& result)
{
    static_cast<IndexImpl*>(data)->BeforeFlushDescriptor(*list, *node, result);
}

void IndexImpl::SectionSkipList_BeforeFlushNode(void*, SectionSkipList*, SectionSkipList::Node* node,
                                                Laddera::BeforeFlushNodeResultEnum& result)
{
    result = node->ElementIsEmpty_() ? Laddera::bfnWrite : Laddera::bfnRebuild;
}

// 0: nothing was pending, the record goes as it is; 1: the element changed and is
// written anew; 2: the descriptor lost its last doc pointer and left the list.
// Doc pointers wait only in a descriptor held in memory: a node queued without its
// element (one whose links change beside a new node) has none, and is not decoded
// to find that out.
void IndexImpl::BeforeFlushDescriptor(List<DescriptorSkipListTraits>& list,
                                      List<DescriptorSkipListTraits>::Node& node,
                                      Laddera::BeforeFlushNodeResultEnum& result)
{
    // What a descriptor holds pending is read first here: the doc pointers held for
    // it are handed to it before. (Held changes of the lists are made before any
    // commit begins: not here, while the list commits.)
    if (!m_HeldDocPointers.entries.empty())
        FileHeldDocPointers_();
    if (node.ElementIsEmpty_()) {
        result = Laddera::bfnWrite;
        return;
    }
    // The node, which the commit's queue holds, keeps its element while the hook
    // runs, up to the removal below, after which the element is not used: no count
    // of its own is taken (two atomic operations for each of thousands of descriptors).
    const DescriptorPtr& descriptor = node.GetElement();
    if (descriptor.IsNull() || !descriptor->StoreDocPointers()) {
        result = Laddera::bfnWrite;
        return;
    }
    if (descriptor->GetDocPointerCount() != 0) {
        result = Laddera::bfnRebuild;
        return;
    }
    Holdwell::CoPtr<KelmarIdx::ISection> section;
    FindSection(descriptor->GetSectionSpec(), section);
    const vosk::BinaryKey key = node.GetElementKey_();
    list.Remove(key);
    DescriptorRemoved(section);
    result = Laddera::bfnDrop;
}

void IndexImpl::DescriptorRemoved(Holdwell::CoPtr<KelmarIdx::ISection> section)
{
    if (section.IsNull())
        return;
    SectionPtr element;
    if (Holdwell::TryQueryInterface(element, section) < 0)
        return;
    element->SetDescriptorCount(element->GetDescriptorCount() - 1);
    if (element->GetDescriptorCount() > 0)
        m_Sections.Insert(section);
    else
        m_Sections.Remove(GetSectionKey(m_nLanguage, element->GetSectionSpec()));
}

void IndexImpl::RemoveDecriptor(Holdwell::CoPtr<KelmarIdx::IDescriptor> descriptor)
{
    KELMARIDXSTREAM_ASSERT(!descriptor.IsNull(), "!descr.IsEmpty()");
    const Holdwell::CoPtr<vosk::IUpdatable> updatable(Holdwell::CoPtr<Index>(m_pOwner, true));
    updatable->BeginUpdate();
    Faulter::ExceptionInfoPtr error;
    Faulter::SafeExecuteCall(
        [&] {
            Holdwell::CoPtr<KelmarIdx::ISection> section;
            FindSection(descriptor->GetSectionSpec(), section);
            DescriptorPtr element;
            Holdwell::TryQueryInterface(element, descriptor);
            KELMARIDXSTREAM_ASSERT(!element.IsNull(), "!descr.IsEmpty()");
            // A descriptor no longer filed leaves its section's count alone: the count
            // must not drift below the section's descriptors.
            if (m_Descriptors.Remove(m_pDescriptorTraits->GetElementKey(element)))
                DescriptorRemoved(section);
        },
        error);
    updatable->EndUpdate();
    if (error)
        Faulter::ThrowInformativeException(error);
}

void IndexImpl::CheckChangeable() const
{
    if (m_bNeedsReopen)
        Fail(LOAD(IDS_INDEX_INCONSISTENT));
}

// ---- transactions -----------------------------------------------------------------------

namespace {

template <class T>
bool IsOpen(const T& transaction)
{
    return transaction.GetState() == T::tsOpen;
}

} // namespace

TransactionImpl::TransactionImpl(const Holdwell::CoPtr<Index>& index)
    : m_pIndex(index), m_Impl(index->GetImpl())
{
    Begin();
}

void Delete_TransactionImpl(const TransactionImpl* impl)
{
    delete impl;
}

void TransactionImpl::Begin()
{
    m_Impl.FileHeldDescriptorsByDocInfo();
    m_Impl.FileHeldDocPointers();
    m_Impl.CheckChangeable();
    IndexImpl& x = m_Impl;
    m_Sections.Begin(&x.GetSections());
    m_DocPointers.Begin(&x.GetDocPointerStorage());
    m_Descriptors.Begin(&x.GetDescriptors());
    m_DescriptorsByID.Begin(&x.GetDescriptorsByID());
    m_DescriptorsByDocInfoID.Begin(&x.GetDescriptorsByDocInfoID());
    m_BlockInfos.Begin(x.GetBlockInfos());
    m_BlockInfosByID.Begin(&x.GetBlockInfosByID());
    m_DocInfos.Begin(x.GetDocInfos());
    m_DocInfosByID.Begin(&x.GetDocInfosByID());
    m_Zones.Begin(&x.GetZones());
    m_ZonesByID.Begin(&x.GetZonesByID());
}

// Sections comes after Descriptors and DocPointers: the Descriptors list's hook
// stores doc pointers and changes Sections while Descriptors commits. The lists that
// hook leaves alone commit first: what they wrote past their files' old ends (the
// descriptors by doc info above all) is synced while the descriptors commit, the
// longest of the lists' commits.
void TransactionImpl::Commit()
{
    if (IndexImpl::IAppendsBeside* appends = m_Impl.GetAppendsBeside())
        appends->DoBeforeCommit();
    m_Impl.FileHeldDescriptorsByDocInfo();
    m_Impl.FileHeldDocPointers();
    m_Impl.CheckHeldKept();
    if (!IsOpen(m_Descriptors))
        vosk::ErrCommitClosedTransaction(&m_Descriptors);
    const bool outermost = m_Impl.GetTransactionLevel() == 1;
    if (outermost)
        m_Impl.CheckChangeable();
    IndexJournal& journal = m_Impl.GetJournal();
    if (outermost)
        journal.Begin();
    Faulter::ExceptionInfoPtr error;
    Faulter::SafeExecuteCall(
        [&] {
            if (outermost) {
                m_Impl.SetConsistent(false);
                m_Impl.WriteIndexInfo();
            }
            m_DescriptorsByDocInfoID.Commit();
            m_BlockInfos.Commit();
            m_BlockInfosByID.Commit();
            m_DocInfos.Commit();
            m_DocInfosByID.Commit();
            m_Zones.Commit();
            m_ZonesByID.Commit();
            m_DescriptorsByID.Commit();
            journal.SyncTailsAside();
            m_Descriptors.Commit();
            m_DocPointers.Commit();
            m_Sections.Commit();
            if (m_Impl.GetTransactionLevel() == 0) {
                m_Impl.EmptyCachedCollections();
                m_Impl.SetConsistent(true);
                m_Impl.WriteIndexInfo();
            }
            journal.Complete();
        },
        error);
    if (!error)
        return;
    if (outermost && journal.IsActive()) {
        if (journal.IsPending())
            m_Impl.SetNeedsReopen();
        else
            RestoreAfterFailedCommit();
    }
    journal.Discard();
    Faulter::ThrowInformativeException(error);
}

void TransactionImpl::RollbackOpenLists()
{
    const auto rollback = [](auto& transaction) {
        if (IsOpen(transaction)) {
            try {
                transaction.Rollback();
            } catch (...) {
            }
        }
    };
    rollback(m_ZonesByID);
    rollback(m_Zones);
    rollback(m_BlockInfosByID);
    rollback(m_BlockInfos);
    rollback(m_DocInfosByID);
    rollback(m_DocInfos);
    rollback(m_DescriptorsByID);
    rollback(m_DescriptorsByDocInfoID);
    rollback(m_Descriptors);
    rollback(m_DocPointers);
    rollback(m_Sections);
}

void TransactionImpl::RestoreAfterFailedCommit()
{
    m_Impl.GetJournal().Discard();
    RollbackOpenLists();
    if (m_Impl.InTransaction())
        return;
    m_Impl.ReattachLists();
    m_Impl.EmptyCachedCollections();
    m_Impl.SetConsistent(true);
    Faulter::ExceptionInfoPtr ignored;
    Faulter::SafeExecuteCall([&] { m_Impl.ReadIndexInfo(); }, ignored);
}

namespace {

// Commits the list down to level 0 (the last step writes it), then opens as many
// levels again.
template <class List>
void PulseList(List& list)
{
    int levels = 0;
    while (list.InTransaction()) {
        list.CommitTransaction();
        ++levels;
    }
    while (levels-- > 0)
        list.BeginTransaction();
}

} // namespace

void TransactionImpl::Pulse()
{
    // As a commit: the entries by document that a storage appends on a thread of its
    // own are all in their list before the pulse writes it out (else the thread goes
    // on appending to the list while the pulse writes and cuts it, and the appends
    // read records the pulse left in neither memory nor file).
    if (IndexImpl::IAppendsBeside* appends = m_Impl.GetAppendsBeside())
        appends->DoBeforeCommit();
    m_Impl.FileHeldDescriptorsByDocInfo();
    m_Impl.FileHeldDocPointers();
    m_Impl.CheckHeldKept();
    m_Impl.CheckChangeable();
    IndexJournal& journal = m_Impl.GetJournal();
    IndexImpl& x = m_Impl;
    journal.Begin();
    Faulter::ExceptionInfoPtr error;
    Faulter::SafeExecuteCall(
        [&] {
            const bool outermost = x.GetTransactionLevel() == 1;
            if (outermost) {
                x.SetConsistent(false);
                x.WriteIndexInfo();
            }
            const auto pulse = [](auto& transaction, auto& list) {
                if (IsOpen(transaction))
                    PulseList(list);
            };
            pulse(m_ZonesByID, x.GetZonesByID());
            pulse(m_Zones, x.GetZones());
            pulse(m_BlockInfosByID, x.GetBlockInfosByID());
            pulse(m_BlockInfos, *x.GetBlockInfos());
            pulse(m_DocInfosByID, x.GetDocInfosByID());
            pulse(m_DocInfos, *x.GetDocInfos());
            pulse(m_DescriptorsByID, x.GetDescriptorsByID());
            pulse(m_DescriptorsByDocInfoID, x.GetDescriptorsByDocInfoID());
            journal.SyncTailsAside();
            pulse(m_Descriptors, x.GetDescriptors());
            pulse(m_DocPointers, x.GetDocPointerStorage());
            pulse(m_Sections, x.GetSections());
            if (x.GetTransactionLevel() == 1) {
                x.EmptyCachedCollections();
                x.SetConsistent(true);
                x.WriteIndexInfo();
            }
            journal.Complete();
        },
        error);
    if (!error)
        return;
    // The lists stand between their levels: only reopening the family, which finds
    // its files as before the pulse (or finishes it from the journal), helps.
    if (journal.IsActive())
        x.SetNeedsReopen();
    journal.Discard();
    Faulter::ThrowInformativeException(error);
}

void TransactionImpl::Rollback()
{
    if (IndexImpl::IAppendsBeside* appends = m_Impl.GetAppendsBeside())
        appends->DoBeforeRollback();
    m_Impl.FileHeldDescriptorsByDocInfo();
    if (!IsOpen(m_ZonesByID))
        vosk::ErrRollbackClosedTransaction(&m_ZonesByID);
    // What is held was given inside the outermost transaction, whose rollback drops
    // it with the rest; a nested one's rollback leaves its changes to the outer one.
    if (m_Impl.GetTransactionLevel() == 1)
        m_Impl.DropHeld();
    else
        m_Impl.FileHeldDocPointers();
    // Bytes written ahead of the commit leave the files before the lists take their
    // ends again.
    if (m_Impl.GetTransactionLevel() == 1)
        m_Impl.GetJournal().Discard();
    m_ZonesByID.Rollback();
    m_Zones.Rollback();
    m_BlockInfosByID.Rollback();
    m_BlockInfos.Rollback();
    m_DocInfosByID.Rollback();
    m_DocInfos.Rollback();
    m_DescriptorsByID.Rollback();
    m_DescriptorsByDocInfoID.Rollback();
    m_Descriptors.Rollback();
    m_DocPointers.Rollback();
    m_Sections.Rollback();
    m_Impl.EmptyCachedCollections();
    // A removal rolled back leaves its documents visible again.
    if (!m_Impl.InTransaction()) {
        m_Impl.ForgetHeldLost();
        m_Impl.RebuildDeletedDocInfos();
    }
    m_Impl.ReadIndexInfo();
}

TransactionImpl::~TransactionImpl()
{
    if (IsOpen(m_Sections)) {
        Faulter::ExceptionInfoPtr ignored;
        Faulter::SafeExecuteCall([&] { Rollback(); }, ignored);
    }
    RollbackOpenLists();
}

// ---- the indexing queue ---------------------------------------------------------------

namespace {

constinit IndexImpl::IndexingQueueMaker g_makeIndexingQueue = nullptr;

} // namespace

void IndexImpl::SetIndexingQueueMaker(IndexingQueueMaker maker)
{
    g_makeIndexingQueue = maker;
}

Holdwell::CoPtr<IIndexingQueue> IndexImpl::GetIndexingQueue()
{
    if (m_pIndexingQueue.IsNull()) {
        KELMARIDXSTREAM_ASSERT(g_makeIndexingQueue, "g_makeIndexingQueue");
        m_pIndexingQueue = g_makeIndexingQueue(this);
    }
    return m_pIndexingQueue;
}

void IndexImpl::SaveIndexingQueue()
{
    if (m_pIndexingQueue.IsNull())
        return;
    if (m_pIndexingQueue->GetCount() > 0) {
        Faulter::ExceptionInfoPtr ignored;
        Faulter::SafeExecuteCall(
            [&] {
                const Holdwell::CoPtr<IStorableQueue> storable(m_pIndexingQueue);
                storable->Save();
            },
            ignored);
    }
    // The queue belongs to the family that closes: the next family opened gets its
    // own, read from its own file.
    m_pIndexingQueue.Reset();
}

// ---- the section look-up --------------------------------------------------------------

bool IndexImpl::FindSection(const KelmarIdx::SectionSpec& spec, Holdwell::CoPtr<KelmarIdx::ISection>& section)
{
    if (!m_bOpen || !m_Sections.FindElement(GetSectionKey(m_nLanguage, spec), section)) {
        section.Reset();
        return false;
    }
    return true;
}

} // namespace KelmarIdxStream

// ---- fields in the index --------------------------------------------------------------

namespace KelmarIdxStream {

bool IndexImpl::ContainsField(const Holdwell::AutoPtrC<KelmarDoc::Field>& field)
{
    ZonePtr zone;
    if (!FindZoneByTermPath(field->GetPathInBlock(), zone))
        return false;
    BlockInfoPtr blockInfo;
    if (!FindBlockInfo(field->GetDocument()->GetKey(), field->GetBlock()->GetKey(), blockInfo))
        return false;
    const String value = field->GetPlainValue();
    for (auto entries = field->GetFieldDef()->GetIndexEntriesIterator(); !entries.AtEnd(); entries.Next()) {
        const Holdwell::AutoPtrC<KelmarDef::IndexSection> indexSection(entries.c_At()->GetIndexSection());
        Holdwell::CoPtr<KelmarIdx::ISection> section;
        if (indexSection.IsNull() || !FindSection(KelmarIdx::SectionSpec(indexSection, m_nLanguage), section))
            continue;
        Streams::MemTextReadStreamT<char16_t> stream(value);
        String term;
        int position = -1;
        while (field->ReadIndexTerm(term, position, stream, indexSection->GetDelimiters(),
                                    indexSection->GetDelimiterMode())) {
            Holdwell::CoPtr<KelmarIdx::IDescriptor> found;
            if (!section->FindDescriptor(KelmarIdx::TermUnit(indexSection, term, section->GetType()),
                                         KelmarIdx::ccCaseSensitive, false, found, false))
                continue;
            DescriptorPtr descriptor;
            if (Holdwell::TryQueryInterface(descriptor, found) >= 0 &&
                descriptor->ContainsDocPointer(blockInfo->GetID(), zone->GetID(), position))
                return true;
        }
    }
    return false;
}

} // namespace KelmarIdxStream
