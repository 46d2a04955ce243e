// What the key-range tests share on SQLite and on the PostgreSQL test server: the
// store fixture's session (DOC in KDBDOC_DEEDS, NOTE in KDBDOC_NOTES) with the four
// key-range tables and a MAXBLOCKKEY column in KDBDOC_DEEDS, a processor on the
// session's environment, and the allocation checks both databases run.
#pragma once

#include "kelmardb_keygentesting.h"

#include <kelmardb_keyrangeprocessor.h>

#include <kelmar/testing/InertDefinitions.h>
#include <kelmar/testing/Raised.h>
#include <kelmar/testing/ResourceLanguage.h>

#include <chrono>
#include <functional>
#include <future>
#include <thread>

namespace KelmarDBTest {

using UserKeyRange = KelmarDoc::UserKeyRange;

inline KelmarDoc::BlockKey BKey(int number, const char* suffix = "")
{
    return KelmarDoc::BlockKey(Wide(DocKeyText(number) + suffix));
}

inline UserKeyRange URange(const char16_t* user, int first, int last, const char* suffix = "")
{
    return UserKeyRange(Uid(user), BKey(first, suffix), BKey(last, suffix));
}

inline const std::vector<std::string>& KeyRangeTables()
{
    static const std::vector<std::string> tables = {"{KEY_RANGES}", "{RETURNED_KEY_RANGES}",
                                                    "{KEY_RANGES_USED}", "{KEY_RANGES_SCANNED_TABLES}"};
    return tables;
}

// The key-range tables, and MAXBLOCKKEY in the deeds table.
inline void MakeKeyRangeStore(Tablora::IConnection& connection, const std::vector<String>& script)
{
    for (const String& statement : script) {
        const auto command = connection.CreateCommand();
        command->SetTemplateCommandText(statement);
        command->Execute();
    }
    connection.ExecuteCommand(String(u"ALTER TABLE KDBDOC_DEEDS ADD MAXBLOCKKEY VARCHAR(48)"));
    connection.QueryDBSchema();
}

// A deed row without content, whose highest block key is `maxBlockKey`.
inline void AddDeed(Tablora::IConnection& connection, int number, const std::string& maxBlockKey)
{
    connection.ExecuteCommand(u"INSERT INTO KDBDOC_DEEDS (DOCKEY, BLOBLEN, MAXBLOCKKEY) VALUES ('" +
                              Wide(DocKeyText(number)) + u"', 0, '" + Wide(maxBlockKey) + u"')");
}

// "USERID|MINKEY|MAXKEY|CURRENTKEY|ACTIVE|SUFFIX" of every KEY_RANGES row, by MINKEY.
inline Strings KeyRangeRows(const Tablora::IConnection& connection)
{
    return Rows(
        connection,
        u"SELECT USERID, MINKEY, MAXKEY, CURRENTKEY, ACTIVE, SUFFIX FROM KEY_RANGES ORDER BY MINKEY, USERID");
}

// Allocation: the overlap message with both ranges and users, a range equal to a
// stored row, suffixes with and without the ignore flag, and the first CURRENTKEY
// from the documents inside the range (the document at MinKey included).
inline void CheckAllocation(Tablora::IConnection& connection, KelmarDB::KeyRangeProcessor& processor)
{
    Faulter::ExceptionInfoPtr error;
    ASSERT_TRUE(processor.AllocateKeyRange(URange(u"Anna", 20, 30), false, error));
    ASSERT_FALSE(error);
    const Strings before = KeyRangeRows(connection);
    // One shared key, 30.
    EXPECT_FALSE(processor.AllocateKeyRange(URange(u"Bob", 30, 40), true, error));
    ASSERT_TRUE(error);
    EXPECT_EQ(
        std::string(error->GetMessage()),
        "Cannot allocate new key range.\r\nSome keys of this new key range'" + DocKeyText(30) + " - " +
            DocKeyText(40) +
            "' for user \"Bob\" have already been reserved.\r\nFirst met reserved key range is:\r\n\t '" +
            DocKeyText(20) + " - " + DocKeyText(30) + "' for user \"Anna\".");
    EXPECT_EQ(KeyRangeRows(connection), before);
    // Equal to the stored row: nothing written, the range returned.
    const KelmarDoc::KeyRangePtr same = processor.AllocateKeyRange(URange(u"Anna", 20, 30), true, error);
    ASSERT_TRUE(same) << (error ? std::string(error->GetMessage()) : "");
    EXPECT_EQ(*same, URange(u"Anna", 20, 30));
    EXPECT_EQ(KeyRangeRows(connection), before);
    // Another suffix: no conflict unless suffixes are ignored.
    processor.SetIgnoreKeySuffixes(true);
    EXPECT_FALSE(processor.AllocateKeyRange(URange(u"Bob", 25, 26, "X"), false, error));
    EXPECT_TRUE(error);
    processor.SetIgnoreKeySuffixes(false);
    EXPECT_TRUE(processor.AllocateKeyRange(URange(u"Bob", 25, 26, "X"), false, error));
    EXPECT_FALSE(error);
    // The highest MAXBLOCKKEY inside the range, the document at MinKey counted.
    AddDeed(connection, 100, DocKeyText(100));
    AddDeed(connection, 200, DocKeyText(205));
    AddDeed(connection, 210, DocKeyText(212));
    ASSERT_TRUE(processor.AllocateKeyRange(URange(u"Bob", 100, 150), true, error));
    ASSERT_TRUE(processor.AllocateKeyRange(URange(u"Bob", 200, 209), true, error));
    ASSERT_TRUE(processor.AllocateKeyRange(URange(u"Bob", 300, 310), true, error));
    EXPECT_EQ(KeyRangeRows(connection),
              (Strings{"Anna|" + DocKeyText(20) + "|" + DocKeyText(30) + "| |0| ",
                       "Bob|" + DocKeyText(25) + "X|" + DocKeyText(26) + "X| |0|X",
                       "Bob|" + DocKeyText(100) + "|" + DocKeyText(150) + "|" + DocKeyText(100) + "|0| ",
                       "Bob|" + DocKeyText(200) + "|" + DocKeyText(209) + "|" + DocKeyText(205) + "|0| ",
                       "Bob|" + DocKeyText(300) + "|" + DocKeyText(310) + "| |1| "}));
}

// Two sessions allocate overlapping ranges at once, each on a connection of its own
// from `open`: the second allocation starts when the first has run its overlap check
// and has not yet written, and the first goes on once the second is done or has
// waited a second (for the first's lock). The first is allocated; the second then
// reads its row and is refused with the overlap message, and KEY_RANGES holds the
// first's row alone.
inline void
CheckOverlappingAllocationsAtOnce(const std::function<Holdwell::CoPtr<Tablora::IConnection>()>& open)
{
    const KelmarDef::DefinitionSetPtr definitions = LoadDefinitions();
    const Holdwell::CoPtr<Tablora::IConnection> first = open(), second = open();
    const Holdwell::AutoPtr<DocSession> a(new DocSession(first, definitions, u"U-KIM"));
    const Holdwell::AutoPtr<DocSession> b(new DocSession(second, definitions, u"U-ADMIN"));
    KelmarDB::KeyRangeProcessor anna(a->GetServices().Get()), bob(b->GetServices().Get());

    Faulter::ExceptionInfoPtr firstError, secondError;
    bool firstAllocated = false, secondAllocated = false;
    std::promise<void> secondDone;
    std::thread other;
    {
        Interleave between(*first, "SELECT MINKEY", "\"KEY_RANGES\"", [&] {
            other = std::thread([&] {
                secondAllocated = !bob.AllocateKeyRange(URange(u"Bob", 5, 15), false, secondError).IsNull();
                secondDone.set_value();
            });
            secondDone.get_future().wait_for(std::chrono::seconds(1));
        });
        firstAllocated = !anna.AllocateKeyRange(URange(u"Anna", 1, 10), false, firstError).IsNull();
        EXPECT_TRUE(between.ran) << "the overlap check did not run";
    }
    if (other.joinable())
        other.join();
    EXPECT_TRUE(firstAllocated) << (firstError ? std::string(firstError->GetMessage()) : "");
    EXPECT_FALSE(secondAllocated);
    ASSERT_TRUE(secondError);
    EXPECT_EQ(std::string(secondError->GetMessage()).rfind("Cannot allocate new key range.", 0), 0u)
        << secondError->GetMessage();
    EXPECT_EQ(KeyRangeRows(*first), (Strings{"Anna|" + DocKeyText(1) + "|" + DocKeyText(10) + "| |0| "}));
}

// A definition set whose one document definition, DOC of segment DOC, names a table
// that the definition library itself would refuse.
class EvilDocumentDef : public KelmarTest::InertDocumentDef
{
public:
    String GetID() const override { return u"DOC"; }
    String GetSqlDest() const override { return u"DOCS\"; DROP TABLE KEY_RANGES; --"; }
};

class EvilDefinitionSet : public KelmarTest::InertDefinitionSet
{
public:
    bool FindDocumentDef(const LightString& id, Holdwell::CoPtr<KelmarDef::IDocumentDef>& out) override
    {
        out = Holdwell::CoPtr<KelmarDef::IDocumentDef>(def);
        return String(id) == String(u"DOC");
    }
    bool FindDocumentDef(const LightString& id, Holdwell::CoPtrC<KelmarDef::IDocumentDef>& out) const override
    {
        out = Holdwell::CoPtrC<KelmarDef::IDocumentDef>(def);
        return String(id) == String(u"DOC");
    }
    void GetDocumentDefsBySegment(
        const LightString& segmentID,
        vosk::InserterT_<const Holdwell::CoPtr<KelmarDef::IDocumentDef>&> out) const override
    {
        if (String(segmentID) == String(u"DOC"))
            out.Add(Holdwell::CoPtr<KelmarDef::IDocumentDef>(def));
    }
    Holdwell::CoPtr<EvilDocumentDef> def{new Holdwell::UnknownImplT<EvilDocumentDef>};
};

// Segment DOC of EvilDefinitionSet.
class EvilSegment : public KelmarTest::InertSegment
{
public:
    String GetID() const override { return u"DOC"; }
    Holdwell::CoPtr<KelmarDef::IDefinitionSet> GetDefinitionSet() override
    {
        return Holdwell::CoPtr<KelmarDef::IDefinitionSet>(set);
    }
    Holdwell::CoPtrC<KelmarDef::IDefinitionSet> GetDefinitionSet() const override
    {
        return Holdwell::CoPtrC<KelmarDef::IDefinitionSet>(set);
    }
    const KelmarDef::IDefinitionSet* GetDefinitionSet_() const override { return set.Get(); }
    Holdwell::CoPtr<EvilDefinitionSet> set{new Holdwell::UnknownImplT<EvilDefinitionSet>};
};

// The refusal of EvilDocumentDef's table.
inline const char kEvilTableRefused[] =
    "SQL name 'DOCS\"; DROP TABLE KEY_RANGES; --' of 'DOC' is not allowed: it could change the statement it "
    "is used in.";

// The store fixture on SQLite with the key-range tables, English messages.
class KeyRangeStore : public DocStore
{
protected:
    void SetUp() override
    {
        DocStore::SetUp();
        KelmarTest::SetResourceLanguage(u"ENU");
        static const std::vector<String> script = KeyRangeTablesScript("sqlite.xsl", KeyRangeTables());
        MakeKeyRangeStore(*connection, script);
    }
};

} // namespace KelmarDBTest
