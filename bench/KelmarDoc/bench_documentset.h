// The document set of the XML benchmarks: 1,000 documents of 50 fields each (a root
// block FOND with 20 fields, two SER blocks below it with 20 and 10).
#pragma once

#include "bench_definitions.h"

#include <kelmardoc_xmldocreader.h>
#include <kelmardoc_xmldocwriter.h>

#include <Streams_DynamicMemTypedStreams.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace KelmarDocBench {

// Counts the documents a reader announces, keeping none.
struct Counter
{
    void Got(const KelmarDoc::IDocReader*, const KelmarDoc::DocumentPtr&) { ++count; }
    int count = 0;
};

// A benchmark whose work went wrong measures nothing.
inline void Expect(bool condition)
{
    if (!condition)
        std::abort();
}

constexpr int kDocuments = 1000;
constexpr int kBlockFields[] = {20, 20, 10}; // the key and F01 ... of each block

// The value of field f of block b of document d.
inline std::u16string Value(int d, int b, int f)
{
    const std::u16string tag = FieldTag(f);
    const std::u16string number = KeyValue(d);
    return u"Value of " + tag + u" in block " + static_cast<char16_t>(u'1' + b) + u" of document " + number;
}

inline std::string Narrow(const std::u16string& text)
{
    return std::string(text.begin(), text.end());
}

// The block's key field, then F01 ... up to `fields` fields in all.
inline void Fill(const KelmarDoc::BlockPtr& block, int d, int b, int fields)
{
    block->CreateChildField(u"KEY", String(KeyValue(d * 3 + b + 1).c_str()));
    for (int f = 1; f < fields; ++f)
        block->CreateChildField(String(FieldTag(f).c_str()), String(Value(d, b, f).c_str()));
}

inline std::vector<KelmarDoc::DocumentPtr> Documents()
{
    std::vector<KelmarDoc::DocumentPtr> documents;
    for (int d = 0; d < kDocuments; ++d) {
        const KelmarDoc::DocumentPtr document(new KelmarDoc::Document(false));
        const KelmarDoc::BlockPtr root = document->CreateRootBlock(RootDef());
        Fill(root, d, 0, kBlockFields[0]);
        for (int b = 1; b < 3; ++b)
            Fill(root->CreateChildBlock(SeriesDef()), d, b, kBlockFields[b]);
        documents.push_back(document);
    }
    return documents;
}

// The set as the document writer writes it: UTF-8 with its declaration.
inline Textura::StringT<char> WriteSet(const std::vector<KelmarDoc::DocumentPtr>& documents)
{
    const Streams::DynamicMemTextWriteStreamAPtr text = Streams::DynamicMemTextWriteStreamA::Create();
    const Holdwell::AutoPtr<KelmarDoc::XMLDocWriter> writer(new KelmarDoc::XMLDocWriter(false));
    writer->BeginWriteUTF8(Holdwell::CoPtr<Streams::TextWriteStreamT<char>>(text), true);
    for (const KelmarDoc::DocumentPtr& document : documents)
        writer->WriteContent(document, false);
    writer->EndWrite();
    return text->GetString();
}

} // namespace KelmarDocBench
