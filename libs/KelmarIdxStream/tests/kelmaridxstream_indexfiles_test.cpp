/*
 * Checks the files an index family keeps on disk: their names, the bytes of the IndexInfo header,
 * the checks made at opening, the validity test, the deletion and the sel file with its key-range
 * sets. HeaderFields builds a header by hand, apart from the library's writer, and so serves
 * twice: as the expected bytes of what an index writes, and, with a field altered, as input
 * written over the IndexInfo file of a real family. The error cases create a family, damage or
 * remove a file, then open, test or delete the family and compare the error's text and severity.
 * LoggedLines switches the process-wide log on and off around a call.
 */
#include "kelmaridxstream_TestFamily.h"

#include <Chronel_DateTime.h>
#include <KelmarDef_Segment.h>
#include <KelmarDef_VirtualIndexTerm.h>
#include <Ledgerly_LogFile.h>
#include <Textura_Resources.h>

#include <cstring>
#include <vector>

namespace KelmarIdxStreamTest {
namespace {

using namespace KelmarIdxStream;
using namespace KelmarDoc;
using KelmarTest::Raised;

const char* const kNotice = "Kelmar Index Engine - Copyright (c) The Kelmar Developers.";

// Copies the value as it lies in memory, so the result has the byte order of the machine: Int32(1)
// is 01 00 00 00 on a little-endian one. Utf16 puts the low byte first by its own shifts, so the
// number and text parts of an expected header agree in order only there.
std::string Int32(std::int32_t value)
{
    std::string bytes(4, '\0');
    std::memcpy(bytes.data(), &value, 4);
    return bytes;
}
std::string Int64(std::int64_t value)
{
    std::string bytes(8, '\0');
    std::memcpy(bytes.data(), &value, 8);
    return bytes;
}
// The prefix counts bytes and leaves out its own four: "Main" becomes 04 00 00 00 and four
// characters, eight bytes in all.
std::string Utf8(const std::string& text)
{
    return Int32(static_cast<int>(text.size())) + text;
}
// The prefix counts UTF-16 units, not bytes: u"FOND" gives the number 4 followed by eight bytes.
std::string Utf16(const std::u16string& text)
{
    std::string bytes = Int32(static_cast<int>(text.size()));
    for (const char16_t unit : text)
        bytes += std::string{static_cast<char>(unit & 0xFF), static_cast<char>(unit >> 8)};
    return bytes;
}

// Asks the loaded definitions for the checksum instead of holding a constant, so an edit of the
// definitions file does not upset the expected headers. The set must contain an index definition
// "Main", as the pointer is used without a test.
int MainCheckSum()
{
    Holdwell::AutoPtrC<KelmarDef::IndexDef> indexDef;
    Definitions()->FindIndexDef(String(u"Main"), indexDef);
    return indexDef->GetCheckSum();
}

// A header by its fields; the defaults are those a new family of the fixture gets.
struct HeaderFields
{
    // A single byte; the cases below take 1 for a consistent index and 0 for an inconsistent one.
    std::string flag = "\x01";
    // Stored without a length prefix, unlike the notice and the IDs. Its 13 characters follow the
    // flag, so the time-stamp count starts at offset 14.
    std::string version = "Version 01.38";
    // Count and entries together as raw bytes, as in terms below. This lets a test write a count
    // with no entries behind it, which a typed list could not express.
    std::string stamps = Int32(0);
    std::string notice = kNotice;
    std::string indexID = "Archive@Test";
    std::string indexDefID = "Main";
    std::uint32_t language = Definitions()->GetLanguage();
    int checkSum = MainCheckSum();
    std::string terms = Int32(0);

    // The order of the parts is the file format. Only the notice and the two IDs get their prefix
    // here; stamps and terms must come with their counts already in them.
    std::string Bytes() const
    {
        return flag + version + stamps + Utf8(notice) + Utf8(indexID) + Utf8(indexDefID) +
               Int32(static_cast<std::int32_t>(language)) + Int32(checkSum) + terms;
    }
};

// ---- names ---------------------------------------------------------------------------------

TEST(IndexFileNames, ComeFromTheBaseNameWithItsExtensionReplaced)
{
    // A base name with an extension and one without must lead to the same file, so
    // "/idx/Archive.idx" does not become "/idx/Archive.idx.IndexInfo".
    for (const char16_t* base : {u"/idx/Archive", u"/idx/Archive.idx"})
        EXPECT_EQ(Text(GetIndexFileName(String(base), u"IndexInfo")), "/idx/Archive.IndexInfo") << Text(base);

    // The order is part of the expectation: sel comes first and the twelve others follow. The next
    // test skips sel by starting at element 1, and the deletion test counts the files left by this
    // order.
    vosk::ArrayT<String> names;
    GetIndexFileNames(vosk::ArrayInserterT<String>(&names), String(u"/idx/Archive.idx"));
    std::string listed;
    for (int i = 0; i < names.Count(); ++i)
        listed += Text(names[i]).substr(std::strlen("/idx/Archive.")) + " ";
    EXPECT_EQ(listed, "sel IndexInfo Sections Descriptors DescriptorsByID DescriptorsByDocInfoID DocPointers "
                      "BlockInfos BlockInfosByID DocInfos DocInfosByID Zones ZonesByID ");
}

TEST(IndexFileNames, AllIndexFilesExistAsksForTheTwelveButNotSel)
{
    FamilyFixture f;
    f.Create();
    // With sel gone from the start, the true answer on the next line shows that its absence is not
    // held against the family.
    std::filesystem::remove(f.File("sel"));
    EXPECT_TRUE(AllIndexFilesExist(f.Base()));
    vosk::ArrayT<String> names;
    GetIndexFileNames(vosk::ArrayInserterT<String>(&names), f.Base());
    // Each file is put back with its old bytes before the next one goes, so just one of the twelve
    // is missing at a time. Without that, a false answer could be due to a file from an earlier
    // round.
    for (int i = 1; i < names.Count(); ++i) {
        const std::filesystem::path file(Text(names[i]));
        const std::string bytes = KelmarTest::ReadFile(file);
        std::filesystem::remove(file);
        EXPECT_FALSE(AllIndexFilesExist(f.Base())) << file;
        KelmarTest::WriteFile(file, bytes);
    }
}

// ---- the header ------------------------------------------------------------------------------

TEST(IndexInfoHeader, OfANewFamilyIsWrittenByteForByteBesideAnEmptySelFile)
{
    FamilyFixture f;
    f.Open(liomCreate);
    // Compared as hex text, since a mismatch in raw bytes, zeros among them, would be hard to read
    // in the failure message.
    EXPECT_EQ(Hex(f.Header()), Hex(HeaderFields().Bytes()));
    // Spelled out byte by byte, so that the start of the layout does not rest on HeaderFields
    // alone: the flag (1), the version (13) and an empty time-stamp count (4) make 18 bytes.
    EXPECT_EQ(Hex(f.Header().substr(0, 18)), "01 56 65 72 73 69 6F 6E 20 30 31 2E 33 38 00 00 00 00");
    EXPECT_EQ(KelmarTest::ReadFile(f.File("sel")), "");

    // A time-stamp entry: the document-definition ID as UTF-16, then the date-time.
    Chronel::DateTime stamp;
    // The stamp goes straight into the index's own map, and WriteIndexInfo then rewrites the
    // header; no document has to be indexed to get an entry.
    stamp.GetCurrentDateTime();
    f.Impl().GetTimeStamps()[u"FOND"] = stamp;
    f.Impl().WriteIndexInfo();
    HeaderFields stamped;
    // One entry takes 24 bytes with the count: 4 for the count, 4 + 8 for the length and text of
    // u"FOND", and 8 for the date-time.
    stamped.stamps = Int32(1) + Utf16(u"FOND") + Int64(stamp.GetValue());
    EXPECT_EQ(Hex(f.Header()), Hex(stamped.Bytes()));
    f.index->Close();

    // Read back by a new index, every check passes and the stamp is there.
    f.index = Index::Create(true);
    // The new index object has nothing of the first one in memory, so the stamp it answers can
    // only come from the file.
    f.Open(liomOpen);
    EXPECT_EQ(f.Impl().GetTimeStamps().at(u"FOND").GetValue(), stamp.GetValue());
}

TEST(IndexInfoHeader, InMemoryIndexWritesNoFiles)
{
    FamilyFixture f;
    f.index->OpenInMemory(Definitions(), String(kIndexID), String(u"Main"));
    EXPECT_TRUE(f.Files().empty());
    EXPECT_EQ(Text(f.index->GetIndexDefID()), "Main");
    // An explicit write must leave the folder empty too, not just the opening.
    f.Impl().WriteIndexInfo();
    EXPECT_TRUE(f.Files().empty());
}

// Takes the language's name from the same library that localises it, so the expected messages hold
// whatever language the names are given in.
std::string LanguageName(unsigned long lcid)
{
    return Text(Textura::GetLocalizedLanguageName(lcid));
}

TEST(IndexInfoHeader, EveryCheckFailsWithItsOwnText)
{
    // Starts from a valid header, lets the callback alter it and returns the bytes, so a case
    // states only what is wrong with it.
    const auto with = [](auto change) {
        HeaderFields fields;
        change(fields);
        return fields.Bytes();
    };
    const unsigned long language = Definitions()->GetLanguage();
    // Has to differ from the definitions' language whichever that is: 1031 is answered with 1033,
    // and anything else with 1031.
    const unsigned long other = language == 1031 ? 1033 : 1031;
    const struct
    {
        const char* name;
        std::string header;
        const char16_t* indexID;
        const char16_t* indexDefID;
        std::string message; // empty: accepted
    } cases[] = {
        {"empty", "", kIndexID, u"Main",
         "Could not read index information - possibly index is corrupted. Please rebuild the index file."},
        {"flag 0", with([](HeaderFields& h) { h.flag = std::string(1, '\0'); }), kIndexID, u"Main",
         "Index is in inconsistent state. Please rebuild the index file."},
        {"version", with([](HeaderFields& h) { h.version = "Version 01.37"; }), kIndexID, u"Main",
         "Index version mismatch. Expected version: 'Version 01.38', version extracted from index: "
         "'Version 01.37'."},
        {"IndexID in another case", with([](HeaderFields& h) { h.indexID = "ARCHIVE@test"; }), kIndexID,
         u"Main", ""},
        {"IndexID", with([](HeaderFields& h) { h.indexID = "Other@Test"; }), kIndexID, u"Main",
         "IndexID mismatch. Expected IndexID: 'Archive@Test', IndexID extracted from index: 'Other@Test'."},
        {"IndexDefID in another case", with([](HeaderFields& h) { h.indexDefID = "main"; }), kIndexID,
         u"Main",
         "IndexDefID mismatch. Expected IndexDefID: 'Main', IndexDefID extracted from index: 'main'."},
        {"IndexDefID unknown", with([](HeaderFields& h) { h.indexDefID = "Nope"; }), u"", u"",
         "IndexDefID 'Nope' is not found in the specified DefinitionSet"},
        {"language", with([&](HeaderFields& h) { h.language = static_cast<std::uint32_t>(other); }), kIndexID,
         u"Main",
         "Index language mismatch. Expected language: '" + LanguageName(language) +
             "', language extracted from index: '" + LanguageName(other) + "'."},
        {"checksum", with([](HeaderFields& h) { h.checkSum += 1; }), kIndexID, u"Main",
         "This index was created with another definition set.\r\nThe index definition (ID=\"Main\") is not "
         "the "
         "same as in the current definition file."},
        {"term of a gone segment", with([](HeaderFields& h) {
             // One entry: segment, section, primary field and checksum. The definitions have no
             // segment GONE, so there is nothing to compare the checksum with, and the open must
             // go through whatever number stands there.
             h.terms = Int32(1) + Utf16(u"GONE") + Utf16(u"TI") + Utf16(u"TI") + Int32(7);
         }),
         kIndexID, u"Main", ""},
        // Counts and lengths beyond the file's end are refused before anything is sized.
        {"time-stamp count", with([](HeaderFields& h) { h.stamps = Int32(0x7FFFFFF0); }), kIndexID, u"Main",
         "Could not read index information - possibly index is corrupted. Please rebuild the index file."},
        {"notice length", with([](HeaderFields& h) { h.stamps = Int32(1) + Int32(0x40000000); }), kIndexID,
         u"Main",
         "Could not read index information - possibly index is corrupted. Please rebuild the index file."},
        {"term count", with([](HeaderFields& h) { h.terms = Int32(-1); }), kIndexID, u"Main",
         "Could not read index information - possibly index is corrupted. Please rebuild the index file."},
        {"truncated", HeaderFields().Bytes().substr(0, 20), kIndexID, u"Main",
         "Streams::operator >> <Base> failed to read [sint32] from stream - data format is not valid"},
    };
    // Each case gets a family of its own with valid files, of which only IndexInfo is overwritten.
    // An error can therefore only come from the header, and no case sees the damage of another.
    for (const auto& c : cases) {
        FamilyFixture f;
        f.Create();
        KelmarTest::WriteFile(f.File("IndexInfo"), c.header);
        if (c.message.empty()) {
            EXPECT_NO_THROW(f.Open(liomOpen, c.indexID, c.indexDefID)) << c.name;
            continue;
        }
        // The truncated case shows where the reading stops: 20 bytes are the 18 up to the end of
        // the time-stamp count and two of the four bytes of the notice's length. The stream fails
        // inside that number, so its own text arrives instead of the general one about a corrupted
        // index.
        const auto error = f.OpenFails(liomOpen, c.indexID, c.indexDefID);
        EXPECT_EQ(MessageOf(error), c.message) << c.name;
        EXPECT_EQ(SeverityOf(error), esPhysicalRead) << c.name;
    }
}

// The fixture's definitions with a virtual index term of segment FOND: section PL,
// primary field TI.
Holdwell::CoPtrC<KelmarDef::IDefinitionSet> DefinitionsWithVirtualTerm()
{
    // Built on the first call and shared by later ones. The text to replace has to match the
    // definitions file exactly, line break and indentation included.
    static const Holdwell::CoPtrC<KelmarDef::IDefinitionSet> set = EditedDefinitions(
        {{"      </kx:FieldDefs>\n    </kx:Segment>",
          "      </kx:FieldDefs>\n      <kx:VirtualIndexTerms>\n"
          "        <kx:VirtualIndexTerm Section=\"PL\" PrimaryField=\"TI\">\n"
          "          <kx:Mask><kx:Field TagIDPath=\"TI\"/></kx:Mask>\n"
          "        </kx:VirtualIndexTerm>\n      </kx:VirtualIndexTerms>\n    </kx:Segment>"}});
    return set;
}

TEST(IndexInfoHeader, VirtualTermsAreWrittenByKeyAndCheckedByChecksum)
{
    FamilyFixture f;
    // Exchanged before the family is created, so that the index and the look-up of the segment
    // below work on the same definitions.
    f.definitions = DefinitionsWithVirtualTerm();
    f.Open(liomCreate);
    Holdwell::CoPtrC<KelmarDef::ISegment> segment;
    ASSERT_TRUE(f.definitions->FindSegment(String(u"FOND"), segment));
    vosk::ArrayT<Holdwell::AutoPtrC<KelmarDef::VirtualIndexTerm>> terms;
    segment->GetVirtualIndexTerms(terms);
    ASSERT_EQ(terms.Count(), 1);
    // Added by hand, so that the header gets exactly one term entry without any document being
    // indexed.
    f.Impl().AddVirtualIndexTerm(terms[0]);
    f.Impl().WriteIndexInfo();
    const std::string entry = Int32(1) + Utf16(u"FOND") + Utf16(u"PL") + Utf16(u"TI");
    const std::string header = f.Header();
    // The term entries end the header, so the entry is cut from its tail. It takes 32 bytes (count
    // 4, u"FOND" 12, u"PL" 8, u"TI" 8), and the four of the checksum follow it.
    EXPECT_EQ(Hex(header.substr(header.size() - entry.size() - 4)),
              Hex(entry + Int32(terms[0]->GetCheckSum())));
    f.index->Close();
    // The unchanged header must open first; otherwise the failure further down could not be put
    // down to the altered checksum.
    EXPECT_NO_THROW(f.Open(liomOpen));
    f.index->Close();

    // Replaces the last four bytes alone, with a checksum one higher than the definition's. The
    // keys still match, so the term is found and only its checksum differs.
    KelmarTest::WriteFile(f.File("IndexInfo"),
                          header.substr(0, header.size() - 4) + Int32(terms[0]->GetCheckSum() + 1));
    EXPECT_EQ(
        MessageOf(f.OpenFails(liomOpen)),
        "The definition of VirtualIndexTerm that this index was built with doesn't match the current\r\n"
        "definition found in Segment=\"FOND\", VirtualIndexTerm with sectionID=\"PL\" and "
        "PrimaryFieldTagID=\"TI\".");
}

TEST(IndexInfoHeader, EmptyIDsAndLanguageAreAdoptedFromTheHeader)
{
    FamilyFixture f;
    f.Create();
    // This call takes no IDs, so the ones asked for below are not the caller's.
    f.index->OpenExistingFile(f.Base(), Definitions());
    EXPECT_EQ(Text(f.Impl().GetIndexID()), "Archive@Test");
    EXPECT_EQ(Text(f.index->GetIndexDefID()), "Main");
    EXPECT_EQ(Text(f.index->GetIndexDef()->GetID()), "Main");
}

TEST(IndexInfoHeader, WithoutTheVersionCheckAnotherVersionIsKeptAndWrittenBack)
{
    FamilyFixture f;
    f.Create();
    HeaderFields old;
    old.version = "Version 01.37";
    KelmarTest::WriteFile(f.File("IndexInfo"), old.Bytes());
    // Must come before the open, because the version is compared while the header is read.
    f.Impl().SetCheckVersion(false);
    f.Open(liomOpen);
    EXPECT_EQ(KelmarTest::Narrow(f.Impl().GetVersion()), "Version 01.37");
    f.Impl().WriteIndexInfo();
    // The index writes back the version it read and not its own, and the other fields are the
    // defaults, so the file must come out byte for byte as it was put there.
    EXPECT_EQ(Hex(f.Header()), Hex(old.Bytes()));
    EXPECT_FALSE(f.Impl().GetCheckVersion()); // a setting of the object: closing keeps it
    f.index->Close();
    EXPECT_FALSE(f.Impl().GetCheckVersion());
}

// ---- validity, deletion, key-range sets -----------------------------------------------------

TEST(ValidIndex, AnswersFromTheFlagAndTheVersionAndRaisesWhatItCannotRead)
{
    HeaderFields fields;
    // The last two headers end right after the version (14 bytes) and within it (8 bytes). Both
    // must give false and not an error, so the answer may not need anything behind the version.
    const struct
    {
        const char* name;
        std::string header; // "-": the Zones file is missing instead
        bool valid;
    } cases[] = {
        {"valid", fields.Bytes(), true},
        {"missing Zones", "-", false},
        {"flag 0", std::string(1, '\0') + fields.Bytes().substr(1), false},
        {"another version", "\x01Version 01.37", false},
        {"shorter than the version", "\x01Version", false},
    };
    for (const auto& c : cases) {
        FamilyFixture f;
        f.Create();
        if (c.header == "-")
            std::filesystem::remove(f.File("Zones"));
        else
            KelmarTest::WriteFile(f.File("IndexInfo"), c.header);
        EXPECT_EQ(ValidIndex(f.Base()), c.valid) << c.name;
    }
    FamilyFixture f;
    f.Create();
    // In an empty file not even the flag can be read. That raises an error instead of answering
    // false, with severity esPhysicalAccess, where the failed opens above give esPhysicalRead.
    KelmarTest::WriteFile(f.File("IndexInfo"), "");
    const auto error = Raised([&] { ValidIndex(f.Base()); });
    EXPECT_EQ(MessageOf(error),
              "Streams::operator >> <Base> failed to read [bool] from stream - data format is "
              "not valid");
    EXPECT_EQ(SeverityOf(error), esPhysicalAccess);
}

// The process log's lines while `run` runs.
template <class F>
std::vector<std::string> LoggedLines(const std::filesystem::path& file, F run)
{
    // The log belongs to the whole process, so it is opened for this one call and closed again
    // afterwards. The call passed in must not throw, since nothing would then switch off the
    // accumulating or close the file; the failing deletion below is for that reason run without
    // this helper.
    Ledgerly::OpenLogFile(Wide(file.string()), 0, Chronel::TimeSpan());
    Ledgerly::Set_AccumulateLines(true);
    run();
    vosk::ArrayT<String> lines;
    // The lines are fetched while accumulation is still on and the log still open.
    Ledgerly::GetAccumulatedLines(Ledgerly::TextInserter(vosk::ArrayInserterT<String>(&lines)));
    Ledgerly::Set_AccumulateLines(false);
    Ledgerly::CloseLogFile();
    std::vector<std::string> texts;
    for (int i = 0; i < lines.Count(); ++i)
        texts.push_back(Text(lines[i]));
    return texts;
}

TEST(DeleteIndexFiles, LogsTheFreeSpaceAndTheTotalAndStopsAtAFileItCannotDelete)
{
    FamilyFixture f;
    const KelmarTest::TemporaryFolder logs("kelmaridxstream-log");
    // The family has not been created yet, so there is nothing to delete: one line tells the free
    // space and one the total size of zero.
    auto lines = LoggedLines(logs.Path("log.txt"), [&] { DeleteIndexFiles(f.Base()); });
    ASSERT_EQ(lines.size(), 2u) << ::testing::PrintToString(lines);
    const std::string folder = "DeleteIndexFiles: The folder '" + f.folder.Root().string() + "' has ";
    EXPECT_EQ(lines[0].substr(0, folder.size()), folder);
    // The ending has 13 characters. The number before it depends on the disk and is left out of
    // the comparison.
    EXPECT_EQ(lines[0].substr(lines[0].size() - 13), " Mb available");
    EXPECT_EQ(lines[1], "DeleteIndexFiles: TotalIndexSize=      0.00 Mb");

    // Missing files are no error; the rest are gone, and the free space is logged again.
    f.Create();
    std::filesystem::remove(f.File("Descriptors"));
    lines = LoggedLines(logs.Path("log2.txt"), [&] { DeleteIndexFiles(f.Base()); });
    EXPECT_EQ(lines.size(), 3u);
    EXPECT_TRUE(f.Files().empty());

    // A read-only file cannot go (code 5): the deletion stops there, as an index
    // error; the files before it are gone, those after it stay.
    f.Create();
    // On Windows, taking away the owner's write permission makes the file read-only, and the
    // system refuses to delete such a file.
    std::filesystem::permissions(f.File("Descriptors"), std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::remove);
    const auto error = Raised([&] { DeleteIndexFiles(f.Base()); });
    EXPECT_EQ(SeverityOf(error), esPhysicalRead);
    EXPECT_EQ(MessageOf(error), "Access is denied.");
    // The files go in the order of GetIndexFileNames: sel, IndexInfo and Sections are deleted
    // before Descriptors stops the run, which leaves 10 of the 13.
    EXPECT_EQ(f.Files().size(), 10u);
    EXPECT_TRUE(std::filesystem::exists(f.File("Descriptors")));
    EXPECT_FALSE(std::filesystem::exists(f.File("Sections")));
}

TEST(KeyRangeSets, AreReadOneALineAndReplacedWholeWithTheHeader)
{
    FamilyFixture f;
    f.Open(liomCreate);
    KelmarTest::WriteFile(f.File("sel"), "");
    vosk::ArrayT<KelmarDoc::KeyRangeSetPtrC> sets;
    GetKeyRangeSets(f.Base(), vosk::ArrayInserterT<KelmarDoc::KeyRangeSetPtrC>(&sets));
    // An empty sel file holds no set at all, unlike a file with one empty line, which holds an
    // empty set.
    EXPECT_EQ(sets.Count(), 0);

    // The second set is empty on purpose: it must keep its place as an empty line.
    for (const char16_t* text : {u"(FOND) 1-5, 7", u""}) {
        KelmarDoc::KeyRangeSetPtr set(new KelmarDoc::KeyRangeSet());
        set->LoadFromString(String(text), true);
        f.Impl().GetKeyRangeSets().Add(KelmarDoc::KeyRangeSetPtrC(set));
    }
    f.Impl().WriteIndexInfo();
    const std::string written = KelmarTest::ReadFile(f.File("sel"));
    // The first CR LF ends the line of the first set and the second is the whole line of the empty
    // set.
    EXPECT_EQ(written.substr(written.size() - 4), "\r\n\r\n");
    EXPECT_EQ(f.Files().size(), 13u); // no temporary file left beside it

    GetKeyRangeSets(f.Base(), vosk::ArrayInserterT<KelmarDoc::KeyRangeSetPtrC>(&sets));
    ASSERT_EQ(sets.Count(), 2);
    EXPECT_EQ(KelmarTest::Narrow(sets[0]->ToStringA(true)) + "\r\n\r\n", written);
    EXPECT_TRUE(sets[1]->IsEmpty());
    // The array still holds two sets at this point. The count of zero shows that a call drops what
    // was there, also for an empty base name.
    GetKeyRangeSets(String(), vosk::ArrayInserterT<KelmarDoc::KeyRangeSetPtrC>(&sets));
    EXPECT_EQ(sets.Count(), 0);
}

} // namespace
} // namespace KelmarIdxStreamTest
