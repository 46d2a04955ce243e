// kelmar-example-client: a program of one's own on the client library (the README's
// "Writing a client"). It logs on to a document server, saves a document of every
// type of the definition file under the type's first free key, reads each back, finds
// them all through the server's first index and logs off; each run adds its own.
//
//   kelmar-example-client URL USER PASSWORD-FILE DEFINITION-FILE
//
// URL is the server's address ("http://127.0.0.1:8080"), PASSWORD-FILE holds the
// user's password on its first line, DEFINITION-FILE is the server's definition file
// (its data folder's definitions.xml). Exit codes: 0 done, 1 a failure, 2 bad
// arguments.
#include <kelmarnetcli_credential.h>
#include <kelmarnetcli_session.h>

#include <kelmardoc_block.h>
#include <kelmardoc_document.h>
#include <kelmardoc_documentservice.h>
#include <kelmardoc_field.h>
#include <kelmardoc_indexservice.h>

#include <KelmarDef_DefinitionSet.h>
#include <KelmarDef_DocumentDef.h>
#include <KelmarDef_IndexDef.h>
#include <KelmarDef_IndexSection.h>
#include <KelmarDef_Segment.h>
#include <KelmarDef_XMLDefReader.h>
#include <KelmarIdx_Hits.h>
#include <KelmarIdx_IndexInterfaces.h>
#include <KelmarIdx_IndexProxies.h>
#include <KelmarIdx_SectionSpec.h>
#include <KelmarIdx_TermUnit.h>
#include <Lexmoor_ConnectionString.h>
#include <vosk_Arrays.h>

#include <platform/codepage.h>

#include <chrono>
#include <cstdio>
#include <exception>
#include <fstream>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using String = Textura::StringT<char16_t>;

String Wide(const std::string& text)
{
    return String(platform::FromUtf8(text).c_str());
}

std::string Narrow(const String& text)
{
    return platform::ToUtf8(std::u16string(text.c_str(), static_cast<std::size_t>(text.Length())));
}

// The word every saved title holds, which the index search looks for.
constexpr const char16_t* kWord = u"Beispielbestand";

// The first key "<type> 0000000n" that no stored document of the type has, so that
// every run adds documents of its own (a fresh store: "<type> 00000001").
KelmarDef::DocKey FreeKey(KelmarDoc::DocumentService& documents,
                          const Holdwell::CoPtrC<KelmarDef::IDocumentDef>& type)
{
    for (int n = 1; n <= 99999999; ++n) {
        char number[16];
        std::snprintf(number, sizeof number, "%08d", n);
        const KelmarDef::DocKey key(type->GetID(), Wide(number));
        if (!documents.DocumentExists(type, key, false))
            return key;
    }
    throw std::runtime_error("every key of the type '" + Narrow(type->GetID()) + "' is taken");
}

// A new document of the type under its first free key, with a title, a reference
// code and dates in the fields its root segment has.
KelmarDoc::PersistentDocumentPtr NewDocument(KelmarDoc::DocumentService& documents,
                                             const Holdwell::CoPtrC<KelmarDef::IDocumentDef>& type)
{
    const KelmarDoc::PersistentDocumentPtr document =
        documents.CreateDocument(type, FreeKey(documents, type));
    const Holdwell::CoPtrC<KelmarDef::ISegment> segment = type->GetRootBlockDef()->GetSegment();
    const auto fill = [&](const char16_t* tag, const String& value) {
        Holdwell::AutoPtrC<KelmarDef::FieldDef> def;
        if (segment->FindFieldDefByPath(tag, def, true))
            document->GetRootBlock()->CreateChildField(tag, value);
    };
    const String title = String(kWord) + u" " + type->GetID();
    fill(segment->GetTitleTag1ID().c_str(), title);
    fill(u"era_benum", u"A 1");
    fill(u"era_lzeit", u"1871-1918");
    return document;
}

// The keys of the documents whose titles hold kWord, in the section of the index.
std::set<std::string> Found(const Holdwell::CoPtr<KelmarIdx::IIndex>& index,
                            const KelmarIdx::SectionSpec& spec)
{
    std::set<std::string> keys;
    Holdwell::CoPtr<KelmarIdx::ISection> section;
    Holdwell::CoPtr<KelmarIdx::IDescriptor> term;
    if (!index->FindSection(spec, section) ||
        !section->FindDescriptor(KelmarIdx::TermUnit(kWord, KelmarDef::ttText), KelmarIdx::ccCaseInsensitive,
                                 false, term, false))
        return keys;
    const Holdwell::CoPtr<KelmarIdx::ITermHitCursor> hits = term->GetTermHitsBegin();
    while (!hits->AtEnd()) {
        vosk::ArrayT<Holdwell::CoPtr<KelmarIdx::ITermHit>> some;
        vosk::ArrayInserterT<Holdwell::CoPtr<KelmarIdx::ITermHit>> into(&some);
        hits->GetNextElements(into, 100);
        if (some.Count() == 0)
            break;
        for (int i = 0; i < some.Count(); ++i)
            keys.insert(Narrow(some[i]->GetDocKey()));
    }
    return keys;
}

int Run(const std::string& url, const std::string& user, const std::string& password,
        const std::string& definitionFile)
{
    // The client reads the documents with the server's definitions.
    const KelmarDef::DefinitionSetPtr definitions = KelmarDef::CreateDefinitionSet(false);
    KelmarDef::XMLDefReader(false).ReadFromURL(Wide(definitionFile), definitions);

    const Holdwell::AutoPtr<KelmarNetCli::Session> session = KelmarNetCli::Session::CreateSession();
    session->SetDefinitionSet(Holdwell::CoPtrC<KelmarDef::IDefinitionSet>(definitions));
    KelmarDoc::ConnectionDef logon;
    logon.m_strName = Wide(user);
    logon.m_strAuthenticationMethod = u"UserLogon";
    // The password travels as the credential, never in clear.
    logon.m_ConnString =
        Lexmoor::ConnectionString(String(u"Host=") + Wide(url) + u";User ID=" + Wide(user) + u";Password=" +
                                  KelmarNetCli::CreateLogonCredential(Wide(user), Wide(password)));
    session->Logon(logon);
    std::printf("logged on to %s as %s\n", url.c_str(), user.c_str());
    std::fflush(stdout);

    KelmarDoc::DocumentService& documents = *session->GetDocumentService();
    std::set<std::string> saved;
    for (auto types = definitions->GetDocumentDefsIterator(); !types.AtEnd(); types.Next()) {
        const Holdwell::CoPtrC<KelmarDef::IDocumentDef> type(*types);
        const KelmarDoc::PersistentDocumentPtr document = NewDocument(documents, type);
        documents.SaveDocument(document, Markwell::XMLUTF8);
        const std::string key = Narrow(document->GetKey().GetText());
        saved.insert(key);
        // Read back from the server, not from the session's pool.
        documents.DiscardCache();
        KelmarDoc::PersistentDocumentPtr read;
        if (!documents.FindDocumentByKey(type, document->GetKey(), read, {}, false)) {
            std::fprintf(stderr, "kelmar-example-client: the document '%s' cannot be read back\n",
                         key.c_str());
            return 1;
        }
        KelmarDoc::FieldPtrC title;
        const KelmarDoc::BlockPtrC root = read->GetRootBlock();
        if (!root->FindChildField(type->GetRootBlockDef()->GetSegment()->GetTitleTag1ID(), title, false)) {
            std::fprintf(stderr, "kelmar-example-client: the document '%s' came back without its title\n",
                         key.c_str());
            return 1;
        }
        std::printf("saved and read %s: %s\n", key.c_str(), Narrow(title->GetValue()).c_str());
        std::fflush(stdout);
    }

    // The server indexes saved documents in the background: look until all are there.
    const Holdwell::CoPtr<KelmarDoc::IIndexService> indexes =
        session->GetServices()->GetService<KelmarDoc::IIndexService>();
    KelmarDoc::IIndexService::IndexProxies proxies;
    indexes->DiscoverRemoteIndexes(proxies);
    if (proxies.Count() == 0) {
        std::fprintf(stderr, "kelmar-example-client: the server has no index\n");
        return 1;
    }
    const String indexID = proxies[0]->GetID();
    Holdwell::AutoPtrC<KelmarDef::IndexDef> indexDef;
    Holdwell::AutoPtrC<KelmarDef::IndexSection> titles;
    if (!definitions->FindIndexDef(proxies[0]->GetIndexDefID(), indexDef) ||
        !definitions->FindIndexSection(u"Titel", titles)) {
        std::fprintf(stderr, "kelmar-example-client: the index has no section 'Titel'\n");
        return 1;
    }
    const KelmarIdx::SectionSpec spec(titles, 0x409);
    // The saved documents among those the index finds (earlier runs' documents hold the
    // word too).
    std::set<std::string> found;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (found != saved && std::chrono::steady_clock::now() < deadline) {
        // A look while the indexer writes sees the index as its last whole document left
        // it; a failure is a fault and ends the run.
        found.clear();
        for (const std::string& key : Found(indexes->OpenRemoteIndex(indexID), spec))
            if (saved.count(key) != 0)
                found.insert(key);
        if (found != saved)
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    for (const std::string& key : found)
        std::printf("found %s in the index '%s'\n", key.c_str(), Narrow(indexID).c_str());
    session->Logoff();
    std::printf("logged off\n");
    if (found != saved) {
        std::fprintf(stderr, "kelmar-example-client: the index holds %zu of the %zu documents\n",
                     found.size(), saved.size());
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: kelmar-example-client URL USER PASSWORD-FILE DEFINITION-FILE\n");
        return 2;
    }
    std::ifstream passwordFile(argv[3]);
    std::string password;
    if (!std::getline(passwordFile, password) || password.empty()) {
        std::fprintf(stderr, "kelmar-example-client: '%s' holds no password\n", argv[3]);
        return 2;
    }
    try {
        return Run(argv[1], argv[2], password, argv[4]);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "kelmar-example-client: %s\n", error.what());
        return 1;
    }
}
