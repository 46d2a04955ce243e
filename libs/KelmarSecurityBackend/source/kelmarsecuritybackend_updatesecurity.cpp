// The write side: one batch of owners and lists in one transaction, in the fixed
// order owners, deleted document lists, deleted table lists, dirty document lists,
// dirty table lists, copied document lists.
#include "kelmarsecuritybackend_securityserviceimpl.h"

#include <KelmarDef_DefinitionSet.h>
#include <KelmarDef_DocumentDef.h>
#include <KelmarSecurity_Functions.h>

#include <Tablora_Transaction.h>
#include <vosk_ServiceEnvironment.h>

namespace KelmarSecurityBackend {

namespace {

const String kDeleteDocument(u"DELETE FROM {" + kDocumentPermissions + u"} WHERE DOCKEY=?");
const String kDeleteTable(u"DELETE FROM {" + kTablePermissions + u"} WHERE TABLE_NAME=?");
const String kInsertDocument(u"INSERT INTO {" + kDocumentPermissions +
                             u"}(DOCKEY, SID_TYPE, SID_VALUE, ACCESS_TYPE) VALUES (?, ?, ?, ?)");

// An everyone entry has no identifier value; it is stored as one blank.
String SIDValue(const Holdwell::CoPtr<KelmarSecurity::IACE>& ace)
{
    const String value = ace->GetTrusteeID().Get();
    return value.IsEmpty() ? String(u" ") : value;
}

// The parameters follow the column order of both INSERT statements: key, type, value, access.
// `keyName` changes only the first parameter's name, so documents and tables share this. Read for
// user U3 gives 0, "U3", 1 after the key; Full for everyone gives 2, one blank, 3.
std::vector<Param> EntryParams(const char16_t* keyName, const String& key,
                               const Holdwell::CoPtr<KelmarSecurity::IACE>& ace)
{
    return {{keyName, Value(key)},
            {u"SID_TYPE", Value(static_cast<int>(ace->GetSIDType()))},
            {u"SID_VALUE", Value(SIDValue(ace))},
            {u"ACCESS_TYPE", Value(static_cast<int>(ace->GetAccessType()))}};
}

// The document's own rows and effective rows removed (U2, U3).
void DeleteDocumentRows(const Connection& connection, const String& key)
{
    // The key is taken as a plain string and not normalised here; callers that need the normalised
    // form pass the text of a DocKey.
    Execute(connection, kDeleteDocument, {{u"DOCKEY", Value(key)}});
    if (EffectiveTableExists(connection))
        Execute(connection, u"DELETE FROM {EFFECTIVE_USER_PERMISSION} WHERE DOCKEY=?",
                {{u"DOCKEY", Value(key)}});
}

void WriteDocumentRows(const Connection& connection, const DocKey& key, const DACLPtrC& dacl)
{
    // Nothing is deleted here. The caller must have removed earlier rows, or know that there are
    // none, or the document ends up with both sets.
    for (KelmarSecurity::ACEIterator aces = dacl->GetACEs(); !aces.AtEnd(); aces.Next())
        Execute(connection, kInsertDocument, EntryParams(u"DOCKEY", key.GetText(), aces.c_At()));
}

} // namespace

void SecurityServiceImpl::UpdateSecurity(vosk::IteratorT_<vosk::PairT<DocKey, UserID>> changedOwners,
                                         vosk::IteratorT_<StringW> deletedDocumentDACLs,
                                         vosk::IteratorT_<StringW> deletedTableDACLs,
                                         vosk::IteratorT_<vosk::PairT<DocKey, DACLPtrC>> dirtyDocumentDACLs,
                                         vosk::IteratorT_<vosk::PairT<StringW, DACLPtrC>> dirtyTableDACLs,
                                         vosk::IteratorT_<vosk::PairT<StringW, StringW>> copiedDocumentDACLs)
{
    // This one connection carries the transaction and is handed to each helper below, so reads
    // such as FindDocumentDACL see the rows this batch has just written.
    const Connection connection = GetConnection();
    Tablora::Transaction transaction(u"SecurityServiceImpl::UpdateSecurity", connection, true);

    // Owners: the column the owner is read from; a table with neither owner column,
    // like a type without definition, is passed over.
    std::vector<DocKey> newOwners;
    for (; !changedOwners.AtEnd(); changedOwners.Next()) {
        const DocKey& key = changedOwners.c_At().first;
        const String table = FindDocumentTableName(key);
        if (table.IsEmpty())
            continue;
        const String column = OwnerColumn(connection, table);
        if (column.IsEmpty())
            continue;
        // The markers are positional: the new owner fills the first and the key the second.
        Execute(connection, u"UPDATE {" + table + u"} SET " + column + u"=? WHERE DOCKEY=?",
                {{column, Value(changedOwners.c_At().second.Get())}, {u"DOCKEY", Value(key.GetText())}});
        // Only keys whose update was run are kept; those passed over above are not recomputed.
        newOwners.push_back(key);
    }
    // The row rule depends on the owner: documents with rows of their own are
    // recomputed under the new one.
    for (const DocKey& key : newOwners) {
        DACLPtrC dacl;
        // A document without rows of its own is left alone. The others still have effective rows
        // computed under the old owner, hence the `true`: when a document goes from O to U1, U1's
        // row has to go and O gets one.
        if (FindDocumentDACL(connection, key, dacl))
            UpdateEffectiveUserDocumentPermissions(connection, key, dacl, true);
    }

    for (; !deletedDocumentDACLs.AtEnd(); deletedDocumentDACLs.Next())
        DeleteDocumentRows(connection, deletedDocumentDACLs.c_At());

    // Only the table's rows go; no document's effective rows are recomputed in this step.
    for (; !deletedTableDACLs.AtEnd(); deletedTableDACLs.Next())
        Execute(connection, kDeleteTable, {{u"TABLE_NAME", Value(deletedTableDACLs.c_At())}});

    const Holdwell::CoPtr<KelmarSecurity::ISecurityService> facade = Facade();
    for (; !dirtyDocumentDACLs.AtEnd(); dirtyDocumentDACLs.Next()) {
        const DocKey& key = dirtyDocumentDACLs.c_At().first;
        const DACLPtrC& dacl = dirtyDocumentDACLs.c_At().second;
        // This comes before the comparison on purpose: a stored list that now equals the table's
        // must still lose its old rows.
        if (!dacl->IsNew())
            DeleteDocumentRows(connection, key.GetText());
        // A list equal to the table's adds nothing to what GetDocumentDACL builds, so the document
        // gets no rows of its own.
        if (facade->GetTableDACL(FindDocumentTableName(key))->IsEqual(dacl))
            continue;
        WriteDocumentRows(connection, key, dacl);
        // No delete is needed: a stored list was cleared above, and a new one is taken to have no
        // rows.
        UpdateEffectiveUserDocumentPermissions(connection, key, dacl, false);
    }

    for (; !dirtyTableDACLs.AtEnd(); dirtyTableDACLs.Next()) {
        const StringW& table = dirtyTableDACLs.c_At().first;
        const DACLPtrC& dacl = dirtyTableDACLs.c_At().second;
        // Again before the comparison, so that a stored list set back to the default leaves no
        // rows behind.
        if (!dacl->IsNew())
            Execute(connection, kDeleteTable, {{u"TABLENAME", Value(table)}});
        const KelmarDef::AccessType defaultAccess = KelmarSecurity::GetDefaultAccessTypeForTable(table);
        const DACLPtr defaults = KelmarSecurity::CreateDACL();
        defaults->AddACE(KelmarUser::SIDSpec::Everyone(), defaultAccess);
        if (defaults->IsEqual(dacl))
            continue;
        for (KelmarSecurity::ACEIterator aces = dacl->GetACEs(); !aces.AtEnd(); aces.Next()) {
            const Holdwell::CoPtr<KelmarSecurity::IACE>& ace = aces.c_At();
            // GetTableDACL puts this entry in by itself, so storing it would be redundant. With a
            // default of Full, everyone Full and U Read store one row, for U; everyone Read and U
            // Full store two.
            if (ace->GetSIDType() == KelmarUser::tEveryone && ace->GetAccessType() == defaultAccess)
                continue;
            Execute(connection,
                    u"INSERT INTO {" + kTablePermissions +
                        u"}(TABLE_NAME, SID_TYPE, SID_VALUE, ACCESS_TYPE) VALUES (?, ?, ?, ?)",
                    EntryParams(u"TABLE_NAME", table, ace));
        }
    }

    for (; !copiedDocumentDACLs.AtEnd(); copiedDocumentDACLs.Next()) {
        // Both strings pass through DocKey, which normalises them, so a key with blanks around it
        // still meets the stored one.
        const DocKey target(copiedDocumentDACLs.c_At().first);
        const DocKey source(copiedDocumentDACLs.c_At().second);
        // The target is emptied whatever follows, so copying from a document without rows leaves
        // the target without rows too.
        DeleteDocumentRows(connection, target.GetText());
        if (!source.IsEmpty()) {
            // The first marker stands in the select list and supplies the new key for each copied
            // row; the second picks the source. Swapping the two parameters would copy in the
            // wrong direction.
            Execute(
                connection,
                u"INSERT INTO {" + kDocumentPermissions +
                    u"}(DOCKEY, SID_TYPE, SID_VALUE, ACCESS_TYPE) SELECT ? AS DOCKEY, SID_TYPE, SID_VALUE, "
                    u"ACCESS_TYPE FROM {" +
                    kDocumentPermissions + u"} WHERE DOCKEY=?",
                {{u"DSTDOCKEY", Value(target.GetText())}, {u"SRCDOCKEY", Value(source.GetText())}});
            // The copied effective rows would carry the source's owner: the receiving
            // document is recomputed under its own.
            DACLPtrC copied;
            // False means that the source had no rows; then there is nothing to recompute. The
            // target's effective rows went with the delete above.
            if (FindDocumentDACL(connection, target, copied))
                UpdateEffectiveUserDocumentPermissions(connection, target, copied, false);
            continue;
        }
        const DACLPtr list = KelmarSecurity::CreateDACL();
        const Holdwell::CoPtr<KelmarDef::IDefinitionSet> definitions =
            m_pEnvironment->GetService<KelmarDef::IDefinitionSet>();
        // Unlike FindDocumentTableName, this raises an error for an unknown type, which ends the
        // whole batch.
        const Holdwell::CoPtr<KelmarDef::IDocumentDef> definition =
            definitions->GetDocumentDef(target.GetType_());
        // With an empty source the table's current list is written out as the document's own rows,
        // the everyone entry included, even where it equals the default.
        list->CopyFrom(facade->GetTableDACL(definition->GetSqlDest()));
        WriteDocumentRows(connection, target, list);
        UpdateEffectiveUserDocumentPermissions(connection, target, list, false);
    }

    // Reached only when every step succeeded. An exception before this point leaves the
    // transaction uncommitted, and the whole batch is rolled back.
    transaction.Commit(false);
}

} // namespace KelmarSecurityBackend
