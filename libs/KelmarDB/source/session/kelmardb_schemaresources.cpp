#include "kelmardb_schemaresources.h"

#include <Textura_Resources.h>

#include <platform/resources.h>

namespace KelmarDB_SqlScriptGen {

namespace {

// In the descriptions, "NotNull" and "Unique" are "yes": any text but the empty one
// counts. Two service tables spell the table's attribute "name"; names of elements
// and attributes are read ignoring case.

constexpr char kServiceTables[] = R"xml(<?xml version="1.0"?>
<Tables>
  <Table Name="OBJMODEL">
    <Column Name="BLOB" Type="Binary"/>
    <Column Name="BLOBENCODING" Type="Text" Size="1"/>
    <Column Name="BLOBLEN" Type="Integer"/>
    <Column Name="CRDATE" Type="Date"/>
    <Column Name="CHDATE" Type="Date"/>
    <Column Name="CREATORID" Type="Text" Size="50"/>
    <Column Name="DOCKEY" Type="Text" Size="50"/>
    <Column Name="DOCTITLE" Type="Text" Size="255"/>
    <Column Name="LOCKSESSIONID" Type="Text" Size="50"/>
    <Column Name="LOCKSTATE" Type="Integer"/>
    <Column Name="PATH" Type="Text" Size="255"/>
    <Column Name="USERID" Type="Text" Size="50"/>
    <Indexes>
      <Index>
        <Column Name="USERID"/>
        <Column Name="PATH"/>
      </Index>
    </Indexes>
  </Table>
  <Table Name="OBJMODEL_HIST">
    <Column Name="BLOB" Type="Binary"/>
    <Column Name="BLOBENCODING" Type="Text" Size="1"/>
    <Column Name="BLOBLEN" Type="Integer"/>
    <Column Name="CRDATE" Type="Date"/>
    <Column Name="CHDATE" Type="Date"/>
    <Column Name="CREATORID" Type="Text" Size="50"/>
    <Column Name="DOCKEY" Type="Text" Size="50"/>
    <Column Name="DOCTITLE" Type="Text" Size="255"/>
    <Column Name="ID" Type="Text" Size="50"/>
    <Column Name="SNAPSHOTDATE" Type="Date"/>
    <Column Name="USERID" Type="Text" Size="50"/>
  </Table>
  <Table Name="DOCUMENTS_LEVEL">
    <Column Name="DOCTYPE" Type="Text" Size="50" NotNull="yes"/>
    <Column Name="LEVELNUMBER" Type="Integer" NotNull="yes"/>
    <Column Name="BUNCHID" Type="Integer" NotNull="yes"/>
    <PrimaryKeys>
      <PrimaryKey Name="DOCTYPE"/>
    </PrimaryKeys>
  </Table>
  <Table name="DOCUMENT_PERMISSIONS2">
    <Column Name="DOCKEY" Type="Text" Size="255" NotNull="yes"/>
    <Column Name="SID_TYPE" Type="Integer" NotNull="yes"/>
    <Column Name="SID_VALUE" Type="Text" Size="50" NotNull="yes"/>
    <Column Name="ACCESS_TYPE" Type="Integer" NotNull="yes"/>
    <Indexes>
      <Index>
        <Column Name="DOCKEY"/>
      </Index>
      <Index>
        <Column Name="SID_TYPE"/>
        <Column Name="SID_VALUE"/>
      </Index>
    </Indexes>
  </Table>
  <Table Name="GROUPS">
    <Column Name="ID" Type="Text" Size="36"/>
    <Column Name="NAME" Type="Text" Size="50"/>
    <Column Name="DESCR" Type="Text" Size="50"/>
    <Column Name="PASSWD" Type="Text" Size="50"/>
    <PrimaryKeys>
      <PrimaryKey Name="ID"/>
    </PrimaryKeys>
    <Indexes>
      <Index>
        <Column Name="ID"/>
      </Index>
    </Indexes>
  </Table>
  <Table Name="KELMAR_THES">
    <Column Name="ID" Type="Text" Size="255"/>
    <Column Name="NAME" Type="Text" Size="255"/>
    <Column Name="CRDATE" Type="Date"/>
    <Column Name="CHDATE" Type="Date"/>
    <Column Name="ORDNUM" Type="Integer" Default="0"/>
    <PrimaryKeys>
      <PrimaryKey Name="ID"/>
    </PrimaryKeys>
    <Indexes>
      <Index>
        <Column Name="ID"/>
      </Index>
      <Index>
        <Column Name="NAME"/>
      </Index>
      <Index>
        <Column Name="ID"/>
        <Column Name="NAME"/>
      </Index>
    </Indexes>
  </Table>
  <Table Name="KELMAR_THES_NODES">
    <Column Name="ID" Type="Text" Size="255"/>
    <Column Name="THES_ID" Type="Text" Size="255"/>
    <Column Name="DESCR" Type="Text" Size="255"/>
    <Column Name="CRDATE" Type="Date"/>
    <Column Name="ORIG_ID" Type="Text" Size="255"/>
    <Column Name="CHILD_COUNT" Type="Integer" Default="0"/>
    <Column Name="PARENT_LINK_COUNT" Type="Integer" Default="0"/>
    <Column Name="EXTERN_LINK_COUNT" Type="Integer" Default="0"/>
    <Column Name="THES_COMMENT" Type="Binary"/>
    <PrimaryKeys>
      <PrimaryKey Name="ID"/>
    </PrimaryKeys>
    <Indexes>
      <Index>
        <Column Name="THES_ID"/>
        <Column Name="DESCR"/>
      </Index>
    </Indexes>
  </Table>
  <Table Name="KELMAR_THES_RELS">
    <Column Name="ID_FROM" Type="Text" Size="255"/>
    <Column Name="ID_TO" Type="Text" Size="255"/>
    <Column Name="REL_TYPE" Type="Text" Size="255"/>
    <Column Name="ORDNUM" Type="Integer"/>
    <PrimaryKeys>
      <PrimaryKey Name="ID_FROM"/>
      <PrimaryKey Name="ID_TO"/>
      <PrimaryKey Name="REL_TYPE"/>
    </PrimaryKeys>
  </Table>
  <Table Name="KEY_RANGES">
    <Column Name="USERID" Type="Text" Size="36" NotNull="yes"/>
    <Column Name="BLOCKTYPE" Type="Text" Size="36" NotNull="yes"/>
    <Column Name="MINKEY" Type="Text" Size="50" NotNull="yes"/>
    <Column Name="MAXKEY" Type="Text" Size="50" NotNull="yes"/>
    <Column Name="CURRENTKEY" Type="Text" Size="50"/>
    <Column Name="ACTIVE" Type="Integer" NotNull="yes"/>
    <Column Name="SUFFIX" Type="Text" Size="36" Default=" " NotNull="yes"/>
    <PrimaryKeys>
      <PrimaryKey Name="USERID"/>
      <PrimaryKey Name="BLOCKTYPE"/>
      <PrimaryKey Name="MINKEY"/>
    </PrimaryKeys>
    <Indexes>
      <Index>
        <Column Name="USERID"/>
      </Index>
    </Indexes>
  </Table>
  <Table Name="KEY_RANGES_SCANNED_TABLES">
    <Column Name="BLOCKTYPE" Type="Text" Size="36" NotNull="yes"/>
    <Column Name="TABLENAME" Type="Text" Size="50" NotNull="yes"/>
    <PrimaryKeys>
      <PrimaryKey Name="BLOCKTYPE"/>
      <PrimaryKey Name="TABLENAME"/>
    </PrimaryKeys>
  </Table>
  <Table Name="KEY_RANGES_USED">
    <Column Name="BLOCKTYPE" Type="Text" Size="36" NotNull="yes"/>
    <Column Name="MINKEY" Type="Text" Size="50" NotNull="yes"/>
    <Column Name="MAXKEY" Type="Text" Size="50" NotNull="yes"/>
    <Column Name="KEYCOUNT" Type="Integer" NotNull="yes"/>
    <Column Name="SUFFIX" Type="Text" Size="36" Default=" "/>
    <PrimaryKeys>
      <PrimaryKey Name="BLOCKTYPE"/>
      <PrimaryKey Name="MINKEY"/>
      <PrimaryKey Name="MAXKEY"/>
    </PrimaryKeys>
    <Indexes>
      <Index>
        <Column Name="BLOCKTYPE"/>
        <Column Name="SUFFIX"/>
      </Index>
    </Indexes>
  </Table>
  <Table Name="LISTSOURCES">
    <Column Name="NAME" Type="Text" Size="50" NotNull="yes"/>
    <Column Name="ITEMVALUE" Type="Text" Size="255" Default=" " NotNull="yes"/>
    <Column Name="SORT" Type="Integer"/>
    <Column Name="IS_DEFAULT" Type="Boolean"/>
    <Indexes>
      <Index>
        <Column Name="NAME"/>
      </Index>
    </Indexes>
  </Table>
  <Table Name="REF_LINKS">
    <Column Name="REFERENCE_REFDOCKEY" Type="Text" Size="50" Default=" "/>
    <Column Name="REFERENCE_REFDOCTYPE" Type="Text" Size="10"/>
    <Column Name="REFERENCE_DOCKEY" Type="Text" Size="50" NotNull="yes"/>
    <Column Name="REFERENCE_DOCTYPE" Type="Text" Size="10" Default=" " NotNull="yes"/>
    <Column Name="REFERENCE_REFTYPE" Type="Text" Size="10" Default=" " NotNull="yes"/>
    <Column Name="REFERENCE_DOCORDER" Type="Long" Default="0"/>
    <Indexes>
      <Index>
        <Column Name="REFERENCE_DOCKEY"/>
      </Index>
      <Index>
        <Column Name="REFERENCE_REFDOCKEY"/>
      </Index>
      <Index Unique="yes">
        <Column Name="REFERENCE_REFDOCKEY"/>
        <Column Name="REFERENCE_REFTYPE"/>
        <Column Name="REFERENCE_DOCORDER"/>
      </Index>
      <Index>
        <Column Name="REFERENCE_DOCORDER"/>
      </Index>
    </Indexes>
  </Table>
  <Table Name="REPRESENTED_USERS">
    <Column Name="REPRESENTING_USERID" Type="Text" Size="50" NotNull="yes"/>
    <Column Name="REPRESENTED_USERID" Type="Text" Size="50" NotNull="yes"/>
    <PrimaryKeys>
      <PrimaryKey Name="REPRESENTING_USERID"/>
      <PrimaryKey Name="REPRESENTED_USERID"/>
    </PrimaryKeys>
    <Indexes>
      <Index>
        <Column Name="REPRESENTING_USERID"/>
        <Column Name="REPRESENTED_USERID"/>
      </Index>
    </Indexes>
  </Table>
  <Table Name="RETURNED_KEY_RANGES">
    <Column Name="USERID" Type="Text" Size="36"/>
    <Column Name="BLOCKTYPE" Type="Text" Size="50"/>
    <Column Name="MINKEY" Type="Text" Size="50"/>
    <Column Name="MAXKEY" Type="Text" Size="50"/>
    <PrimaryKeys>
      <PrimaryKey Name="USERID"/>
      <PrimaryKey Name="MINKEY"/>
      <PrimaryKey Name="MAXKEY"/>
    </PrimaryKeys>
  </Table>
  <Table name="TABLE_PERMISSIONS2">
    <Column Name="TABLE_NAME" Type="Text" Size="255" NotNull="yes"/>
    <Column Name="SID_TYPE" Type="Integer" NotNull="yes"/>
    <Column Name="SID_VALUE" Type="Text" Size="50" NotNull="yes"/>
    <Column Name="ACCESS_TYPE" Type="Integer" NotNull="yes"/>
    <Indexes>
      <Index>
        <Column Name="TABLE_NAME"/>
      </Index>
    </Indexes>
  </Table>
  <Table Name="TEMPLATES">
    <Column Name="ID" Type="Text" Size="50" NotNull="yes"/>
    <Column Name="DOCDEF" Type="Text" Size="50" NotNull="yes"/>
    <Column Name="DOCTITLE" Type="Text" Size="255"/>
    <Column Name="CRDATE" Type="Date" NotNull="yes"/>
    <Column Name="CHDATE" Type="Date" NotNull="yes"/>
    <Column Name="CREATORID" Type="Text" Size="36" NotNull="yes"/>
    <Column Name="OWNERID" Type="Text" Size="36" NotNull="yes"/>
    <Column Name="BLOB" Type="Binary"/>
    <Column Name="BLOBLEN" Type="Integer"/>
    <Column Name="BLOBENCODING" Type="Integer"/>
    <Column Name="USERID" Type="Text" Size="36"/>
    <Column Name="CATALOGKEY" Type="Text" Size="50"/>
    <PrimaryKeys>
      <PrimaryKey Name="ID"/>
    </PrimaryKeys>
    <Indexes>
      <Index>
        <Column Name="ID"/>
      </Index>
      <Index>
        <Column Name="USERID"/>
      </Index>
      <Index>
        <Column Name="USERID"/>
        <Column Name="CATALOGKEY"/>
      </Index>
    </Indexes>
  </Table>
  <Table Name="TRUSTED_USERS">
    <Column Name="USERID" Type="Text" Size="50" NotNull="yes"/>
    <Column Name="TRUSTED_USERID" Type="Text" Size="50" NotNull="yes"/>
    <PrimaryKeys>
      <PrimaryKey Name="USERID"/>
      <PrimaryKey Name="TRUSTED_USERID"/>
    </PrimaryKeys>
    <Indexes>
      <Index>
        <Column Name="USERID"/>
        <Column Name="TRUSTED_USERID"/>
      </Index>
    </Indexes>
  </Table>
  <Table Name="USERS">
    <Column Name="ID" Type="Text" Size="36" NotNull="yes"/>
    <Column Name="GROUPID" Type="Text" Size="36"/>
    <Column Name="DESCR" Type="Text" Size="50"/>
    <Column Name="NAME" Type="Text" Size="50"/>
    <Column Name="PASSWD" Type="Text" Size="50"/>
    <PrimaryKeys>
      <PrimaryKey Name="ID"/>
    </PrimaryKeys>
    <Indexes>
      <Index>
        <Column Name="ID"/>
      </Index>
    </Indexes>
  </Table>
  <Table Name="USERS_GROUPS">
    <Column Name="USERID" Type="Text" Size="36" NotNull="yes"/>
    <Column Name="GROUPID" Type="Text" Size="36" NotNull="yes"/>
    <PrimaryKeys>
      <PrimaryKey Name="USERID"/>
      <PrimaryKey Name="GROUPID"/>
    </PrimaryKeys>
    <Indexes>
      <Index>
        <Column Name="USERID"/>
      </Index>
      <Index>
        <Column Name="GROUPID"/>
      </Index>
    </Indexes>
  </Table>
  <Table Name="USERSESSIONS">
    <Column Name="ID" Type="Text" Size="36" NotNull="yes"/>
    <Column Name="USERID" Type="Text" Size="36" NotNull="yes"/>
    <Column Name="LASTUPDATE" Type="Date" NotNull="yes"/>
    <Column Name="ADMINLOGON" Type="Boolean"/>
    <PrimaryKeys>
      <PrimaryKey Name="ID"/>
    </PrimaryKeys>
    <Indexes>
      <Index>
        <Column Name="ID"/>
      </Index>
    </Indexes>
  </Table>
</Tables>
)xml";

constexpr char kDefaultDocumentTable[] = R"xml(<Tables>
  <Table Name="DefaultDocumentTable">
    <Column Name="DOCKEY" Type="Text" Size="50" NotNull="yes"/>
    <Column Name="DOCTITLE" Type="Text" Size="50" Default=" "/>
    <Column Name="DOCTYPE" Type="Text" Size="10" Default=" "/>
    <Column Name="DOCDEF" Type="Text" Size="50" NotNull="yes"/>
    <Column Name="CRDATE" Type="Date" NotNull="yes"/>
    <Column Name="CREATORID" Type="Text" Size="36" NotNull="yes"/>
    <Column Name="CHDATE" Type="Date" NotNull="yes"/>
    <Column Name="CHANGERID" Type="Text" Size="36" NotNull="yes"/>
    <Column Name="OWNERID" Type="Text" Size="36" NotNull="yes"/>
    <Column Name="LOCKSTATE" Type="Integer" Default="0"/>
    <Column Name="LOCKSESSIONID" Type="Text" Size="36" Default=" "/>
    <Column Name="BLOB" Type="Binary" NotNull="yes"/>
    <Column Name="BLOBLEN" Type="Integer" NotNull="yes"/>
    <Column Name="BLOBENCODING" Type="Integer" NotNull="yes"/>
    <Column Name="BLOCKCOUNT" Type="Integer"/>
    <Column Name="MINBLOCKKEY" Type="Text" Size="50"/>
    <Column Name="MAXBLOCKKEY" Type="Text" Size="50"/>
    <Column Name="STATUS" Type="Integer"/>
    <Column Name="LOCKDATE" Type="Date"/>
    <Column Name="SYNC" Type="Integer" Default="1" NotNull="yes"/>
    <PrimaryKeys>
      <PrimaryKey Name="DOCKEY"/>
    </PrimaryKeys>
    <Indexes>
      <Index Unique="yes">
        <Column Name="DOCKEY" Direction="Both"/>
      </Index>
      <Index>
        <Column Name="DOCTITLE" Direction="Both"/>
      </Index>
      <Index>
        <Column Name="DOCTITLE" Direction="Both"/>
        <Column Name="DOCKEY"/>
      </Index>
      <Index>
        <Column Name="DOCKEY"/>
        <Column Name="DOCTITLE" Direction="Both"/>
      </Index>
      <Index>
        <Column Name="CRDATE"/>
      </Index>
      <Index>
        <Column Name="CREATORID"/>
      </Index>
      <Index>
        <Column Name="CHDATE"/>
      </Index>
      <Index>
        <Column Name="CHANGERID"/>
      </Index>
    </Indexes>
  </Table>
</Tables>
)xml";

constexpr char kDefaultHistoryTable[] = R"xml(<Tables>
  <Table Name="DefaultHistoryTable">
    <Column Name="ID" Type="Text" Size="36" NotNull="yes"/>
    <Column Name="SNAPSHOTDATE" Type="Date" NotNull="yes"/>
    <Column Name="USERID" Type="Text" Size="36" NotNull="yes"/>
    <Column Name="DOCKEY" Type="Text" Size="50" NotNull="yes"/>
    <Column Name="DOCTITLE" Type="Text" Size="255" Default=" "/>
    <Column Name="CRDATE" Type="Date" NotNull="yes"/>
    <Column Name="CREATORID" Type="Text" Size="36" NotNull="yes"/>
    <Column Name="CHDATE" Type="Date" NotNull="yes"/>
    <Column Name="CHANGERID" Type="Text" Size="36" NotNull="yes"/>
    <Column Name="OWNERID" Type="Text" Size="36"/>
    <Column Name="BLOB" Type="Binary" NotNull="yes"/>
    <Column Name="BLOBLEN" Type="Integer" NotNull="yes"/>
    <Column Name="BLOBENCODING" Type="Integer" NotNull="yes"/>
    <Column Name="STATUS" Type="Integer"/>
    <Column Name="LOCKDATE" Type="Date"/>
    <PrimaryKeys>
      <PrimaryKey Name="ID"/>
    </PrimaryKeys>
    <Indexes>
      <Index>
        <Column Name="ID"/>
      </Index>
      <Index>
        <Column Name="DOCKEY"/>
      </Index>
      <Index>
        <Column Name="CHDATE"/>
      </Index>
      <Index>
        <Column Name="DOCKEY"/>
        <Column Name="CHDATE"/>
      </Index>
    </Indexes>
  </Table>
</Tables>
)xml";

// The bytes without the literals' terminators.
constexpr platform::ResourceData kData[] = {
    {IDR_SQLSCRIPTGEN_SERVICETABLES, platform::RT_RCDATA, kServiceTables, sizeof kServiceTables - 1},
    {IDR_SQLSCRIPTGEN_DEFAULTDOCUMENTTABLE, platform::RT_RCDATA, kDefaultDocumentTable,
     sizeof kDefaultDocumentTable - 1},
    {IDR_SQLSCRIPTGEN_DEFAULTHISTORYTABLE, platform::RT_RCDATA, kDefaultHistoryTable,
     sizeof kDefaultHistoryTable - 1},
};

// Data only: the library's string table is registered by a registration of its own.
const platform::ResourceRegistration kResources(nullptr, 0, kData, sizeof kData / sizeof kData[0],
                                                platform::kLangIdEnglish);

const char* IdName(long resourceId)
{
    switch (resourceId) {
    case IDR_SQLSCRIPTGEN_SERVICETABLES:
        return "IDR_SQLSCRIPTGEN_SERVICETABLES";
    case IDR_SQLSCRIPTGEN_DEFAULTDOCUMENTTABLE:
        return "IDR_SQLSCRIPTGEN_DEFAULTDOCUMENTTABLE";
    case IDR_SQLSCRIPTGEN_DEFAULTHISTORYTABLE:
        return "IDR_SQLSCRIPTGEN_DEFAULTHISTORYTABLE";
    default:
        return "resourceId";
    }
}

} // namespace

Textura::StringT<char16_t> LoadTableDescription(long resourceId)
{
    const Textura::StringT<char> bytes =
        Textura::_DbgLoadResDataFromModule(PLATFORM_THIS_MODULE(), static_cast<unsigned>(resourceId),
                                           IdName(resourceId), "source\\kelmardb_schemaresources", __LINE__);
    Textura::StringT<char16_t> text;
    text.Copy(bytes.c_str(), bytes.Length());
    return text;
}

} // namespace KelmarDB_SqlScriptGen
