// What the tests of the key-range return, document information, upload, bulk update
// and SQL data requests share: the document server with key ranges of its users
// (kim: DOC 100-199 and AKTE 1-99; clerk: DOC 200-299), a logged-on clerk, the
// answers read back, and the compressed blob of an upload.
#pragma once

#include "kelmarnetsrv_documenttesting.h"

#include <Squeezel_Compressor.h>
#include <ZEPT_TextUtils.h>
#include <vosk_Arrays.h>

#include <string>
#include <utility>

namespace KelmarNetSrvTest {

inline const std::string kEmptyAnswer = "<Response Result=\"Success\">\r\n</Response>";

inline std::string Replaced(std::string text, const std::string& from, const std::string& to)
{
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// The value of the first attribute `name` of the text.
inline std::string AttributeOf(const std::string& text, const std::string& name)
{
    const std::string start = name + "=\"";
    const std::size_t at = text.find(start);
    if (at == std::string::npos)
        return "<no " + name + ">";
    return text.substr(at + start.size(), text.find('"', at + start.size()) - at - start.size());
}

// The document XML deflated and written as hexadecimal text.
inline std::string Blob(const std::string& xml)
{
    vosk::ArrayT<unsigned char> bytes;
    for (const char c : xml)
        bytes.Add(static_cast<unsigned char>(c));
    EXPECT_TRUE(Squeezel::Compressor().Compress(bytes, 3));
    String text;
    ZEPT::EncodeHex(bytes, text);
    return U8(text);
}

// A deed key of the number, as the store writes it.
inline std::string DeedKey(int number)
{
    return "DOC     " + std::to_string(100000000 + number).substr(1);
}

class InfoServer : public DocumentServer
{
public:
    explicit InfoServer(const std::string& connectionString = std::string())
        : DocumentServer(connectionString)
    {
        const char16_t* const rows[] = {
            u"INSERT INTO KEY_RANGES (USERID, BLOCKTYPE, MINKEY, MAXKEY, CURRENTKEY, ACTIVE, SUFFIX) VALUES "
            u"('U-KIM', 'DOC', 'DOC     00000100', 'DOC     00000199', ' ', 1, ' ')",
            u"INSERT INTO KEY_RANGES (USERID, BLOCKTYPE, MINKEY, MAXKEY, CURRENTKEY, ACTIVE, SUFFIX) VALUES "
            u"('U-KIM', 'AKTE', 'AKTE    00000001', 'AKTE    00000099', ' ', 1, ' ')",
            u"INSERT INTO KEY_RANGES (USERID, BLOCKTYPE, MINKEY, MAXKEY, CURRENTKEY, ACTIVE, SUFFIX) VALUES "
            u"('U-CLERK', 'DOC', 'DOC     00000200', 'DOC     00000299', ' ', 1, ' ')",
        };
        for (const char16_t* row : rows)
            database->ExecuteCommand(String(row));
    }

    // Started as Start starts, the logon's setting of key suffixes as given; clerk logs
    // on as well.
    void StartAll(bool ignoreKeySuffixes = false)
    {
        KelmarDoc::ConnectionDef def = LogonDef();
        def.m_bIgnoreKeySuffixes = ignoreKeySuffixes;
        server->Start(0, def);
        port = server->_GetPortNumber();
        kim = LogOn(*server, u"U-KIM");
        admin = LogOn(*server, u"U-ADMIN");
        clerk = LogOn(*server, u"U-CLERK");
    }

    // The failure's code and message.
    std::pair<int, std::string> Failure(const LoggedOnClient& client, const std::string& type,
                                        const std::string& inside) const
    {
        const Answer answer = Send(client, type, inside);
        EXPECT_EQ(answer.status, 500) << answer.body;
        const std::string code = answer.Header("X-Exception-Code");
        return {code.empty() ? -1 : std::stoi(code), answer.body};
    }
    // The "Value" of the answer's "DocumentInfo", or the failure.
    std::string Info(const LoggedOnClient& client, const std::string& inside) const
    {
        const Answer answer = Send(client, "GetDocumentInfo", inside);
        if (answer.status != 200)
            return "failed: " + answer.body;
        return AttributeOf(answer.body, "Value");
    }
    // The document element of the stored deed as "GetDocument" sends it.
    std::string DocumentXml(const std::string& key) const
    {
        const std::string answer = Send(admin, "GetDocument", "<Document Key=\"" + key + "\"/>").body;
        const std::size_t begin = answer.find("<kx:Document ");
        const std::size_t end = answer.rfind("</kx:Document>");
        if (begin == std::string::npos || end == std::string::npos) {
            ADD_FAILURE() << answer;
            return std::string();
        }
        return answer.substr(begin, end + 14 - begin);
    }
    std::string Row(const char16_t* column, const std::string& key) const
    {
        const Lines rows =
            Column(*database,
                   (String(u"SELECT ") + column + u" FROM KNS_DEEDS WHERE DOCKEY='" + W(key) + u"'").c_str());
        return rows.empty() ? "<no row>" : rows.front();
    }
    // "USERID BLOCKTYPE MINKEY-MAXKEY" of every returned range, in key order.
    Lines Returned() const
    {
        return Column(*database, u"SELECT USERID || ' ' || BLOCKTYPE || ' ' || MINKEY || '-' || MAXKEY "
                                 u"FROM RETURNED_KEY_RANGES ORDER BY MINKEY");
    }
    Lines Ranges() const
    {
        return Column(*database, u"SELECT USERID || ' ' || MINKEY || '-' || MAXKEY || ' ' || CURRENTKEY "
                                 u"FROM KEY_RANGES ORDER BY MINKEY");
    }

    LoggedOnClient clerk;
};

} // namespace KelmarNetSrvTest
