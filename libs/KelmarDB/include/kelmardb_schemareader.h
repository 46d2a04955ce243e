// The reader of a table description: a built-in description of the library or an
// extra-columns file, in the vocabulary the schema is written in (its root may have
// any name):
//
//   <Tables>
//     <Table Name="A B" [Type="General|Document|History"]>
//       <Column Name="C" [Type="Text"] [Size="50"] [Default="x"] [NotNull="yes"]/>
//       <PrimaryKeys><PrimaryKey Name="C"/></PrimaryKeys>
//       <Indexes><Index [Unique="yes"]><Column Name="C" [Direction="Both"]/></Index></Indexes>
//     </Table>
//     <ExtraData>free text</ExtraData>
//   </Tables>
//
// Element and attribute names are matched ignoring case, attribute values with case.
// A table's Name lists one or more tables, separated by blanks: each column object
// goes to all of them, while each gets index objects of its own. An unknown column
// type reads as Text, an unknown direction as Normal, any non-empty NotNull or
// Unique as set. A Size is read as the system reads integers (blanks first, a minus
// sign and a radix prefix allowed, what follows the number ignored); 0 without one.
// Elements the vocabulary does not name are ignored at any depth; text directly
// inside ExtraData is collected and trimmed of blanks and line breaks.
//
// A description may come from outside, and its names and defaults end up in SQL
// text. So every table, column, key and index-column name must pass the one SQL-name
// check, and a Default must have the form its column type allows: an optional minus
// sign and digits for Integer and Long, "true", "false", "0" or "1" for Boolean, any
// text for Text, none for Binary and Date.
//
// The first fault ends the reading with its error, with line and column; whatever
// was read before it stays in the maps.
#pragma once

#include <kelmardb_schemacolumns.h>

#include <Textura_String.h>
#include <markwell_xmlreaderwrapper.h>
#include <markwell_xmltoken.h>
#include <vosk_Closures.h>
#include <vosk_Stacks.h>

namespace KelmarDB_SqlScriptGen {

class XMLReader_DBSchema : public Markwell::XMLReaderWrapper
{
public:
    // Called once for every table first named with a Type that is one of the three
    // type names (with case), with the table's column list and its key and index
    // entries, all made empty for it, so that the callee can fill them.
    using InitTableCallback = vosk::ClosureT<void(TableType, const ColumnHashListPtr&,
                                                  const PrimaryKeyArrayPtr&, const IndexArrayPtr&)>;

    XMLReader_DBSchema();

    // Bind before reading; unbound, typed tables are read as plain ones.
    InitTableCallback& GetInitTableCallback() { return m_InitTable; }

    // Keyed by the table names as the description spells them.
    TableColumnsMap& GetTableColumns() { return m_TableColumns; }
    IndexesMap& GetIndexes() { return m_Indexes; }
    TablePrimaryKeysMap& GetPrimaryKeys() { return m_PrimaryKeys; }
    const Textura::StringT<char16_t>& GetExtraData() const { return m_strExtraData; }

    void DoStartDocument() override;
    void DoCharacters(const Markwell::XMLView& text) override;
    void DoStartElement(const Markwell::XMLView& namespaceURI, const Markwell::XMLView& localName,
                        const Markwell::XMLView& qName, Markwell::XMLAttributesPtr attributes) override;
    void DoEndElement(const Markwell::XMLView& namespaceURI, const Markwell::XMLView& localName,
                      const Markwell::XMLView& qName) override;

private:
    bool ParentIs(const Markwell::XMLView& name) const;
    void StartTable(const Markwell::XMLView& element, const Markwell::XMLElementAttributes& attributes);
    void StartColumn(const Markwell::XMLView& element, const Markwell::XMLElementAttributes& attributes);
    void StartIndexColumn(const Markwell::XMLView& element, const Markwell::XMLElementAttributes& attributes);
    void StartIndexes();
    void StartIndex(const Markwell::XMLView& element, const Markwell::XMLElementAttributes& attributes);
    void StartPrimaryKeys();
    void StartPrimaryKey(const Markwell::XMLView& element, const Markwell::XMLElementAttributes& attributes);

    vosk::StackT<Markwell::XMLToken> m_Elements;
    vosk::ArrayT<Textura::StringT<char16_t>> m_CurrentTables;
    InitTableCallback m_InitTable;
    TableColumnsMap m_TableColumns;
    IndexesMap m_Indexes;
    TablePrimaryKeysMap m_PrimaryKeys;
    Textura::StringT<char16_t> m_strExtraData;
};

} // namespace KelmarDB_SqlScriptGen
