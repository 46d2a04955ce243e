// The definition set of the document benchmarks: a fonds FOND of series SER, both of
// segment S keyed by KEY, with the root fields F01 ... F19 after the key.
#pragma once

#include <kelmardoc_block.h>
#include <kelmardoc_document.h>

#include <KelmarDef_DefinitionSet.h>
#include <KelmarDef_XMLDefReader.h>

#include <string>

namespace KelmarDocBench {

using String = Textura::StringT<char16_t>;

constexpr int kBlocks = 10000;

// "F01" ... "F19".
inline std::u16string FieldTag(int n)
{
    return std::u16string(u"F") + static_cast<char16_t>(u'0' + n / 10) + static_cast<char16_t>(u'0' + n % 10);
}

// A definition set read from its XML text.
inline KelmarDef::DefinitionSetPtr ReadDefinitions(const std::string& xml)
{
    KelmarDef::DefinitionSetPtr read = KelmarDef::CreateDefinitionSet(false);
    KelmarDef::XMLDefReader reader(false);
    reader.ReadFromString(Textura::LightStringT<char>(xml.c_str(), static_cast<int>(xml.size())), read);
    return read;
}

inline const KelmarDef::DefinitionSetPtr& Definitions()
{
    static const KelmarDef::DefinitionSetPtr set = [] {
        std::string tags = "<kx:Tag ID=\"KEY\"/>";
        std::string fields = "<kx:FieldDef Tag=\"KEY\"/>";
        for (int i = 1; i < 20; ++i) {
            const std::u16string tag = FieldTag(i);
            const std::string narrow(tag.begin(), tag.end());
            tags += "<kx:Tag ID=\"" + narrow + "\"/>";
            fields += "<kx:FieldDef Tag=\"" + narrow + "\"/>";
        }
        const std::string xml =
            "<kx:DefinitionSet xmlns:kx=\"http://kelmar.org/Kelmar/DefService/XMLSchema\" Name=\"Bench\">"
            "<kx:Tags>" +
            tags + "</kx:Tags><kx:Segments><kx:Segment ID=\"S\" KeyTag=\"KEY\"><kx:FieldDefs>" + fields +
            "</kx:FieldDefs></kx:Segment></kx:Segments><kx:DocumentDefs><kx:DocumentDef SqlDest=\"F\">"
            "<kx:BlockDef ID=\"FOND\" Segment=\"S\"><kx:BlockDef ID=\"SER\" Segment=\"S\"/></kx:BlockDef>"
            "</kx:DocumentDef></kx:DocumentDefs></kx:DefinitionSet>";
        return ReadDefinitions(xml);
    }();
    return set;
}

// FOND and its child SER, of these definitions or of another set that has them.
inline Holdwell::CoPtrC<KelmarDef::IBlockDef> RootDef(const KelmarDef::DefinitionSetPtr& set = Definitions())
{
    Holdwell::CoPtrC<KelmarDef::IDocumentDef> documentDef;
    set->FindDocumentDef(String(u"FOND"), documentDef);
    return documentDef->GetRootBlockDef();
}

inline Holdwell::CoPtrC<KelmarDef::IBlockDef>
SeriesDef(const KelmarDef::DefinitionSetPtr& set = Definitions())
{
    return RootDef(set)->GetChildBlockDefs().c_At();
}

// The key-field value of block n: its number, 8 digits.
inline std::u16string KeyValue(int n)
{
    std::u16string text(8, u'0');
    for (int i = 7; i >= 0 && n > 0; --i, n /= 10)
        text[static_cast<std::size_t>(i)] = static_cast<char16_t>(u'0' + n % 10);
    return text;
}

} // namespace KelmarDocBench
