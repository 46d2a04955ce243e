// Two diagnostics over a document's tree, for debugging: a dumper that renders the
// block structure below a node as text, and a checker that asserts that every block
// and field is wired to the right document and block. Each is a small COM-style
// object made by its factory; the free functions make one, use it once and drop it.
//
// The dump of a node, every line ending in CR LF (address: the node object's
// address in radix 16 with the stream's "0x" prefix; key: the block key's text):
//
//   | line                                       | written                           |
//   |--------------------------------------------|-----------------------------------|
//   | "Document: " address                       | first, for the node given         |
//   | 2n blanks "Block [" address "], key: " key | opens a block n levels below the  |
//   |                                            | node; its child blocks follow     |
//   | 2n blanks "Block"                          | closes that block                 |
//   | "Block: [" address "] " key                | the node, then every block below  |
//   |                                            | it in document order              |
//
// The list needs a block: for a field the first line is written and then the
// null-pointer error is raised. A dumper's text accumulates over its dumps.
#pragma once

#include <kelmardoc_docnode.h>
#include <kelmardoc_document.h>

#include <Holdwell_AutoPtr.h>
#include <Holdwell_CoPtr.h>
#include <Textura_String.h>

#include <platform/com.h>

namespace KelmarDoc_Debug {

struct IDocNodeDumper : public IUnknown
{
    // Writes the node's dump and returns every dump written so far.
    virtual Textura::StringT<char16_t> Dump(const Holdwell::AutoPtrC<KelmarDoc::DocNode>& node) = 0;

protected:
    ~IDocNodeDumper() = default;
};

struct IDocumentChecker : public IUnknown
{
    // Raises an assertion for the first block or field that is not wired to the
    // document (and to its block); returns nothing.
    virtual void Check(const Holdwell::AutoPtrC<KelmarDoc::Document>& document) = 0;

protected:
    ~IDocumentChecker() = default;
};

Holdwell::CoPtr<IDocNodeDumper> create_DocNodeDumper();
Holdwell::CoPtr<IDocumentChecker> create_DocumentChecker();

// The dump of a non-empty node by a fresh dumper.
Textura::StringT<char16_t> dumpDocNode(const Holdwell::AutoPtrC<KelmarDoc::DocNode>& node);
void checkDocument(const Holdwell::AutoPtrC<KelmarDoc::Document>& document);

} // namespace KelmarDoc_Debug

PLATFORM_DEFINE_UUID(KelmarDoc_Debug::IDocNodeDumper, 0xFA138C87, 0x28F7, 0x48D6, 0x90, 0x6B, 0xEC, 0xB7,
                     0x32, 0x52, 0xF2, 0x59);
PLATFORM_DEFINE_UUID(KelmarDoc_Debug::IDocumentChecker, 0x2D607C16, 0xBF6D, 0x43E9, 0xB7, 0x7E, 0xDB, 0x51,
                     0x6B, 0x09, 0xA4, 0x5D);
