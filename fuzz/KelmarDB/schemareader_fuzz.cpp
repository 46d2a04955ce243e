// Table descriptions read from arbitrary text (the first byte chooses UTF-16 units or
// one character per byte), with the typed tables' callback bound: a read ends
// normally or with the reader's error, which names its line and column; every name
// the maps hold passes the SQL-name check and every default fits its column's type.
#include <kelmardb_schemareader.h>

#include <Faulter_Exceptions.h>
#include <Lexmoor_Reader.h>
#include <Lexmoor_SqlName.h>

#include <kelmar/testing/FuzzInput.h>

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

using namespace KelmarDB_SqlScriptGen;

// Stands in for the typed tables' own setup. It keeps no state and ignores the table type, so each
// call adds the same column, key and index, and Check then holds these to the same rules as names
// read from the text.
struct InitTable
{
    void Init(TableType, const ColumnHashListPtr& columns, const PrimaryKeyArrayPtr& keys,
              const IndexArrayPtr& indexes)
    {
        columns->AddTail(Column::Text(u"DOCKEY", 50));
        keys->Add(u"DOCKEY");
        indexes->Add(Index::Create(u"T", true));
    }
};

void Require(bool condition)
{
    if (!condition)
        std::abort();
}

// Tells whether a column's default could be written for its type. An empty default passes for
// every type listed, and Binary and Date accept nothing else.
bool FitsType(const Column& column)
{
    const Textura::StringT<char16_t>& value = column.GetDefaultValue();
    // The view takes its length from the string, so a null character inside the value counts in
    // the comparisons below and "true" followed by one does not match.
    const std::u16string_view view(value.c_str(), static_cast<std::size_t>(value.Length()));
    switch (column.GetType()) {
    case Column::ColumnType::Binary:
    case Column::ColumnType::Date:
        return value.IsEmpty();
    case Column::ColumnType::Integer:
    case Column::ColumnType::Long: {
        // Skips one leading minus: "-12" is checked from index 1 and passes, while "-" alone has
        // first equal to its length and fails. "+5" fails at the plus sign. Only the form is
        // tested, not the range.
        const int first = value.Length() > 0 && value[0] == u'-' ? 1 : 0;
        if (value.Length() > 0 && first == value.Length())
            return false;
        for (int i = first; i < value.Length(); ++i)
            if (value[i] < u'0' || value[i] > u'9')
                return false;
        return true;
    }
    // The words match in lower case only, so "True" fails.
    case Column::ColumnType::Boolean:
        return view.empty() || view == u"true" || view == u"false" || view == u"0" || view == u"1";
    case Column::ColumnType::Text:
        return true;
    }
    // Reached only by a type value outside the cases above, which then ends the run through
    // Require.
    return false;
}

void Check(XMLReader_DBSchema& reader)
{
    for (vosk::HashMapIteratorT<Textura::StringT<char16_t>, ColumnHashListPtr, TableNameTraits> it(
             &reader.GetTableColumns());
         !it.AtEnd(); it.Next()) {
        Require(!it.cref_At().first.IsEmpty() && Lexmoor::IsSafeSqlName(it.cref_At().first));
        for (auto column = it.cref_At().second->GetFirst(); !column.AtEnd(); column.Next()) {
            Require(Lexmoor::IsSafeSqlName(column.cref_At()->GetName()));
            Require(FitsType(*column.cref_At()));
        }
    }
    for (vosk::HashMapIteratorT<Textura::StringT<char16_t>, PrimaryKeyArrayPtr, TableNameTraits> it(
             &reader.GetPrimaryKeys());
         !it.AtEnd(); it.Next())
        for (int i = 0; i < it.cref_At().second->Count(); ++i)
            Require(Lexmoor::IsSafeSqlName((*it.cref_At().second)[i]));
    for (vosk::HashMapIteratorT<Textura::StringT<char16_t>, IndexArrayPtr, TableNameTraits> it(
             &reader.GetIndexes());
         !it.AtEnd(); it.Next())
        for (int i = 0; i < it.cref_At().second->Count(); ++i)
            for (auto column = (*it.cref_At().second)[i]->GetColumns(); !column.AtEnd(); column.Next())
                Require(Lexmoor::IsSafeSqlName(column.cref_At().GetName()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The first byte is read as the choice below, so empty input must leave here.
    if (size < 1)
        return 0;
    const std::u16string chars = KelmarTest::FuzzText(data, size, (data[0] & 1) != 0);
    Textura::StringT<char16_t> text;
    text.Copy(chars.data(), static_cast<int>(chars.size()));
    XMLReader_DBSchema reader;
    InitTable init;
    // Bit 1 binds the callback and bit 0 chooses the encoding: a first byte of 3 gives UTF-16
    // units with the callback. The callback holds the address of init, which must therefore live
    // through the read.
    if (data[0] & 2)
        reader.GetInitTableCallback().Bind<InitTable, &InitTable::Init>(&init);
    try {
        reader.ReadFromString(Markwell::XMLView(text));
    } catch (const Faulter::InformativeException& e) {
        // The cast gives null for missing details or details of another kind, and either aborts.
        // Other exception types are not caught here.
        const auto* at = dynamic_cast<const Lexmoor::ReaderExceptionInfo*>(e.GetExceptionInfo().Get());
        Require(at != nullptr && at->GetLine() > 0);
    }
    // Runs after a failed read too, so whatever the maps hold by then must keep the same rules.
    Check(reader);
    return 0;
}
