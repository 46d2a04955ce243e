// What the client's benchmarks over loopback share: kim's client session, logged on
// to the loopback server with its password, and the benches' texts of ASCII between
// the two widths.
#pragma once

#include <kelmar/testing/LoopbackKelmarServer.h>
#include <kelmarnetcli_session.h>

#include <KelmarDef_DefinitionSet.h>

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

} // namespace KelmarNetCliBench
