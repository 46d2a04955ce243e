// The built-in table descriptions, read back with the table-description reader, are
// exactly the tables every store has.
#include "kelmardb_schematesting.h"
#include "session/kelmardb_schemaresources.h"

#include <kelmar/testing/Raised.h>

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

using namespace KelmarDB_SqlScriptGen;
using KelmarDBTest::TableText;

struct Expected
{
    long resource;
    const char16_t* table;
    TableText text;
};

// clang-format off
const Expected kExpected[] = {
    {IDR_SQLSCRIPTGEN_DEFAULTDOCUMENTTABLE, u"DefaultDocumentTable", {
        "DOCKEY:Text:50! DOCTITLE:Text:50=' ' DOCTYPE:Text:10=' ' DOCDEF:Text:50! CRDATE:Date! "
        "CREATORID:Text:36! CHDATE:Date! CHANGERID:Text:36! OWNERID:Text:36! LOCKSTATE:Integer='0' "
        "LOCKSESSIONID:Text:36=' ' BLOB:Binary! BLOBLEN:Integer! BLOBENCODING:Integer! BLOCKCOUNT:Integer "
        "MINBLOCKKEY:Text:50 MAXBLOCKKEY:Text:50 STATUS:Integer LOCKDATE:Date SYNC:Integer='1'!",
        "DOCKEY",
        "u DOCKEY/Both | DOCTITLE/Both | DOCTITLE/Both,DOCKEY | DOCKEY,DOCTITLE/Both | CRDATE | CREATORID | "
        "CHDATE | CHANGERID"}},
    {IDR_SQLSCRIPTGEN_DEFAULTHISTORYTABLE, u"DefaultHistoryTable", {
        "ID:Text:36! SNAPSHOTDATE:Date! USERID:Text:36! DOCKEY:Text:50! DOCTITLE:Text:255=' ' CRDATE:Date! "
        "CREATORID:Text:36! CHDATE:Date! CHANGERID:Text:36! OWNERID:Text:36 BLOB:Binary! BLOBLEN:Integer! "
        "BLOBENCODING:Integer! STATUS:Integer LOCKDATE:Date",
        "ID", "ID | DOCKEY | CHDATE | DOCKEY,CHDATE"}},
    {IDR_SQLSCRIPTGEN_SERVICETABLES, u"OBJMODEL", {
        "BLOB:Binary BLOBENCODING:Text:1 BLOBLEN:Integer CRDATE:Date CHDATE:Date CREATORID:Text:50 "
        "DOCKEY:Text:50 DOCTITLE:Text:255 LOCKSESSIONID:Text:50 LOCKSTATE:Integer PATH:Text:255 USERID:Text:50",
        "-", "USERID,PATH"}},
    {IDR_SQLSCRIPTGEN_SERVICETABLES, u"OBJMODEL_HIST", {
        "BLOB:Binary BLOBENCODING:Text:1 BLOBLEN:Integer CRDATE:Date CHDATE:Date CREATORID:Text:50 "
        "DOCKEY:Text:50 DOCTITLE:Text:255 ID:Text:50 SNAPSHOTDATE:Date USERID:Text:50",
        "-", "-"}},
    {IDR_SQLSCRIPTGEN_SERVICETABLES, u"DOCUMENTS_LEVEL", {
        "DOCTYPE:Text:50! LEVELNUMBER:Integer! BUNCHID:Integer!", "DOCTYPE", "-"}},
    {IDR_SQLSCRIPTGEN_SERVICETABLES, u"DOCUMENT_PERMISSIONS2", {
        "DOCKEY:Text:255! SID_TYPE:Integer! SID_VALUE:Text:50! ACCESS_TYPE:Integer!", "-",
        "DOCKEY | SID_TYPE,SID_VALUE"}},
    {IDR_SQLSCRIPTGEN_SERVICETABLES, u"GROUPS", {
        "ID:Text:36 NAME:Text:50 DESCR:Text:50 PASSWD:Text:50", "ID", "ID"}},
    {IDR_SQLSCRIPTGEN_SERVICETABLES, u"KELMAR_THES", {
        "ID:Text:255 NAME:Text:255 CRDATE:Date CHDATE:Date ORDNUM:Integer='0'", "ID", "ID | NAME | ID,NAME"}},
    {IDR_SQLSCRIPTGEN_SERVICETABLES, u"KELMAR_THES_NODES", {
        "ID:Text:255 THES_ID:Text:255 DESCR:Text:255 CRDATE:Date ORIG_ID:Text:255 CHILD_COUNT:Integer='0' "
        "PARENT_LINK_COUNT:Integer='0' EXTERN_LINK_COUNT:Integer='0' THES_COMMENT:Binary",
        "ID", "THES_ID,DESCR"}},
    {IDR_SQLSCRIPTGEN_SERVICETABLES, u"KELMAR_THES_RELS", {
        "ID_FROM:Text:255 ID_TO:Text:255 REL_TYPE:Text:255 ORDNUM:Integer", "ID_FROM ID_TO REL_TYPE", "-"}},
    {IDR_SQLSCRIPTGEN_SERVICETABLES, u"KEY_RANGES", {
        "USERID:Text:36! BLOCKTYPE:Text:36! MINKEY:Text:50! MAXKEY:Text:50! CURRENTKEY:Text:50 ACTIVE:Integer! "
        "SUFFIX:Text:36=' '!",
        "USERID BLOCKTYPE MINKEY", "USERID"}},
    {IDR_SQLSCRIPTGEN_SERVICETABLES, u"KEY_RANGES_SCANNED_TABLES", {
        "BLOCKTYPE:Text:36! TABLENAME:Text:50!", "BLOCKTYPE TABLENAME", "-"}},
    {IDR_SQLSCRIPTGEN_SERVICETABLES, u"KEY_RANGES_USED", {
        "BLOCKTYPE:Text:36! MINKEY:Text:50! MAXKEY:Text:50! KEYCOUNT:Integer! SUFFIX:Text:36=' '",
        "BLOCKTYPE MINKEY MAXKEY", "BLOCKTYPE,SUFFIX"}},
    {IDR_SQLSCRIPTGEN_SERVICETABLES, u"LISTSOURCES", {
        "NAME:Text:50! ITEMVALUE:Text:255=' '! SORT:Integer IS_DEFAULT:Boolean", "-", "NAME"}},
    {IDR_SQLSCRIPTGEN_SERVICETABLES, u"REF_LINKS", {
        "REFERENCE_REFDOCKEY:Text:50=' ' REFERENCE_REFDOCTYPE:Text:10 REFERENCE_DOCKEY:Text:50! "
        "REFERENCE_DOCTYPE:Text:10=' '! REFERENCE_REFTYPE:Text:10=' '! REFERENCE_DOCORDER:Long='0'",
        "-",
        "REFERENCE_DOCKEY | REFERENCE_REFDOCKEY | u REFERENCE_REFDOCKEY,REFERENCE_REFTYPE,REFERENCE_DOCORDER | "
        "REFERENCE_DOCORDER"}},
    {IDR_SQLSCRIPTGEN_SERVICETABLES, u"REPRESENTED_USERS", {
        "REPRESENTING_USERID:Text:50! REPRESENTED_USERID:Text:50!", "REPRESENTING_USERID REPRESENTED_USERID",
        "REPRESENTING_USERID,REPRESENTED_USERID"}},
    {IDR_SQLSCRIPTGEN_SERVICETABLES, u"RETURNED_KEY_RANGES", {
        "USERID:Text:36 BLOCKTYPE:Text:50 MINKEY:Text:50 MAXKEY:Text:50", "USERID MINKEY MAXKEY", "-"}},
    {IDR_SQLSCRIPTGEN_SERVICETABLES, u"TABLE_PERMISSIONS2", {
        "TABLE_NAME:Text:255! SID_TYPE:Integer! SID_VALUE:Text:50! ACCESS_TYPE:Integer!", "-", "TABLE_NAME"}},
    {IDR_SQLSCRIPTGEN_SERVICETABLES, u"TEMPLATES", {
        "ID:Text:50! DOCDEF:Text:50! DOCTITLE:Text:255 CRDATE:Date! CHDATE:Date! CREATORID:Text:36! "
        "OWNERID:Text:36! BLOB:Binary BLOBLEN:Integer BLOBENCODING:Integer USERID:Text:36 CATALOGKEY:Text:50",
        "ID", "ID | USERID | USERID,CATALOGKEY"}},
    {IDR_SQLSCRIPTGEN_SERVICETABLES, u"TRUSTED_USERS", {
        "USERID:Text:50! TRUSTED_USERID:Text:50!", "USERID TRUSTED_USERID", "USERID,TRUSTED_USERID"}},
    {IDR_SQLSCRIPTGEN_SERVICETABLES, u"USERS", {
        "ID:Text:36! GROUPID:Text:36 DESCR:Text:50 NAME:Text:50 PASSWD:Text:50", "ID", "ID"}},
    {IDR_SQLSCRIPTGEN_SERVICETABLES, u"USERS_GROUPS", {
        "USERID:Text:36! GROUPID:Text:36!", "USERID GROUPID", "USERID | GROUPID"}},
    {IDR_SQLSCRIPTGEN_SERVICETABLES, u"USERSESSIONS", {
        "ID:Text:36! USERID:Text:36! LASTUPDATE:Date! ADMINLOGON:Boolean", "ID", "ID"}},
};
// clang-format on

TEST(SchemaResources, ReadBackAsTheBuiltInTables)
{
    std::map<long, int> tablesPerResource;
    for (const Expected& e : kExpected)
        ++tablesPerResource[e.resource];
    EXPECT_EQ(21, tablesPerResource[IDR_SQLSCRIPTGEN_SERVICETABLES]);

    for (const auto& [resource, count] : tablesPerResource) {
        SCOPED_TRACE(resource);
        XMLReader_DBSchema reader;
        reader.ReadFromString(Markwell::XMLView(LoadTableDescription(resource)));
        EXPECT_EQ(count, reader.GetTableColumns().GetCount());
        for (const Expected& e : kExpected) {
            if (e.resource != resource)
                continue;
            SCOPED_TRACE(KelmarDBTest::Ascii(e.table));
            EXPECT_EQ(e.text, KelmarDBTest::Table(reader, e.table));
        }
        EXPECT_TRUE(reader.GetExtraData().IsEmpty());
    }
}

// The service tables start with an XML declaration; the two default tables are bare
// "Tables" documents. Two service tables spell their name attribute in lower case (read
// above as any other). A resource the library lacks is an error, not an empty text.
TEST(SchemaResources, TextsAndMissingResource)
{
    const std::string services = KelmarDBTest::Ascii(LoadTableDescription(IDR_SQLSCRIPTGEN_SERVICETABLES));
    EXPECT_NE(std::string::npos, services.find("<Table name=\"DOCUMENT_PERMISSIONS2\">"));
    EXPECT_NE(std::string::npos, services.find("<Table name=\"TABLE_PERMISSIONS2\">"));
    EXPECT_EQ("<?xml version=\"1.0\"?>\n<Tables>",
              KelmarDBTest::Ascii(LoadTableDescription(IDR_SQLSCRIPTGEN_SERVICETABLES)).substr(0, 30));
    EXPECT_EQ("<Tables>\n  <Table Name=\"DefaultDocumentTable\">",
              KelmarDBTest::Ascii(LoadTableDescription(IDR_SQLSCRIPTGEN_DEFAULTDOCUMENTTABLE)).substr(0, 46));
    EXPECT_NE(std::string::npos,
              KelmarTest::RaisedText([] { LoadTableDescription(1036); }).find("Could not load resource"));
}

} // namespace
