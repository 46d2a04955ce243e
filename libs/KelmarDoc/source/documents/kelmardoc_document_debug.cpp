/*
 * Writes a text picture of a document's node tree and checks that the tree's back references
 * agree. Both jobs are done by classes reached through interfaces that the create functions hand
 * out; the two plain functions at the end create an object, run it once and release it. A dump
 * goes into one memory stream, first as an indented tree and then as a flat list, so the order of
 * the write calls is the order of the text. A check returns nothing and raises an assertion at the
 * first rule that does not hold.
 */
#include "kelmardoc_document_debug.h"

#include <kelmardoc_block.h>
#include <kelmardoc_blockhelpers.h>
#include <kelmardoc_field.h>

#include <Faulter_Errors.h>
#include <Holdwell_ComObj.h>
#include <Streams_DynamicMemStreams.h>

#include <cstdint>

namespace KelmarDoc_Debug {

namespace {

using KelmarDoc::Block;
using KelmarDoc::DocNode;
using KelmarDoc::Document;
using String = Textura::StringT<char16_t>;

constexpr const char kFile[] = "source\\kelmardoc_document_debug";

// The line comes in as a literal and not from the place of the call, so a check keeps its reported
// number when code around it moves.
void Require(bool condition, const char* text, int line)
{
    if (!condition)
        Faulter::ThrowAssertException(text, kFile, line);
}

// A new object of the class asked for the interface: a refusal is the invalid-cast
// error.
template <class I, class C>
Holdwell::CoPtr<I> CreateAs()
{
    // This pointer owns the new object before the interface is asked for, so a refusal that raises
    // on the next line still releases it.
    const Holdwell::CoPtr<IUnknown> object((new Holdwell::UnknownImplT<C>)->GetUnknown_());
    return Holdwell::CoPtr<I>(object);
}

class DocNodeDumper : public Holdwell::UnknownImplBase, public IDocNodeDumper
{
public:
    String Dump(const Holdwell::AutoPtrC<DocNode>& node) override
    {
        m_pOutput->WriteString(u"Document: ");
        WriteAddress(node.Get());
        m_pOutput->WriteEndOfLine();
        DumpTree(node);
        // The list is of blocks only: a field is dereferenced empty here.
        Holdwell::AutoPtrC<Block> block;
        block.Attach(node->AsBlock_(), true);
        WriteListLine(block);
        // The iterator walks from a modifiable pointer; nothing is changed through it.
        Holdwell::AutoPtr<Block> start;
        start.Attach(const_cast<Block*>(block.Get()), true);
        for (KelmarDoc::BlockIterator it(start, true, true); !it.AtEnd(); it.Next()) {
            Holdwell::AutoPtrC<Block> below;
            below.Attach(it.c_At()->AsBlock_(), true);
            WriteListLine(below);
        }
        return m_pOutput->GetString();
    }

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        if (Holdwell::AnswerInterface<IDocNodeDumper>(iid, this, object))
            return S_OK;
        *object = nullptr;
        return E_NOINTERFACE;
    }

private:
    // The level goes back also when a deeper step raises.
    class Deeper
    {
    public:
        explicit Deeper(int& level) : m_nLevel(++level) {}
        ~Deeper() { --m_nLevel; }
        Deeper(const Deeper&) = delete;
        Deeper& operator=(const Deeper&) = delete;

    private:
        int& m_nLevel;
    };

    // Each block writes an opening line, its children one level deeper, then a closing line at its
    // own indent. With the top block at level 0, a child is indented by 2 spaces and a grandchild
    // by 4; fields are skipped.
    void DumpTree(const Holdwell::AutoPtrC<DocNode>& node)
    {
        if (!node->IsBlock())
            return;
        const Block* block = node->AsBlock_();
        WriteIndent();
        m_pOutput->WriteString(u"Block [");
        WriteAddress(node.Get());
        m_pOutput->WriteString(u"], key: ");
        m_pOutput->WriteString(block->GetKey().GetText());
        m_pOutput->WriteEndOfLine();
        {
            // The scope ends before the closing line, so the level is back at this block's value
            // when WriteIndent runs again.
            const Deeper deeper(m_nLevel);
            for (auto child = node->GetChildren().GetFirst(); child.IsValid(); ++child)
                DumpTree(Holdwell::AutoPtrC<DocNode>(child.cref_At()));
        }
        WriteIndent();
        m_pOutput->WriteString(u"Block");
        m_pOutput->WriteEndOfLine();
    }

    void WriteListLine(const Holdwell::AutoPtrC<Block>& block)
    {
        const DocNode* node = block.Get();
        const String key = block->GetKey().GetText();
        m_pOutput->WriteString(u"Block: [");
        WriteAddress(node);
        m_pOutput->WriteString(u"] ");
        m_pOutput->WriteString(key);
        m_pOutput->WriteEndOfLine();
    }

    void WriteIndent() { m_pOutput->WriteRepeated(u' ', 2 * m_nLevel); }

    void WriteAddress(const DocNode* node)
    {
        // SetRadix returns the radix it replaces; putting that back keeps hexadecimal from leaking
        // into later numbers on the same stream.
        const int radix = m_pOutput->SetRadix(16);
        m_pOutput->WriteNumber(static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(node)));
        m_pOutput->SetRadix(radix);
    }

    int m_nLevel = 0;
    Holdwell::CoPtr<Streams::DynamicMemTextWriteStreamT<char16_t>> m_pOutput =
        Streams::DynamicMemTextWriteStreamT<char16_t>::Create();
};

class DocumentChecker : public Holdwell::UnknownImplBase, public IDocumentChecker
{
public:
    void Check(const Holdwell::AutoPtrC<Document>& document) override
    {
        Require(!document.IsNull(), "!doc.IsEmpty()", 114);
        CheckBlock(document->GetRootBlock(), document.Get());
    }

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        if (Holdwell::AnswerInterface<IDocumentChecker>(iid, this, object))
            return S_OK;
        *object = nullptr;
        return E_NOINTERFACE;
    }

private:
    // Compares pointers, not contents: each block must name this document, and each field the
    // iterator gives must name this document and this block. A null child block is caught by the
    // first test of the recursive call.
    static void CheckBlock(const KelmarDoc::BlockPtrC& block, const Document* document)
    {
        Require(!block.IsNull(), "!block.IsEmpty()", 122);
        Require(block->GetDocument().Get() == document, "block->GetDocument() == doc", 123);
        for (auto it = block->GetChildFieldsIterator(); !it.AtEnd(); it.Next()) {
            const KelmarDoc::FieldPtr field = it.c_At();
            Require(!field.IsNull(), "!field.IsEmpty()", 142);
            Require(field->GetDocument().Get() == document, "field->GetDocument() == doc", 143);
            Require(field->GetBlock().Get() == block.Get(), "field->GetBlock() == block", 144);
        }
        for (auto it = block->GetChildBlocksIterator(); !it.AtEnd(); it.Next())
            CheckBlock(it.c_At(), document);
    }
};

} // namespace

Holdwell::CoPtr<IDocNodeDumper> create_DocNodeDumper()
{
    return CreateAs<IDocNodeDumper, DocNodeDumper>();
}

Holdwell::CoPtr<IDocumentChecker> create_DocumentChecker()
{
    return CreateAs<IDocumentChecker, DocumentChecker>();
}

String dumpDocNode(const Holdwell::AutoPtrC<DocNode>& node)
{
    Require(!node.IsNull(), "!node.IsEmpty()", 97);
    // Each dump gets a new dumper, and so its own stream and a level of 0.
    return create_DocNodeDumper()->Dump(node);
}

void checkDocument(const Holdwell::AutoPtrC<Document>& document)
{
    create_DocumentChecker()->Check(document);
}

} // namespace KelmarDoc_Debug
