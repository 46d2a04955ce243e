// Reading definition documents in the tests: a reader with its reports collected, the
// frame of a document, and the failure of a read as "<line>: <message>".
#pragma once

#include "KelmarDef_TestSupport.h"
#include "model/KelmarDef_DefinitionSetImpl.h"

#include <KelmarDef_DefinitionSet.h>
#include <KelmarDef_IndexDef.h>
#include <KelmarDef_Namespace.h>
#include <KelmarDef_XMLDefReader.h>

#include <kelmar/testing/Raised.h>
#include <kelmar/testing/Text.h>

#include <Lexmoor_Reader.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace KelmarDefTest {

inline std::u16string U16(const std::string& ascii)
{
    return std::u16string(ascii.begin(), ascii.end());
}

inline std::string Narrowed(const Textura::StringT<char16_t>& text)
{
    const std::u16string wide = KelmarTest::Wide(text);
    return std::string(wide.begin(), wide.end());
}

inline std::string NameSpace()
{
    return Narrowed(Textura::StringT<char16_t>(KelmarDef::g_KelmarDefinitionNameSpace));
}

// A definition document: the root with the namespace and the name "Set", then `body`.
// The root's start tag is line 1; `body` starts on line 2.
inline std::string Document(const std::string& body, const std::string& rootAttributes = "")
{
    return "<kx:DefinitionSet xmlns:kx='" + NameSpace() + "' Name='Set'" + rootAttributes + ">\n" + body +
           "\n</kx:DefinitionSet>";
}

// A reader whose errors and warnings are collected as "<line>: <message>".
class ReportingReader
{
public:
    ReportingReader()
    {
        m_Reader.OnError.Bind<ReportingReader, &ReportingReader::Errored>(this);
        m_Reader.OnWarning.Bind<ReportingReader, &ReportingReader::Warned>(this);
    }
    // Errors go to the list and the read goes on.
    void KeepReading() { m_Reader.m_bThrowErrors = false; }
    // Errors are raised again (no handler); warnings stay collected.
    void RaiseErrors() { m_Reader.OnError.Clear(); }

    bool Read(const std::string& xml, const KelmarDef::DefinitionSetPtr& set)
    {
        return m_Reader.ReadFromString(Textura::LightStringT<char>(xml.c_str(), static_cast<int>(xml.size())),
                                       set);
    }

    KelmarDef::XMLDefReader& Reader() { return m_Reader; }

    std::vector<std::string> errors;
    std::vector<std::string> warnings;

private:
    void Errored(Lexmoor::ReaderBase*, int line, int, const Lexmoor::ReaderBase::InfoPtr& info)
    {
        errors.push_back(std::to_string(line) + ": " + info->GetMessage());
    }
    void Warned(Lexmoor::ReaderBase*, int line, int, const Textura::StringT<char16_t>& text)
    {
        warnings.push_back(std::to_string(line) + ": " + Narrowed(text));
    }

    Holdwell::AutoObjectBase<KelmarDef::XMLDefReader> m_Reader{false};
};

// The error a read with the default policy raises, as "<line>: <message>"; "read" when
// it raises none.
inline std::string ReadFailure(KelmarDef::XMLDefReader& reader, const std::string& xml,
                               const KelmarDef::DefinitionSetPtr& set)
{
    try {
        reader.ReadFromString(Textura::LightStringT<char>(xml.c_str(), static_cast<int>(xml.size())), set);
    } catch (const Faulter::InformativeException& e) {
        const auto* info = dynamic_cast<const Lexmoor::ReaderExceptionInfo*>(e.GetExceptionInfo().Get());
        return (info ? std::to_string(info->GetLine()) + ": " : std::string()) + e.what();
    }
    return "read";
}

inline std::string ReadFailure(const std::string& xml)
{
    Holdwell::AutoObjectBase<KelmarDef::XMLDefReader> reader(false);
    return ReadFailure(reader, xml, KelmarDef::CreateDefinitionSet(false));
}

// The objects' XML with plain line feeds.
inline std::string Unix(std::string text)
{
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    return text;
}

// What a set holds, as text in a fixed order: name, title, abstract, valid codes,
// then the tags, delimiter rules and enumeration types as they write themselves (by
// ascending ID), the question-mark rules (by name, their entries by search text), the
// segments, document definitions and index definitions as they write themselves (by
// ascending ID).
// Two sets that read the same hold the same text.
inline std::string SetText(const KelmarDef::DefinitionSetPtr& set)
{
    using namespace KelmarDef;
    std::string text = "name=" + Narrowed(set->GetName()) + "\ntitle=" + Narrowed(set->GetTitle()) +
                       "\nabstract=" + Narrowed(set->GetAbstract()) + "\ncodes=";
    std::vector<std::string> codes;
    for (auto it = set->GetBTextValidCodesIterator(); !it.AtEnd(); it.Next())
        codes.push_back(Narrowed(it.c_At()));
    std::sort(codes.begin(), codes.end());
    for (const std::string& code : codes)
        text += code + ";";
    std::vector<std::pair<std::string, std::string>> objects;
    for (auto it = set->GetTagsIterator(); !it.AtEnd(); it.Next())
        objects.emplace_back("1" + Narrowed(it.c_At()->GetID()), Written(*it.c_At()));
    for (auto it = set->GetDelimiterRulesIterator(); !it.AtEnd(); it.Next())
        objects.emplace_back("2" + Narrowed(it.c_At()->GetID()), Written(*it.c_At()));
    for (auto it = set->GetEnumTypeDefsIterator(); !it.AtEnd(); it.Next())
        objects.emplace_back("3" + Narrowed(it.c_At()->GetID()), Written(*it.c_At()));
    for (const auto& [name, terms] : DefinitionSetImpl::From(set.Get())->GetQuestionMarkRules_()) {
        std::vector<std::string> entries;
        using Terms = vosk::HashMapIteratorT<Textura::StringT<char16_t>, Textura::StringT<char16_t>,
                                             vosk::HashTableTraits_Default<char16_t>>;
        for (Terms it(terms.Get()); !it.AtEnd(); it.Next())
            entries.push_back(Narrowed(it.cref_At().first) + "=" + Narrowed(it.cref_At().second));
        std::sort(entries.begin(), entries.end());
        std::string rule = "question marks " + Narrowed(name) + ":";
        for (const std::string& entry : entries)
            rule += " " + entry;
        objects.emplace_back("4" + Narrowed(name), rule);
    }
    for (auto it = set->GetSegmentsIterator(); !it.AtEnd(); it.Next())
        objects.emplace_back("5" + Narrowed(it.c_At()->GetID()), Written(*it.c_At()));
    for (auto it = set->GetDocumentDefsIterator(); !it.AtEnd(); it.Next())
        objects.emplace_back("6" + Narrowed(it.c_At()->GetID()), Written(*it.c_At()));
    for (auto it = set->GetIndexDefsIterator(); !it.AtEnd(); it.Next()) {
        const auto indexDef = it.c_At();
        objects.emplace_back(
            "7" + Narrowed(indexDef->GetID()),
            WrittenXML([&](Markwell::XMLWriteStream& xml) { indexDef->WriteXML(xml, true); }));
    }
    std::sort(objects.begin(), objects.end());
    for (const auto& object : objects)
        text += "\n" + Unix(object.second);
    return text;
}

// The set written back as a definition document by its objects' own write operations,
// in the order of the format's sections.
inline std::string WrittenBack(const KelmarDef::DefinitionSetPtr& set)
{
    using namespace KelmarDef;
    using Name = Textura::LightStringT<char16_t>;
    return WrittenXML([&](Markwell::XMLWriteStream& xml) {
        xml.BeginWriteElement(u"kx:DefinitionSet");
        xml.WriteAttribute(u"xmlns:kx", Name(g_KelmarDefinitionNameSpace));
        xml.WriteAttribute(u"Name", set->GetName());
        xml.BeginWriteElement(u"kx:ContentInfo");
        if (!set->GetTitle().IsEmpty())
            xml.WriteElement(u"kx:Title", set->GetTitle());
        if (!set->GetAbstract().IsEmpty())
            xml.WriteElement(u"kx:Abstract", set->GetAbstract());
        xml.WriteElement(u"kx:Format", u"KELMAR-DEF1-XML-1.1.3");
        xml.EndWriteElement(u"kx:ContentInfo");
        xml.BeginWriteElement(u"kx:EnumTypeDefs");
        for (auto it = set->GetEnumTypeDefsIterator(); !it.AtEnd(); it.Next())
            it.c_At()->WriteXML(xml);
        xml.EndWriteElement(u"kx:EnumTypeDefs");
        xml.BeginWriteElement(u"kx:BTextValidCodes");
        for (auto it = set->GetBTextValidCodesIterator(); !it.AtEnd(); it.Next()) {
            xml.BeginWriteElement(u"kx:Code");
            xml.WriteAttribute(u"Value", it.c_At());
            xml.EndWriteElement(u"kx:Code");
        }
        xml.EndWriteElement(u"kx:BTextValidCodes");
        xml.BeginWriteElement(u"kx:Tags");
        for (auto it = set->GetTagsIterator(); !it.AtEnd(); it.Next())
            it.c_At()->WriteXML(xml);
        xml.EndWriteElement(u"kx:Tags");
        xml.BeginWriteElement(u"kx:DelimiterRules");
        for (auto it = set->GetDelimiterRulesIterator(); !it.AtEnd(); it.Next())
            it.c_At()->WriteXML(xml);
        xml.EndWriteElement(u"kx:DelimiterRules");
        xml.BeginWriteElement(u"kx:QuestionMarkRules");
        using Terms = vosk::HashMapIteratorT<Textura::StringT<char16_t>, Textura::StringT<char16_t>,
                                             vosk::HashTableTraits_Default<char16_t>>;
        for (const auto& [name, terms] : DefinitionSetImpl::From(set.Get())->GetQuestionMarkRules_()) {
            xml.BeginWriteElement(u"kx:QuestionMarkRule");
            xml.WriteAttribute(u"Name", name);
            for (Terms it(terms.Get()); !it.AtEnd(); it.Next()) {
                xml.BeginWriteElement(u"kx:QuestionMark");
                xml.WriteAttribute(u"Search", it.cref_At().first);
                xml.WriteAttribute(u"Replace", it.cref_At().second);
                xml.EndWriteElement(u"kx:QuestionMark");
            }
            xml.EndWriteElement(u"kx:QuestionMarkRule");
        }
        xml.EndWriteElement(u"kx:QuestionMarkRules");
        xml.BeginWriteElement(u"kx:IndexDefs");
        for (auto it = set->GetIndexDefsIterator(); !it.AtEnd(); it.Next())
            it.c_At()->WriteXML(xml, false);
        xml.EndWriteElement(u"kx:IndexDefs");
        xml.BeginWriteElement(u"kx:Segments");
        for (auto it = set->GetSegmentsIterator(); !it.AtEnd(); it.Next())
            it.c_At()->WriteXML(xml);
        xml.EndWriteElement(u"kx:Segments");
        xml.BeginWriteElement(u"kx:DocumentDefs");
        for (auto it = set->GetDocumentDefsIterator(); !it.AtEnd(); it.Next())
            it.c_At()->WriteXML(xml);
        xml.EndWriteElement(u"kx:DocumentDefs");
        xml.EndWriteElement(u"kx:DefinitionSet");
    });
}

} // namespace KelmarDefTest
