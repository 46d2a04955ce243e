// Any bytes as the body of a server's answer, read by the envelope reader (a request
// without output), by the logon's reader, by the readers of the document requests
// (document information, query count, key, access information) and by those of the
// lock, status, index, word-list and transfer requests, by those of the history
// requests (over a history table of the definitions, its language German) and by those
// of the task, selection and anchor requests: every outcome is a result or
// an error of the system's family. The first byte chooses the reader (bits 2 to 6; 0
// leaves the choice to bit 0: the logon or the envelope alone) and the encoding
// (bit 1). The downloads inflate into memory and into a file of a temporary folder,
// at most 1 MiB each.
#include "numbereddefinitions.h"
#include "responsebody.h"

#include <Faulter_Exceptions.h>
#include <Holdwell_RefObject.h>
#include <kelmardoc_documentproxy.h>
#include <kelmarnetcli_netconnection.h>
#include <kelmarnetcli_nethistoryblobtable.h>
#include <kelmarnetcli_request_changedocumentlockstate.h>
#include <kelmarnetcli_request_changedocumentstatus.h>
#include <kelmarnetcli_request_discoverindexes.h>
#include <kelmarnetcli_request_documentexists.h>
#include <kelmarnetcli_request_downloaddatalog.h>
#include <kelmarnetcli_request_downloaddefinitionset.h>
#include <kelmarnetcli_request_fieldvalues.h>
#include <kelmarnetcli_request_findhistoryblobbyid.h>
#include <kelmarnetcli_request_getdefaultpositivewords.h>
#include <kelmarnetcli_request_getdefaultstopwords.h>
#include <kelmarnetcli_request_getdefaultsynonymset.h>
#include <kelmarnetcli_request_getdocumentaccessinfo.h>
#include <kelmarnetcli_request_getdocumentcountex.h>
#include <kelmarnetcli_request_getdocumenthistorycount.h>
#include <kelmarnetcli_request_getdocumentkey.h>
#include <kelmarnetcli_request_getdocumentstatus.h>
#include <kelmarnetcli_request_getdocumentusers.h>
#include <kelmarnetcli_request_gethistoryblob.h>
#include <kelmarnetcli_request_gethistoryblobbytes.h>
#include <kelmarnetcli_request_gethistoryblobs.h>
#include <kelmarnetcli_request_gethistoryinfos.h>
#include <kelmarnetcli_request_getkeyrange.h>
#include <kelmarnetcli_request_getselectdocumentsfile.h>
#include <kelmarnetcli_request_indexdescriptorcursor_getedgestatus.h>
#include <kelmarnetcli_request_indexgetsectioncount.h>
#include <kelmarnetcli_request_keepalive.h>
#include <kelmarnetcli_request_logon.h>
#include <kelmarnetcli_request_mergeuserkeyranges.h>
#include <kelmarnetcli_request_openindex.h>
#include <kelmarnetcli_request_selectdocumentproxies.h>
#include <kelmarnetcli_request_selectdocumentsphase1.h>
#include <kelmarnetcli_request_taskstatus.h>
#include <kelmarnetcli_request_translatedocumentanchor.h>

#include <KelmarDef_DefinitionSet.h>
#include <KelmarDef_DocumentDef.h>
#include <KelmarDef_FieldDef.h>
#include <KelmarIdx_Synonyms.h>
#include <Streams_DynamicMemStreams.h>
#include <kelmardoc_documentqueries.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include <unistd.h>

namespace {

namespace R = KelmarNetCli::Requests;
template <class T>
using Object = Holdwell::AutoObject<T, Holdwell::RefObject>;

// The definitions of the query and the field.
const KelmarDef::DefinitionSetPtr& Definitions()
{
    // Every caller gets the one set that NumberedDefinitions() hands out, so the query, the field
    // lookup and the range query of case 31 refer to the same definitions.
    return KelmarNetCliFuzz::NumberedDefinitions();
}

// The query the count by query is made with: one type of its own.
Holdwell::AutoPtrC<KelmarDoc::DocumentQuery> Query()
{
    // Each call builds a new query over the shared definitions, so no input meets a query object
    // that an earlier input's request has used. A missing "DOC" type aborts here: that is broken
    // set-up, not an outcome of the input, and must not pass silently.
    const KelmarDef::DefinitionSetPtr& set = Definitions();
    Holdwell::CoPtrC<KelmarDef::IDocumentDef> def;
    if (!set->FindDocumentDef(u"DOC", def))
        std::abort();
    return Holdwell::AutoPtrC<KelmarDoc::DocumentQuery>(new KelmarDoc::DocumentSelectQuery(
        def, Holdwell::CoPtrC<Askwell::IFilter>(), Textura::StringT<char16_t>(), KelmarDoc::arRead,
        KelmarDoc::DocAdditionCriterionEnum(0)));
}

// The local definition file the definition-set answers replace, in a folder of its
// own that goes with the process.
class DefinitionFolder
{
public:
    // Creates the folder and works out the path inside it; the file itself is not created here.
    // The constructor aborts when the folder can't be made, so a constructed object has a folder
    // of its own.
    DefinitionFolder()
    {
        // A writable array and not a pointer to the literal, because mkdtemp replaces the six X
        // characters in place with the unique part of the name.
        char folder[] = "/tmp/fuzz-kelmarnetcli-XXXXXX";
        if (!::mkdtemp(folder))
            std::abort();
        m_Folder = folder;
        const std::string file = m_Folder + "/Archiv.xml";
        // The path is joined as narrow text, then turned into the 16-bit string that the download
        // request takes.
        m_File = Textura::StringT<char16_t>(Textura::StringT<char>(file.c_str()));
    }
    ~DefinitionFolder()
    {
        // The file and any temporary file a replacement left.
        std::error_code ignored;
        // The error_code overload reports a failure through its argument instead of throwing. That
        // matters in a destructor, where an escaping exception would end the process.
        std::filesystem::remove_all(m_Folder, ignored);
    }
    const Textura::StringT<char16_t>& File() const { return m_File; }

private:
    // Kept beside the file path because the destructor removes the whole folder, not just the one
    // file.
    std::string m_Folder;
    Textura::StringT<char16_t> m_File;
};

// The folder is made on the first call, which comes only from case 14, so a run that never reaches
// that case leaves the disk alone. The static object keeps the returned reference valid between
// inputs. The path also stays the same, so an answer can meet the file that an earlier one left.
const Textura::StringT<char16_t>& DefinitionFile()
{
    static const DefinitionFolder folder;
    return folder.File();
}

// 1,048,576 bytes, about sixteen times the largest body ResponseBody::Of lets through (65,535
// bytes). It keeps a small body that inflates enormously from using up memory or disk. Cases 13
// and 14 must set it before they read.
constexpr std::uint64_t kDownloadLimit = 1 << 20;

// The history answers, each over a table of its own; what a reader must leave: a list
// with its result flag has an element, a lookup not found has no record, the bytes
// of an answer not found are the caller's as they were.
void HistoryAnswer(int kind, const char* body, int length, Markwell::XMLEncoding encoding,
                   const Vexbind::COMID& id, const KelmarDef::DocKey& key)
{
    // There is no try block here: an error of the system's family raised by a reader passes to the
    // handler in LLVMFuzzerTestOneInput, and the checks after that read are skipped. The checks
    // therefore speak only of reads that returned.
    const KelmarNetCli::NetConnectionPtr& connection = KelmarNetCliFuzz::Connection();
    // Made anew for each answer, so nothing a reader stores in the table carries over to the next
    // input. Only the connection and the German definition set below are shared between calls.
    const KelmarNetCli::NetHistoryBlobTablePtr table(new KelmarNetCli::NetHistoryBlobTable(false));
    table->SetHistoryBaseTable(u"t");
    // Built once and then shared by the tables of all calls. The lambda sets the language before
    // the set becomes reachable through a const pointer, and nothing here changes it later.
    static const Holdwell::CoPtrC<KelmarDef::IDefinitionSet> german = [] {
        const KelmarDef::DefinitionSetPtr set = KelmarDef::CreateDefinitionSet(false);
        set->SetLanguage(1031);
        return Holdwell::CoPtrC<KelmarDef::IDefinitionSet>(set);
    }();
    table->SetDefinitionSet(german);
    // Receives 24 to 29 from the caller's switch. The default branch therefore stands for 29
    // alone; a new number added to the caller's group would land there too unless it gets a case
    // of its own.
    switch (kind) {
    case 24: {
        Object<R::GetDocumentHistoryCount::Request> count(connection.Get(), key);
        count.SetRequestID(id);
        count.DoReadResponse(body, length, encoding);
        break;
    }
    case 25: {
        vosk::ArrayT<Holdwell::AutoPtr<KelmarDoc::HistoryInfo>> infos;
        // The inserter works on the array through a pointer, and the request is given the
        // inserter. Declaring them in the order array, inserter, request destroys them in reverse,
        // so neither is left pointing at something already gone.
        vosk::ArrayInserterT<Holdwell::AutoPtr<KelmarDoc::HistoryInfo>> inserter(&infos);
        Object<R::GetHistoryInfos::Request> list(connection.Get(), inserter, table, key, false);
        list.SetRequestID(id);
        list.DoReadResponse(body, length, encoding);
        // A true result with an empty list would tell a caller there is history and then give
        // none. The opposite, a false result with elements already inserted, is not treated as an
        // error here.
        if (list.GetResult() && infos.Count() == 0)
            std::abort();
        break;
    }
    case 26: {
        vosk::ArrayT<Holdwell::AutoPtr<KelmarDoc::HistoryBlob>> blobs;
        vosk::ArrayInserterT<Holdwell::AutoPtr<KelmarDoc::HistoryBlob>> inserter(&blobs);
        Object<R::GetHistoryBlobs::Request> list(connection.Get(), inserter, table, key, true);
        list.SetRequestID(id);
        list.DoReadResponse(body, length, encoding);
        // The same rule as for the infos: a true flag needs at least one blob in the array.
        if (list.GetResult() && blobs.Count() == 0)
            std::abort();
        break;
    }
    case 27: {
        Object<R::GetHistoryBlob::Request> lookup(connection.Get(), table, key, Chronel::DateTime());
        lookup.SetRequestID(id);
        lookup.DoReadResponse(body, length, encoding);
        // Checked in one direction: a result of false must come with a null blob. A true result is
        // accepted whatever the blob is.
        if (!lookup.GetResult() && !lookup.GetBlob().IsNull())
            std::abort();
        break;
    }
    case 28: {
        // The seed id does double duty, as the id of the blob looked for and, in the next line, as
        // the id of the request.
        Object<R::FindHistoryBlobByID::Request> lookup(connection.Get(), table, id);
        lookup.SetRequestID(id);
        lookup.DoReadResponse(body, length, encoding);
        if (!lookup.GetResult() && !lookup.GetBlob().IsNull())
            std::abort();
        break;
    }
    default: {
        vosk::ArrayT<unsigned char> bytes;
        // A marker byte that makes any change to the caller's array visible. If a reader emptied
        // the array and then reported "not found", the count would be 0 instead of 1 and the check
        // below would abort; a replaced byte would fail the comparison with 0xEE.
        bytes.Add(0xEE);
        Object<R::GetHistoryBlobBytes::Request> download(
            connection.Get(), KelmarNetCli::NetHistoryBlobTablePtrC(table), id, bytes);
        download.SetRequestID(id);
        download.DoReadResponse(body, length, encoding);
        if (!download.GetResult() && (bytes.Count() != 1 || bytes[0] != 0xEE))
            std::abort();
    }
    }
}

} // namespace

// Decodes the first byte, builds one request, feeds it the rest of the input and checks what it
// holds afterwards. For example, 0x62 gives (0x62 >> 2) & 31 = 24 with bit 1 set: the history
// count, read as UTF-16. Bit 7 has no effect, so 0x84 selects the same reader and encoding as
// 0x04, case 1 in UTF-8.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::optional<KelmarNetCliFuzz::ResponseBody> input =
        KelmarNetCliFuzz::ResponseBody::Of(data, size, 2);
    // This has to come before the switch, which reads data[0]: an empty input has no first byte.
    // An input of one byte goes on, with a body of length 0.
    if (!input)
        return 0;
    // The names refer to the members of input, and body points into the fuzzer's own buffer
    // without a copy, so none of them may be kept beyond this call.
    const auto& [body, length, encoding] = *input;
    const KelmarNetCli::NetConnectionPtr& connection = KelmarNetCliFuzz::Connection();
    // Each request is given this fixed id before it reads, so a seed's answer matches the request
    // whichever case the first byte selects. A new case needs the same SetRequestID call ahead of
    // DoReadResponse.
    const Vexbind::COMID& id = KelmarNetCliFuzz::SeedRequestID();
    const KelmarDef::DocKey key(u"DOC     00000001");
    try {
        // Built inside the try block for every input, though only cases 5 and 6 use it.
        const KelmarDoc::KeyRange range(KelmarDef::BlockKey(u"DOC     00000001"),
                                        KelmarDef::BlockKey(u"DOC     00000009"));
        // The numbers are part of the input format: giving a case another number changes which
        // reader the saved inputs reach. The labels 1 to 31 are all taken, so default means 0 and
        // a further reader needs more than these five bits.
        switch ((data[0] >> 2) & 31) {
        case 1: {
            Object<R::DocumentExists::Request> exists(connection.Get(), Textura::StringT<char16_t>(u"DOC"),
                                                      key);
            exists.SetRequestID(id);
            // An answer read has its value: "Value" is required.
            if (exists.DoReadResponse(body, length, encoding) && exists.GetValue().IsEmpty())
                std::abort();
            // Both conversions run even when the read returned false, and their values are
            // dropped. What counts is that arbitrary text in the value leads to a number, a truth
            // value or an error of the system's family.
            exists.GetValueAsInt();
            exists.GetValueAsBool();
            break;
        }
        case 2: {
            Object<R::GetDocumentCountEx::Request> count(connection.Get(), Query());
            count.SetRequestID(id);
            count.DoReadResponse(body, length, encoding);
            break;
        }
        case 3: {
            Object<R::GetDocumentKey::RequestMin> min(connection.Get(), Textura::StringT<char16_t>(u"DOC"),
                                                      Holdwell::CoPtrC<Askwell::IFilter>());
            // Only the request for the smallest key is read here. No condition is placed on the
            // key; the read just has to return or raise an error of the family.
            min.SetRequestID(id);
            min.DoReadResponse(body, length, encoding);
            break;
        }
        case 4: {
            Object<R::GetDocumentAccessInfo::Request> access(connection.Get(), key);
            access.SetRequestID(id);
            // Success comes only with both parts: the permissions are there.
            if (access.DoReadResponse(body, length, encoding) && access.GetPermissions().IsNull())
                std::abort();
            KelmarDoc::DocumentLockInfo lock;
            // Called whatever the read returned, so the lock information must also be retrievable
            // after an answer that was refused without an exception.
            access.GetLockInfo(lock);
            break;
        }
        case 5: {
            Object<R::ChangeDocumentLockState::Request> lock(connection.Get(), KelmarDoc::lsReadOnly, false,
                                                             range, Holdwell::CoPtrC<Askwell::IFilter>());
            lock.SetRequestID(id);
            lock.DoReadResponse(body, length, encoding);
            break;
        }
        case 6: {
            Object<R::ChangeDocumentStatus::Request> status(connection.Get(), KelmarDoc::dsReviewed, false,
                                                            false, range,
                                                            Holdwell::CoPtrC<Askwell::IFilter>());
            status.SetRequestID(id);
            status.DoReadResponse(body, length, encoding);
            break;
        }
        case 7: {
            Object<R::GetDocumentStatus::Request> status(connection.Get(), key);
            status.SetRequestID(id);
            // A status read is one of the four.
            if (status.DoReadResponse(body, length, encoding) &&
                (!status.IsStatusReceived() || status.GetStatus() < 0 || status.GetStatus() > 3))
                std::abort();
            break;
        }
        case 8: {
            Object<R::GetDocumentClients::Request> clients(connection.Get(), key, KelmarDoc::dctEdit);
            clients.SetRequestID(id);
            clients.DoReadResponse(body, length, encoding);
            // The loop does not depend on the result of the read, so entries collected by a read
            // that returned false must have an ID as well.
            for (auto it = clients.GetUserIDs(); !it.AtEnd(); it.Next())
                if (it.c_At().Get().IsEmpty())
                    std::abort(); // "ID" is required
            break;
        }
        case 9: {
            // The request gets a pointer to this array and fills it, so the array is declared
            // first and outlives the request.
            R::DiscoverIndexes::Request::Proxies proxies;
            Object<R::DiscoverIndexes::Request> discover(connection.Get(), &proxies);
            discover.SetRequestID(id);
            discover.DoReadResponse(body, length, encoding);
            // Every proxy in the array must carry both its own ID and that of its index
            // definition, even if the read returned false.
            for (int i = 0; i < proxies.Count(); ++i)
                if (proxies[i]->GetID().IsEmpty() || proxies[i]->GetIndexDefID().IsEmpty())
                    std::abort();
            break;
        }
        case 10: {
            Object<R::GetDefaultPositiveWords::Request> words(connection.Get());
            words.SetRequestID(id);
            words.DoReadResponse(body, length, encoding);
            break;
        }
        case 11: {
            Object<R::GetDefaultStopWords::Request> words(connection.Get());
            words.SetRequestID(id);
            words.DoReadResponse(body, length, encoding);
            break;
        }
        case 12: {
            // The set is new for each input and is reached only through the request, so words from
            // one answer can't mix with those of the next.
            Object<R::GetDefaultSynonymSet::Request> synonyms(
                connection.Get(), KelmarIdx::SynonymSetPtr(new KelmarIdx::SynonymSet(false)));
            synonyms.SetRequestID(id);
            synonyms.DoReadResponse(body, length, encoding);
            break;
        }
        case 13: {
            // The local pointer stays beside the one given to the request, because the size is
            // read from the stream afterwards.
            const auto target = Streams::DynamicMemWriteStream::Create();
            Object<R::DownloadDataLog::Request> log(connection.Get(), Chronel::DateTime(),
                                                    Streams::IWriteStreamPtr(target));
            log.SetRequestID(id);
            log.SetOutputLimit(kDownloadLimit);
            log.DoReadResponse(body, length, encoding);
            // Exactly 1,048,576 bytes still pass; one more aborts. An answer that makes the reader
            // raise an error skips this check, as the exception leaves the case first.
            if (static_cast<std::uint64_t>(target->GetByteSize()) > kDownloadLimit)
                std::abort();
            break;
        }
        case 14: {
            Object<R::DownloadDefinitionSet::Request> definitions(connection.Get(), DefinitionFile());
            definitions.SetRequestID(id);
            // Unlike the log in memory, the size written is not checked afterwards; the limit is
            // what bounds the file on disk.
            definitions.SetOutputLimit(kDownloadLimit);
            definitions.DoReadResponse(body, length, encoding);
            break;
        }
        case 15: {
            // The field comes from the shared definitions; the query pointer is empty, so the
            // values are asked for without a query object.
            Object<R::FieldValues::Request> values(connection.Get(),
                                                   KelmarDef::GetFieldDef(Definitions(), u"DOC/NUM"), 1031,
                                                   Holdwell::CoPtrC<Askwell::IQuery>());
            values.SetRequestID(id);
            values.DoReadResponse(body, length, encoding);
            break;
        }
        case 16: {
            Object<R::GetKeyRange::Request> keys(connection.Get(), 10);
            keys.SetRequestID(id);
            keys.DoReadResponse(body, length, encoding);
            break;
        }
        case 17: {
            Object<R::MergeUserKeyRanges::Request> merge(connection.Get(), KelmarUser::UserID(u"U-KIM"),
                                                         R::MergeUserKeyRanges::Request::RangeArray());
            merge.SetRequestID(id);
            // Every range read belongs to the request's user.
            if (merge.DoReadResponse(body, length, encoding)) {
                // The ranges are fetched only after a read that returned true; after a false one
                // nothing is expected of them.
                const R::MergeUserKeyRanges::Request::RangeArray ranges = merge.GetUserKeyRanges();
                for (int i = 0; i < ranges.Count(); ++i)
                    if (ranges[i]->GetUserID().Get().Length() != 5)
                        std::abort();
            }
            break;
        }
        // The six history readers share one call, because they all need the table and definition
        // set that HistoryAnswer prepares. The selector is computed again with the same expression
        // as in the switch, so a change to one must be made to the other.
        case 24:
        case 25:
        case 26:
        case 27:
        case 28:
        case 29:
            HistoryAnswer((data[0] >> 2) & 31, body, length, encoding, id, key);
            break;
        case 19: {
            Object<R::OpenIndex::Request> open(connection.Get(), Textura::StringT<char16_t>(u"I1"));
            open.SetRequestID(id);
            // An opened index names its definition.
            if (open.DoReadResponse(body, length, encoding) && open.GetIndexDefID().IsEmpty())
                std::abort();
            break;
        }
        case 20: {
            Object<R::IndexGetSectionCount::Request> count(connection.Get(),
                                                           Textura::StringT<char16_t>(u"I1"));
            count.SetRequestID(id);
            count.DoReadResponse(body, length, encoding);
            break;
        }
        case 21: {
            // "c1" merely stands in the request as the cursor's name; no cursor is opened for it,
            // as just the answer is read.
            Object<R::IndexDescriptorCursorGetEdgeStatus::Request> edges(connection.Get(),
                                                                         Textura::StringT<char16_t>(u"c1"));
            edges.SetRequestID(id);
            // A status read is one of the four.
            if (edges.DoReadResponse(body, length, encoding) &&
                (edges.GetStartEdgeStatus() > KelmarNet::cesAfterEdge ||
                 edges.GetEndEdgeStatus() > KelmarNet::cesAfterEdge))
                std::abort();
            break;
        }
        // The task and selection answers.
        case 18: {
            // The seed id serves as the task's id and as the request's id.
            Object<R::TaskStatus::Request> status(connection.Get(), id);
            status.SetRequestID(id);
            status.DoReadResponse(body, length, encoding);
            break;
        }
        case 22: {
            Object<R::SelectDocumentsPhase1::Request> phase1(connection.Get(), Query());
            phase1.SetRequestID(id);
            // An answer read names its task.
            if (phase1.DoReadResponse(body, length, encoding) && phase1.GetTaskID().IsEmpty())
                std::abort();
            break;
        }
        case 23: {
            // DecodePieces is not called, so this covers the reader that keeps the text. The
            // comparison with the decoding reader is made in selectdownload_fuzz.cpp.
            Object<R::GetSelectDocumentsFile::Request> piece(connection.Get(), id);
            piece.SetRequestID(id);
            piece.DoReadResponse(body, length, encoding);
            break;
        }
        case 30: {
            // Lets the proxies go as they arrive: here only the reading counts. What reaches an
            // inserter, and in which order, is compared in selectproxies_fuzz.cpp. The inserter
            // and the factory are declared before the request so that they outlive it.
            struct Dropped : KelmarDoc::DocumentProxyInserter
            {
                void Add(KelmarDoc::DocumentProxyPtr, DocumentInfoPtr) override {}
                void Alloc(int) override {}
                void Reset() override {}
            } inserter;
            KelmarDoc::DocumentProxyFactory factory;
            Object<R::SelectDocumentProxies::Request> proxies(connection.Get(), inserter, factory, Query());
            proxies.SetRequestID(id);
            proxies.DoReadResponse(body, length, encoding);
            break;
        }
        case 31: {
            Holdwell::CoPtrC<KelmarDef::IDocumentDef> def;
            if (!Definitions()->FindDocumentDef(u"DOC", def))
                std::abort();
            // Hides the key range of the same name declared before the switch. The query is for
            // one document in the direction dirNext, starting from a default anchor, with no
            // filter.
            const Holdwell::AutoPtrC<KelmarDoc::DocumentRangeQuery> range(new KelmarDoc::DocumentRangeQuery(
                Textura::StringT<char16_t>(), def, Holdwell::CoPtrC<Askwell::IFilter>(),
                Textura::StringT<char16_t>(), KelmarDoc::DocumentRangeQuery::dirNext, 1,
                KelmarDoc::DocumentAnchor(), KelmarDoc::arRead, Textura::StringT<char16_t>(),
                KelmarDoc::DocAdditionCriterionEnum(0), false));
            KelmarDoc::DocumentProxyFactory factory;
            Object<R::TranslateDocumentAnchor::Request> anchor(connection.Get(), factory, range);
            anchor.SetRequestID(id);
            anchor.DoReadResponse(body, length, encoding);
            break;
        }
        default:
            // Reached with selector 0 only, where bit 0 makes the choice: 0x01 is the logon in
            // UTF-8, 0x02 the envelope alone in UTF-16. In the other cases bit 0 has no effect.
            if (data[0] & 1) {
                Object<R::Logon::Request> logon(connection.Get());
                logon.SetRequestID(id);
                // A logon that succeeded has its session, in the 36-character form.
                if (logon.DoReadResponse(body, length, encoding) &&
                    logon.GetSessionID().GetString().Length() != 36)
                    std::abort();
            } else {
                Object<R::KeepAlive::Request> keepAlive(connection.Get());
                keepAlive.SetRequestID(id);
                keepAlive.DoReadResponse(body, length, encoding);
            }
        }
    } catch (const Faulter::InformativeException&) {
    }
    // Reached after a normal read and after an error of the family alike. Exceptions of other
    // types are not caught and end the process, which the fuzzer reports just like an abort from
    // one of the checks.
    return 0;
}
