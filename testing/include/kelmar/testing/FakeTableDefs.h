// A small catalogue for the tests of the database layer until the dialect
// catalogues exist: table names become "T_" + name, UPPER becomes UCASE (other
// function names stay), quoted names keep their standard form, the owner is the
// connection string's "User ID" and the schema its "Initial Catalog" (else the
// owner). It knows no tables. Installing it makes every DBConnection::Open use it,
// for every dialect; it counts the readings and invalidations asked of it.
//
//     KelmarTest::FakeTableDefsScope catalogue;
//     connection->Open(u"Provider=SQLite;Data Source=:memory:");
//     EXPECT_EQ(catalogue.Schemas(), 1);
#pragma once

#include <Tablora_Connection.h>

#include <Holdwell_ComObj.h>

#include <atomic>

namespace KelmarTest {

class FakeTableDefs : public Holdwell::UnknownImplBase, public Tablora::ITableDefs
{
public:
    using String = Tablora::String;
    using LightString = Tablora::LightString;

    FakeTableDefs(Tablora::DBConnection* connection, std::atomic<int>* schemas,
                  std::atomic<int>* invalidations)
        : m_connection(connection), m_schemas(schemas), m_invalidations(invalidations)
    {}

    bool AllColumnsExist(const LightString&, vosk::IteratorT_<String>) const override { return false; }
    void CheckAllColumnsExist(const LightString&, vosk::IteratorT_<String>) const override {}
    void CheckColumnExists(const LightString&, const LightString&) const override {}
    bool ColumnExists(const LightString&, const LightString&) const override { return false; }
    bool FindColumnDef(const LightString&, const LightString&,
                       Holdwell::CoPtrC<Tablora::IColumnDef>&) const override
    {
        return false;
    }
    bool FindTableDef(const LightString&, Holdwell::CoPtrC<Tablora::ITableDef>&) const override
    {
        return false;
    }
    String FormatFunctionName(const String& name) const override
    {
        return name == String(u"UPPER") ? String(u"UCASE") : name;
    }
    String FormatQuotedName(const String& name) const override { return name.Quote(u'"', u'"'); }
    String FormatTableName(const String& name) const override { return u"T_" + name; }
    Holdwell::CoPtrC<Tablora::IColumnDef> GetColumnDef(const LightString&, const LightString&) const override
    {
        return {};
    }
    int GetColumnSize(const LightString&, const LightString&) const override { return -1; }
    String GetDBOwnerName() const override { return m_connection->GetDBOwnerName(); }
    String GetDBSchemaName() const override { return m_connection->GetDBSchemaName(); }
    String GetDefaultDBOwnerName() const override
    {
        return m_connection->GetConnectionString().GetValueByKey(u"User ID");
    }
    String GetDefaultDBSchemaName() const override
    {
        const String catalog = m_connection->GetConnectionString().GetValueByKey(u"Initial Catalog");
        return catalog.IsEmpty() ? GetDefaultDBOwnerName() : catalog;
    }
    Holdwell::CoPtrC<Tablora::ITableDef> GetTableDef(const LightString&) const override { return {}; }
    void GetTableDefs(vosk::InserterT_<const Holdwell::CoPtrC<Tablora::ITableDef>&>) const override {}
    void Invalidate() override { ++*m_invalidations; }
    void QueryDBSchema() override { ++*m_schemas; }
    bool CanRunValidationQuery() const override { return true; }
    String SelectCurrentUserName() const override { return GetDefaultDBOwnerName(); }
    bool TableExists(const LightString&) const override { return false; }

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        if (Holdwell::AnswerInterface<Tablora::ITableDefs>(iid, this, object))
            return S_OK;
        *object = nullptr;
        return E_NOINTERFACE;
    }

private:
    Tablora::DBConnection* m_connection;
    std::atomic<int>* m_schemas;
    std::atomic<int>* m_invalidations;
};

// Installs the fake for the life of the scope.
class FakeTableDefsScope
{
public:
    FakeTableDefsScope()
    {
        m_previous =
            Tablora::SetCreateTableDefsDo([this](Tablora::DriverType, Tablora::DBConnection* connection) {
                return Holdwell::CoPtr<Tablora::ITableDefs>(
                    new Holdwell::UnknownImplT<FakeTableDefs>(connection, &m_schemas, &m_invalidations));
            });
    }
    ~FakeTableDefsScope() { Tablora::SetCreateTableDefsDo(m_previous); }
    FakeTableDefsScope(const FakeTableDefsScope&) = delete;
    FakeTableDefsScope& operator=(const FakeTableDefsScope&) = delete;

    int Schemas() const { return m_schemas; }
    int Invalidations() const { return m_invalidations; }

private:
    Tablora::CreateTableDefsDo m_previous;
    std::atomic<int> m_schemas{0};
    std::atomic<int> m_invalidations{0};
};

} // namespace KelmarTest
