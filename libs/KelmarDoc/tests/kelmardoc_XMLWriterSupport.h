// What the tests of the document XML writers share: the archive definitions of the
// document tests read afresh, with B marked sensitive and C a reference field (so
// that C holds reference data); documents on them; and the writers' output as text.
#pragma once

#include "kelmardoc_TestSupport.h"

#include <kelmardoc_xmlblockwriter.h>
#include <kelmardoc_xmlfieldwriter.h>

#include <Streams_DynamicMemTypedStreams.h>
#include <kelmar/testing/PinnedLocale.h>

#include <functional>
#include <string>

namespace KelmarDocTest {

inline const KelmarDef::DefinitionSetPtr& WriterDefinitions()
{
    static const KelmarDef::DefinitionSetPtr set = [] {
        KelmarDef::DefinitionSetPtr read = LoadDefinitions();
        Holdwell::AutoPtr<KelmarDef::FieldDef> def;
        EXPECT_TRUE(read->FindFieldDef(String(u"ARCH/B"), def));
        def->SetSensitive(true);
        EXPECT_TRUE(read->FindFieldDef(String(u"ARCH/C"), def));
        def->SetDisplayType(KelmarDef::dtReference);
        return read;
    }();
    return set;
}

// A document of the writer definitions with a root block FOND keyed `key`.
inline DocumentPtr NewWriterDocument(const char16_t* key = u"1")
{
    DocumentPtr document(new KelmarDoc::Document(false));
    const BlockPtr root = document->CreateRootBlock(BlockDef(u"FOND", WriterDefinitions()));
    root->SetChildFieldValue(u"KEY", String(key));
    return document;
}

inline BlockPtr AddWriterBlock(const BlockPtr& parent, const char16_t* def, const char16_t* key)
{
    const BlockPtr block = parent->CreateChildBlock(BlockDef(def, WriterDefinitions()));
    block->SetChildFieldValue(u"KEY", String(key));
    return block;
}

// The UTF-8 text that `write` puts into a new narrow memory stream.
inline std::string
Utf8Text(const std::function<void(const Holdwell::CoPtr<Streams::TextWriteStreamT<char>>&)>& write)
{
    const Streams::DynamicMemTextWriteStreamAPtr text = Streams::DynamicMemTextWriteStreamA::Create();
    write(Holdwell::CoPtr<Streams::TextWriteStreamT<char>>(text));
    return Text(text->GetString());
}

// What a block or field writer of its own writes for `node` at `level`, options set
// by `setup` first.
template <class Writer, class Node>
std::string NodeXML(const Node& node, int level, const std::function<void(Writer&)>& setup)
{
    return Utf8Text([&](const Holdwell::CoPtr<Streams::TextWriteStreamT<char>>& stream) {
        Writer writer(false);
        if (setup)
            setup(writer);
        writer.BeginWriteUTF8(stream, false);
        writer.Write(node, level);
        writer.EndWrite();
    });
}

inline std::string FieldXML(const FieldPtr& field,
                            const std::function<void(KelmarDoc::XMLFieldWriter&)>& setup = {})
{
    return NodeXML(field, 0, setup);
}

inline std::string BlockXML(const BlockPtr& block, int level,
                            const std::function<void(KelmarDoc::XMLBlockWriter&)>& setup = {})
{
    return NodeXML(block, level, setup);
}

inline bool Has(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

inline Chronel::DateTime At(int year, int month, int day, int hour, int minute)
{
    Chronel::DateTime time;
    time.Combine(year, month, day, hour, minute, 0, 0);
    return time;
}

inline KelmarUser::UserID User(const char16_t* id)
{
    return KelmarUser::UserID(String(id));
}

// Created 1 March 2024 8:00 by anna, changed 2 March 17:45 by ben, owned by carl.
inline void StampRoot(const BlockPtr& root)
{
    root->SetCreationDate(At(2024, 3, 1, 8, 0));
    root->SetCreatorID(User(u"anna"));
    root->SetChangeDate(At(2024, 3, 2, 17, 45));
    root->SetChangerID(User(u"ben"));
    root->SetOwnerID(User(u"carl"), false);
}

} // namespace KelmarDocTest
