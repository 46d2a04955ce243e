// The statements that write a document into the tables of its SQL destinations,
// composed without running them: the master row's INSERT or UPDATE
// (MasterTableSaveStatement), the rows of the detail tables (SaveSqlDestStatementComposer,
// from the field destinations FieldSqlDest and the column values FieldValuesGroup)
// and the DELETEs of a document's old detail rows (DeleteSqlDestStatementComposer).
// The caller runs them in one transaction: the DELETE query set, the master
// statement, the INSERT query set.
//
// Query set: SQL template text -> table of parameter rows (Tablora::QuerySets), run
// by Tablora::IConnection::ExecuteQuerySets once per row. Texts compare exactly; two
// composers that build one text share its entry. Every row holds exactly as many
// parameters as the entry has columns, in the order of the text's "?" markers.
//
// Names in the texts: table names stay in braces (the connection writes its
// dialect's form); column names from the catalogue or the definitions are standard
// quoted identifiers, spelled as the catalogue gives them where it knows the column;
// "DOCKEY", which the statements add themselves, stays bare. Every value is a bound
// parameter.
#pragma once

#include <kelmardoc_document.h>
#include <kelmardoc_field.h>

#include <Askwell_QueryInterfaces.h>
#include <Holdwell_AutoPtr.h>
#include <Holdwell_CoPtr.h>
#include <Holdwell_RefDataPtr.h>
#include <Holdwell_RefObject.h>
#include <KelmarDef_DocumentDef.h>
#include <KelmarDef_FieldDef.h>
#include <KelmarDef_Keys.h>
#include <Tablora_Interfaces.h>
#include <Tablora_TableDefs.h>
#include <Textura_String.h>
#include <vosk_Arrays.h>
#include <vosk_HashMaps.h>
#include <vosk_OrderedMaps.h>
#include <vosk_ServiceEnvironment.h>

#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Tablora {
class DBCommand;
}
namespace KelmarDoc {
struct IDocumentReferenceService;
}

namespace KelmarDB {

class DBDocument;

using QuerySet = Tablora::QuerySets;
using QueryParamRow = Holdwell::RefDataPtr<Askwell::QueryParamArray>;

// Adds `row` (itself, not a copy) to the entry of `text`, making the entry with
// `columnCount` parameter columns when the set has none for it. A row of another
// length is refused by the table ("pRow->Count() == m_nColCount").
void AppendQuerySetRow(QuerySet& set, const Textura::StringT<char16_t>& text, int columnCount,
                       const QueryParamRow& row);

// The detail rows of one composition, kept as the values to bind: for each INSERT
// text, in the order the texts first came, its rows one after the other, each with
// the values of the text's markers in their order under the names of their columns.
// A save runs them straight from here (MasterCommandCache::ExecuteRows); AppendTo
// gives the same rows as a query set.
class DetailRows
{
public:
    using String = Textura::StringT<char16_t>;
    using Value = ZEPT::Value<Holdwell::RefPtr<ZEPT::IValue>>;

    struct Table
    {
        String text;
        // The column names, held by the catalogue facts they belong to.
        std::shared_ptr<const std::vector<String>> names;
        std::vector<Value> values; // row after row
        int RowCount() const { return names->empty() ? 0 : static_cast<int>(values.size() / names->size()); }
    };

    DetailRows() = default;
    // The entries go back to the thread, emptied, for the next rows it makes.
    ~DetailRows();
    DetailRows(const DetailRows&) = default;
    DetailRows& operator=(const DetailRows&) = default;

    bool IsEmpty() const { return m_Tables.empty(); }
    const std::list<Table>& GetTables() const { return m_Tables; }
    // The entry of `text`, made with these names when there is none.
    Table& TableOf(const String& text, const std::shared_ptr<const std::vector<String>>& names);
    // Each row as a row of parameters of `set` (AppendQuerySetRow), entry by entry.
    void AppendTo(QuerySet& set) const;

private:
    // Each stays in place as more come; no table, no storage (most saves of a new
    // document delete nothing).
    std::list<Table> m_Tables;
};

// A segment's destination table of one name as last looked up (InsertGroup::AddValue).
struct SegmentTableMemo
{
    Holdwell::CoPtrC<KelmarDef::ISegment> segment;
    Textura::StringT<char16_t> table;
    bool found = false;
    Holdwell::AutoPtrC<KelmarDef::SqlDestTable> def;
};

// What the saves of one document type read from its definitions, the same for every
// document of the type (see the source): kept per thread for the latest eight types
// and used while the definitions' change stamp (KelmarDef_ChangeStamp.h) stands where
// it stood when the plan was made.
class SavePlan
{
public:
    using String = Textura::StringT<char16_t>;
    using TableDefPtrC = Holdwell::CoPtrC<Tablora::ITableDef>;

    // One destination of a field definition.
    struct Dest
    {
        Holdwell::AutoPtr<KelmarDef::SqlDest> dest;
        String table;  // the type's own table where the destination names none
        String column; // as the destination names it
        bool master = false;
        // The table is the master table of another type of the field's set, which
        // the log names when the records are skipped.
        bool otherMaster = false;
        String otherType;
    };
    struct Field
    {
        std::vector<Dest> dests;
    };
    // The DELETE texts for one criteria text, made for the catalogue's definitions of
    // the candidate tables (null for a table the catalogue lacked).
    struct Deletes
    {
        String criteria;
        std::vector<std::pair<String, TableDefPtrC>> tables;
        std::vector<String> texts;
    };

    SavePlan(Holdwell::CoPtrC<KelmarDef::IDocumentDef> documentDef, std::uint64_t stamp);
    ~SavePlan();
    SavePlan(const SavePlan&) = delete;
    SavePlan& operator=(const SavePlan&) = delete;

    // The type's plan on this thread, made anew when a definition changed since.
    static std::shared_ptr<SavePlan> For(const Holdwell::CoPtrC<KelmarDef::IDocumentDef>& documentDef);
    // Drops this thread's plans: the next save of each type reads its definitions again.
    static void ForgetAll();

    // The field definition's destinations, read at their first use.
    const Field& FieldOf(const KelmarDef::FieldDef& def);

    // Held, so that its address is never another's while the plan is kept.
    const Holdwell::CoPtrC<KelmarDef::IDocumentDef> documentDef;
    const std::uint64_t stamp;
    const String master; // the type's table
    std::vector<Deletes> deletes;
    // The destination table the detail rows of the type's last save looked up, which
    // the rows of the next save mostly look up again.
    SegmentTableMemo segmentTable;

private:
    // Each definition held, for the same reason.
    std::unordered_map<const KelmarDef::FieldDef*, std::pair<Holdwell::AutoPtrC<KelmarDef::FieldDef>, Field>>
        m_Fields;
};

// The DELETEs of a document's rows in the detail tables of its type: one text per
// detail table that the catalogue knows, reaching the rows through the master row,
// so they must run while that row still exists.
class DeleteSqlDestStatementComposer
{
public:
    using String = Textura::StringT<char16_t>;

    // The connection comes from the environment's Tablora::IConnectionProvider.
    DeleteSqlDestStatementComposer(Holdwell::CoPtr<vosk::IServiceEnvironment> environment,
                                   Holdwell::CoPtrC<KelmarDef::IDocumentDef> documentDef);

    // For every destination table of the type's segments that is not the master
    // table (exact name), has a document-key column and exists: the entry
    //   DELETE FROM {T} WHERE "DocKeyColumn" IN (SELECT DOCKEY FROM {Master} WHERE <criteria>)
    // gets `params` as one more row. Empty criteria raise "!strSQLCriteria.IsEmpty()";
    // `params` must hold one parameter. Executes nothing.
    void AppendStatements(QuerySet& set, const String& criteria, const QueryParamRow& params) const;
    // The same with the rows kept as their values: each text gets a row of the one
    // value `value`, named as the criteria's marker, `name`.
    void AppendStatements(DetailRows& rows, const String& criteria, const String& name,
                          const DetailRows::Value& value) const;

private:
    // Each of the texts for the criteria in turn, as the type's plan keeps them.
    template <class Each>
    void EachText_(const String& criteria, const Each& each) const;
    // The texts for the criteria, which the type's plan keeps.
    SavePlan::Deletes Compose_(const String& criteria) const;

    Holdwell::CoPtr<vosk::IServiceEnvironment> m_pEnvironment;
    Holdwell::CoPtr<Tablora::IConnection> m_pConnection;
    Holdwell::CoPtr<Tablora::ITableDefs> m_pTableDefs;
    Holdwell::CoPtrC<KelmarDef::IDocumentDef> m_pDocumentDef;
};

// One destination of one field of a document being saved.
//
// Order of records (Compare): master-table records first, then the detail tables by
// name; within a table by the document position of the field's block (pre-order,
// so an ancestor block comes first), then by the position of the parent field (none
// first), then column and qualifier, then the sequence number. Every part is a key
// of the record itself, so the order is a strict weak order whatever the block keys
// are; records of one table, block and parent field stand together.
class FieldSqlDest : public Holdwell::RefObject
{
public:
    using String = Textura::StringT<char16_t>;
    using FieldPtrC = Holdwell::AutoPtrC<KelmarDoc::Field>;
    // The counting functions are final (the notifications of pointers do nothing), so
    // that the pointers of a save, which make, sort and let go several records each
    // time, call them directly instead of through the table from the shared routine.
    using FinalCountingProtocol = FieldSqlDest;

    int AddRef_() final { return RefObject::AddRef_(); }
    int Release_() final { return RefObject::Release_(); }
    void AttachedToPointer_(void*) final {}
    void DetachedFromPointer_(void*) final {}

    // `blockPosition` and `parentFieldPosition` are the positions of the field's
    // block and of its parent field in the document's walk; the parent field is the
    // field's parent node when that is a field and the definition does not set
    // SqlDestIgnoreParent (else none, and its position is ignored).
    FieldSqlDest(FieldPtrC field, const String& tableName, const String& columnName, const String& qualifier,
                 vosk::IteratorT_<String> sourceFields, bool sortValues, bool removeDuplicateValues,
                 int sequenceNumber, int blockPosition, int parentFieldPosition);
    // The same for a caller that knows whether `tableName` is the master table of the
    // field's document type.
    FieldSqlDest(FieldPtrC field, const String& tableName, const String& columnName, const String& qualifier,
                 vosk::IteratorT_<String> sourceFields, bool sortValues, bool removeDuplicateValues,
                 int sequenceNumber, int blockPosition, int parentFieldPosition, bool masterTable);

    // Makes the record anew, as the constructor with the master flag does: the
    // composer sets the records of an earlier save, which nobody holds any longer,
    // instead of making new ones.
    void Reset_(FieldPtrC field, const String& tableName, const String& columnName, const String& qualifier,
                vosk::IteratorT_<String> sourceFields, bool sortValues, bool removeDuplicateValues,
                int sequenceNumber, int blockPosition, int parentFieldPosition, bool masterTable);
    // Lets go of the fields, for a record kept until Reset_.
    void ReleaseFields_();

    const FieldPtrC& GetField() const { return m_pField; }
    const String& GetTableName() const { return m_strTableName; }
    const String& GetColumnName() const { return m_strColumnName; }
    const String& GetQualifier() const { return m_strQualifier; }
    const vosk::ArrayT<String>& GetSourceFields() const { return m_SourceFields; }
    bool HasSourceFields() const { return m_SourceFields.Count() > 0; }
    bool GetSortValues() const { return m_bSortValues; }
    bool GetRemoveDuplicateValues() const { return m_bRemoveDuplicateValues; }
    int GetSequenceNumber() const { return m_nSequenceNumber; }
    // Whether the table is the master table of the field's document type.
    bool IsMasterTable() const { return m_bMasterTable; }
    // Empty when the record has none (see the constructor).
    const FieldPtrC& GetParentField() const { return m_pParentField; }

    // Below, at or above 0.
    static int Compare(const FieldSqlDest& a, const FieldSqlDest& b);

private:
    FieldPtrC m_pField;
    String m_strTableName;
    String m_strColumnName;
    String m_strQualifier;
    vosk::ArrayT<String> m_SourceFields;
    bool m_bSortValues = false;
    bool m_bRemoveDuplicateValues = false;
    int m_nSequenceNumber = 0;
    bool m_bMasterTable = false;
    FieldPtrC m_pParentField;
    int m_nBlockPosition = -1;
    int m_nParentFieldPosition = -1; // -1 without parent field
};

using FieldSqlDestPtr = Holdwell::AutoPtr<FieldSqlDest>;
using FieldSqlDests = vosk::ArrayT<FieldSqlDestPtr>;

// The values gathered for one column of one row, by sequence number. The two flags
// are those of the first record that reached the column.
class FieldValuesGroup : public Holdwell::RefObject
{
public:
    using String = Textura::StringT<char16_t>;

    FieldValuesGroup(bool sortValues, bool removeDuplicateValues);

    bool IsEmpty() const { return !m_bHasFirst && m_Values.IsEmpty(); }
    int GetCount() const { return m_bHasFirst ? 1 : m_Values.GetCount(); }
    bool GetSortValues() const { return m_bSortValues; }
    bool GetRemoveDuplicateValues() const { return m_bRemoveDuplicateValues; }
    // A known number gets the new text.
    void Add(int sequenceNumber, const String& text);
    // By text (StrCompare), equal texts keeping their order.
    void SortByValue();
    // Drops every entry whose text equals its predecessor's.
    void RemoveDuplicates();
    void SortBySequence();
    // SortValues: by value, then without duplicates when RemoveDuplicateValues; else
    // by sequence.
    void Reorder();
    // The texts by sequence number, in the current order.
    const vosk::OrderedMapT<int, String>& GetValues() const
    {
        Spill_();
        return m_Values;
    }
    // The text of a group of one value; null for any other group.
    const String* GetSingle() const { return m_bHasFirst ? &m_FirstText : nullptr; }

private:
    void Rebuild_(std::vector<vosk::PairT<int, String>>& entries);
    // Moves the value held apart into the map.
    void Spill_() const;

    // Most columns get one value: it is held apart, and the map is filled only once a
    // second value comes or the map is asked for. While it is held the map is empty.
    mutable vosk::OrderedMapT<int, String> m_Values;
    mutable String m_FirstText;
    mutable int m_nFirst = 0;
    mutable bool m_bHasFirst = false;
    bool m_bSortValues;
    bool m_bRemoveDuplicateValues;
};

using FieldValuesGroupPtr = Holdwell::AutoPtr<FieldValuesGroup>;

// The text that a record's field writes: the block key for a key field; else the
// plain value trimmed of white space, of which a dating field with the qualifier
// "StartDate", "EndDate" or "Union" (any case) writes that part of its range
// ("1950.01.01", "1950.12.31", "1950.01.01-1950.12.31"; "" when it does not parse,
// read in the definition set's language); an empty group writes its source fields
// joined by " - ", or with ConcatenateValues its children joined by ","
// (non-empty values only; the text stops growing after the child that takes it to
// 255 characters or more).
Textura::StringT<char16_t> GetSqlValue(const Holdwell::CoPtr<vosk::IServiceEnvironment>& environment,
                                       const FieldSqlDest& record);

// The text written into `column`: the values reordered; for a string column the
// non-empty texts joined by ",", for any other the first; fitted to the column.
Textura::StringT<char16_t> GetColumnText(FieldValuesGroup& group,
                                         const Holdwell::CoPtrC<Tablora::IColumnDef>& column,
                                         const Holdwell::CoPtrC<Tablora::IConnection>& connection);

// The decimal form of the integer at the start of `text` (after white space, with
// an optional sign), saturated to 64 bits; "0" when the text starts with none.
Textura::StringT<char16_t> LeadingIntegerText(const Textura::StringT<char16_t>& text);

// What the saves of a master table ask of its definition, read once for each table
// definition the catalogue hands out (a catalogue read again hands out new ones, and
// a kept definition is held, so it is never mistaken for another): the columns a
// save presets, in the catalogue's order, and the standard columns, null where the
// table lacks them.
struct MasterTableColumns
{
    using ColumnDefPtrC = Holdwell::CoPtrC<Tablora::IColumnDef>;
    using String = Textura::StringT<char16_t>;

    // The columns a statement of the table set, in the order it set them, with their
    // names: none of them is another's definition or has another's name.
    struct Layout
    {
        std::vector<ColumnDefPtrC> columns;
        std::vector<String> names;
        // The bits of each column's definition and name (see MasterTableSaveStatement).
        std::vector<std::pair<std::uint64_t, std::uint64_t>> bits;
    };

    Holdwell::CoPtrC<Tablora::ITableDef> def;
    // The columns that are no standard master-table columns and are numeric or text.
    std::vector<ColumnDefPtrC> presets;
    bool hasDocKey = false;
    ColumnDefPtrC lockState, lockSessionID, lockDate, blobLen, blobEncoding, blob, docTitle, blockCount,
        minBlockKey, maxBlockKey, crDate, creatorID, chDate, changerID, ownerID, status, sync;
    // The columns of the statement that ran last, for the next statement to follow
    // (see MasterTableSaveStatement::SetAt); the thread's own, as their keeper is.
    mutable std::shared_ptr<const Layout> lastRun;
};

// The columns of `table`, which must not be null; those of the latest eight tables a
// thread asked for are kept.
std::shared_ptr<const MasterTableColumns>
GetMasterTableColumns(const Holdwell::CoPtrC<Tablora::ITableDef>& table);

// The values of one master row and its INSERT or UPDATE. Columns are listed in the
// order they first got a value; "DOCKEY" is never among them: the INSERT has it
// first, the UPDATE's WHERE last.
// Master-table commands kept from one save to the next: composing the text and
// making the command cost more than running the statement. An entry is found by
// what its text is made of (connection, catalogue, table, statement kind and the
// column names in order), so a table whose columns changed, or a connection opened
// again with a new catalogue, gets a command of its own. A command is in use while
// it runs, and stays where it is kept meanwhile: a save nested in another, or on
// another thread, makes its own.
// The same cache keeps the commands of whole statement templates (the lock read and
// the snapshot of a save), found by connection, catalogue and template text.
class MasterCommandCache
{
    struct Entry;

public:
    using String = Textura::StringT<char16_t>;
    using ConnectionPtrC = Holdwell::CoPtrC<Tablora::IConnection>;
    using CommandPtr = Holdwell::CoPtr<Tablora::DBCommand>;

    struct Key
    {
        ConnectionPtrC connection;
        Holdwell::CoPtr<Tablora::ITableDefs> catalogue;
        String table; // or the statement template
        bool insert = false;
        bool statement = false; // `table` holds a whole statement template
        std::vector<String> columns;
        // The layout whose names `columns` are, once a statement that followed it to
        // its end made or used the key; null otherwise.
        std::shared_ptr<const MasterTableColumns::Layout> layout;
    };

    // A command taken for one run: a kept one, in use until the lease ends, or one
    // the cache does not hold yet. Only a command that ran goes back (Keep), as the
    // most recent; one whose run failed, perhaps on a connection that its error
    // handler opened again, leaves the cache when its lease ends.
    class Lease
    {
    public:
        Lease(Lease&& other) noexcept;
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        Lease& operator=(Lease&&) = delete;
        ~Lease();

        // Empty when none is kept and none was set.
        const CommandPtr& Command() const { return m_pCommand; }
        Tablora::DBCommand* operator->() const { return m_pCommand.Get(); }
        // The command of a lease that came without one.
        void SetCommand(CommandPtr command) { m_pCommand = std::move(command); }
        // Back into the cache after its run; the oldest entry not in use goes when the
        // cache is full.
        void Keep();

    private:
        friend class MasterCommandCache;
        explicit Lease(MasterCommandCache& cache) : m_Cache(cache) {}

        MasterCommandCache& m_Cache;
        // The kept entry in use, if any: where it stands among the cache's entries,
        // which keep their places while it is in use, so that it goes back or away
        // without a search.
        std::optional<std::list<Entry>::iterator> m_Entry;
        Key m_Key; // of a command the cache does not hold yet
        CommandPtr m_pCommand;
        bool m_bDone = false;
    };

    MasterCommandCache();
    ~MasterCommandCache();
    MasterCommandCache(const MasterCommandCache&) = delete;
    MasterCommandCache& operator=(const MasterCommandCache&) = delete;

    // The command kept for a table's statement made of these parts, found without
    // making a key. `layout`, when not null, is the layout the statement followed to
    // its end, whose names `columns` are: a key of that layout names them without a
    // comparison, and the key taken or made notes it. No command when none is kept.
    Lease TakeColumns(const ConnectionPtrC& connection, const Holdwell::CoPtr<Tablora::ITableDefs>& catalogue,
                      const String& table, bool insert, const std::vector<String>& columns,
                      const std::shared_ptr<const MasterTableColumns::Layout>& layout = nullptr);
    // The command of the statement template `text` on `connection`: the one kept from
    // an earlier run, its parameters emptied, or a new one.
    Lease TakeStatement(const ConnectionPtrC& connection, const String& text);
    int Count() const;

    // Runs the set as IConnection::ExecuteQuerySets does, each entry through the
    // command kept for its text.
    void ExecuteQuerySets(const ConnectionPtrC& connection, const QuerySet& sets);
    // Runs the rows as their query set would run (AppendTo, ExecuteQuerySets), binding
    // the values where they are kept.
    void ExecuteRows(const ConnectionPtrC& connection, const DetailRows& rows);

private:
    // What a look-up asks of every entry it passes (whether it is in use, then its
    // connection, catalogue, text and kinds) lies at the entry's start.
    struct Entry
    {
        bool inUse = false;
        Key key;
        CommandPtr command;
    };
    static constexpr std::size_t kEntries = 16;

    // The first entry not in use, from the most recent, that `matches`, marked in use.
    template <class Matches>
    Lease Take_(const Matches& matches);

    mutable std::mutex m_Mutex;
    std::list<Entry> m_Entries; // oldest first; an entry stays in place while in use
};

class MasterTableSaveStatement
{
public:
    using String = Textura::StringT<char16_t>;
    using Value = ZEPT::Value<Holdwell::RefPtr<ZEPT::IValue>>;
    using ColumnDefPtrC = Holdwell::CoPtrC<Tablora::IColumnDef>;

    // The master table of the document's definition and the document's key.
    MasterTableSaveStatement(Holdwell::CoPtr<vosk::IServiceEnvironment> environment,
                             const Holdwell::AutoPtrC<DBDocument>& document);
    MasterTableSaveStatement(Holdwell::CoPtr<vosk::IServiceEnvironment> environment, const String& tableName,
                             const KelmarDef::DocKey& key);
    ~MasterTableSaveStatement();
    MasterTableSaveStatement(const MasterTableSaveStatement&) = delete;
    MasterTableSaveStatement& operator=(const MasterTableSaveStatement&) = delete;

    // Binds the connection and the table ("!m_pTableDef.IsEmpty()" when the catalogue
    // lacks it) and presets every column that is not a standard master-table column:
    // numeric ones to 0, text ones to " ", others not at all.
    void Initialize();
    void SetAt(const ColumnDefPtrC& column, const Value& value);
    int ColumnCount() const { return static_cast<int>(m_Values.size()); }
    // Whether the column (exact name) has a value.
    bool HasColumn(const String& name) const { return IndexOf_(name) >= 0; }
    // Whether the column has a value, found by its definition or its name.
    bool HoldsColumn(const ColumnDefPtrC& column) const;
    // Forgets every column and value; table, connection and key stay.
    void EmptyColumns();
    ColumnDefPtrC GetColumnDef(int index) const;
    String GetColumnName(int index) const;
    Value GetColumnValue(int index) const;
    Holdwell::CoPtrC<Tablora::ITableDef> GetTableDef() const { return m_pTableDef; }
    const String& GetTableName() const { return m_strTableName; }
    // The columns of the bound table's definition, as GetMasterTableColumns read them.
    const std::shared_ptr<const MasterTableColumns>& GetTableColumns() const { return m_pTableColumns; }

    // INSERT INTO {T} (DOCKEY, "A", "B") VALUES (?, ?, ?)
    void GenerateInsertCommand(Tablora::ICommand& command) const;
    // UPDATE {T} SET "A"=?, "B"=? WHERE DOCKEY=?
    void GenerateUpdateCommand(Tablora::ICommand& command) const;
    // A command on the bound connection, generated and run once; database errors pass.
    void ExecuteInsertCommand() const;
    void ExecuteUpdateCommand() const;
    // The same through a command the cache keeps: only the values are bound anew.
    void ExecuteInsertCommand(MasterCommandCache& cache) const;
    void ExecuteUpdateCommand(MasterCommandCache& cache) const;

private:
    String InsertText_() const;
    String UpdateText_() const;
    template <class Each>
    void ForEachValue_(bool insert, const Each& each) const;
    void BindValues_(Tablora::ICommand& command, bool insert) const;
    void Execute_(MasterCommandCache& cache, bool insert) const;
    // The column's place among those set (exact name), or -1.
    int IndexOf_(const String& name) const;
    void Append_(const ColumnDefPtrC& column, String name, const Value& value);
    // The definition and the name of the column at `index`.
    const ColumnDefPtrC& ColumnAt_(int index) const
    {
        return index < m_nFollowed ? m_pLayout->columns[static_cast<std::size_t>(index)]
                                   : m_Columns[index - m_nFollowed];
    }
    const String& NameAt_(int index) const
    {
        return index < m_nFollowed ? m_pLayout->names[static_cast<std::size_t>(index)]
                                   : m_Names[static_cast<std::size_t>(index - m_nFollowed)];
    }
    // Leaves the columns set for the next statement of the table to follow.
    void KeepLayout_() const;

    Holdwell::CoPtr<vosk::IServiceEnvironment> m_pEnvironment;
    String m_strTableName;
    Holdwell::CoPtr<Tablora::IConnection> m_pConnection;
    Holdwell::CoPtrC<Tablora::ITableDef> m_pTableDef;
    // The columns set, in the order they were first set, with their names and values
    // at the same places: a save sets some twenty columns, found faster by a look
    // along the names than through a hash map. The first m_nFollowed columns are
    // those of the layout followed (below), whose definitions and names stand there:
    // m_Columns and m_Names hold the ones after them, m_Values every value.
    vosk::ArrayT<ColumnDefPtrC> m_Columns;
    std::vector<String> m_Names;
    std::vector<Value> m_Values;
    // The bits of the columns' names and definitions (see the source).
    std::uint64_t m_NameBits = 0;
    std::uint64_t m_ColumnBits = 0;
    KelmarDef::DocKey m_DocKey;
    // The table's columns, and the columns of the statement before as they stood when
    // this one began; while the columns set are the first ones of that layout (the
    // count of those taken from it equals the count set), the layout's next column is
    // neither among them by definition nor by name. The layout holds the definitions
    // and names of the columns followed, which the statement then holds no copies of.
    std::shared_ptr<const MasterTableColumns> m_pTableColumns;
    std::shared_ptr<const MasterTableColumns::Layout> m_pLayout;
    int m_nFollowed = 0;
    // The thread's kept room for the three containers above, while this statement
    // holds it (see the source).
    struct KeptStorage;
    KeptStorage* m_pKeptStorage = nullptr;
};

// One detail row: the values of one block's fields, or of the fields under one
// parent field of a block.
class InsertGroup : public Holdwell::RefObject
{
public:
    using String = Textura::StringT<char16_t>;
    // The columns' values by name, held by the columns.
    using ValueMap = vosk::HashMapT<String, FieldValuesGroup*>;
    // A column of the row with its values, held in place: a row's few columns make no
    // objects of their own. Reading the values reorders them (GetColumnText).
    struct Column
    {
        // The group made where the column lies, with the flags of the column's first record.
        Column(const String& name_, bool sortValues, bool removeDuplicateValues)
            : name(name_), values(sortValues, removeDuplicateValues)
        {}

        String name;
        mutable FieldValuesGroup values;
    };

    // `block`, when given, is the block of the group's fields, which outlives the
    // group (the document being composed holds it).
    InsertGroup(const String& tableName, const KelmarDef::BlockKey& blockKey,
                Holdwell::AutoPtrC<KelmarDoc::Field> parentField, const KelmarDoc::Block* block = nullptr);

    const String& GetTableName() const { return m_strTableName; }
    const KelmarDef::BlockKey& GetBlockKey() const { return m_BlockKey; }
    const KelmarDoc::Block* GetBlock() const { return m_pBlock; }
    const Holdwell::AutoPtrC<KelmarDoc::Field>& GetParentField() const { return m_pParentField; }
    bool HasParentField() const { return !m_pParentField.IsNull(); }
    const String& GetDocKeyColumn() const { return m_strDocKeyColumn; }
    const String& GetBlockKeyColumn() const { return m_strBlockKeyColumn; }
    const String& GetParentBlockKeyColumn() const { return m_strParentBlockKeyColumn; }
    // The columns in the order they were first given a value.
    const std::vector<Column>& GetColumns() const { return m_Columns; }
    // The columns into a map, in that order.
    void GetValues(ValueMap& map) const;
    // The column of the record's column name (exact text) among `columns`, added with
    // the record's flags when there is none (`added`).
    static Column& ColumnOf(std::vector<Column>& columns, const FieldSqlDest& record, bool& added);
    static void MapColumns(const std::vector<Column>& columns, ValueMap& map);

    using SegmentTable = SegmentTableMemo;

    // Takes over the key columns of the segment's destination table (the non-empty
    // ones), then adds the value to the column's values: a new column's group takes
    // the record's flags; an existing one takes the value only with `concatenate`.
    // `memo`, when given, keeps the table looked up last for the next calls, of this
    // group or another.
    void AddValue(const FieldSqlDest& record, const String& text, bool concatenate,
                  SegmentTable* memo = nullptr);

private:
    String m_strTableName;
    KelmarDef::BlockKey m_BlockKey;
    const KelmarDoc::Block* m_pBlock;
    Holdwell::AutoPtrC<KelmarDoc::Field> m_pParentField;
    String m_strDocKeyColumn;
    String m_strBlockKeyColumn;
    String m_strParentBlockKeyColumn;
    // A row has a few columns: a look along them finds one faster than a map.
    std::vector<Column> m_Columns;
};

// Writes a document's field values: those for the master table into the master
// statement, those for detail tables as INSERT rows into a query set (one text per
// table, its columns in catalogue order).
class SaveSqlDestStatementComposer
{
public:
    using String = Textura::StringT<char16_t>;

    SaveSqlDestStatementComposer(Holdwell::CoPtr<vosk::IServiceEnvironment> environment,
                                 Holdwell::AutoPtrC<DBDocument> document);
    // Keeps the records nobody else holds for the thread's next composition.
    ~SaveSqlDestStatementComposer();
    SaveSqlDestStatementComposer(const SaveSqlDestStatementComposer&) = delete;
    SaveSqlDestStatementComposer& operator=(const SaveSqlDestStatementComposer&) = delete;

    // Collects and orders the records, then writes them. Executes nothing.
    void AppendStatements(MasterTableSaveStatement& master, QuerySet& inserts);
    // The same with the detail rows kept as their values.
    void AppendStatements(MasterTableSaveStatement& master, DetailRows& inserts);

    // The records of the document's applying destinations, sorted; the cursor goes
    // back to 0.
    void CollectRecords();
    const FieldSqlDests& GetRecords() const { return m_Records; }

private:
    void ProcessMasterRun_(MasterTableSaveStatement& master);
    void ProcessDetailRun_(DetailRows& inserts);
    void WriteGroups_(const std::vector<InsertGroup>& groups, DetailRows& inserts);
    void WriteRow_(const InsertGroup& group, const InsertGroup* previous, DetailRows& inserts);

    // What the rows of one detail table ask of the catalogue (see the source), read
    // once for each table definition and kept.
    struct DetailColumns;
    // A detail table as the records name it, looked up once per composition; no
    // columns when the catalogue lacks it.
    struct DetailTable
    {
        String name;
        std::shared_ptr<const DetailColumns> columns;
        // The entry of the rows' INSERT text among the rows they went into.
        const DetailRows* set = nullptr;
        DetailRows::Table* rows = nullptr;
    };
    DetailTable& DetailTable_(const String& name);

    Holdwell::CoPtr<vosk::IServiceEnvironment> m_pEnvironment;
    Holdwell::CoPtr<Tablora::IConnection> m_pConnection;
    Holdwell::CoPtr<Tablora::ITableDefs> m_pTableDefs;
    Holdwell::AutoPtrC<DBDocument> m_pDocument;
    Holdwell::CoPtrC<KelmarDef::IDocumentDef> m_pDocumentDef;
    std::shared_ptr<SavePlan> m_pPlan;
    FieldSqlDests m_Records;
    int m_nCursor = 0;
    std::list<DetailTable> m_DetailTables; // each stays in place as more come
    // The document's key as a row's value, made for its first row, with the text it
    // was made of, which it holds: every row of the document gives it, mostly under
    // the key's own text.
    String m_KeyText;
    std::optional<DetailRows::Value> m_KeyValue;
};

// ---- reference links

// The rows of DOC_REFERENCE_LINKS for one document (the target): one row for every
// reference-key field with a value whose source the environment's document
// reference service finds, fields nested in groups included, in document order.
//
//   | column          | value                                            |
//   |-----------------|--------------------------------------------------|
//   | TARGET_DOCTYPE  | the target's definition id (its keys' type part) |
//   | TARGET_DOCKEY   | the target document's key                        |
//   | TARGET_BLOCKKEY | the key of the block holding the field           |
//   | TARGET_FIELD    | the field's path in its block                    |
//   | TARGET_KEY      | the field's plain value, the referenced key      |
//   | SOURCE_DOCTYPE  | the type part of the source document's key       |
//   | SOURCE_DOCKEY   | the source document's key                        |
//   | SOURCE_BLOCKKEY | the source block's key                           |
//   | SOURCE_KEY      | always ""                                        |
//
// A row holds the columns the table has, in this order, so all rows of one
// composition share one statement text:
//   INSERT INTO {DOC_REFERENCE_LINKS} ("TARGET_DOCTYPE", ...) VALUES (?, ...)
// Without the table nothing is composed. The caller deletes the document's old rows
// and runs the set in its transaction.
class ReferencesStatementComposer
{
public:
    using String = Textura::StringT<char16_t>;

    static constexpr const char16_t* kTableName = u"DOC_REFERENCE_LINKS";

    // Asserts "!m_pEnv.IsEmpty()" and "!m_pDoc.IsEmpty()". The environment offers
    // the connection provider and the document reference service.
    ReferencesStatementComposer(Holdwell::CoPtr<vosk::IServiceEnvironment> environment,
                                Holdwell::AutoPtrC<KelmarDoc::Document> document);

    // Executes nothing; errors of the service and the database pass.
    void AppendStatements(QuerySet& set);

private:
    void AppendBlock_(const Holdwell::AutoPtrC<KelmarDoc::Block>& block, QuerySet& set);
    void AppendField_(const Holdwell::AutoPtrC<KelmarDoc::Block>& block,
                      const Holdwell::AutoPtrC<KelmarDoc::Field>& field, QuerySet& set);

    Holdwell::CoPtr<vosk::IServiceEnvironment> m_pEnv;
    Holdwell::AutoPtrC<KelmarDoc::Document> m_pDoc;
    Holdwell::CoPtr<Tablora::ITableDefs> m_pTableDefs;
    KelmarDoc::IDocumentReferenceService* m_pReferences = nullptr; // during AppendStatements
};

} // namespace KelmarDB
