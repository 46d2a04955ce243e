// Statements of document SQL queries from clients through the preparation that adds
// the synchronisation columns: a statement comes back unchanged, or rebuilt as
// "SELECT <its columns and SYNC, BLOBENCODING, BLOB> FROM {<table>} <its rest>",
// which ends with the text that followed the table; a bad column or table raises
// the store's error and nothing else.
//
// Input: the first byte chooses UTF-16 units (odd) or one character per byte (even).
#include "docstore/kelmardb_sqltext.h"

#include <KelmarDef_DefinitionSet.h>
#include <KelmarDef_XMLDefReader.h>
#include <Tablora_Connection.h>

#include <kelmar/testing/FuzzInput.h>
#include <kelmar/testing/UserStore.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

using String = Textura::StringT<char16_t>;

class HeldConnection : public Holdwell::UnknownImplBase, public Tablora::IConnectionProvider
{
public:
    using Holdwell::UnknownImplBase::AddRef;
    using Holdwell::UnknownImplBase::QueryInterface;
    using Holdwell::UnknownImplBase::Release;

    Holdwell::CoPtr<Tablora::IConnection> GetConnection() const override { return connection; }
    void ReleaseConnectionForThread() override {}
    void ReserveConnectionForThread() override {}

    Holdwell::CoPtr<Tablora::IConnection> connection;

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        if (Holdwell::AnswerInterface<Tablora::IConnectionProvider>(iid, this, object))
            return S_OK;
        *object = nullptr;
        return E_NOINTERFACE;
    }
};

constexpr char kDefinitions[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<kx:DefinitionSet xmlns:kx="http://kelmar.org/Kelmar/DefService/XMLSchema" Name="Fuzz">
  <kx:Tags><kx:Tag ID="NUM"/><kx:Tag ID="TITLE"/></kx:Tags>
  <kx:Segments>
    <kx:Segment ID="PAGE" KeyTag="NUM">
      <kx:FieldDefs><kx:FieldDef Tag="NUM"/><kx:FieldDef Tag="TITLE" SqlDest="DOCTITLE"/></kx:FieldDefs>
    </kx:Segment>
  </kx:Segments>
  <kx:DocumentDefs>
    <kx:DocumentDef SqlDest="T"><kx:BlockDef ID="PAGE" Segment="PAGE"/></kx:DocumentDef>
  </kx:DocumentDefs>
</kx:DefinitionSet>)";

struct Store
{
    Store()
        : environment(new Holdwell::UnknownImplT<KelmarTest::Environment>),
          provider(new Holdwell::UnknownImplT<HeldConnection>)
    {
        const Holdwell::CoPtr<Tablora::DBConnection> connection = Tablora::DBConnection::Create(false);
        connection->Open(String(u"Provider=SQLite;Data Source=:memory:"));
        connection->ExecuteCommand(
            String(u"CREATE TABLE T (DOCKEY TEXT, DOCTITLE TEXT, N INTEGER, SYNC INTEGER, "
                   u"BLOBENCODING INTEGER, BLOB BLOB, \"MY COL\" TEXT)"));
        connection->QueryDBSchema();
        provider->connection = connection;
        environment->Offer(uuidT<Tablora::IConnectionProvider>::uuid(),
                           static_cast<Tablora::IConnectionProvider*>(provider.Get()));
        const KelmarDef::DefinitionSetPtr set = KelmarDef::CreateDefinitionSet(false);
        KelmarDef::XMLDefReader(false).ReadFromString(Textura::LightStringT<char>(kDefinitions), set);
        Holdwell::CoPtrC<KelmarDef::IDocumentDef> found;
        if (!Holdwell::CoPtrC<KelmarDef::IDefinitionSet>(set)->FindDocumentDef(u"PAGE", found))
            std::abort();
        definition = found;
        definitions = set;
    }

    Holdwell::CoPtr<KelmarTest::Environment> environment;
    Holdwell::CoPtr<HeldConnection> provider;
    KelmarDef::DefinitionSetPtr definitions;
    Holdwell::CoPtrC<KelmarDef::IDocumentDef> definition;
};

bool EndsWith(const String& text, const String& tail)
{
    return text.Length() >= tail.Length() &&
           std::u16string_view(text.c_str() + text.Length() - tail.Length(),
                               static_cast<size_t>(tail.Length())) ==
               std::u16string_view(tail.c_str(), static_cast<size_t>(tail.Length()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    static const Store store;
    const std::u16string chars = KelmarTest::FuzzText(data, size, (data[0] & 1) != 0);
    const String statement(chars.data(), static_cast<int>(chars.size()));
    bool blob = false;
    String prepared;
    try {
        prepared = KelmarDB::PrepareDocumentSQLStatement(
            Holdwell::CoPtr<vosk::IServiceEnvironment>(store.environment), store.definition, statement, blob);
    } catch (const Faulter::InformativeException&) {
        return 0;
    }
    if (prepared == statement) {
        if (blob)
            std::abort();
        return 0;
    }
    // Rebuilt: the columns end with the three, and the text after the table is kept.
    // A column may itself hold the marker's text, so any of its places may be the one.
    const std::u16string text(prepared.c_str(), static_cast<size_t>(prepared.Length()));
    if (text.rfind(u"SELECT ", 0) != 0)
        std::abort();
    // A name the statement held already keeps its spelling: find the marker in any case.
    std::u16string upper = text;
    for (char16_t& c : upper)
        c = c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 0x20) : c;
    static constexpr std::u16string_view kMarker = u"SYNC, BLOBENCODING, BLOB FROM {";
    bool kept = false;
    for (std::size_t at = upper.find(kMarker); !kept && at != std::u16string::npos;
         at = upper.find(kMarker, at + 1)) {
        const std::size_t close = text.find(u"} ", at);
        if (close == std::u16string::npos)
            break;
        kept =
            EndsWith(statement, String(text.c_str() + close + 2, static_cast<int>(text.size() - close - 2)));
    }
    if (!kept)
        std::abort();
    return 0;
}
