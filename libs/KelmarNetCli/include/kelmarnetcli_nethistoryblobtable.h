// The client's view of one history table on the document server: the snapshots of
// the documents of one document table (the base table) lie in "<BASE>_HIST". The
// table makes the records that the history answers are read into, and the language
// of its definition set is the one in which the dates of those answers are read and
// the date of a lookup by date is written.
//
// A new table has no names and no definition set; SetHistoryBaseTable gives it its
// names (the base table name in upper case, the history table name that name with
// "_HIST"), SetDefinitionSet the set whose language converts dates.
#pragma once

#include <Holdwell_AutoPtr.h>
#include <Holdwell_CoPtr.h>
#include <KelmarDef_DefinitionSet.h>
#include <Loomer_MTRefObject.h>
#include <Textura_String.h>

namespace KelmarNetCli {

class NetHistoryBlob;
class NetHistoryInfo;

class NetHistoryBlobTable : public virtual Loomer::MTRefObject
{
public:
    using String = Textura::StringT<char16_t>;

    // The count is thread-safe when asked; made with `new` into an AutoPtr.
    explicit NetHistoryBlobTable(bool threadSafe);
    ~NetHistoryBlobTable() override;

    // Stores the name in upper case as the base table name, and the history table
    // name from it.
    void SetHistoryBaseTable(const String& name);
    void SetDefinitionSet(const Holdwell::CoPtrC<KelmarDef::IDefinitionSet>& definitionSet);

    String GetBaseTableName() const { return m_strBaseTableName; }
    String GetName() const { return m_strBaseTableName; }
    String GetHistoryTableName() const { return m_strHistoryTableName; }
    // Empty until SetDefinitionSet.
    Holdwell::CoPtrC<KelmarDef::IDefinitionSet> GetDefinitionSet() const { return m_pDefinitionSet; }
    // The language dates of this table are read and written in: its definition set's,
    // the definition library's default without one.
    unsigned long GetLanguage() const;

    // A new, empty record or info of this table.
    Holdwell::AutoPtr<NetHistoryBlob> CreateHistoryBlob();
    Holdwell::AutoPtr<NetHistoryInfo> CreateHistoryInfo();

    Holdwell::AutoPtr<NetHistoryBlobTable> Self();
    Holdwell::AutoPtrC<NetHistoryBlobTable> Self() const;

private:
    String m_strBaseTableName;
    String m_strHistoryTableName;
    Holdwell::CoPtrC<KelmarDef::IDefinitionSet> m_pDefinitionSet;
};

using NetHistoryBlobTablePtr = Holdwell::AutoPtr<NetHistoryBlobTable>;
using NetHistoryBlobTablePtrC = Holdwell::AutoPtrC<NetHistoryBlobTable>;

} // namespace KelmarNetCli
