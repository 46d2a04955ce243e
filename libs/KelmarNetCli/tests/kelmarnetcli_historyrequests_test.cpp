// The history requests at the protocol level, against the scripted server over HTTP
// on loopback: the bodies they write (dates in the language the server reads them
// in), and the corners of their answers' readers over history tables made here.
#include "kelmarnetcli_TestSupport.h"

#include <kelmarnetcli_netconnectionservice.h>
#include <kelmarnetcli_nethistoryblob.h>
#include <kelmarnetcli_nethistoryblobtable.h>
#include <kelmarnetcli_nethistoryinfo.h>
#include <kelmarnetcli_request_clearhistory.h>
#include <kelmarnetcli_request_clearhistorybeforedate.h>
#include <kelmarnetcli_request_findhistoryblobbyid.h>
#include <kelmarnetcli_request_getdocumenthistorycount.h>
#include <kelmarnetcli_request_gethistoryblob.h>
#include <kelmarnetcli_request_gethistoryblobbytes.h>
#include <kelmarnetcli_request_gethistoryblobs.h>
#include <kelmarnetcli_request_gethistoryinfos.h>
#include <kelmarnetcli_session.h>

#include <Chronel_DateTime.h>
#include <KelmarDef_DefinitionSet.h>
#include <vosk_Arrays.h>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <string>

namespace {

using namespace KelmarNetCliTest;
using namespace KelmarNetCli;
namespace R = KelmarNetCli::Requests;
using DocKey = KelmarDef::DocKey;
using BlobPtr = Holdwell::AutoPtr<KelmarDoc::HistoryBlob>;
using InfoPtr = Holdwell::AutoPtr<KelmarDoc::HistoryInfo>;

// The two languages are chosen for their date texts: the same moment is 12/24/2026 in English and
// 24.12.2026 in German, so a written date shows which language was in force.
constexpr unsigned long kEnglish = 1033;
constexpr unsigned long kGerman = 1031;
// The spaces belong to the key, and the expected bodies and outcomes below repeat them exactly.
const DocKey kDoc(u"DOC     00000003");
// Upper case and without braces, because the expected texts compare it with the identifier's own
// string form, which must come out identical.
const char* const kID = "6F9619FF-8B86-D011-B42D-00C04FC96401";

// Arguments are forwarded so that lvalues such as an inserter or a byte array reach the request's
// constructor as the caller's own objects. The tests rely on this when they look at those
// collections after the request has run.
template <class Kind, class... A>
Holdwell::AutoPtr<Kind> MakeKind(A&&... args)
{
    return Holdwell::AutoPtr<Kind>(
        new Holdwell::AutoObject<Kind, Holdwell::RefObject>(std::forward<A>(args)...));
}

// The language is the one property set here, as it is what the date tests vary from table to table
// and from session to session.
Holdwell::CoPtrC<KelmarDef::IDefinitionSet> SetIn(unsigned long language)
{
    const KelmarDef::DefinitionSetPtr set = KelmarDef::CreateDefinitionSet(false);
    set->SetLanguage(language);
    return Holdwell::CoPtrC<KelmarDef::IDefinitionSet>(set);
}

// The default base name is in lower case while the expected bodies say ARCHIV, so the requests by
// identifier also show that the table turns its name into upper case.
NetHistoryBlobTablePtr TableIn(unsigned long language, const char16_t* base = u"archiv")
{
    NetHistoryBlobTablePtr table(new NetHistoryBlobTable(false));
    table->SetHistoryBaseTable(base);
    table->SetDefinitionSet(SetIn(language));
    return table;
}

// A date without a time is midnight, which the English text leaves out: an answer's 12/27/2026 is
// listed again as 12/27/2026, with no time after it.
Chronel::DateTime At(int year, int month, int day, int hour = 0, int minute = 0, int second = 0)
{
    Chronel::DateTime date;
    date.Combine(year, month, day, hour, minute, second, 0);
    return date;
}

std::string Narrow(const WStr& text)
{
    return Text(Str(text));
}

// The library's default language for a test's span.
class DefaultLanguage
{
public:
    // The default language is a global of the library, so the old value is kept before it is
    // overwritten. Objects that overlap must end in the reverse order of their making, which block
    // scope ensures.
    explicit DefaultLanguage(unsigned long language) : m_nSaved(::LCID_KELMAR_DEFAULT)
    {
        ::LCID_KELMAR_DEFAULT = language;
    }
    // Restoring in the destructor also covers a test that returns early from a failed ASSERT,
    // which would otherwise leave its language to the tests that follow.
    ~DefaultLanguage() { ::LCID_KELMAR_DEFAULT = m_nSaved; }

private:
    unsigned long m_nSaved;
};

// A "Blob" of every attribute, English dates; a change of "" leaves the attribute
// out, "<empty>" gives it empty.
std::string Blob(const std::map<std::string, std::string>& changes = {}, const char* name = "ID",
                 const std::string& value = kID)
{
    // The pair of name and value identifies the record: an ID where the request already knows the
    // document, or a DocKey where it already knows the ID. The map sorts its keys, so the
    // attributes are written in alphabetical order and not in the order listed here.
    std::map<std::string, std::string> attributes = {
        {name, value},
        {"Title", "Urkunde 3"},
        {"CrDate", "12/24/2026 13:05:00"},
        {"CreatorID", "U-KIM"},
        {"ChDate", "12/25/2026 08:00:00"},
        {"ChangerID", "U-LEE"},
        {"OwnerID", "U-LEE"},
        {"BlobEncoding", "XMLUTF8"},
        {"BlobLength", "12"},
        {"Date", "12/26/2026 09:30:00"},
        {"UserID", "U-BAUER"},
        {"UserName", "bauer"},
        {"DocumentStatus", "dsReviewed"},
    };
    // A key that is not in the list is added, which is how a case makes an unknown attribute:
    // {"Size", "3"} gives Size="3" beside the usual ones. The else belongs to the inner if, so
    // each change either erases or sets.
    for (const auto& [key, text] : changes)
        if (text.empty())
            attributes.erase(key);
        else
            attributes[key] = text == "<empty>" ? "" : text;
    // Nothing is escaped, so a value must not hold quotes, ampersands or angle brackets. The
    // marker "<empty>" was already replaced above and does not reach the XML.
    std::string xml = "<Blob";
    for (const auto& [key, text] : attributes)
        xml += " " + key + "=\"" + text + "\"";
    return xml + "/>";
}

// The creation date is printed in English whatever the table's or the library's language, so the
// text stays comparable. Title, dates of change, user and status are left out; cases about those
// show up as success or as the raised text.
std::string Describe(const KelmarDoc::HistoryBlob& blob)
{
    return Narrow(blob.GetID().GetString()) + " " + Narrow(blob.GetDocKey().GetText()) + " owner " +
           Narrow(blob.GetOwnerID().Get()) + " length " + std::to_string(blob.GetBlobLength()) + " created " +
           Narrow(blob.GetCreationDate().ToStringW(kEnglish));
}

// Runs the request with failures raised: "raised <text>" or "executed <result>",
// then what the request and the caller's collections hold.
std::string Outcome(ClientRequest& request, const std::function<std::string()>& state)
{
    // The optional tells a raised failure from a result of false: when Execute throws, the
    // assignment is never reached and it stays empty. It runs in a statement before the return, so
    // state() describes what the request left behind, even after a failure.
    std::optional<bool> result;
    const std::string raised = KelmarTest::RaisedTextOr([&] { result = request.Execute(true); }, "");
    return (result ? std::string("executed ") + (*result ? "true" : "false") : "raised " + raised) + " | " +
           state();
}

// Each test gets its own server and an opened connection. Sent looks at what a request writes,
// Read at what it makes of an answer.
class HistoryRequests : public ::testing::Test
{
protected:
    // The order matters: the logon script has to be in place before OpenAt connects, and the
    // answering is set up on the server after the connection is open.
    HistoryRequests()
    {
        server.SetScript(LogonScript());
        connection = OpenAt(server);
        answer.emplace(server);
    }

    // The body lines the server received for the request.
    std::string Sent(ClientRequest& request)
    {
        // Failures are not raised and the result is dropped, as the answer is of no interest here.
        // The body is taken from the last request received, so it must be fetched before anything
        // else is sent over the connection.
        request.Execute(false);
        return BodyLines(server.Received().back());
    }

    // The answer read by the kind's request over an English table.
    std::string Read(const std::string& kind, const std::string& inner)
    {
        // The answer is set before the request is built and run, because Execute fetches and reads
        // it in one go.
        answer->Set(inner);
        // The table is English in every case, so the dates in the answers must be written month
        // first.
        const NetHistoryBlobTablePtr table = TableIn(kEnglish);
        if (kind == "count") {
            const auto request = MakeKind<R::GetDocumentHistoryCount::Request>(connection.Get(), kDoc);
            // The count is read after the run; a failed request is expected to show 0 rather than
            // a stray value.
            return Outcome(*request, [&] { return "count " + std::to_string(request->GetCount()); });
        }
        if (kind == "blob") {
            // The date asked for is midnight of 26 December while the record in the answer says
            // 09:30, and the cases expect it to be accepted. The answer's record carries an ID but
            // no DocKey, so the key in the outcome is the one given here.
            const auto request =
                MakeKind<R::GetHistoryBlob::Request>(connection.Get(), table, kDoc, At(2026, 12, 26));
            return Outcome(*request, [&] {
                // The flag and the record are reported apart, since the flag is taken from the
                // root element before the record is read. A bad record therefore gives "found 1
                // none", and the pointer has to be tested before it is described.
                return std::string("found ") + (request->GetResult() ? "1 " : "0 ") +
                       (request->GetBlob() ? Describe(*request->GetBlob()) : "none");
            });
        }
        if (kind == "byid") {
            // The reverse of the request by date: the identifier comes from the request and the
            // document key from the answer's DocKey.
            const auto request =
                MakeKind<R::FindHistoryBlobByID::Request>(connection.Get(), table, Vexbind::COMID(Wide(kID)));
            return Outcome(*request, [&] {
                return std::string("found ") + (request->GetResult() ? "1 " : "0 ") +
                       (request->GetBlob() ? Describe(*request->GetBlob()) : "none");
            });
        }
        if (kind == "bytes") {
            vosk::ArrayT<unsigned char> bytes;
            // A stale byte, 238 in decimal, shows whether the caller's array was touched. It stays
            // when nothing is found or the Bytes element is refused, and it is gone when bytes are
            // read.
            bytes.Add(0xEE);
            const auto request = MakeKind<R::GetHistoryBlobBytes::Request>(
                connection.Get(), NetHistoryBlobTablePtrC(table), Vexbind::COMID(Wide(kID)), bytes);
            return Outcome(*request, [&] {
                // Bytes are listed in decimal with commas between them, so the hex text 0A0b
                // becomes "10,11".
                std::string digits;
                for (int i = 0; i < bytes.Count(); ++i)
                    digits += (i ? "," : "") + std::to_string(bytes[i]);
                return std::string("found ") + (request->GetResult() ? "1" : "0") + " bytes " + digits;
            });
        }
        // The lists start with one stale element of the caller's.
        if (kind == "infos") {
            // The stale element should vanish even when the answer is refused: the outcomes then
            // say "n 0", not "n 1".
            vosk::ArrayT<InfoPtr> infos;
            infos.Add(InfoPtr(table->CreateHistoryInfo()));
            // The inserter refers to the local array by address, so the array is declared first
            // and outlives both the inserter and the request.
            vosk::ArrayInserterT<InfoPtr> inserter(&infos);
            const auto request =
                MakeKind<R::GetHistoryInfos::Request>(connection.Get(), inserter, table, kDoc, false);
            return Outcome(*request, [&] {
                std::string listed;
                // English text drops the leading zero of the hour, so an answer's 09:30:00 is
                // listed as 9:30:00.
                for (int i = 0; i < infos.Count(); ++i)
                    listed += " " + Narrow(infos[i]->GetID().GetString()) + "@" +
                              Narrow(infos[i]->GetDate().ToStringW(kEnglish));
                return std::string("result ") + (request->GetResult() ? "1" : "0") + " n " +
                       std::to_string(infos.Count()) + listed;
            });
        }
        // Every kind not named above ends up here, so a new kind needs its own branch before this
        // point or it would be run as a list of blobs.
        vosk::ArrayT<BlobPtr> blobs;
        blobs.Add(BlobPtr(table->CreateHistoryBlob()));
        vosk::ArrayInserterT<BlobPtr> inserter(&blobs);
        const auto request =
            MakeKind<R::GetHistoryBlobs::Request>(connection.Get(), inserter, table, kDoc, true);
        // Records read before a failure stay in the caller's list. With two good records and a
        // third that lacks UserName, the outcome is raised and yet says "result 1 n 2".
        return Outcome(*request, [&] {
            std::string listed;
            for (int i = 0; i < blobs.Count(); ++i)
                listed += " [" + Describe(*blobs[i]) + "]";
            return std::string("result ") + (request->GetResult() ? "1" : "0") + " n " +
                   std::to_string(blobs.Count()) + listed;
        });
    }

    // Members are destroyed in reverse order, so the answering and the connection go while the
    // server still exists. Keep the server first.
    ScriptedKelmarServer server;
    NetConnectionPtr connection;
    std::optional<Answering> answer;
};

TEST_F(HistoryRequests, EveryKindWritesItsElement)
{
    const Chronel::DateTime christmas = At(2026, 12, 24, 13, 5, 0);
    // The collections and inserters live outside the table of cases because the lambdas capture
    // them by reference and the requests are built later, in the loop.
    vosk::ArrayT<InfoPtr> infos;
    vosk::ArrayInserterT<InfoPtr> infoInserter(&infos);
    vosk::ArrayT<BlobPtr> blobs;
    vosk::ArrayInserterT<BlobPtr> blobInserter(&blobs);
    vosk::ArrayT<unsigned char> bytes;
    const Vexbind::COMID id(Wide(kID));
    const struct
    {
        const char* name;
        // A factory instead of a finished request: it gives the differing request types one common
        // pointer type and delays their making until the default language below is set.
        std::function<Holdwell::AutoPtr<ClientRequest>()> make;
        // The expected text includes the two spaces of indentation and the line end, so a change
        // in the writer's layout shows here as well.
        std::string body;
    } cases[] = {
        {"clear all",
         [&] {
             return Holdwell::AutoPtr<ClientRequest>(
                 MakeKind<R::ClearHistory::Request>(connection.Get(), WStr()));
         },
         "  <ClearHistory/>\r\n"},
        {"clear one",
         [&] {
             return Holdwell::AutoPtr<ClientRequest>(
                 MakeKind<R::ClearHistory::Request>(connection.Get(), WStr(u"ARCHIV")));
         },
         "  <ClearHistory TableName=\"ARCHIV\"/>\r\n"},
        {"before date without a session: the library's default",
         [&] {
             return Holdwell::AutoPtr<ClientRequest>(
                 MakeKind<R::ClearHistoryBeforeDate::Request>(connection.Get(), christmas, WStr()));
         },
         "  <ClearHistoryBeforeDate Date=\"12/24/2026 13:05:00\"/>\r\n"},
        {"count",
         [&] {
             return Holdwell::AutoPtr<ClientRequest>(
                 MakeKind<R::GetDocumentHistoryCount::Request>(connection.Get(), kDoc));
         },
         "  <GetDocumentHistoryCount DocKey=\"DOC     00000003\"/>\r\n"},
        {"infos",
         [&] {
             return Holdwell::AutoPtr<ClientRequest>(MakeKind<R::GetHistoryInfos::Request>(
                 connection.Get(), infoInserter, TableIn(kEnglish), kDoc, false));
         },
         "  <GetHistoryInfos DocKey=\"DOC     00000003\" ReverseOrder=\"false\"/>\r\n"},
        {"blobs",
         [&] {
             return Holdwell::AutoPtr<ClientRequest>(MakeKind<R::GetHistoryBlobs::Request>(
                 connection.Get(), blobInserter, TableIn(kEnglish), kDoc, true));
         },
         "  <GetHistoryBlobs DocKey=\"DOC     00000003\" ReverseOrder=\"true\"/>\r\n"},
        {"blob by an English table",
         [&] {
             return Holdwell::AutoPtr<ClientRequest>(
                 MakeKind<R::GetHistoryBlob::Request>(connection.Get(), TableIn(kEnglish), kDoc, christmas));
         },
         "  <GetHistoryBlob DocKey=\"DOC     00000003\" Date=\"12/24/2026 13:05:00\"/>\r\n"},
        {"blob by a German table",
         [&] {
             return Holdwell::AutoPtr<ClientRequest>(
                 MakeKind<R::GetHistoryBlob::Request>(connection.Get(), TableIn(kGerman), kDoc, christmas));
         },
         "  <GetHistoryBlob DocKey=\"DOC     00000003\" Date=\"24.12.2026 13:05:00\"/>\r\n"},
        {"by id",
         [&] {
             return Holdwell::AutoPtr<ClientRequest>(
                 MakeKind<R::FindHistoryBlobByID::Request>(connection.Get(), TableIn(kEnglish), id));
         },
         std::string("  <FindHistoryBlobByID BaseTableName=\"ARCHIV\" ID=\"") + kID + "\"/>\r\n"},
        {"bytes",
         [&] {
             return Holdwell::AutoPtr<ClientRequest>(MakeKind<R::GetHistoryBlobBytes::Request>(
                 connection.Get(), NetHistoryBlobTablePtrC(TableIn(kEnglish, u"Archiv")), id, bytes));
         },
         std::string("  <GetHistoryBlobBytes BaseTableName=\"ARCHIV\" ID=\"") + kID + "\"/>\r\n"},
    };
    // This must stand before the loop. It fixes the date text of the request that has neither
    // table nor session, while the German table's case still expects 24.12.2026 and so shows that
    // the table outranks the default.
    const DefaultLanguage english(kEnglish);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Holdwell::AutoPtr<ClientRequest> request = c.make();
        EXPECT_EQ(c.body, Sent(*request));
    }
    // 32 hex digits and 4 hyphens make 36; with braces it would be 38, and the expected ID
    // attributes would not match.
    EXPECT_EQ(36, id.GetString().Length());
}

TEST_F(HistoryRequests, TheClearBeforeADateWritesItInTheLanguageOfTheSessionsDefinitions)
{
    // Each row sets the session and the library to opposite languages, so the expected date can
    // come from the session's definitions alone. With equal languages the test could not tell the
    // two sources apart.
    const struct
    {
        unsigned long set;
        unsigned long library;
        std::string date;
    } cases[] = {
        {kEnglish, kGerman, "12/24/2026 13:05:00"},
        {kGerman, kEnglish, "24.12.2026 13:05:00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.date);
        const DefaultLanguage library(c.library);
        const Holdwell::AutoPtr<Session> session = Session::CreateSession();
        session->SetDefinitionSet(SetIn(c.set));
        // The request is handed the connection, a date and a table name but no session, so the
        // session has to be tied to the connection before the body is written.
        session->GetConnectionService_()->SetNetConnection(connection);
        const auto request = MakeKind<R::ClearHistoryBeforeDate::Request>(
            connection.Get(), At(2026, 12, 24, 13, 5, 0), WStr(u"ARCHIV_HIST"));
        // The table name goes out as given. In the test above an empty name leaves the whole
        // attribute out.
        EXPECT_EQ("  <ClearHistoryBeforeDate Date=\"" + c.date + "\" TableName=\"ARCHIV_HIST\"/>\r\n",
                  Sent(*request));
        // The fixture's connection serves both rows, so it is taken off this session before the
        // next one is made. The check above is an EXPECT, which does not return on failure, so
        // this line is still reached.
        session->GetConnectionService_()->SetNetConnection(NetConnectionPtr());
    }
}

TEST_F(HistoryRequests, TheAnswersReaders)
{
    const std::string id(kID);
    // The two texts differ in where their parts come from. In the first the ID is the answer's and
    // the key, ending in 3, is the request's; in the second the key ending in 7 is the answer's,
    // so a reader that mixed up the sources would be noticed.
    const std::string record = id + " DOC     00000003 owner U-LEE length 12 created 12/24/2026 13:05:00";
    const std::string byKey = id + " DOC     00000007 owner U-LEE length 12 created 12/24/2026 13:05:00";
    // The rows pin down some tolerance: Found takes yes, 1 and true, a BlobLength of "12 bytes"
    // counts as 12, and an empty attribute is treated like an absent one. An absent OwnerID falls
    // back to the creator when the record is named by ID, but is refused when it is named by
    // DocKey. With a bad ChDate and no CreatorID it is the creator that is reported, so the order
    // of the reader's checks is part of what is expected.
    const struct
    {
        const char* kind;
        std::string inner;
        // The text before the bar is how the run ended, the text after it what was left behind. A
        // list's result is 1 once at least one element has been read, so an empty list executes as
        // true and still says "result 0".
        std::string outcome;
    } cases[] = {
        // Found flags and what is not found.
        {"blob", "<GetHistoryBlob Found=\"false\"/>", "executed false | found 0 none"},
        {"byid", "<FindHistoryBlobByID Found=\"false\"/>", "executed false | found 0 none"},
        {"bytes", "<GetHistoryBlobBytes Found=\"false\"/>", "executed false | found 0 bytes 238"},
        {"blob", "<GetHistoryBlob Found=\"yes\">" + Blob() + "</GetHistoryBlob>",
         "executed true | found 1 " + record},
        {"bytes", "<GetHistoryBlobBytes Found=\"1\"><Bytes Value=\"0A0b\"/></GetHistoryBlobBytes>",
         "executed true | found 1 bytes 10,11"},
        {"blob", "<GetHistoryBlob/>",
         "raised Missing attribute 'Found' for element 'GetHistoryBlob'. | found 0 none"},
        {"blob", "<GetHistoryBlob Found=\"false\">" + Blob() + "</GetHistoryBlob>",
         "raised GetRequestm_bResult | found 0 none"},
        {"bytes", "<GetHistoryBlobBytes Found=\"false\"><Bytes Value=\"0A\"/></GetHistoryBlobBytes>",
         "raised GetRequestm_bResult | found 0 bytes 238"},
        // A later child replaces an earlier.
        {"blob",
         "<GetHistoryBlob Found=\"true\">" + Blob({{"BlobLength", "99"}}) + Blob() + "</GetHistoryBlob>",
         "executed true | found 1 " + record},
        {"bytes",
         "<GetHistoryBlobBytes Found=\"true\"><Bytes Value=\"FFFF\"/><Bytes "
         "Value=\"0A0b\"/></GetHistoryBlobBytes>",
         "executed true | found 1 bytes 10,11"},
        {"bytes", "<GetHistoryBlobBytes Found=\"true\"><Bytes Value=\"\"/></GetHistoryBlobBytes>",
         "raised Missing attribute 'Value' for element 'Bytes'. | found 1 bytes 238"},
        // Places.
        {"blob", Blob(), "raised Element 'Blob' is not valid as root element. | found 0 none"},
        {"blobs", "<HistoryBlobs><HistoryBlobs/></HistoryBlobs>",
         "raised Element 'HistoryBlobs' must be a root element. | result 0 n 0"},
        {"blobs", "<HistoryBlobs><Info ID=\"" + id + "\" Date=\"12/26/2026\"/></HistoryBlobs>",
         "raised Unrecognized element 'Info'. | result 0 n 0"},
        {"byid",
         "<FindHistoryBlobByID Found=\"true\"><X>" + Blob({}, "DocKey", "DOC     00000007") +
             "</X></FindHistoryBlobByID>",
         "raised Unrecognized element 'X'. | found 1 none"},
        // The record's attributes.
        {"blob", "<GetHistoryBlob Found=\"true\">" + Blob({{"BlobLength", "12 bytes"}}) + "</GetHistoryBlob>",
         "executed true | found 1 " + record},
        {"byid",
         "<FindHistoryBlobByID Found=\"true\">" + Blob({}, "DocKey", "DOC     00000007") +
             "</FindHistoryBlobByID>",
         "executed true | found 1 " + byKey},
        {"blob", "<GetHistoryBlob Found=\"true\">" + Blob({{"OwnerID", ""}}) + "</GetHistoryBlob>",
         "executed true | found 1 " + id +
             " DOC     00000003 owner U-KIM length 12 created 12/24/2026 13:05:00"},
        {"blob",
         "<GetHistoryBlob Found=\"true\">" +
             Blob({{"OwnerID", "<empty>"}, {"Title", ""}, {"ChangerID", ""}}) + "</GetHistoryBlob>",
         "executed true | found 1 " + id +
             " DOC     00000003 owner U-KIM length 12 created 12/24/2026 13:05:00"},
        {"byid",
         "<FindHistoryBlobByID Found=\"true\">" + Blob({{"OwnerID", ""}}, "DocKey", "DOC     00000007") +
             "</FindHistoryBlobByID>",
         "raised Missing attribute 'OwnerID' for element 'Blob'. | found 1 none"},
        {"byid", "<FindHistoryBlobByID Found=\"true\">" + Blob() + "</FindHistoryBlobByID>",
         "raised Unrecognized attribute 'ID' of 'Blob' element. | found 1 none"},
        {"blob", "<GetHistoryBlob Found=\"true\">" + Blob({{"CrDate", "<empty>"}}) + "</GetHistoryBlob>",
         "raised Missing attribute 'CrDate' for element 'Blob'. | found 1 none"},
        {"blob", "<GetHistoryBlob Found=\"true\">" + Blob({{"CrDate", "soon"}}) + "</GetHistoryBlob>",
         "raised Attribute 'CrDate' of element 'Blob' may not have value 'soon'. | found 1 none"},
        // The checks in their order: the date before the creator, the encoding before the length.
        {"blob",
         "<GetHistoryBlob Found=\"true\">" + Blob({{"ChDate", "later"}, {"CreatorID", ""}}) +
             "</GetHistoryBlob>",
         "raised Missing attribute 'CreatorID' for element 'Blob'. | found 1 none"},
        {"blob",
         "<GetHistoryBlob Found=\"true\">" + Blob({{"BlobEncoding", "UTF8"}, {"BlobLength", "many"}}) +
             "</GetHistoryBlob>",
         "raised Attribute 'BlobEncoding' of element 'Blob' may not have value 'UTF8'. | found 1 none"},
        {"blob",
         "<GetHistoryBlob Found=\"true\">" + Blob({{"DocumentStatus", "published"}}) + "</GetHistoryBlob>",
         "raised Attribute 'DocumentStatus' of element 'Blob' may not have value 'published'. | found 1 "
         "none"},
        {"blob", "<GetHistoryBlob Found=\"true\">" + Blob({{"Size", "3"}}) + "</GetHistoryBlob>",
         "raised Unrecognized attribute 'Size' of 'Blob' element. | found 1 none"},
        // The lists.
        {"infos", "<HistoryInfos Count=\"2\" Any=\"x\"/>", "executed true | result 0 n 0"},
        {"blobs", "<HistoryBlobs/>", "executed true | result 0 n 0"},
        {"infos",
         "<HistoryInfos><Info ID=\"" + id + "\" Date=\"12/26/2026 09:30:00\">text</Info><Info ID=\"" + id +
             "\" Date=\"12/27/2026\"/></HistoryInfos>",
         "executed true | result 1 n 2 " + id + "@12/26/2026 9:30:00 " + id + "@12/27/2026"},
        {"infos", "<HistoryInfos><Info ID=\"" + id + "\" Date=\"12/26/2026\" Size=\"1\"/></HistoryInfos>",
         "raised Unrecognized attribute 'Size' of 'Info' element. | result 0 n 0"},
        {"infos", "<HistoryInfos><Info Date=\"someday\"/></HistoryInfos>",
         "raised Missing attribute 'ID' for element 'Info'. | result 0 n 0"},
        {"infos", "<HistoryInfos><Info ID=\"" + id + "\" Date=\"someday\"/></HistoryInfos>",
         "raised Attribute 'Date' of element 'Info' may not have value 'someday'. | result 0 n 0"},
        {"blobs", "<HistoryBlobs>" + Blob() + Blob() + Blob({{"UserName", ""}}) + "</HistoryBlobs>",
         "raised Missing attribute 'UserName' for element 'Blob'. | result 1 n 2 [" + record + "] [" +
             record + "]"},
        {"blobs", "<HistoryBlobs>" + Blob({{"OwnerID", ""}}) + "</HistoryBlobs>",
         "executed true | result 1 n 1 [" + id +
             " DOC     00000003 owner U-KIM length 12 created 12/24/2026 13:05:00]"},
        // The count.
        {"count", "<GetDocumentHistoryCount Count=\"3\"/>", "executed true | count 3"},
        {"count", "<GetDocumentHistoryCount/>",
         "raised Missing attribute 'Count' for element 'GetDocumentHistoryCount'. | count 0"},
        {"count", "<GetDocumentHistoryCount Count=\"three\"/>",
         "raised Attribute 'Count' of element 'GetDocumentHistoryCount' may not have value 'three'. | count "
         "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " " + c.inner);
        std::string outcome = Read(c.kind, c.inner);
        // The assertion's text names its condition; its module and line are not looked at.
        const std::size_t at = outcome.find("GetRequest()->m_bResult");
        // The prefix test keeps the rewriting to raised failures. What follows the first " | " is
        // kept, so "raised ... | found 0 none" becomes "raised GetRequestm_bResult | found 0
        // none"; Outcome writes that separator every time, so the search for it succeeds.
        if (at != std::string::npos && outcome.rfind("raised ", 0) == 0)
            outcome = "raised GetRequestm_bResult" + outcome.substr(outcome.find(" | "));
        EXPECT_EQ(c.outcome, outcome);
    }
}

// Where the numbers cannot tell day from month, the table's language decides: the
// German text of 5 June read in an English table is 6 May.
TEST_F(HistoryRequests, DatesAreReadInTheLanguageOfTheTablesDefinitions)
{
    // 24 cannot be a month, so the first two rows have one possible reading. The last two give the
    // same text to both languages and expect 5 June and 6 May.
    const struct
    {
        unsigned long language;
        const char* text;
        Chronel::DateTime date;
    } cases[] = {
        {kGerman, "24.12.2026 13:05:00", At(2026, 12, 24, 13, 5, 0)},
        {kEnglish, "12/24/2026 13:05:00", At(2026, 12, 24, 13, 5, 0)},
        {kGerman, "05.06.2026 00:00:00", At(2026, 6, 5)},
        {kEnglish, "05.06.2026 00:00:00", At(2026, 5, 6)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The library's default is set to the other language, so a reader that used it instead of
        // the table's would get the ambiguous dates wrong.
        const DefaultLanguage other(c.language == kGerman ? kEnglish : kGerman);
        answer->Set("<HistoryInfos><Info ID=\"" + std::string(kID) + "\" Date=\"" + c.text +
                    "\"/></HistoryInfos>");
        vosk::ArrayT<InfoPtr> infos;
        vosk::ArrayInserterT<InfoPtr> inserter(&infos);
        const auto request = MakeKind<R::GetHistoryInfos::Request>(connection.Get(), inserter,
                                                                   TableIn(c.language), kDoc, false);
        ASSERT_TRUE(request->Execute(true));
        // An ASSERT, because the next line indexes the first element and must not run on an empty
        // list.
        ASSERT_EQ(1, infos.Count());
        // Both dates are printed in English and compared as text, so the comparison does not
        // depend on the row's language.
        EXPECT_EQ(Narrow(c.date.ToStringW(kEnglish)), Narrow(infos[0]->GetDate().ToStringW(kEnglish)));
    }
}

// The table's names and the records it makes; a record without a table is refused.
TEST(HistoryRecords, TheTableNamesItselfInUpperCaseAndMakesEmptyRecords)
{
    // A plain TEST without the fixture, since tables and records can be made without a server or a
    // connection. The mixed case of the name makes the change to upper case visible.
    const NetHistoryBlobTablePtr table = TableIn(kGerman, u"Kns_Deeds");
    EXPECT_EQ("KNS_DEEDS", Narrow(table->GetBaseTableName()));
    EXPECT_EQ("KNS_DEEDS_HIST", Narrow(table->GetHistoryTableName()));
    EXPECT_EQ(kGerman, table->GetLanguage());

    const NetHistoryBlobPtr blob = table->CreateHistoryBlob();
    EXPECT_TRUE(blob->IsEmpty());
    // The record has to point to the very table that made it, not to an equal one.
    EXPECT_EQ(table.Get(), blob->GetHistoryBlobTable().Get());
    // The encoding and the status are not looked at.
    blob->SetBlobEncoding(Markwell::XMLUTF16);
    blob->SetDocumentStatus(KelmarDoc::dsPublished);
    EXPECT_TRUE(blob->IsEmpty());
    // The smallest length above zero is enough to make the record count as filled, after the two
    // settings above did not.
    blob->SetBlobLength(1);
    EXPECT_FALSE(blob->IsEmpty());
    EXPECT_TRUE(table->CreateHistoryInfo()->GetID().IsEmpty());

    // If nothing is raised the text is empty, the search finds nothing and the check fails. The
    // condition named in the text tells that the refusal came from the check on the table and not
    // from some later use of the null pointer.
    EXPECT_NE(std::string::npos,
              KelmarTest::RaisedTextOr([] { NetHistoryBlob{nullptr}; }, "").find("m_pTable != NULL"));
    EXPECT_NE(std::string::npos,
              KelmarTest::RaisedTextOr([] { NetHistoryInfo{nullptr}; }, "").find("pTable != NULL"));
}

} // namespace
