/*
 * Tests virtual index terms, which are listed in an index section and in a segment at once. The
 * helpers build sections, segments and terms, write a term as file text or as checksum text, and
 * flatten both kinds of list for comparison. The tests follow a term from its XML to the checksum
 * over that text, to its key with the byte form of that key, and through moves between owners.
 * Sections and segments hold counted pointers to their terms, but a term does not keep either of
 * them alive, so a test must hold the owners itself.
 */
#include "KelmarDef_TestSupport.h"
#include "model/KelmarDef_SegmentImpl.h"

#include <KelmarDef_DelimiterRule.h>
#include <KelmarDef_IndexSection.h>
#include <KelmarDef_PathPanelMaskParser.h>
#include <KelmarDef_Segment.h>
#include <KelmarDef_VirtualIndexTerm.h>

#include <Streams_DynamicMemStreams.h>
#include <Streams_MemStreams.h>
#include <Textura_Compare.h>

#include <kelmar/testing/PinnedLocale.h>
#include <kelmar/testing/Raised.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace KelmarDef;
using namespace KelmarDefTest;
using KelmarTest::Wide;

namespace {

using String = Textura::StringT<char16_t>;

// The caller must hold the result: a term that is given this section does not keep it alive.
IndexSectionPtr Section(const std::u16string& id)
{
    const IndexSectionPtr section = IndexSection::Create(false);
    section->SetID(S(id));
    return section;
}

SegmentPtr Segment(const std::u16string& id)
{
    const SegmentPtr segment = CreateSegment(false);
    segment->SetID(S(id));
    return segment;
}

// Setting the section also puts the term into that section's list. The term is in no segment yet,
// so GetKey raises until one attaches it. An empty primaryField is valid input and stands for a
// term without a primary field.
VirtualIndexTermPtr Term(const IndexSectionPtr& section, const std::u16string& primaryField)
{
    const VirtualIndexTermPtr term = VirtualIndexTerm::Create(false);
    term->SetIndexSection(section.Get());
    term->SetPrimaryFieldTagID(S(primaryField));
    return term;
}

// Leaves the second argument of WriteXML at its default, which gives the form for files;
// ChecksumText passes true.
std::string FileText(const VirtualIndexTerm& term)
{
    return WrittenXML([&](Markwell::XMLWriteStream& xml) { term.WriteXML(xml); });
}

// The text the checksum is taken over.
String ChecksumText(const VirtualIndexTerm& term)
{
    const auto memory = Streams::DynamicMemTextWriteStreamT<char16_t>::Create();
    {
        // The writer lives in an inner block, so it is finished and gone before the text is taken
        // from the memory stream. Indents are off to keep the layout out of the text.
        Markwell::XMLWriteStream xml(Holdwell::CoPtr<Streams::TextWriteStreamT<char16_t>>(memory), false);
        xml.SetIgnoreIndents(true);
        term.WriteXML(xml, true);
    }
    return memory->GetString();
}

// Both overloads give the same type, so one expected list can be held against a section's terms as
// well as a segment's.
std::vector<const VirtualIndexTerm*> Listed(const std::vector<VirtualIndexTermPtr>& terms)
{
    std::vector<const VirtualIndexTerm*> listed;
    for (const auto& term : terms)
        listed.push_back(term.Get());
    return listed;
}

std::vector<const VirtualIndexTerm*> Listed(const SegmentPtr& segment)
{
    std::vector<const VirtualIndexTerm*> listed;
    for (auto it = segment->GetVirtualIndexTermsIterator(); !it.AtEnd(); it.Next())
        listed.push_back(it.c_At().Get());
    return listed;
}

TEST(VirtualIndexTerm, WriteXML)
{
    const IndexSectionPtr section = Section(u"Persons");
    const VirtualIndexTermPtr bare = VirtualIndexTerm::Create(false);
    // The section is the one thing set on this term, and the attributes of what is unset are left
    // out.
    bare->SetIndexSection(section.Get());
    EXPECT_EQ("<kx:VirtualIndexTerm Section=\"Persons\"/>", FileText(*bare));

    const VirtualIndexTermPtr full = Term(section, u"NAME");
    const DelimiterRulePtr rule = DelimiterRule::Create(false, DelimiterSetW());
    rule->SetID(S(u"Semicolon"));
    full->SetDelimiterRule(rule);
    full->SetTrimSymbol(u'-');
    full->SetName(S(u"Names"));
    PathPanelMask::ExpressionPtr mask;
    // The parser turns the quoted text 'x' into a literal expression, which is written as a child
    // element with the value x, without the quotes.
    PathPanelMask::Parser().Run(S(u"'x'"), mask);
    full->SetPathPanelExpression(mask);
    // The order of attributes is fixed by the writer, not by the setters: PrimaryField was set
    // before DelimiterRule and still comes after it.
    EXPECT_EQ("<kx:VirtualIndexTerm Section=\"Persons\" DelimiterRule=\"Semicolon\" PrimaryField=\"NAME\" "
              "TrimSymbol=\"-\" Name=\"Names\">\r\n"
              "  <kx:Mask>\r\n"
              "    <kx:Literal Value=\"x\"/>\r\n"
              "  </kx:Mask>\r\n"
              "</kx:VirtualIndexTerm>",
              FileText(*full));
}

TEST(VirtualIndexTerm, ABlankTrimSymbolSurvivesFilesButNotChecksums)
{
    const IndexSectionPtr section = Section(u"S");
    const VirtualIndexTermPtr unset = Term(section, u"");
    const VirtualIndexTermPtr blank = Term(section, u"");
    // A blank is a symbol that has been set, which is different from none. The file must show that
    // difference, so the blank is written there as a character reference.
    blank->SetTrimSymbol(u' ');
    EXPECT_TRUE(blank->IsTrimSymbolSet());
    EXPECT_FALSE(unset->IsTrimSymbolSet());
    EXPECT_EQ("<kx:VirtualIndexTerm Section=\"S\"/>", FileText(*unset));
    EXPECT_EQ("<kx:VirtualIndexTerm Section=\"S\" TrimSymbol=\"&#x20;\"/>", FileText(*blank));
    // Stored indexes keep checksums over the text without the blank.
    EXPECT_EQ(u"<kx:VirtualIndexTerm Section=\"S\"/>", Wide(ChecksumText(*blank)));
    // As the blank is missing from the checksum text, a change from no symbol to a blank does not
    // show in the checksum.
    EXPECT_EQ(unset->GetCheckSum(), blank->GetCheckSum());
}

TEST(VirtualIndexTerm, ChecksumCoversTheTextNotTheSegment)
{
    const IndexSectionPtr section = Section(u"S");
    const SegmentPtr a = Segment(u"A");
    const SegmentPtr b = Segment(u"B");
    // Two terms alike in section and field, which differ in nothing but the segment they are
    // attached to.
    const VirtualIndexTermPtr first = Term(section, u"F");
    const VirtualIndexTermPtr second = Term(section, u"F");
    a->AttachVirtualIndexTerm(first);
    b->AttachVirtualIndexTerm(second);

    const String text = ChecksumText(*first);
    EXPECT_EQ(u"<kx:VirtualIndexTerm Section=\"S\" PrimaryField=\"F\"/>", Wide(text));
    // The checksum is the hash over the code units of exactly this text, so any change to what the
    // checksum form writes also changes the checksums.
    EXPECT_EQ(Textura::_HashValue(text.c_str(), text.Length()), first->GetCheckSum());
    EXPECT_EQ(first->GetCheckSum(), second->GetCheckSum());
    // The key does hold the segment ID, here A against B, so terms with equal checksums can still
    // have different keys.
    EXPECT_NE(0, first->GetKey().Compare(second->GetKey()));

    second->SetName(S(u"other"));
    EXPECT_NE(first->GetCheckSum(), second->GetCheckSum());
}

TEST(VirtualIndexTerm, KeysCompareBySegmentFirstAndRoundTrip)
{
    // Keys compare by locale, so the locale is pinned to make the order independent of the
    // machine.
    const KelmarTest::PinnedLocale locale(1033);
    using Key = VirtualIndexTerm::Key;
    // A key is built from segment, section and primary field, and compares in that order. Here P
    // before Q decides although the section B comes after A; in the next line the section decides
    // although X comes before Y.
    EXPECT_LT(Key(S(u"P"), S(u"B"), S(u"X")).Compare(Key(S(u"Q"), S(u"A"), S(u"X"))), 0);
    EXPECT_GT(Key(S(u"P"), S(u"B"), S(u"X")).Compare(Key(S(u"P"), S(u"A"), S(u"Y"))), 0);
    // By code units "x" (0x78) would come after "Y" (0x59) and the result would be positive.
    EXPECT_LT(Key(S(u"P"), S(u"A"), S(u"x")).Compare(Key(S(u"P"), S(u"A"), S(u"Y"))),
              0); // locale, not ordinal
    EXPECT_EQ(0, Key(S(u"P"), S(u"A"), S(u"X")).Compare(Key(S(u"P"), S(u"A"), S(u"X"))));

    const IndexSectionPtr section = Section(u"Sect");
    const SegmentPtr segment = Segment(u"Seg");
    const VirtualIndexTermPtr term = Term(section, u"Field");
    // The key takes its first part from the term's segment, so it cannot be built before the term
    // is attached.
    EXPECT_NE(std::string::npos, KelmarTest::RaisedText([&] { term->GetKey(); }).find("null pointer"));
    segment->AttachVirtualIndexTerm(term);
    const Key key = term->GetKey();
    EXPECT_EQ(u"Seg", Wide(key.GetSegmentID()));

    // Each string as its length in code units, then the units, little-endian.
    const auto out = Streams::DynamicMemBinaryWriteStream::Create();
    Key(S(u"A"), S(u""), S(u"BC")).WriteTo(Holdwell::CoPtr<Streams::IBinaryWriteStream>(out));
    const Textura::StringT<char> small = out->GetBuffer();
    // The size is given because the text holds zero bytes: 4 + 2 for "A", 4 for the empty string
    // and 4 + 4 for "BC" make 18.
    EXPECT_EQ(std::string("\x01\0\0\0A\0\0\0\0\0\x02\0\0\0B\0C\0", 18),
              std::string(small.c_str(), static_cast<std::size_t>(small.Length())));

    const auto whole = Streams::DynamicMemBinaryWriteStream::Create();
    key.WriteTo(Holdwell::CoPtr<Streams::IBinaryWriteStream>(whole));
    const Textura::StringT<char> bytes = whole->GetBuffer();
    // Gives a stream over the first length bytes, so a key that was cut off can be read from the
    // same buffer. That buffer must outlive the readers.
    const auto reader = [&](int length) {
        return Holdwell::CoPtr<Streams::IBinaryReadStream>(
            Streams::MemBinaryReadStream::Create(bytes.c_str(), bytes.c_str() + length));
    };
    Key read;
    read.ReadFrom(reader(bytes.Length()));
    EXPECT_EQ(0, read.Compare(key));
    EXPECT_EQ(u"Field", Wide(read.GetPrimaryFieldTagID()));

    // A short key raises the stream's error and leaves the key as it was.
    EXPECT_NE(std::string::npos, KelmarTest::RaisedText([&] {
                                     // One byte less cuts the last code unit of "Field", so the
                                     // read fails in the third string, after the first two could
                                     // be read.
                                     read.ReadFrom(reader(bytes.Length() - 1));
                                 }).find("failed to read"));
    EXPECT_EQ(u"Sect", Wide(read.GetSectionID()));
}

TEST(VirtualIndexTerm, MovesKeepSegmentsAndSectionsInStep)
{
    const IndexSectionPtr s1 = Section(u"S1");
    const IndexSectionPtr s2 = Section(u"S2");
    const SegmentPtr a = Segment(u"A");
    const SegmentPtr b = Segment(u"B");
    const VirtualIndexTermPtr term = Term(s1, u"F");
    // Has the same section as the other term but no primary field, to show that listing a term and
    // finding it by field are separate matters.
    const VirtualIndexTermPtr unnamed = Term(s1, u"");
    a->AttachVirtualIndexTerm(term);
    a->AttachVirtualIndexTerm(unnamed);
    EXPECT_EQ((std::vector<const VirtualIndexTerm*>{term.Get(), unnamed.Get()}), Listed(a));
    // Nobody added the terms to the section by hand: setting the section in Term did it.
    EXPECT_EQ((std::vector<const VirtualIndexTerm*>{term.Get(), unnamed.Get()}),
              Listed(s1->GetVirtualIndexTerms()));
    VirtualIndexTermPtr found;
    EXPECT_TRUE(a->FindVirtualIndexTerm(S(u"F"), found));
    EXPECT_EQ(term.Get(), found.Get());
    EXPECT_FALSE(a->FindVirtualIndexTerm(S(u""), found)); // no primary field: listed, not filed
    EXPECT_FALSE(a->FindVirtualIndexTerm(S(u"f"), found));
    EXPECT_FALSE(b->FindVirtualIndexTerm(S(u"F"), found));

    // Attaching to b is a move: the term leaves the list and the table of a without a call to
    // detach it. Setting another section moves it between the sections' lists in the same way.
    b->AttachVirtualIndexTerm(term);
    term->SetIndexSection(s2.Get());
    EXPECT_EQ((std::vector<const VirtualIndexTerm*>{unnamed.Get()}), Listed(a));
    EXPECT_FALSE(a->FindVirtualIndexTerm(S(u"F"), found));
    EXPECT_EQ((std::vector<const VirtualIndexTerm*>{term.Get()}), Listed(b));
    EXPECT_TRUE(b->FindVirtualIndexTerm(S(u"F"), found));
    EXPECT_EQ((std::vector<const VirtualIndexTerm*>{unnamed.Get()}), Listed(s1->GetVirtualIndexTerms()));
    EXPECT_EQ((std::vector<const VirtualIndexTerm*>{term.Get()}), Listed(s2->GetVirtualIndexTerms()));
    EXPECT_EQ(b.Get(), term->GetSegment().Get());
    EXPECT_EQ(u"S2", Wide(term->GetIndexSectionID()));

    // Another segment's term is not detached; a segment's own one is.
    a->DetachVirtualIndexTerm(term);
    // The term still in a is the unnamed one; the call before was ignored because the term belongs
    // to b.
    EXPECT_EQ(1, a->GetVirtualIndexTermCount());
    EXPECT_EQ(1, b->GetVirtualIndexTermCount());
    b->DetachVirtualIndexTerm(term);
    EXPECT_EQ(0, b->GetVirtualIndexTermCount());
    EXPECT_FALSE(b->FindVirtualIndexTerm(S(u"F"), found));
    EXPECT_TRUE(term->GetSegment().IsNull());
}

TEST(VirtualIndexTerm, SegmentTableKeepsTheFirstAndLosesOnlyItsOwnEntry)
{
    const IndexSectionPtr section = Section(u"S");
    const SegmentPtr segment = Segment(u"A");
    const VirtualIndexTermPtr first = Term(section, u"F");
    const VirtualIndexTermPtr second = Term(section, u"F");
    segment->AttachVirtualIndexTerm(first);
    segment->AttachVirtualIndexTerm(second);
    VirtualIndexTermPtrC found;
    // The const segment selects the overload that gives out a pointer to a const term.
    ASSERT_TRUE(std::as_const(*segment).FindVirtualIndexTerm(S(u"F"), found));
    EXPECT_EQ(first.Get(), found.Get());
    // The second leaving takes nothing from the first; the first leaving hands the
    // entry on.
    segment->DetachVirtualIndexTerm(second);
    ASSERT_TRUE(std::as_const(*segment).FindVirtualIndexTerm(S(u"F"), found));
    EXPECT_EQ(first.Get(), found.Get());
    segment->AttachVirtualIndexTerm(second);
    // The second term is still listed, so the entry for "F" passes to it. If the entry were simply
    // dropped, a listed term could no longer be found.
    segment->DetachVirtualIndexTerm(first);
    ASSERT_TRUE(std::as_const(*segment).FindVirtualIndexTerm(S(u"F"), found));
    EXPECT_EQ(second.Get(), found.Get());
}

TEST(VirtualIndexTerm, BackPointersDoNotOutliveSectionOrSegment)
{
    // Declared outside the block so that it outlives both of its owners.
    const VirtualIndexTermPtr term = VirtualIndexTerm::Create(false);
    {
        const IndexSectionPtr section = Section(u"S");
        const SegmentPtr segment = Segment(u"A");
        term->SetIndexSection(section.Get());
        segment->AttachVirtualIndexTerm(term);
        // A copy shares the terms, which still point to the original.
        const IndexSectionPtr copy = section->CreateCopy(S(u"C"), ttText);
        // The copy is destroyed first and the original section last, in reverse order of
        // declaration. The term must therefore lose its pointer when the original goes, whatever
        // the copy did with the shared list.
        EXPECT_EQ(1u, copy->GetVirtualIndexTerms().size());
    }
    EXPECT_TRUE(term->GetIndexSection().IsNull());
    EXPECT_TRUE(term->GetSegment().IsNull());
    // The section ID is read through the section, so without one the call raises instead of giving
    // an empty ID.
    EXPECT_NE(std::string::npos,
              KelmarTest::RaisedText([&] { term->GetIndexSectionID(); }).find("null pointer"));
}

TEST(VirtualIndexTerm, OrdersAndTablesByCodeUnits)
{
    // "B" before "a" by code units, the other way round by the locale.
    const IndexSectionPtr upper = Section(u"B");
    const IndexSectionPtr lower = Section(u"a");
    const VirtualIndexTermPtr b = Term(upper, u"F");
    const VirtualIndexTermPtr a = Term(lower, u"G");
    // "B" is 0x42 and "a" is 0x61, so the term in section B comes first.
    EXPECT_LT(VirtualIndexTerm::CompareByIndexSectionID::Compare(b, a), 0);
    EXPECT_GT(VirtualIndexTerm::CompareByIndexSectionID::Compare(a, b), 0);
    EXPECT_EQ(0, VirtualIndexTerm::CompareByIndexSectionID::Compare(a, a));

    vosk::HashTableT<VirtualIndexTermPtr, HashTableTraits_ByPrimaryFieldTagID> table;
    table.Add(b);
    table.Add(a);
    // Add returns false for a primary field that the table already holds, and the lookups go on
    // with the entries there were.
    EXPECT_FALSE(table.Add(Term(upper, u"F")));
    VirtualIndexTermPtr found;
    ASSERT_TRUE(table.Lookup(Textura::LightStringT<char16_t>(u"G"), found));
    EXPECT_EQ(a.Get(), found.Get());
    EXPECT_FALSE(table.Contains(Textura::LightStringT<char16_t>(u"g")));
    // A term's own hash value and the hash of a plain string must agree; otherwise a lookup by
    // string would search another bucket than the one the term was put in.
    EXPECT_EQ(b->GetPrimaryFieldTagIDHashValue(),
              HashTableTraits_ByPrimaryFieldTagID::HashValue(Textura::LightStringT<char16_t>(u"F")));
}

} // namespace
