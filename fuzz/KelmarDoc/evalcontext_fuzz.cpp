// Tag paths and repeated-group statements come from definition files and masks that
// users write: any text, asked of the evaluation context of a block, answers or
// raises one of the context's own errors (an unclosed or misplaced block reference,
// a field the segment does not define, a group without definition) or, for a text
// holding "[", the field lookup's errors of a bad bracket; it changes nothing in the
// document.
//
// The document: a root block FOND keyed 1 with A, two instances of the group G (values
// "" and "g", each with M) and W indexed under the rule ";"; below it a block SER keyed
// 2 with A. The context is SER, with the rule ";".
//
// Input: the first byte chooses the text's encoding (bit 0: UTF-16 units, else one
// character per byte, so that ":", "[", "'" and "." are easy to reach) and the index
// asked of the group questions (bits 1-2) and the first-term flag (bit 3); the rest
// is the text.
#include "fuzz_definitions.h"

#include <kelmar/testing/FuzzInput.h>

#include <kelmardoc_block.h>
#include <kelmardoc_document.h>
#include <kelmardoc_evalcontextforexpr.h>
#include <kelmardoc_field.h>

#include <Faulter_Errors.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using String = Textura::StringT<char16_t>;
using LightString = Textura::LightStringT<char16_t>;

const char kDefinitions[] =
    "<kx:DefinitionSet xmlns:kx=\"http://kelmar.org/Kelmar/DefService/XMLSchema\" Name=\"Fuzz\">"
    "<kx:Tags><kx:Tag ID=\"KEY\"/><kx:Tag ID=\"A\"/><kx:Tag ID=\"G\"/><kx:Tag ID=\"M\"/><kx:Tag ID=\"W\"/>"
    "</kx:Tags><kx:DelimiterRules><kx:DelimiterRule ID=\"Semi\" Delimiters=\";\"/></kx:DelimiterRules>"
    "<kx:IndexDefs><kx:IndexDef ID=\"Main\"><kx:IndexSections><kx:IndexSection ID=\"Words\" "
    "DelimiterRule=\"Semi\"/></kx:IndexSections></kx:IndexDef></kx:IndexDefs>"
    "<kx:Segments><kx:Segment ID=\"ARCH\" KeyTag=\"KEY\"><kx:FieldDefs><kx:FieldDef Tag=\"KEY\"/>"
    "<kx:FieldDef Tag=\"A\"/><kx:FieldDef Tag=\"G\" Repeated=\"true\"><kx:FieldDef Tag=\"M\"/></kx:FieldDef>"
    "<kx:FieldDef Tag=\"W\"><kx:IndexEntry Section=\"Words\"/></kx:FieldDef></kx:FieldDefs></kx:Segment>"
    "</kx:Segments><kx:DocumentDefs><kx:DocumentDef SqlDest=\"F\"><kx:BlockDef ID=\"FOND\" Segment=\"ARCH\">"
    "<kx:BlockDef ID=\"SER\" Segment=\"ARCH\"/></kx:BlockDef></kx:DocumentDef></kx:DocumentDefs>"
    "</kx:DefinitionSet>";

const KelmarDef::DefinitionSetPtr& Definitions()
{
    static const KelmarDef::DefinitionSetPtr set = KelmarDocFuzz::ReadDefinitions(kDefinitions);
    return set;
}

KelmarDoc::DocumentPtr MakeDocument()
{
    Holdwell::CoPtrC<KelmarDef::IDocumentDef> documentDef;
    if (!Definitions()->FindDocumentDef(String(u"FOND"), documentDef))
        std::abort();
    const Holdwell::CoPtrC<KelmarDef::IBlockDef> rootDef = documentDef->GetRootBlockDef();
    const KelmarDoc::DocumentPtr document(new KelmarDoc::Document(false));
    const KelmarDoc::BlockPtr root = document->CreateRootBlock(rootDef);
    root->SetChildFieldValue(u"KEY", String(u"1"));
    root->SetChildFieldValue(u"A", String(u"a"));
    root->SetChildFieldValue(u"W", String(u"w1;w2"));
    root->CreateChildField(u"G", String())->CreateChildField(u"M", String(u"m0"));
    root->CreateChildField(u"G", String(u"g"))->CreateChildField(u"M", String(u"m1"));
    const KelmarDoc::BlockPtr series = root->CreateChildBlock(rootDef->GetChildBlockDefs().c_At());
    series->SetChildFieldValue(u"KEY", String(u"2"));
    series->SetChildFieldValue(u"A", String(u"s"));
    return document;
}

bool StartsWith(const char* text, const char* prefix)
{
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// Whether a raised error is one the context may raise for this text.
bool Expected(const char* message, const std::u16string& text)
{
    const bool reference = StartsWith(message, "Unclosed block reference in TagIDPath: ") ||
                           StartsWith(message, "Unclosed field value in statement: ") ||
                           StartsWith(message, "Unexpected statement in statement: ");
    if (reference)
        return text.find(u':') != std::u16string::npos;
    if (StartsWith(message, "FieldDef ") || std::strstr(message, "!pFieldDef.IsEmpty()"))
        return true;
    return text.find(u'[') != std::u16string::npos;
}

template <class F>
void Ask(const F& ask, const std::u16string& text)
{
    try {
        ask();
    } catch (const Faulter::InformativeException& e) {
        if (!Expected(e.what(), text))
            std::abort();
    }
}

std::string Snapshot(const KelmarDoc::DocumentPtr& document)
{
    std::string all;
    for (int b = 0; b < document->GetBlockCount(); ++b) {
        const KelmarDoc::BlockPtr block = document->GetBlock(b);
        for (int i = 0; i < block->GetChildFieldCount(); ++i) {
            const String value = block->GetChildField(i)->GetPlainValue();
            all.append(reinterpret_cast<const char*>(value.c_str()), value.Length() * 2);
            all.push_back('|');
        }
    }
    return all;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1 || size > 4096)
        return 0;
    const std::u16string text = KelmarTest::FuzzText(data, size, data[0] & 1);
    const int index = (data[0] >> 1) & 3;
    const String path(text.c_str(), static_cast<int>(text.size()));

    const KelmarDoc::DocumentPtr document = MakeDocument();
    const std::string before = Snapshot(document);
    KelmarDef::DelimiterRulePtrC rule;
    Holdwell::CoPtrC<KelmarDef::IDefinitionSet>(Definitions())->FindDelimiterRule(String(u"Semi"), rule);
    const KelmarDoc::EvalContextPtr context(new KelmarDoc::EvalContext(document->GetBlock(1), rule));

    String value;
    vosk::ArrayT<String> list;
    Ask(
        [&] {
            if (context->GetFieldValue(path, value, data[0] & 8) == value.IsEmpty())
                std::abort();
        },
        text);
    Ask([&] { context->GetFieldValue(path, list); }, text);
    Ask(
        [&] {
            context->GetIndexTerms(path, list);
            for (int i = 0; i < list.Count() && list.Count() > 1; ++i) {
                if (list[i].IsEmpty())
                    std::abort();
            }
        },
        text);
    Ask(
        [&] {
            const int count = context->GetRepeatedGroupFieldsCount(path);
            if (count < 0 || count > 2)
                std::abort();
        },
        text);
    Ask([&] { context->GetRepeatedGroupDefinedFields(path, list); }, text);
    Ask([&] { context->GetRepeatedGroupValue(path, index, u';', value); }, text);
    if (Snapshot(document) != before || context->StackCount() != 0)
        std::abort();
    return 0;
}
