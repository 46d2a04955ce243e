// Helpers of the scripting library's tests: the lines that a run writes to the
// program log, and scriptable counters.
#pragma once

#include "Actwell_DynamicObject.h"

#include <Faulter_Errors.h>
#include <Ledgerly_LogFile.h>
#include <Textura_String.h>
#include <vosk_Inserters.h>

#include <kelmar/testing/Files.h>
#include <kelmar/testing/Raised.h>
#include <kelmar/testing/Text.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace ActwellTest {

using String = Textura::StringT<char16_t>;

inline std::string Narrow(const String& text)
{
    return KelmarTest::Narrow(Textura::StringT<char>(text));
}

using KelmarTest::RaisedText;

// Opens the program log in a temporary file for the test's life and collects its lines.
class CapturedLog
{
public:
    // Lines reads what the log library accumulates, not the file, so accumulation must be on
    // before the code under test logs anything.
    CapturedLog()
    {
        Ledgerly::OpenLogFile(String(m_folder.Path("actwell.log").string().c_str()), 100,
                              Ledgerly::GetDefaultFlushTimerInterval());
        Ledgerly::Set_AccumulateLines(true);
    }
    // The body runs before m_folder is destroyed, so the log file is closed before its folder
    // goes.
    ~CapturedLog() { Ledgerly::CloseLogFile(); }
    // The log belongs to the whole program; a copy would close it a second time.
    CapturedLog(const CapturedLog&) = delete;
    CapturedLog& operator=(const CapturedLog&) = delete;

    std::vector<std::string> Lines() const
    {
        vosk::ArrayT<String> read;
        vosk::ArrayInserterT<String> inserter(&read);
        Ledgerly::GetAccumulatedLines(Ledgerly::TextInserter(inserter));
        std::vector<std::string> lines;
        for (int i = 0; i < read.Count(); ++i)
            lines.push_back(Narrow(read[i]));
        return lines;
    }

private:
    KelmarTest::TemporaryFolder m_folder{"actwell"};
};

// A counter with the property "Count" and the method "Add", recording what reached vInvoke.
class Counter : public Actwell::DynamicObject
{
public:
    // Names are recorded before any check, so refused calls show up as well.
    std::vector<std::string> calls;
    int count = 0;

protected:
    Counter()
    {
        // vInvoke tells the members apart by these same names, so both places must change
        // together.
        AddProperty(u"Count", VT_I4);
        AddMethod(u"Add", DISPATCH_METHOD);
        Init();
    }
    HRESULT vInvoke(const String& name, DISPID, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                    EXCEPINFO*, UINT*) override
    {
        calls.push_back(Narrow(name));
        if (name == u"Count" && (flags & DISPATCH_PROPERTYPUT)) {
            if (Actwell::ArgumentCount(params) != 1)
                return DISP_E_BADPARAMCOUNT;
            VARIANT value;
            VariantInit(&value);
            // Converts before storing, so the text "5" sets count to 5, while an argument that is
            // no number returns an error and leaves count as it was. The converted VT_I4 owns no
            // memory and needs no clearing.
            if (FAILED(VariantChangeType(&value, &Actwell::SourceArgument(params, 0), 0, VT_I4)))
                return DISP_E_TYPEMISMATCH;
            count = value.lVal;
            return S_OK;
        }
        if (name == u"Count" && (flags & DISPATCH_PROPERTYGET)) {
            // A caller that does not want the value may pass a null result.
            if (result) {
                result->vt = VT_I4;
                result->lVal = count;
            }
            return S_OK;
        }
        // Flags, arguments and result are ignored, so any call by this name adds one.
        if (name == u"Add") {
            ++count;
            return S_OK;
        }
        return DISP_E_MEMBERNOTFOUND;
    }
};

} // namespace ActwellTest

#include "Actwell_EventScripts.h"

namespace ActwellTest {

// An association of the kind "Counter", binding a counter under its key.
class CounterAssoc : public Actwell::ScriptAssoc
{
public:
    explicit CounterAssoc(const String& key)
        : ScriptAssoc(key), m_pCounter(Actwell::MakeDynamicObject<Counter>())
    {}
    Holdwell::CoPtr<Actwell::DynamicObject> GetDispatchObject() const override
    {
        // Hands out the same counter on each call, so state set by a script is still there for the
        // next caller.
        return Holdwell::CoPtr<Actwell::DynamicObject>(m_pCounter);
    }
    String GetType() const override { return u"Counter"; }
    bool IsComplete() const override { return true; }
    void SetObjectStorage(Actwell::ScriptProcessorPtr processor) override
    {
        // Only notes whether a processor was given and keeps no reference to it; a later call with
        // null turns the flag off again.
        storageSet = !processor.IsNull();
    }

    bool storageSet = false;

private:
    Holdwell::CoPtr<Counter> m_pCounter;
};

inline Holdwell::AutoPtr<CounterAssoc> NewCounterAssoc(const String& key)
{
    return Holdwell::AutoPtr<CounterAssoc>(new Holdwell::AutoObject<CounterAssoc, Holdwell::RefObject>(key));
}

// Makes counter associations under `assocKey` and counts them.
class CounterFactory : public Actwell::ScriptAssocFactory
{
public:
    explicit CounterFactory(const String& key = String(), const String& assocKey = u"counter")
        : ScriptAssocFactory(key), m_strAssocKey(assocKey)
    {}
    Actwell::ScriptAssocPtr CreateScriptAssoc(bool registered) override
    {
        // Requests with registered set count in made, the others in probes; both get a new
        // association with its own counter.
        ++(registered ? made : probes);
        return Actwell::ScriptAssocPtr(NewCounterAssoc(m_strAssocKey));
    }
    String GetDefaultKey() const override { return u"counter"; }

    int made = 0;
    int probes = 0;

private:
    String m_strAssocKey;
};

using Collection = Holdwell::AutoObject<Actwell::EventScriptCollection, Holdwell::RefObject>;
using Factory = Holdwell::AutoObject<CounterFactory, Holdwell::RefObject>;

} // namespace ActwellTest
