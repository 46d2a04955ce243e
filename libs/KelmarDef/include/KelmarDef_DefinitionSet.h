// The definition set: the root of all definitions of one database (tags, segments,
// block, document and index definitions, enumeration types, delimiter rules,
// question-mark rules, the codes allowed in B-text, the definitions' script storage,
// and the set's name, title, abstract and language).
//
// A set announces a language change with the broadcast
// MID_KELMARDEF_DEFINITIONSET_LANGUAGE_CHANGED (bind a receiver to its
// vosk::Messages_::IBroadcaster) and its additions through its vosk::IUpdatable.
// Every operation may take the set's re-entrant lock; iterators are made under it
// and used after it.
#pragma once

#include <KelmarDef_DefinitionObjects.h>
#include <KelmarDef_DelimiterRule.h>
#include <KelmarDef_EnumTypeDef.h>
#include <KelmarDef_Segment.h>
#include <KelmarDef_Tag.h>

#include <Holdwell_AutoPtr.h>
#include <Holdwell_CoPtr.h>
#include <Holdwell_RefDataPtr.h>
#include <Holdwell_RefPtr.h>
#include <Textura_LightString.h>
#include <Textura_String.h>
#include <vosk_HashMaps.h>
#include <vosk_Inserters.h>
#include <vosk_Iterators.h>

#include <platform/com.h>

namespace Actwell {
class ScriptStorage;
}
namespace Markwell {
class XMLWriteStream;
}

// The library's default language, read from its string table when it loads.
extern unsigned long LCID_KELMAR_DEFAULT;

namespace KelmarDef {

// The message a set broadcasts when its language changes (an id of the process).
extern int MID_KELMARDEF_DEFINITIONSET_LANGUAGE_CHANGED;

using QuestionMarkTermsHashMap = vosk::HashMapT<Textura::StringT<char16_t>, Textura::StringT<char16_t>,
                                                vosk::HashTableTraits_Default<char16_t>>;
using QuestionMarkTermsPtr = Holdwell::RefDataPtr<QuestionMarkTermsHashMap>;

struct IDefinitionSet : public IUnknown
{
    using LightString = Textura::LightStringT<char16_t>;
    using String = Textura::StringT<char16_t>;

    virtual void AddDelimiterRule(Holdwell::AutoPtr<DelimiterRule> rule) = 0;
    virtual void AttachIndexDef(Holdwell::AutoPtr<IndexDef> indexDef) = 0;
    virtual void AttachSegment(Holdwell::CoPtr<ISegment> segment) = 0;
    virtual void AddTag(Holdwell::CoPtr<ITag> tag) = 0;
    virtual void AddEnumTypeDef(Holdwell::AutoPtr<EnumTypeDef> type) = 0;
    virtual bool HasDocumentDefWithSqlDest(const LightString& sqlDest) = 0;
    virtual void Clear() = 0;
    virtual bool FindBlockDef(const LightString& id, Holdwell::CoPtr<IBlockDef>& out) = 0;
    virtual bool FindBlockDef(const LightString& id, Holdwell::CoPtrC<IBlockDef>& out) const = 0;
    virtual bool FindEnumTypeDef(const LightString& id, Holdwell::AutoPtrC<EnumTypeDef>& out) const = 0;
    virtual bool FindDelimiterRule(const LightString& id, Holdwell::AutoPtr<DelimiterRule>& out) = 0;
    virtual bool FindDelimiterRule(const LightString& id, Holdwell::AutoPtrC<DelimiterRule>& out) const = 0;
    virtual bool FindDocumentDef(const LightString& id, Holdwell::CoPtr<IDocumentDef>& out) = 0;
    virtual bool FindDocumentDef(const LightString& id, Holdwell::CoPtrC<IDocumentDef>& out) const = 0;
    // "/Segment/field path", the leading "/" optional.
    virtual bool FindFieldDef(const String& path, Holdwell::AutoPtr<FieldDef>& out) = 0;
    virtual bool FindFieldDef(const String& path, Holdwell::AutoPtrC<FieldDef>& out) const = 0;
    virtual bool FindIndexDef(const String& id, Holdwell::AutoPtr<IndexDef>& out) = 0;
    virtual bool FindIndexDef(const String& id, Holdwell::AutoPtrC<IndexDef>& out) const = 0;
    virtual bool FindSegment(const LightString& id, Holdwell::CoPtr<ISegment>& out) = 0;
    virtual bool FindSegment(const LightString& id, Holdwell::CoPtrC<ISegment>& out) const = 0;
    virtual bool FindTag(const LightString& id, Holdwell::CoPtr<ITag>& out) = 0;
    virtual bool FindTagIgnoreCase(const LightString& id, Holdwell::CoPtr<ITag>& out) = 0;
    virtual bool FindDocumentDefBySqlDest(const LightString& sqlDest, Holdwell::CoPtr<IDocumentDef>& out) = 0;
    virtual bool FindDocumentDefBySqlDest(const LightString& sqlDest,
                                          Holdwell::CoPtrC<IDocumentDef>& out) const = 0;
    virtual bool FindIndexSection(const String& id, Holdwell::AutoPtr<IndexSection>& out) = 0;
    virtual bool FindIndexSection(const String& id, Holdwell::AutoPtrC<IndexSection>& out) const = 0;
    virtual bool FindQuestionMarkTerms(const String& rule, QuestionMarkTermsPtr& out) = 0;
    virtual String GetAbstract() const = 0;
    virtual vosk::IteratorT_<Holdwell::AutoPtrC<DelimiterRule>> GetDelimiterRulesIterator() const = 0;
    virtual int GetDelimiterRuleCount() const = 0;
    // Raises "Document definition '<id>' is not found in definition file." when none.
    virtual Holdwell::CoPtr<IDocumentDef> GetDocumentDef(const LightString& id) = 0;
    virtual Holdwell::CoPtrC<IDocumentDef> GetDocumentDef(const LightString& id) const = 0;
    virtual int GetDocumentDefCount() const = 0;
    virtual vosk::IteratorT_<Holdwell::CoPtr<IDocumentDef>> GetDocumentDefsIterator() const = 0;
    // Empty the destination, then insert.
    virtual void GetDocumentDefs(vosk::InserterT_<const Holdwell::CoPtr<IDocumentDef>&> out) const = 0;
    virtual void
    GetDocumentDefsBySegment(const LightString& segmentID,
                             vosk::InserterT_<const Holdwell::CoPtr<IDocumentDef>&> out) const = 0;
    virtual int GetEnumTypeDefCount() const = 0;
    virtual vosk::IteratorT_<Holdwell::AutoPtrC<EnumTypeDef>> GetEnumTypeDefsIterator() const = 0;
    virtual int GetIndexDefCount() const = 0;
    virtual vosk::IteratorT_<Holdwell::AutoPtrC<IndexDef>> GetIndexDefsIterator() const = 0;
    virtual void GetIndexDefs(vosk::InserterT_<const Holdwell::AutoPtrC<IndexDef>&> out) const = 0;
    virtual unsigned long GetLanguage() const = 0;
    virtual String GetName() const = 0;
    virtual Holdwell::AutoPtr<Actwell::ScriptStorage> GetScriptStorage() = 0;
    virtual Holdwell::AutoPtrC<Actwell::ScriptStorage> GetScriptStorage() const = 0;
    virtual int GetSegmentCount() const = 0;
    virtual vosk::IteratorT_<Holdwell::CoPtr<ISegment>> GetSegmentsIterator() const = 0;
    virtual int GetTagCount() const = 0;
    virtual int GetTagIDCount(const LightString& id) const = 0;
    virtual vosk::IteratorT_<Holdwell::CoPtr<ITag>> GetTagsIterator() const = 0;
    virtual String GetTitle() const = 0;
    virtual bool IsMainDefinitionSet() const = 0;
    virtual bool IsStorageDefinitionSet() const = 0;
    virtual bool IsThreadSafe() const = 0;
    virtual void ReadFromURL(const String& url) = 0;
    virtual vosk::IteratorT_<String> GetBTextValidCodesIterator() const = 0;
    virtual bool AddBTextValidCode(const String& code) = 0;
    virtual bool RemoveTag(Holdwell::CoPtr<ITag> tag) = 0;
    virtual void SetLanguage(unsigned long lcid) = 0;
    virtual void SetName(const String& name) = 0;
    // Null terms remove the rule.
    virtual void SetQuestionMarkTerms(const String& rule, QuestionMarkTermsPtr terms) = 0;
    virtual void SetScriptStorage(Holdwell::AutoPtr<Actwell::ScriptStorage> storage) = 0;
    virtual void WriteToXMLStream(Holdwell::RefPtr<Markwell::XMLWriteStream> stream) = 0;

protected:
    ~IDefinitionSet() = default;
};

using DefinitionSetPtr = Holdwell::CoPtr<IDefinitionSet>;
using DefinitionSetPtrC = Holdwell::CoPtrC<IDefinitionSet>;

// A new empty set; the flag enables the set's lock.
DefinitionSetPtr CreateDefinitionSet(bool threadSafe);

// The look-ups that raise the library's "is not found in definition file" texts
// with the key in single quotes.
Holdwell::CoPtrC<IDocumentDef> GetDocumentDef(DefinitionSetPtrC set,
                                              const Textura::LightStringT<char16_t>& id);
Holdwell::AutoPtrC<FieldDef> GetFieldDef(DefinitionSetPtrC set, const Textura::LightStringT<char16_t>& path);
Holdwell::CoPtrC<ISegment> GetSegment(DefinitionSetPtrC set, const Textura::LightStringT<char16_t>& id);

// The definition-file reader and writer reach the set through these, once their unit
// has registered itself; until then both raise an error naming the missing format.
// A null function leaves the one registered before.
using DefinitionSetReadFn = void (*)(IDefinitionSet* set, const Textura::StringT<char16_t>& url,
                                     bool threadSafe);
using DefinitionSetWriteFn = void (*)(const IDefinitionSet* set,
                                      const Holdwell::RefPtr<Markwell::XMLWriteStream>& stream,
                                      bool threadSafe);
void RegisterDefinitionFileFormat(DefinitionSetReadFn read, DefinitionSetWriteFn write);

} // namespace KelmarDef

PLATFORM_DEFINE_UUID(KelmarDef::IDefinitionSet, 0x6b832e88, 0xda85, 0x4d89, 0x85, 0xee, 0xb5, 0xa4, 0x40,
                     0x74, 0x55, 0xc0);
