// The index content export.
//
// The plain formats, in code page 850, one line per item:
//
//   etKelmar3IndexList   "%4d <section ID> <term>" per descriptor (white space in the
//                        term made blanks), "%d <section ID> <term>" per nested one
//   etKelmar3Plain       "<section ID> <label>[<cand>]: <term>" per descriptor (a term
//   etKelmar4Plain       that is an existing document's key written as its number and
//                        suffix in etKelmar3Plain), then its hit lines: entries joined
//                        by four blanks, a new line before an entry that would make
//                        the line 150 characters or more, at least one line (maybe
//                        empty); nested descriptors alike, without marker or key rule
//
// A hit entry is the document key (white-space runs made one blank) and
// ":<relative position, 4 digits>" when above 0 (etKelmar3Plain), or the block key
// and " (<name of the user who changed the document last>)" (etKelmar4Plain).
//
// etXML, in UTF-8: Index > Section (ID, L, C, T) > Ds (T, ID, C, Rl="false" when not
// reliable, NC when above 0) > nested Ds (ID, T, C, NC) and Pt (DK, BK, Ph, Adj when
// above 0), the term hits of each batch of 1,000 by document key.
#include "kelmaridxstream_indexhelpers.h"

#include "kelmaridxstream_resources.h"

#include <KelmarIdxStream_BlockInfos.h>

#include <KelmarDef_DefinitionSet.h>
#include <KelmarDef_DocumentDef.h>
#include <KelmarDef_Enums.h>
#include <KelmarDef_Keys.h>
#include <kelmardoc_documentservice.h>
#include <kelmardoc_globalfunctions.h>
#include <kelmardoc_session.h>

#include <KelmarIdx_IndexInterfaces.h>
#include <KelmarIdx_SectionSpec.h>
#include <KelmarUser_Functions.h>

#include <Chronel_DateTime.h>
#include <Faulter_Errors.h>
#include <Pathwise_FileSearch.h>
#include <Pathwise_Files.h>
#include <Pathwise_Folders.h>
#include <Pathwise_Paths.h>
#include <Pathwise_TimeStamp.h>
#include <Streams_FileTypedStreams.h>
#include <Textura_Functions.h>
#include <vosk_Progress.h>
#include <vosk_ServiceEnvironment.h>
#include <vosk_XMLWriteStream.h>

#include <platform/com.h>
#include <platform/comapi.h>
#include <platform/syserror.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <vector>

namespace KelmarIdxStream {
namespace {

using String = Textura::StringT<char16_t>;
using Narrow = Textura::StringT<char>;
using Private::LoadStringW;
using SectionPtrI = Holdwell::CoPtr<KelmarIdx::ISection>;
using DescriptorPtrI = Holdwell::CoPtr<KelmarIdx::IDescriptor>;
using TermHitPtr = Holdwell::CoPtr<KelmarIdx::ITermHit>;

// The identifier is used twice: as the constant in Private and, through `#id`, as its own name in
// text. The argument must therefore be the bare constant name, not a variable or an expression.
#define LOAD(id) LoadStringW(Private::id, #id)

// The do-while makes the macro a single statement, so it can stand before an `else`. Being a
// macro, it also reports the line where it is used.
#define KELMARIDXSTREAM_EXPORT_ASSERT(cond, text)                                                            \
    do {                                                                                                     \
        if (!(cond))                                                                                         \
            Faulter::ThrowAssertException(text, "kelmaridxstream_indexhelpers", __LINE__);                   \
    } while (0)

// The two hit batch sizes shape the output as well as the memory use: hits are sorted only within
// a batch, so changing a size can change the order in which a descriptor's hits are written.
constexpr int kDescriptorBatch = 1000;
constexpr int kPlainHitBatch = 5000;
constexpr int kXMLHitBatch = 1000;
constexpr int kLineLimit = 150;
constexpr unsigned kOemCodePage = 850;
constexpr std::uint32_t kUtf8 = 65001;

// The plain formats are measured and written in this form, so the line limit applies to the
// converted text and not to the UTF-16 original.
Narrow ToOem(const String& text)
{
    Narrow oem;
    oem.CopyCP(kOemCodePage, text.c_str(), text.Length());
    return oem;
}

String Number(int value, const char* format = "%d")
{
    // Sixteen characters hold any int in the formats used here: the longest, "-2147483648", takes
    // 11 and the terminator. The widths are minimums: "%04d" turns 7 into "0007" but leaves 12345
    // whole.
    char text[16];
    std::snprintf(text, sizeof text, format, value);
    return String(Narrow(text));
}

// Every white-space character, or every run of white space, becomes one blank.
String Blanked(String text, bool collapse)
{
    text.ReplaceSpaces(u' ', collapse);
    return text;
}

// Only the blank character is cut, not tabs or line ends. For "  12 A " `begin` stops at 2 and
// `end` at 6, which leaves the four characters "12 A". Text of nothing but blanks ends with both
// at the same place and gives an empty string.
String Trimmed(const String& text)
{
    int begin = 0, end = text.Length();
    while (begin < end && text[begin] == u' ')
        ++begin;
    while (end > begin && text[end - 1] == u' ')
        --end;
    return String(text.c_str() + begin, end - begin);
}

bool IsReliable(const DescriptorPtrI& descriptor)
{
    Holdwell::CoPtr<KelmarIdx::IReliableIndexItem> reliable;
    // A descriptor that does not offer the interface counts as reliable. Only one that offers it
    // and answers no is marked in the output.
    return Holdwell::TryQueryInterface(reliable, descriptor) < 0 || reliable->IsReliable();
}

[[noreturn]] void FailErrno(int error, const std::string& path)
{
    // This call throws when the translated code is an error. The throw after it covers the case
    // that it returns, because a [[noreturn]] function must not reach its end.
    Faulter::CheckSysError(platform::WinErrorFromErrno(error, path.c_str()));
    Faulter::ThrowException("%s", path.c_str());
}

String NewGuidText()
{
    GUID guid;
    CoCreateGuid(&guid);
    // The text form has 38 characters, braces included, plus the terminator, hence 39. Starting at
    // 1 and taking 36 drops both braces, which leaves a form fit for a file name.
    char16_t text[39];
    StringFromGUID2(guid, text, 39);
    return String(text + 1, 36);
}

// ---- the walk that every format shares ---------------------------------------------------

class ExportWalk
{
public:
    ExportWalk(const Index& index, const vosk::ArrayT<String>& sectionIDs,
               Holdwell::CoPtr<vosk::IProgress> progress)
        : m_Index(index), m_SectionIDs(sectionIDs), m_pProgress(std::move(progress))
    {}

    // The exported sections by ID; the progress runs over their descriptors.
    std::vector<SectionPtrI> Sections() const
    {
        vosk::ArrayT<SectionPtrI> all;
        const Holdwell::CoPtr<KelmarIdx::ISectionCursor> cursor = m_Index.GetSectionsBegin();
        vosk::ArrayInserterT<SectionPtrI> inserter(&all);
        if (!cursor->AtEnd())
            cursor->GetNextElements(inserter, INT_MAX);
        std::vector<SectionPtrI> sections;
        // The sum is kept in 64 bits because the counts of many sections together may exceed an
        // int. It is cut to INT_MAX only when it is handed to the progress below.
        long long total = 0;
        for (int i = 0; i < all.Count(); ++i)
            if (Wanted(all[i])) {
                sections.push_back(all[i]);
                total += all[i]->GetDescriptorCount();
            }
        const KelmarIdx::Section_CompareByID byID;
        // Compare gives a three-way result, and testing it for below zero makes the strict "less"
        // that the sort requires. Sections that compare equal stay in the order of the cursor.
        std::stable_sort(sections.begin(), sections.end(), [&](const SectionPtrI& a, const SectionPtrI& b) {
            return byID.Compare(Holdwell::CoPtrC<KelmarIdx::ISection>(a),
                                Holdwell::CoPtrC<KelmarIdx::ISection>(b)) < 0;
        });
        if (m_pProgress) {
            // Without a filter the index's own descriptor count replaces the sum over the
            // sections.
            if (m_SectionIDs.Count() == 0)
                total = m_Index.GetDescriptorCount();
            m_pProgress->SetRange(0, static_cast<int>(std::min<long long>(total, INT_MAX)), 0);
        }
        return sections;
    }

    // The section's descriptors in its order, a batch at a time.
    template <class F>
    void ForEachDescriptor(const SectionPtrI& section, F visit) const
    {
        const Holdwell::CoPtr<KelmarIdx::IDescriptorCursor> cursor = section->GetDescriptorsBegin();
        while (!cursor->AtEnd()) {
            vosk::ArrayT<DescriptorPtrI> batch;
            vosk::ArrayInserterT<DescriptorPtrI> inserter(&batch);
            cursor->GetNextElements(inserter, kDescriptorBatch);
            // An empty batch ends the walk even if the cursor does not report its end; otherwise
            // the loop would never finish.
            if (batch.Count() == 0)
                break;
            for (int i = 0; i < batch.Count(); ++i)
                visit(batch[i]);
        }
    }

    // The nested descriptors of one level.
    template <class F>
    void ForEachNested(const DescriptorPtrI& descriptor, F visit) const
    {
        if (descriptor->GetNestedDescriptorCount() <= 0)
            return;
        const Holdwell::CoPtr<KelmarIdx::IDescriptorCursor> cursor = descriptor->GetNestedDescriptorsBegin();
        while (!cursor->AtEnd()) {
            // The descriptor is held in a pointer of its own and the cursor is moved on before the
            // visit, so the visitor works on an element the cursor has already left.
            const DescriptorPtrI nested = cursor->PeekDescriptor();
            cursor->MoveNext(1);
            visit(nested);
        }
    }

    // Before each descriptor and nested descriptor.
    void Step() const
    {
        // Interruption is reported by an exception, which leaves the writer and ExportIndexContent
        // before the result is moved, so the destination stays as it was. Without a progress
        // object there is nothing to count and no way to interrupt.
        if (!m_pProgress)
            return;
        int position = m_pProgress->GetPosition() + 1;
        m_pProgress->SetPosition(position);
        if (m_pProgress->IsInterrupted())
            Faulter::ThrowException(LOAD(IDS_INDEX_EXPORT_INTERRUPTED).c_str());
    }

    // The term hits in batches, each handed over in the order `less` gives.
    template <class Less, class F>
    static void ForEachHitBatch(const DescriptorPtrI& descriptor, int batchSize, Less less, F visit)
    {
        // The order holds within one batch only and starts again with the next. With a batch size
        // of 5,000, 12,000 hits may come as three sorted runs of 5,000, 5,000 and 2,000. Hits that
        // compare equal keep the cursor's order.
        const Holdwell::CoPtr<KelmarIdx::ITermHitCursor> cursor = descriptor->GetTermHitsBegin();
        while (!cursor->AtEnd()) {
            vosk::ArrayT<TermHitPtr> batch;
            vosk::ArrayInserterT<TermHitPtr> inserter(&batch);
            cursor->GetNextElements(inserter, batchSize);
            if (batch.Count() == 0)
                break;
            std::vector<TermHitPtr> hits;
            for (int i = 0; i < batch.Count(); ++i)
                hits.push_back(batch[i]);
            std::stable_sort(hits.begin(), hits.end(), less);
            visit(hits);
        }
    }

    const Index& GetIndex() const { return m_Index; }

private:
    bool Wanted(const SectionPtrI& section) const
    {
        // An empty list of IDs means every section, not none. Otherwise an ID has to be equal to
        // one in the list, and IDs that match no section are simply passed over.
        if (m_SectionIDs.Count() == 0)
            return true;
        const String id = section->GetID();
        for (int i = 0; i < m_SectionIDs.Count(); ++i)
            if (m_SectionIDs[i] == id)
                return true;
        return false;
    }

    // The index and the ID list are held by reference, so both must outlive the walk. Only the
    // progress is held by a counted pointer.
    const Index& m_Index;
    const vosk::ArrayT<String>& m_SectionIDs;
    Holdwell::CoPtr<vosk::IProgress> m_pProgress;
};

// ---- the plain formats ------------------------------------------------------------------------

class PlainWriter
{
public:
    using TextStream = Holdwell::CoPtr<Streams::TextWriteStreamT<char>>;

    PlainWriter(const ExportWalk& walk, KelmarIdx::ExportFormatType format,
                vosk::IServiceEnvironment* environment, TextStream stream)
        : m_Walk(walk), m_Format(format), m_pEnvironment(environment), m_pStream(std::move(stream))
    {}

    void Write()
    {
        // The index list writes one line per descriptor and no hits. The other formats follow each
        // descriptor line with its hits, and the nested descriptors come after those, so the hits
        // of a parent are never mixed with those of its children.
        for (const SectionPtrI& section : m_Walk.Sections()) {
            const String id = section->GetID();
            m_Walk.ForEachDescriptor(section, [&](const DescriptorPtrI& descriptor) {
                m_Walk.Step();
                if (m_Format == KelmarIdx::etKelmar3IndexList)
                    Line(Number(descriptor->GetTermHitCount(), "%4d") + u" " + id + u" " +
                         Blanked(descriptor->GetTermUnitText(), false));
                else
                    WriteDescriptor(section, id, descriptor);
                m_Walk.ForEachNested(descriptor, [&](const DescriptorPtrI& nested) {
                    m_Walk.Step();
                    if (m_Format == KelmarIdx::etKelmar3IndexList) {
                        Line(Number(nested->GetTermHitCount()) + u" " + id + u" " +
                             nested->GetTermUnitText());
                        return;
                    }
                    Line(id + u" " + section->GetDisplayLabel() + u": " + nested->GetTermUnitText());
                    WriteHits(nested);
                });
            });
        }
    }

private:
    void Line(const String& text) { LineOem(ToOem(text)); }
    void LineOem(const Narrow& text)
    {
        m_pStream->WriteString(text);
        m_pStream->WriteEndOfLine();
    }

    void WriteDescriptor(const SectionPtrI& section, const String& id, const DescriptorPtrI& descriptor)
    {
        // Write has dealt with the index list before this call, and etXML goes to XMLWriter. The
        // check stops any further format value from being written as if it were one of these two.
        KELMARIDXSTREAM_EXPORT_ASSERT(m_Format == KelmarIdx::etKelmar3Plain ||
                                          m_Format == KelmarIdx::etKelmar4Plain,
                                      "type == KelmarIdx::etKelmar3Plain");
        String term = descriptor->GetTermUnitText();
        // Trimming applies to every term of this format, whether or not KeyRule changed it. In
        // etKelmar4Plain the term keeps its outer blanks.
        if (m_Format == KelmarIdx::etKelmar3Plain)
            term = Trimmed(KeyRule(term));
        Line(id + u" " + section->GetDisplayLabel() + (IsReliable(descriptor) ? u"" : u"<cand>") + u": " +
             term);
        WriteHits(descriptor);
    }

    // A term that is the key of an existing document: blanks, its number and suffix.
    String KeyRule(const String& term) const
    {
        const KelmarDef::DocKey key{Textura::LightStringT<char16_t>(term)};
        const String type = key.GetType();
        // This test needs only the parsed key and comes before any service is asked for. Terms
        // that return here cost no lookup and need no environment.
        if (type == term)
            return term;
        const Holdwell::CoPtr<KelmarDoc::ISession> session = Environment().GetService<KelmarDoc::ISession>();
        Holdwell::CoPtrC<KelmarDef::IDocumentDef> documentDef;
        // The order of the tests matters: DocumentExists gets the definition only once it has been
        // found and is not null. If any test fails, the term is written unchanged.
        if (!session->GetDefinitionSet()->FindDocumentDef(type, documentDef) || documentDef.IsNull() ||
            !session->GetDocumentService()->DocumentExists(documentDef, key, false))
            return term;
        const String suffix = key.GetSuffix();
        // The suffix is cut to 32 characters. The eight leading blanks are removed again by
        // Trimmed in WriteDescriptor, so number "123" with suffix "A" ends up as "123A".
        return String(u"        ") + key.GetNumber() + String(suffix.c_str(), std::min(suffix.Length(), 32));
    }

    void WriteHits(const DescriptorPtrI& descriptor)
    {
        // The line is declared outside the batches, so a line begun in one batch is continued by
        // the next, and a batch boundary does not show as a line break.
        Narrow line;
        // The position is not part of the hit but is looked up in the index through its block
        // info. The sort calls this twice per comparison, so its cost counts for descriptors with
        // many hits.
        const auto position = [&](const TermHitPtr& hit) {
            BlockInfoPtr blockInfo;
            m_Walk.GetIndex().FindBlockInfoByID(hit->GetBlockInfoID(), blockInfo);
            return blockInfo->GetRelativePos();
        };
        ExportWalk::ForEachHitBatch(
            descriptor, kPlainHitBatch,
            [&](const TermHitPtr& a, const TermHitPtr& b) { return position(a) < position(b); },
            [&](const std::vector<TermHitPtr>& hits) {
                // The batch is sorted by rising position and then read from its end: positions 3,
                // 10 and 7 are sorted to 3, 7, 10 and written as 10, 7, 3. Hits at the same
                // position therefore come out in the reverse of the cursor's order.
                for (auto hit = hits.rbegin(); hit != hits.rend(); ++hit) {
                    const Narrow entry = ToOem(Entry(*hit, position(*hit)));
                    // A line of 100 characters takes an entry of 49, but one of 50 reaches the
                    // limit: the line is written out and the entry starts the next one. An entry
                    // is never split, so a long one can exceed the limit by itself.
                    if (line.Length() + entry.Length() >= kLineLimit) {
                        LineOem(line);
                        line = entry;
                        continue;
                    }
                    if (!line.IsEmpty())
                        line += "    ";
                    line += entry;
                }
            });
        // The loop writes a line only when the next entry does not fit, so the last one is still
        // pending here. For a descriptor without hits this is the single empty line.
        LineOem(line);
    }

    String Entry(const TermHitPtr& hit, int relativePosition) const
    {
        if (m_Format == KelmarIdx::etKelmar3Plain) {
            String entry = Blanked(hit->GetDocKey(), true);
            if (relativePosition >= 1)
                entry += u":" + Number(relativePosition, "%04d");
            return entry;
        }
        // The name is asked for anew for every hit, even when several hits lie in the same
        // document, which makes this format much more dependent on the database than
        // etKelmar3Plain.
        return Blanked(hit->GetBlockKey(), true) + u" (" + LastChanger(hit->GetDocKey()) + u")";
    }

    // The name of the user who changed the document last, asked of the database.
    String LastChanger(const String& docKeyText) const
    {
        const String changer =
            KelmarDoc::GetDocTableValue(Holdwell::CoPtr<vosk::IServiceEnvironment>(&Environment(), true),
                                        KelmarDef::DocKey(Textura::LightStringT<char16_t>(docKeyText)),
                                        u"SELECT CHANGERID FROM {", u"} WHERE DOCKEY =?");
        // Without a recorded changer the loaded text for an unknown user stands in for the name,
        // and the user service is not asked.
        if (changer.IsEmpty())
            return LOAD(IDS_UNKNOWN_USER);
        String name;
        KelmarUser::UserIDToName(
            KelmarUser::UserServicePtrC(Environment().GetService<KelmarUser::IUserService>()),
            KelmarUser::UserID(changer), name);
        return name;
    }

    vosk::IServiceEnvironment& Environment() const
    {
        // The pointer is tested on use and not in the constructor, so an export that needs no
        // service, such as the index list, also runs without an environment.
        if (!m_pEnvironment)
            vosk::ThrowException_UnsupportedService("vosk::IServiceEnvironment");
        return *m_pEnvironment;
    }

    const ExportWalk& m_Walk;
    KelmarIdx::ExportFormatType m_Format;
    // This is a plain pointer that is not owned and may be null; it has to stay valid while Write
    // runs.
    vosk::IServiceEnvironment* m_pEnvironment;
    TextStream m_pStream;
};

// ---- the XML format ---------------------------------------------------------------------------

class XMLWriter
{
public:
    XMLWriter(const ExportWalk& walk, bool termsOnly, vosk::IXMLWriteStreamPtr xml)
        : m_Walk(walk), m_bTermsOnly(termsOnly), m_pXML(std::move(xml))
    {}

    void Write()
    {
        m_pXML->StartDocument();
        m_pXML->OpenElement(u"Index");
        for (const SectionPtrI& section : m_Walk.Sections()) {
            m_pXML->OpenElement(u"Section");
            // Attributes belong to the start tag, so they must all be written before the first
            // child element is opened. The same holds for the elements in WriteDescriptor.
            Attribute(u"ID", section->GetID());
            Attribute(u"L", section->GetDisplayLabel());
            Attribute(u"C", Number(section->GetDescriptorCount()));
            Attribute(u"T", KelmarDef::EnumToStringW(section->GetType()));
            m_Walk.ForEachDescriptor(section, [&](const DescriptorPtrI& descriptor) {
                m_Walk.Step();
                WriteDescriptor(descriptor);
            });
            m_pXML->CloseElement();
        }
        m_pXML->CloseElement();
    }

private:
    void Attribute(const char16_t* name, const String& value)
    {
        m_pXML->WriteAttribute(name, Textura::LightStringT<char16_t>(value.c_str(), value.Length()));
    }

    void WriteDescriptor(const DescriptorPtrI& descriptor)
    {
        m_pXML->OpenElement(u"Ds");
        Attribute(u"T", descriptor->GetTermUnitText());
        // With terms only, an element carries just its T attribute. Nested descriptors and hits
        // are left out, and the progress then advances for top-level descriptors alone.
        if (!m_bTermsOnly) {
            Attribute(u"ID", Number(descriptor->GetID()));
            Attribute(u"C", Number(descriptor->GetTermHitCount()));
            if (!IsReliable(descriptor))
                Attribute(u"Rl", u"false");
            if (descriptor->GetNestedDescriptorCount() > 0)
                Attribute(u"NC", Number(descriptor->GetNestedDescriptorCount()));
            // Nested elements come before the descriptor's own hits. The walk goes down one level
            // only: a nested descriptor with children of its own shows their number in NC, but the
            // children are not written.
            m_Walk.ForEachNested(descriptor, [&](const DescriptorPtrI& nested) {
                m_Walk.Step();
                m_pXML->OpenElement(u"Ds");
                Attribute(u"ID", Number(nested->GetID()));
                Attribute(u"T", nested->GetTermUnitText());
                Attribute(u"C", Number(nested->GetTermHitCount()));
                if (nested->GetNestedDescriptorCount() > 0)
                    Attribute(u"NC", Number(nested->GetNestedDescriptorCount()));
                WriteHits(nested);
                m_pXML->CloseElement();
            });
            WriteHits(descriptor);
        }
        m_pXML->CloseElement();
    }

    void WriteHits(const DescriptorPtrI& descriptor)
    {
        ExportWalk::ForEachHitBatch(
            descriptor, kXMLHitBatch,
            [](const TermHitPtr& a, const TermHitPtr& b) {
                return a->CompareDocKey(Holdwell::CoPtrC<KelmarIdx::ITermHit>(b)) < 0;
            },
            [&](const std::vector<TermHitPtr>& hits) {
                for (const TermHitPtr& hit : hits) {
                    m_pXML->OpenElement(u"Pt");
                    Attribute(u"DK", hit->GetDocKey());
                    Attribute(u"BK", hit->GetBlockKey());
                    Attribute(u"Ph", hit->GetTermPath());
                    if (hit->GetTermAdjacency() > 0)
                        Attribute(u"Adj", Number(hit->GetTermAdjacency()));
                    m_pXML->CloseElement();
                }
            });
    }

    const ExportWalk& m_Walk;
    bool m_bTermsOnly;
    vosk::IXMLWriteStreamPtr m_pXML;
};

// ---- the files ----------------------------------------------------------------------------------

// A new file of its own, readable and writable by its owner alone; a link planted
// under the name is never followed.
bool CreateExclusive(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        // Only a name already in use returns false, which tells the caller to try another. Any
        // other error throws; if it returned false too, the loop in CreateTemporaryFile would go
        // on forever, for example when the folder is missing.
        if (errno == EEXIST)
            return false;
        FailErrno(errno, path);
    }
    ::close(fd);
    return true;
}

// "IndexExport<time stamp>.xml" in the folder for temporary files, a GUID added
// when that name is taken.
String CreateTemporaryFile()
{
    Chronel::DateTime now;
    now.GetCurrentDateTime();
    const String name = Pathwise::AddTimeStampToFileName(
        Pathwise::CombineDirFileName(Pathwise::GetTempFolder(), u"IndexExport.xml"), now);
    if (CreateExclusive(Pathwise::NativePath(name)))
        return name;
    for (;;) {
        // Four characters are cut, the length of ".xml", so that the GUID goes before the
        // extension: "a.xml" becomes "a-<GUID>.xml". Each round takes a new GUID, so a second
        // collision only costs another try.
        const String unique = String(name.c_str(), name.Length() - 4) + u"-" + NewGuidText() + u".xml";
        if (CreateExclusive(Pathwise::NativePath(unique)))
            return unique;
    }
}

// The complete result takes the destination's place in one step: a rename, or on
// another file system a durable copy committed over it. The destination is never
// deleted first.
bool MoveOver(const String& temporary, const String& destination)
{
    const std::string from = Pathwise::NativePath(temporary);
    const std::string to = Pathwise::NativePath(destination);
    if (::rename(from.c_str(), to.c_str()) == 0)
        return true;
    // Only the "different file system" error is answered with a copy. Any other failure of the
    // rename, such as a missing right, is reported to the caller with both files left in place.
    if (errno != EXDEV)
        return false;
    Faulter::ExceptionInfoPtr error;
    // The call turns an exception from the copy into `error`, so a failed copy becomes a plain
    // false. The temporary file is removed only after the copy has succeeded, because until then
    // it is the only complete result.
    Faulter::SafeExecuteCall([&] { Pathwise::CopyFile(temporary, destination, true); }, error);
    if (!error.IsNull())
        return false;
    ::unlink(from.c_str());
    return true;
}

} // namespace

void ExportIndexContent(const Index& index, KelmarIdx::ExportFormatType format, const String& destination,
                        vosk::IServiceEnvironment* environment, const vosk::ArrayT<String>& sectionIDs,
                        Holdwell::CoPtr<vosk::IProgress> progress, bool termsOnly)
{
    // Everything is written to the temporary file first, so an error or an interruption during the
    // export never leaves a half-written destination.
    const String temporary = CreateTemporaryFile();
    {
        // The file is opened as an existing one because CreateTemporaryFile has just created it;
        // creating it again here would give up the exclusive claim to the name.
        const Holdwell::CoPtr<Streams::FileTextWriteStreamT<char>> file =
            Streams::FileTextWriteStreamT<char>::Create(temporary, Streams::amRead | Streams::amWrite,
                                                        Streams::crOpenExisting, Streams::smShareRead, true);
        // The progress is moved into the walk and must not be used after this. The writers keep a
        // reference to the walk, which is why it is a named object that outlives them.
        const ExportWalk walk(index, sectionIDs, std::move(progress));
        if (format == KelmarIdx::etXML) {
            XMLWriter(
                walk, termsOnly,
                vosk::CreateXMLWriteStream(Holdwell::CoPtr<Streams::TextWriteStreamT<char>>(file), kUtf8))
                .Write();
        } else {
            PlainWriter(walk, format, environment, Holdwell::CoPtr<Streams::TextWriteStreamT<char>>(file))
                .Write();
        }
        // The file is closed, and its stream released at the end of the block, before MoveOver
        // renames or copies it, so that no written text is still held back in the stream.
        file->Close();
    }
    // The temporary file is kept when the move fails, and the message receives both paths, so the
    // finished export can still be found.
    if (!MoveOver(temporary, destination))
        Faulter::ThrowException(LOAD(IDS_INDEX_EXPORT_CANT_MOVE_FILE).c_str(), destination, temporary);
}

} // namespace KelmarIdxStream
