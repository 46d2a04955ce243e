// The values a reference copies from its source, read from the SQL destination
// tables of the source's document type: GetReferenceValues turns the rows read for
// one source into the property set a reference answers, and DocRefecenceCollector
// gathers those sets for every stored link of one target document, reading the link
// rows joined with the sources' master rows (values of detail tables are not read
// there).
#pragma once

#include "../docstore/kelmardb_sqlsourcedata.h"

#include <Askwell_RequestInterfaces.h>
#include <Holdwell_AutoPtr.h>
#include <Holdwell_CoPtr.h>
#include <KelmarDef_DocumentDef.h>
#include <KelmarDef_Keys.h>
#include <KelmarDef_Reference.h>
#include <Tablora_Interfaces.h>
#include <ZEPT_Properties.h>

#include <map>
#include <memory>
#include <set>

namespace KelmarDB {

// A new source description of the document type's master table holding the SQL
// destinations of every source field the reference's value pairs name (a pair whose
// field the source segment lacks is left out).
SqlSourceInfo ReferenceSourceInfo(const Holdwell::AutoPtrC<KelmarDef::Reference>& reference,
                                  const Tablora::ITableDefs& tables);

// Per value pair whose source field exists, its first name with the source value
// trimmed of blanks: a detail table's value where the data holds rows of the field's
// tag (the last matching row wins), else the master row's first master
// destination. With a master row, "SOURCE_DOCKEY" (and "SOURCE_BLOCKKEY") from a link
// row, or "SOURCE_DOCKEY" and "BLOCKKEY" from the master table's "DOCKEY" and
// "BLOCKKEY".
ZEPT::IEditPropertiesPtr GetReferenceValues(const Holdwell::AutoPtrC<KelmarDef::Reference>& reference,
                                            const SqlSourceInfo& info, const SqlSourceData& data);

// The values of the stored links of one target document: one entry per
// "<segment>/<reference>/<TARGET_KEY>", the first link row of a name winning.
class DocRefecenceCollector
{
public:
    using String = Textura::StringT<char16_t>;

    // Asserts "!conn.IsEmpty()" and "!docDef.IsEmpty()".
    DocRefecenceCollector(const Holdwell::CoPtr<Tablora::IConnection>& conn,
                          const Holdwell::CoPtrC<KelmarDef::IDocumentDef>& docDef);

    // Always makes `properties`, empty when the document has no links.
    void Collect(const KelmarDef::DocKey& docKey, ZEPT::IEditPropertiesPtr& properties);

private:
    void AddBlockDef(const Holdwell::CoPtrC<KelmarDef::IBlockDef>& blockDef, bool recursive);
    void AddSegment(const Holdwell::CoPtrC<KelmarDef::ISegment>& segment);
    Holdwell::CoPtr<Askwell::IDataset> SelectLinks(const KelmarDef::DocKey& docKey);

    Holdwell::CoPtr<Tablora::IConnection> m_conn;
    Holdwell::CoPtrC<KelmarDef::IDocumentDef> m_docDef;
    // One source description per source document definition, by the definition's id
    // (a definition set holds one object per id).
    std::map<std::u16string,
             std::pair<Holdwell::CoPtrC<KelmarDef::IDocumentDef>, std::shared_ptr<SqlSourceInfo>>>
        m_sources;
    std::set<std::u16string> m_segments;
};

} // namespace KelmarDB
