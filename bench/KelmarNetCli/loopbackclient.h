// What the client's benchmarks over loopback share: kim's client session, logged on
// to the loopback server with its password, the benches' texts of ASCII between the
// two widths, and the deeds of repeated titles they store.
#pragma once

#include <kelmar/testing/LoopbackKelmarServer.h>
#include <kelmarnetcli_session.h>

#include <KelmarDef_DefinitionSet.h>
#include <Tablora_ConnectionPool.h>
#include <kelmardoc_block.h>
#include <kelmardoc_session.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace KelmarNetCliBench {

inline Textura::StringT<char16_t> Wide(const std::string& text)
{
    return Textura::StringT<char16_t>(std::u16string(text.begin(), text.end()).c_str());
}

inline std::string Narrow(const Textura::StringT<char16_t>& text)
{
    std::string out;
    for (int i = 0; i < text.Length(); ++i)
        out += static_cast<char>(text[i]);
    return out;
}

inline Holdwell::AutoPtr<KelmarNetCli::Session>
LogOnKim(const KelmarTest::LoopbackKelmarServer& server,
         const Holdwell::CoPtrC<KelmarDef::IDefinitionSet>& definitions)
{
    const Holdwell::AutoPtr<KelmarNetCli::Session> session = KelmarNetCli::Session::CreateSession();
    session->SetDefinitionSet(definitions);
    KelmarDoc::ConnectionDef logon;
    logon.m_strName = u"kim";
    logon.m_ConnString = server.ConnectionString("kim", "secret");
    logon.m_strAuthenticationMethod = u"UserLogon";
    session->Logon(logon);
    return session;
}

// Makes the TITLE field of the loopback server's definition file repeatable, before
// the server starts: the benches' deeds hold many titles.
inline void RepeatTitles(const std::filesystem::path& file)
{
    std::string text;
    {
        std::ifstream in(file, std::ios::binary);
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    const std::string plain = "<kx:FieldDef Tag=\"TITLE\"/>";
    const std::size_t at = text.find(plain);
    if (at == std::string::npos) {
        std::fprintf(stderr, "no TITLE field in %s\n", file.string().c_str());
        std::abort();
    }
    text.replace(at, plain.size(), "<kx:FieldDef Tag=\"TITLE\" Repeated=\"true\"/>");
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

// Stores the deeds "DOC" 1 to `documents` through the started server's own session,
// each with `fields` titles title(deed, field); before(key, document) runs before each
// save.
template <class Title, class BeforeSave>
void StoreDeeds(const KelmarTest::LoopbackKelmarServer& server, int documents, int fields, Title title,
                BeforeSave before)
{
    const Holdwell::AutoPtr<KelmarDoc::Session> own = server.Server().GetSession();
    const Tablora::ReserveConnectionForThread reservation(
        own->GetServices()->GetService<Tablora::IConnectionProvider>());
    for (int i = 1; i <= documents; ++i) {
        const KelmarDef::KeyT<KelmarDef::DocKeyTraits> key(u"DOC", Wide(std::to_string(i)));
        const KelmarDoc::PersistentDocumentPtr document =
            own->CreateDocument(server.Server().GetDocumentDef(u"DOC"), key);
        for (int f = 0; f < fields; ++f)
            document->GetRootBlock()->CreateChildField(u"TITLE", Wide(title(i, f)));
        before(key, document);
        document->Save(Markwell::XMLUTF8);
    }
}

// The title of the selection benches' deeds.
inline std::string DeedOfLand(int deed, int field)
{
    return "Line " + std::to_string(field) + " of deed " + std::to_string(deed) +
           ", a sale of land with its meadows, woods and waters";
}

} // namespace KelmarNetCliBench
