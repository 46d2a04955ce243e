// The fixture of the script-association and script-object tests: the definitions of
// tests/data/script.xml in German, a session of the memory store over them with a
// script processor, the documents the tests need, and calls through IDispatch.
//
//   fonds    FOND    00000042: root of segment FOND (NOTE "Notiz", R twice: "r0"
//            and "r1"), series SERIE   00000001 and SERIE   00000002
//   archive  ARCH    00000001: first-level blocks FOND    00000042 and FOND    00000043
#pragma once

#include "kelmardoc_MemoryStore.h"
#include "kelmardoc_TestSupport.h"

#include <kelmarscript_blockscriptassocfactory.h>
#include <kelmarscript_documentscriptassocfactory.h>
#include <kelmarscript_fieldscriptassocfactory.h>

#include <Actwell_ScriptProcessor.h>
#include <Vexbind_ComVariant.h>

#include <platform/bstr.h>
#include <platform/registry_testing.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace KelmarScriptTest {

using KelmarDoc::BlockPtr;
using KelmarDoc::FieldPtr;
using KelmarDoc::PersistentDocumentPtr;
using KelmarDocTest::MemorySession;
using KelmarDocTest::Text;
using String = Textura::StringT<char16_t>;
using Dispatch = Holdwell::CoPtr<IDispatch>;

// What one Invoke answered.
struct Outcome
{
    HRESULT hr = S_OK;
    Vexbind::ComVariant value;
    int code = 0;
    std::string source;
    std::string description;
};

inline std::string TextOf(BSTR text)
{
    return text ? Text(String(text, static_cast<int>(SysStringLen(text)))) : std::string();
}

inline Vexbind::ComVariant Bstr(const char16_t* text)
{
    return Vexbind::ComVariant(String(text));
}

// A variable passed by reference.
inline Vexbind::ComVariant ByRef(VARIANT& variable)
{
    VARIANT reference;
    VariantInit(&reference);
    reference.vt = VT_BYREF | VT_VARIANT;
    reference.pvarVal = &variable;
    return Vexbind::ComVariant(reference);
}

using Arguments = std::vector<Vexbind::ComVariant>;

// The DISPID a name resolves to.
inline DISPID IdOf(IDispatch* object, const char16_t* name)
{
    DISPID id = DISPID_UNKNOWN;
    LPOLESTR names[] = {const_cast<char16_t*>(name)};
    object->GetIDsOfNames(IID_NULL, names, 1, 0, &id);
    return id;
}

// The member called by name (resolved through GetIDsOfNames), the arguments in
// script order; a variable passed by reference is the caller's.
inline Outcome Call(IDispatch* object, const char16_t* name, WORD flags, Arguments args = {})
{
    const DISPID id = IdOf(object, name);
    EXPECT_NE(DISPID_UNKNOWN, id) << Text(String(name));
    std::reverse(args.begin(), args.end());
    DISPPARAMS params{args.data(), nullptr, static_cast<UINT>(args.size()), 0};
    EXCEPINFO info{};
    Outcome outcome;
    outcome.hr = object->Invoke(id, IID_NULL, 0, flags, &params, &outcome.value, &info, nullptr);
    outcome.code = info.wCode;
    outcome.source = TextOf(info.bstrSource);
    outcome.description = TextOf(info.bstrDescription);
    SysFreeString(info.bstrSource);
    SysFreeString(info.bstrDescription);
    return outcome;
}

inline Outcome Get(IDispatch* object, const char16_t* name, Arguments args = {})
{
    return Call(object, name, DISPATCH_PROPERTYGET, std::move(args));
}

// A method call whose value is used, as a script makes it.
inline Outcome Method(IDispatch* object, const char16_t* name, Arguments args = {})
{
    return Call(object, name, DISPATCH_METHOD | DISPATCH_PROPERTYGET, std::move(args));
}

inline IDispatch* DispatchOf(const VARIANT& value)
{
    EXPECT_EQ(VT_DISPATCH, value.vt);
    return value.vt == VT_DISPATCH ? value.pdispVal : nullptr;
}

// One refused call: member, call flags and arguments, and what it must answer.
struct RefusedCall
{
    const char* what;
    const char16_t* member;
    WORD flags;
    Arguments args;
    HRESULT hr;
    int code = 0;
    std::string description;
};

// Each call answers its HRESULT, fills the exception record only for an error with a
// text (naming `source`), and leaves the result untouched.
inline void ExpectRefused(IDispatch* object, const std::vector<RefusedCall>& calls, const std::string& source)
{
    for (const RefusedCall& c : calls) {
        SCOPED_TRACE(c.what);
        const Outcome outcome = Call(object, c.member, c.flags, c.args);
        EXPECT_EQ(c.hr, outcome.hr);
        EXPECT_EQ(c.code, outcome.code);
        EXPECT_EQ(c.description, outcome.description);
        EXPECT_EQ(c.code ? source : "", outcome.source);
        EXPECT_EQ(VT_EMPTY, outcome.value.vt);
    }
}

class ScriptFixture : public ::testing::Test
{
protected:
    ScriptFixture()
        : definitions(KelmarDocTest::LoadDefinitions("script.xml")),
          session(new MemorySession(Holdwell::CoPtrC<KelmarDef::IDefinitionSet>(definitions))),
          processor(Actwell::NewScriptProcessor(true))
    {
        definitions->SetLanguage(0x407);
        session->SetScriptProcessor(processor);
    }
    ~ScriptFixture() override
    {
        // The registry's associations, and the objects published to the script,
        // hold the processor through their objects.
        processor->EmptyScriptStorage();
        processor->Reset();
    }

    Holdwell::CoPtrC<KelmarDef::IDocumentDef> Def(const char16_t* id) const
    {
        Holdwell::CoPtrC<KelmarDef::IDocumentDef> def;
        EXPECT_TRUE(definitions->FindDocumentDef(String(id), def));
        return def;
    }
    Holdwell::CoPtrC<KelmarDef::IBlockDef> ChildDef(const char16_t* document) const
    {
        return Def(document)->GetRootBlockDef()->GetChildBlockDefs().c_At();
    }
    BlockPtr AddChild(const PersistentDocumentPtr& document, const char16_t* def, const char16_t* key) const
    {
        const BlockPtr block = document->GetRootBlock()->CreateChildBlock(ChildDef(def));
        block->SetChildFieldValue(u"KEY", key);
        return block;
    }
    PersistentDocumentPtr NewFonds() const
    {
        const PersistentDocumentPtr document =
            session->CreateDocument(Def(u"FOND"), KelmarDef::DocKey(u"FOND    00000042"));
        const BlockPtr root = document->GetRootBlock();
        root->SetChildFieldValue(u"TITEL", u"Fonds title");
        root->SetChildFieldValue(u"NOTE", u"Notiz");
        root->CreateChildField(u"R", u"r0");
        root->CreateChildField(u"R", u"r1");
        AddChild(document, u"FOND", u"1");
        AddChild(document, u"FOND", u"2");
        return document;
    }
    PersistentDocumentPtr NewArchive() const
    {
        const PersistentDocumentPtr document =
            session->CreateDocument(Def(u"ARCH"), KelmarDef::DocKey(u"ARCH    00000001"));
        AddChild(document, u"ARCH", u"42");
        AddChild(document, u"ARCH", u"43");
        return document;
    }

    Dispatch ObjectOf(Actwell::ScriptAssocFactory& factory) const
    {
        return Dispatch(processor->Get(factory, false)->GetDispatchObject());
    }
    Dispatch DocumentObject(const PersistentDocumentPtr& document) const
    {
        KelmarScript::DocumentScriptAssocFactory factory(document, String());
        return ObjectOf(factory);
    }
    Dispatch BlockObject(const BlockPtr& block) const
    {
        KelmarScript::BlockScriptAssocFactory factory(block, String());
        return ObjectOf(factory);
    }
    Dispatch FieldObject(const FieldPtr& field) const
    {
        KelmarScript::FieldScriptAssocFactory factory(field, String());
        return ObjectOf(factory);
    }

    platform::TemporaryRegistry registry_;
    KelmarDef::DefinitionSetPtr definitions;
    // Declared after the definitions and before any document: it outlives them.
    Holdwell::AutoPtr<MemorySession> session;
    Actwell::ScriptProcessorPtr processor;
};

} // namespace KelmarScriptTest
