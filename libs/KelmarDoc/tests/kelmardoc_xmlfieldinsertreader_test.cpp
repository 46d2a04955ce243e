/*
 * Pastes XML field fragments into a block through XMLFieldInsertReader and compares the blocks, as
 * text, with what is expected. A fixture keeps two fonds filled with known fields; its paste
 * helper connects a new reader to the target, the session, an error log and a callback that
 * answers replacement questions. One table runs pastes that succeed, as a copy or as a cut that
 * may remove its source, on documents rebuilt for each row. The other runs pastes that fail, one
 * after another on the same documents, which must stay unchanged.
 */
#include "kelmardoc_InsertSupport.h"

#include <kelmardoc_xmlfieldinsertreader.h>

#include <gtest/gtest.h>

namespace KelmarDocTest {
namespace {

using KelmarDoc::XMLFieldInsertReader;

// The argument continues inside the opening tag, so it has to bring the attributes and also close
// the element, as Type="T" Value="tx"/> does.
std::string Field(const std::string& rest)
{
    return Fragment("kx:Field", rest);
}

// Extends the inherited fixture with the second fonds and with the callback's state: the answer to
// give and the place where the questions are recorded. Both are set by Paste before the reader
// runs.
class FieldPaste : public InsertFixture
{
protected:
    FieldPaste() { Fill(); }

    void Fill()
    {
        // SER 3 holds a repeated T and the group G; another fonds has a series 2 too.
        Block(3)->CreateChildField(u"T", u"t3");
        // G and H are both groups with one member, but the expected rows treat them differently: G
        // can repeat and is pasted with its members, H cannot and receives only its own value.
        Block(3)->CreateChildField(u"G", u"g3")->CreateChildField(u"M", u"m3");
        Block(3)->CreateChildField(u"H", u"h3")->CreateChildField(u"N", u"n3");
        other = NewFonds(7);
        Child(other->GetRootBlock(), u"SER", 2, u"o2");
        Pool(other);
        fonds->SetClearState();
    }

    struct Result
    {
        bool read = false;
        // Null when nothing was written, which also happens after a successful read, for example
        // when a replacement is refused.
        FieldPtr result;
        ReadLog log;
        std::vector<std::string> asked; // the current values OnReplaceFieldValue saw
    };

    // The target has to be a block of the fixture's own fonds, since that is the document handed
    // to the reader. An empty cutDocument means a plain copy: no source is set and cutPath is
    // ignored.
    Result Paste(const std::string& xml, const BlockPtr& target, bool replace = true,
                 const KelmarDef::DocKey& cutDocument = {}, const String& cutPath = {})
    {
        Result out;
        const Holdwell::AutoPtr<XMLFieldInsertReader> reader(new XMLFieldInsertReader(false));
        reader->OnError.Bind<ReadLog, &ReadLog::Error>(&out.log);
        if (!cutDocument.IsEmpty())
            reader->SetSourceDocument(cutDocument, cutPath);
        reader->SetTargetDocument(KelmarDoc::DocumentPtr(fonds), target);
        reader->SetSession(Holdwell::AutoPtr<KelmarDoc::Session>(session));
        // Points into this call's local result, so it is meaningful only while ReadFromString
        // below runs the callback.
        m_pAsked = &out.asked;
        m_bReplace = replace;
        reader->OnReplaceFieldValue.Bind<FieldPaste, &FieldPaste::Replace>(this);
        out.read =
            reader->ReadFromString(Textura::LightStringT<char>(xml.c_str(), static_cast<int>(xml.size())),
                                   Holdwell::CoPtrC<KelmarDef::IDefinitionSet>(PasteDefinitions()));
        out.result = reader->GetResult();
        return out;
    }

    PersistentDocumentPtr other;

private:
    // Receives the value the field has now, not the pasted one: pasting "ax" over A=s2 records
    // "s2". The number of entries also shows how often the reader asked.
    void Replace(XMLFieldInsertReader*, const FieldPtr&, const String& value, bool& replace)
    {
        m_pAsked->push_back(Text(value));
        replace = m_bReplace;
    }
    std::vector<std::string>* m_pAsked = nullptr;
    bool m_bReplace = true;
};

TEST_F(FieldPaste, ThePastedFieldIsAddedOrWrittenAsItsDefinitionAsks)
{
    // Taken once as text, before the loop rebuilds the fonds; the rows rely on the rebuilt block 3
    // having the same key.
    const String s3Key = Key(3).GetText();
    struct Row
    {
        const char* name;
        std::string xml;
        bool replace;
        // The value 2 occurs too: a cut from block 2 of the fonds, which is the paste target
        // itself.
        int cut;              // 0: none, 1: from the fonds, 7: from the other fonds
        const char16_t* path; // of the cut
        // Expected fields as text, with a group's members in parentheses: block 2 and block 3 of
        // the fonds, block 2 of the other fonds, then the returned field, empty for null.
        std::string s2, s3, other, result;
        std::vector<std::string> asked;
    };
    const std::string t = Field("Type=\"T\" Value=\"tx\"/>");
    const std::string a = Field("Type=\"A\" Value=\"ax\"/>");
    const std::string b = Field("Type=\"B\" Value=\"bx\"/>");
    const std::string g = Field("Type=\"G\" Value=\"gx\"><kx:Field Type=\"M\" Value=\"mx\"/></kx:Field>");
    const std::string h = Field("Type=\"H\" Value=\"hx\"><kx:Field Type=\"N\" Value=\"nx\"/></kx:Field>");
    const std::string m = Field("Type=\"M\" Value=\"mx\"/>");
    const std::string s2 = "KEY=2 A=s2", s3 = "KEY=3 A=s3 T=t3 G=g3(M=m3) H=h3(N=n3)", o2 = "KEY=2 A=o2";
    // A cut removes its source only when the paste has carried all of it over. Refused A and
    // homeless M therefore stay, and so does H: only "hx" is written, so removing the source would
    // lose its member N.
    const Row rows[] = {
        {"a repeatable field adds a repetition", t, true, 0, u"", s2 + " T=tx", s3, o2, "T=tx", {}},
        {"a missing field is written without asking", b, true, 0, u"", "KEY=2 A=s2 B=bx", s3, o2, "B=bx", {}},
        {"a non-empty field is asked about and written",
         a,
         true,
         0,
         u"",
         "KEY=2 A=ax",
         s3,
         o2,
         "A=ax",
         {"s2"}},
        {"a refused replacement keeps the value", a, false, 0, u"", s2, s3, o2, "", {"s2"}},
        {"a repeatable group is added with its members",
         g,
         true,
         0,
         u"",
         s2 + " G=gx(M=mx)",
         s3,
         o2,
         "G=gx(M=mx)",
         {}},
        {"a group that cannot repeat gives its own value only",
         h,
         true,
         0,
         u"",
         s2 + " H=hx",
         s3,
         o2,
         "H=hx",
         {}},
        {"a member alone writes nothing", m, true, 0, u"", s2, s3, o2, "", {}},
        {"a cut repetition leaves its block",
         t,
         true,
         1,
         u"T",
         s2 + " T=tx",
         "KEY=3 A=s3 G=g3(M=m3) H=h3(N=n3)",
         o2,
         "T=tx",
         {}},
        {"a cut field leaves once written",
         a,
         true,
         1,
         u"A",
         "KEY=2 A=ax",
         "KEY=3 T=t3 G=g3(M=m3) H=h3(N=n3)",
         o2,
         "A=ax",
         {"s2"}},
        {"a cut kept out by a refusal stays", a, false, 1, u"A", s2, s3, o2, "", {"s2"}},
        {"a cut group that cannot repeat stays with its members",
         h,
         true,
         1,
         u"H",
         s2 + " H=hx",
         s3,
         o2,
         "H=hx",
         {}},
        {"a cut repeatable group leaves its block",
         g,
         true,
         1,
         u"G",
         s2 + " G=gx(M=mx)",
         "KEY=3 A=s3 T=t3 H=h3(N=n3)",
         o2,
         "G=gx(M=mx)",
         {}},
        {"a cut member that found no place stays", m, true, 1, u"G/M", s2, s3, o2, "", {}},
        {"a cut pasted back into its own block changes nothing", a, true, 2, u"A", s2, s3, o2, "", {}},
        // The other fonds' series bears the target's block key: still another block.
        {"a cut from another document with the same block key",
         a,
         true,
         7,
         u"A",
         "KEY=2 A=ax",
         s3,
         "KEY=2",
         "A=ax",
         {"s2"}},
    };
    for (const Row& row : rows) {
        // The second fonds is dropped and both are built again, so no row sees what an earlier one
        // wrote or cut.
        other.Reset();
        Rebuild();
        Fill();
        const KelmarDef::DocKey cutDocument = row.cut == 0   ? KelmarDef::DocKey()
                                              : row.cut == 7 ? other->GetKey()
                                                             : fonds->GetKey();
        // Cut 1 names block 3; 2 and 7 both use the key text of block 2, and only the document key
        // tells them apart. With cut 1 and path G/M the source is block 3's key text followed by
        // "/G/M".
        const String block = row.cut == 1 ? s3Key : Key(2).GetText();
        const Result pasted =
            Paste(row.xml, Block(2), row.replace, cutDocument, row.cut ? block + u"/" + row.path : String());
        // The streamed part is evaluated only if the check fails, so front() is not called on the
        // empty log of a successful paste.
        EXPECT_TRUE(pasted.read) << row.name << ": " << pasted.log.errors.front();
        EXPECT_EQ(FieldsText(Block(2)->GetChildFieldsIterator()), row.s2) << row.name;
        EXPECT_EQ(FieldsText(Block(3)->GetChildFieldsIterator()), row.s3) << row.name;
        EXPECT_EQ(FieldsText(Block(2, other)->GetChildFieldsIterator()), row.other) << row.name;
        EXPECT_EQ(pasted.result.IsNull() ? "" : FieldText(pasted.result), row.result) << row.name;
        if (!pasted.result.IsNull()) {
            // Compares identity, not content: the returned field must belong to the target block.
            EXPECT_EQ(pasted.result->GetBlock().Get(), Block(2).Get()) << row.name;
        }
        EXPECT_EQ(pasted.asked, row.asked) << row.name;
    }
}

TEST_F(FieldPaste, AFailedPasteLeavesBothDocumentsAsTheyWere)
{
    struct Row
    {
        const char* name;
        std::string xml;
        std::string error;
    };
    const Row rows[] = {
        {"the block's key field", Field("Type=\"KEY\" Value=\"9\"/>"),
         "You can't paste field with TagID='KEY' to block with key='ARCH    00000002' because it's a key "
         "field."},
        {"a repeatable member of a group", Field("Type=\"R\" Value=\"r\"/>"),
         "Could not insert child field in block, because block's segment 'ARCH' does not contain root field "
         "definition with TagID='R'"},
        {"an unknown tag", Field("Type=\"X\"/>"), "Tag 'X' is not defined."},
        {"a tag the segment lacks", Field("Type=\"Z\"/>"),
         "Field definition with TagID='Z' is not found in segment 'ARCH'."},
        {"a member the group lacks", Field("Type=\"G\"><kx:Field Type=\"A\"/></kx:Field>"),
         "Field definition with TagID='A' is not found in field definition with TagID='G'."},
        {"a field without type", Field("Value=\"v\"/>"), "Missing attribute 'Type' for element 'kx:Field'."},
        {"a link state that is no boolean", Field("Type=\"A\" BrokenLink=\"maybe\"/>"),
         "Attribute 'BrokenLink' of element 'kx:Field' may not have value 'maybe'."},
        {"a block", Fragment("kx:Block", "Type=\"FOND.SER\"/>"),
         "Element 'kx:Block' cannot be pasted: an element 'kx:Field' is expected."},
        {"another element inside", Field("Type=\"G\"><kx:Block/></kx:Field>"),
         "Missing closing tag for element 'kx:Field'."},
        {"a second field", Field("Type=\"T\" Value=\"1\"/>") + "<kx:Field Type=\"T\"/>",
         "Extra content at the end of the document"},
    };
    // Taken once, because no row rebuilds the documents: a change left by one failed paste would
    // show in that row's comparison.
    const std::string before = Dump(fonds), otherBefore = Dump(other);
    for (const Row& row : rows) {
        // Each failing paste also names a real cut source, T of block 3, so a reader that removed
        // the source despite the error would be noticed.
        const Result pasted = Paste(row.xml, Block(2), true, fonds->GetKey(), Key(3).GetText() + u"/T");
        EXPECT_FALSE(pasted.read) << row.name;
        // Stops the test on a mismatch, because the next check indexes the first error. Only a
        // part of the message has to match.
        ASSERT_EQ(pasted.log.errors.size(), 1u) << row.name;
        EXPECT_NE(pasted.log.errors[0].find(row.error), std::string::npos)
            << row.name << ": " << pasted.log.errors[0];
        EXPECT_TRUE(pasted.result.IsNull()) << row.name;
        EXPECT_EQ(Dump(fonds), before) << row.name;
        EXPECT_EQ(Dump(other), otherBefore) << row.name;
    }
    // A valid paste still works on the same documents, so the failures above come from the
    // fragments and not from the setup.
    EXPECT_TRUE(Paste(Field("Type=\"T\" Value=\"again\"/>"), Block(2)).read);
}

} // namespace
} // namespace KelmarDocTest
