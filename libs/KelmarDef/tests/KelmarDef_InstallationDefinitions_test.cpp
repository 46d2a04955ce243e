// The installation's definition file (data/definitions/archive.xml): it reads without
// a warning, the writer gives its bytes back (but the creation date, which the writer
// sets anew), and it holds every identifier the editor compares against.
#include "KelmarDef_XMLDefReaderTestSupport.h"

#include <KelmarDef_DocumentDef.h>
#include <KelmarDef_FieldDef.h>
#include <KelmarDef_IndexDef.h>
#include <KelmarDef_IndexSection.h>
#include <KelmarDef_Segment.h>
#include <KelmarDef_View.h>
#include <KelmarDef_XMLDefWriter.h>

#include <kelmar/testing/Files.h>
#include <kelmar/testing/PinnedLocale.h>
#include <kelmar/testing/TreePaths.h>

#include <platform/codepage.h>

#include <gtest/gtest.h>

#include <regex>
#include <string>

namespace {

using namespace KelmarDef;
using String = Textura::StringT<char16_t>;

// Turns the library's UTF-16 text into UTF-8, so that results compare with the plain literals of
// the tables below, umlauts included, and print readably on failure. The length is passed along
// with the pointer, so the conversion does not stop at a null character inside the text.
std::string Narrowed(const String& text)
{
    return platform::ToUtf8(std::u16string(text.c_str(), static_cast<std::size_t>(text.Length())));
}

// Widens each char to one code unit without decoding, so the argument must be ASCII: the two UTF-8
// bytes of an umlaut would become two units. That suits the identifiers looked up below; labels go
// the other way, through Narrowed.
String W(const std::string& text)
{
    return String(std::u16string(text.begin(), text.end()).c_str());
}

std::string InstallationFile()
{
    // The path is joined by the compiler from two adjacent literals, so the macro must expand to a
    // string literal.
    return KelmarTest::TreePath(KELMAR_INSTALLATION_DATA "/definitions/archive.xml");
}

// Puts a fixed mark in place of the creation date. Applied to both texts before they are compared,
// it hides a different date but not a missing element: without the tags nothing is replaced, and
// the texts still differ. An empty date is masked too.
std::string WithoutDate(const std::string& xml)
{
    static const std::regex date("<kx:CreationDate>[^<]*</kx:CreationDate>");
    return std::regex_replace(xml, date, "<kx:CreationDate>*</kx:CreationDate>");
}

class InstallationDefinitions : public ::testing::Test
{
protected:
    // Runs anew for each test, so every test starts from a freshly read set. The checks are EXPECT
    // because GoogleTest's ASSERT macros return from the function and cannot be used in a
    // constructor; a test body therefore still runs after a failed check here.
    InstallationDefinitions()
    {
        const std::string text = KelmarTest::ReadFile(InstallationFile());
        m_Reader.KeepReading();
        EXPECT_TRUE(m_Reader.Read(text, m_Set));
        // Comparing with an empty list, instead of asking for emptiness, makes a failure print the
        // messages themselves.
        EXPECT_EQ(std::vector<std::string>{}, m_Reader.errors);
        EXPECT_EQ(std::vector<std::string>{}, m_Reader.warnings);
    }

    KelmarDefTest::ReportingReader m_Reader;
    // The const fixes the pointer, not the set: Read fills the set through it in the constructor.
    const DefinitionSetPtr m_Set = CreateDefinitionSet(false);
};

TEST_F(InstallationDefinitions, TheWriterWritesTheFileBackUnchanged)
{
    // 0x407 is the Windows identifier for German (Germany). It is pinned before the writer starts,
    // so that the result does not hang on the settings of the machine.
    const KelmarTest::PinnedLocale locale(0x407);
    const KelmarTest::TemporaryFolder folder("kelmardef-installation");
    const std::string path = folder.Path("written.xml").string();
    Holdwell::AutoObjectBase<XMLDefWriter> writer(false);
    writer.BeginWriteFile(W(path), Markwell::XMLUTF8, true);
    writer.Write(DefinitionSetPtrC(m_Set));
    // Writing must be ended before the file is read back, or the comparison could see an
    // incomplete text.
    writer.EndWrite();
    const std::string written = KelmarTest::ReadFile(path);
    // Apart from the masked date the texts are compared whole, so a change in indentation or in
    // the order of elements fails as well.
    EXPECT_EQ(WithoutDate(KelmarTest::ReadFile(InstallationFile())), WithoutDate(written));
}

// The document types of archival description, each also a block type of the types
// above it, and the blocks of the finding aid by the identifiers the editor's rules use.
TEST_F(InstallationDefinitions, HoldsTheDocumentAndBlockTypes)
{
    // A dot in a block identifier leads to a block type below another, as in archive.fonds.
    // Several blocks may share one segment and differ only in their labels: series, file and item
    // all use verzeinh. Hence segment and labels are checked for each row.
    const struct
    {
        const char* block;
        const char* segment;
        const char* german;
        const char* english;
    } blocks[] = {
        {"tlq", "tlq", "Findbuch", "Finding aid"},
        {"archive", "archiv", "Archiv", "Archive"},
        {"fonds", "bstbesch", "Bestand", "Fonds"},
        {"series", "verzeinh", "Serie", "Series"},
        {"file", "verzeinh", "Akte", "File"},
        {"item", "verzeinh", "Einzelstück", "Item"},
        {"archive.fonds", "bstbesch", "Bestand", "Fonds"},
        {"archive.item", "verzeinh", "Einzelstück", "Item"},
        {"fonds.series", "verzeinh", "Serie", "Series"},
        {"series.file", "verzeinh", "Akte", "File"},
        {"file.item", "verzeinh", "Einzelstück", "Item"},
        {"tlq.titelbla", "titelbla", "Titelblatt", "Title page"},
        {"tlq.vorwort", "vorwort", "Vorwort", "Foreword"},
        {"tlq.einleit", "einleit", "Einleitung", "Introduction"},
        {"tlq.tlq_besc", "fbbeschr", "Findbuchbeschreibung", "Finding-aid description"},
        {"tlq.zinfo", "ge_zinfo", "Zusatzinformationen", "Additional information"},
        {"tlq.nan_bebe", "bstbesch", "Bestandsbeschreibung", "Holdings description"},
        {"tlq.gl01", "gldebene", "Gliederung", "Classification"},
        {"tlq.v01", "verzeinh", "Verzeichnungseinheit", "Unit of description"},
        {"tlq.vr01", "verzeinh", "Vorgang", "Case"},
        {"tlq.s01", "verzeinh", "Serientitel", "Series title"},
        {"tlq.vs01", "verzeinh", "Vorgang einer Serie", "Case of a series"},
        {"tlq.vzinfo", "vz_zinfo", "Zusatzinformationen", "Notes on the units"},
    };
    for (const auto& b : blocks) {
        SCOPED_TRACE(b.block);
        Holdwell::CoPtrC<IBlockDef> def;
        // ASSERT, since def is dereferenced next; a missing block ends the test, and the rows
        // after it go unchecked.
        ASSERT_TRUE(m_Set->FindBlockDef(W(b.block), def));
        EXPECT_EQ(b.segment, Narrowed(def->GetSegmentID()));
        // 0x407 asks for the German label, 0x409 for the English one.
        EXPECT_EQ(b.german, Narrowed(def->GetDisplayLabel(0x407)));
        EXPECT_EQ(b.english, Narrowed(def->GetDisplayLabel(0x409)));
        EXPECT_EQ("KEY_GUID", Narrowed(def->GetKeyTagID()));
    }
    // Six is the number of rows above without a dot. A document type added to the definition file
    // changes this count as well as the table.
    EXPECT_EQ(6, m_Set->GetDocumentDefCount());
    // Only a combined entry of the search dialog, never a block of its own.
    Holdwell::CoPtrC<IBlockDef> none;
    EXPECT_FALSE(m_Set->FindBlockDef(W("tlq.special"), none));
}

// The fields of each segment that the editor reads, with the children its rules look
// for, and the three views it treats apart.
TEST_F(InstallationDefinitions, HoldsTheFieldsAndViewsTheEditorNames)
{
    // These are the same eleven segments that the block table above refers to, so a segment new to
    // that table belongs here too.
    const struct
    {
        const char* segment;
        std::vector<const char*> fields; // "group/child" for a child field definition
    } segments[] = {
        {"tlq", {"KEY_GUID", "era_titel"}},
        {"titelbla", {"era_titel"}},
        {"vorwort", {"era_kurz"}},
        {"einleit", {"era_kurz"}},
        {"fbbeschr", {"era_titel"}},
        {"bstbesch", {"era_bname", "era_kurz", "era_signa/sgn_eintr", "era_titel", "era_lzeit"}},
        {"ge_zinfo", {"era_kurz"}},
        {"vz_zinfo", {"era_kurz"}},
        {"gldebene", {"era_titel"}},
        {"verzeinh",
         {"era_benum", "era_titel", "era_entin/ent_eintr", "era_lzeit", "era_umfang", "era_akttyp",
          "era_vorga", "era_endpr", "era_vorpr", "era_altsi/asi_eintr", "era_sorti/srt_eintr", "era_sprache",
          "era_zugang", "era_schad", "era_dao/dao_eintr", "era_bemer"}},
        {"archiv", {"era_bname", "era_benum"}},
    };
    for (const auto& s : segments) {
        SCOPED_TRACE(s.segment);
        Holdwell::CoPtrC<ISegment> segment;
        ASSERT_TRUE(m_Set->FindSegment(W(s.segment), segment));
        for (const char* field : s.fields) {
            SCOPED_TRACE(field);
            Holdwell::AutoPtrC<FieldDef> def;
            // The slash of the table becomes the dot of a definition path: era_signa/sgn_eintr is
            // looked up as era_signa.sgn_eintr. EXPECT lets the loop go on, so one run reports all
            // the missing fields of a segment.
            EXPECT_TRUE(
                segment->FindFieldDefByPath(W(std::regex_replace(field, std::regex("/"), ".")), def, false));
        }
        // The views are required of every segment in the table, whatever its fields.
        for (const char* view : {"FORMATDEF", "FORMATALL", "FORMATHID"}) {
            Holdwell::AutoPtrC<View> found;
            EXPECT_TRUE(segment->FindView(W(view), found, true)) << view;
        }
    }
    Holdwell::CoPtr<ITag> dates;
    // The tag is looked up in the set and not in a segment, so this one check of its type stands
    // for both segments that list era_lzeit above, bstbesch and verzeinh.
    ASSERT_TRUE(m_Set->FindTag(W("era_lzeit"), dates));
    EXPECT_EQ(ttTimeRange, dates->GetType());
}

// The index the server registers on its first start: the first index definition.
TEST_F(InstallationDefinitions, TheFirstIndexDefinitionIsTheMainIndex)
{
    // With exactly one definition in the set, finding Main by its identifier also proves that it
    // is the first. A second definition would need a check of the order.
    ASSERT_EQ(1, m_Set->GetIndexDefCount());
    Holdwell::AutoPtrC<IndexDef> main;
    ASSERT_TRUE(m_Set->FindIndexDef(W("Main"), main));
    EXPECT_EQ("Hauptindex", Narrowed(main->GetDisplayLabel(0x407)));
    EXPECT_EQ("Main index", Narrowed(main->GetDisplayLabel(0x409)));
    // The sections are looked up in the set itself, not by way of main.
    for (const char* section : {"Titel", "Signatur", "Laufzeit", "Provenienz", "Inhalt"}) {
        Holdwell::AutoPtrC<IndexSection> found;
        EXPECT_TRUE(m_Set->FindIndexSection(W(section), found)) << section;
    }
}

} // namespace
