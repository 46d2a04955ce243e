// A table that holds document templates, as the template service reads it: one row
// per template with its ID (a GUID's text), DOCDEF, DOCTITLE, CRDATE, CHDATE,
// CREATORID, BLOB (the document's compressed XML blob, stored and copied unread),
// BLOBENCODING and USERID (a user's ID for a private template, a single blank for a
// common one), and in the store's TEMPLATES also OWNERID, BLOBLEN and CATALOGKEY.
//
// A template query becomes
//
//   SELECT <columns, or * when none> FROM {<table>}[ WHERE <filter>][ ORDER BY <order>]
//
// with the filter's parameters in their order. The table object adds nothing to the
// texts it is given: whoever hands it a query from a client checks the texts first.
#pragma once

#include <kelmardoc_templatequeries.h>

#include <Holdwell_AutoPtr.h>
#include <Holdwell_CoPtr.h>
#include <Loomer_MTRefObject.h>
#include <Tablora_Interfaces.h>
#include <Textura_String.h>
#include <vosk_ServiceEnvironment.h>

namespace KelmarDB_Templates_Impl {

class DBTemplateBlob;

// Compared and hashed by its name (case-sensitive); its count is interlocked. It
// holds nothing but the name and the environment, so any number of them may stand
// for one table.
class TemplateBlobTable : public Loomer::MTRefObject
{
public:
    using String = Textura::StringT<char16_t>;

    // `environment` outlives the object; it is not counted.
    TemplateBlobTable(vosk::IServiceEnvironment* environment, const String& name);
    ~TemplateBlobTable() override;

    Holdwell::CoPtr<vosk::IServiceEnvironment> GetServices() const;
    const String& GetName() const { return m_strName; }
    int GetNameHashValue() const { return m_strName.GetHashValue(); }
    int CompareName(const Holdwell::AutoPtrC<TemplateBlobTable>& other) const;
    int CompareName(const Textura::LightStringT<char16_t>& name) const;

    // A new, empty record in the table's environment, dated now.
    Holdwell::AutoPtr<DBTemplateBlob> CreateNewTemplate() const;

    // Writes the query's SELECT into the command and gives it the filter's
    // parameters; an empty command is the assertion "!pCommand.IsEmpty()".
    void GenerateCommand(const KelmarDoc::TemplateQuery& query,
                         const Holdwell::CoPtr<Tablora::ICommand>& command) const;

private:
    vosk::IServiceEnvironment* m_pEnvironment;
    String m_strName;
};

} // namespace KelmarDB_Templates_Impl
