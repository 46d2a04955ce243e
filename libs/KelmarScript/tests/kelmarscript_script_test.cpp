/*
 * Runs VBScript against the scripting object of a document and checks that a block reached by key
 * and by position is the same object.
 */
#include "kelmarscript_TestSupport.h"

namespace KelmarScriptTest {
namespace {

int IntOf(const Vexbind::ComVariant& value)
{
    return Vexbind::ComVariant(value, VT_I4).lVal;
}

TEST_F(ScriptFixture, AVBScriptWalksTheDocumentThroughItsObjects)
{
    const PersistentDocumentPtr document = NewArchive();
    // Since r starts at -1, the expected 2 also proves that ContainsBlock answered true. The Is
    // operator compares object identity, not content.
    processor->SetCode(
        u"Function Count()\r\n"
        u"Dim r\r\n"
        u"r = -1\r\n"
        u"If Document.ContainsBlock(\"FOND    42\") Then r = Document.RootBlock.ChildBlockCount\r\n"
        u"Count = r\r\n"
        u"End Function\r\n"
        u"Function Same()\r\n"
        u"Same = Document.Block(\"FOND    42\") Is Document.RootBlock.Block(0)\r\n"
        u"End Function\r\n",
        u"VBScript");
    processor->SetScriptObject(u"Document", DocumentObject(document).Get());
    EXPECT_EQ(2, IntOf(processor->Execute(u"Count")));
    const Vexbind::ComVariant same = processor->Execute(u"Same");
    ASSERT_EQ(VT_BOOL, same.vt);
    EXPECT_EQ(VARIANT_TRUE, same.boolVal);
}

} // namespace
} // namespace KelmarScriptTest
