/*
 * Writes a definition set as one XML document through a Markwell write stream. A static object
 * registers the write function for files, while WrittenUTF8 sends the same output to memory; both
 * put Write between a begin call and EndWrite, which it needs because it takes its stream from
 * GetStream. Write emits the root and the content info, then hands one iterator of the set, or the
 * set itself, to each section method in a fixed order. Most sections collect their objects, sort
 * them and write nothing at all when empty. The progress counters are shared: Write sets them and
 * the sections advance them through CountWritten.
 */
#include "model/KelmarDef_DefinitionSetImpl.h"

#include <KelmarDef_Namespace.h>
#include <KelmarDef_XMLDefWriter.h>

#include <Chronel_DateTime.h>
#include <Holdwell_RefObject.h>
#include <Streams_DynamicMemTypedStreams.h>
#include <Textura_Compare.h>
#include <markwell_xmlwritestream.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace KelmarDef {

namespace {

using String = Textura::StringT<char16_t>;

// Callers read the creation date as text only; the locale is the user's default.
constexpr unsigned long kUserDefaultLocale = 0x400;

using TextCompare = int (*)(const char16_t*, int, const char16_t*, int);

// The section's order, and exact code units where it calls two texts equal: sort is
// not stable, and without the second key IDs that differ only in case would come
// out in the order of the set's hash table.
bool TextLess(TextCompare compare, const String& a, const String& b)
{
    // With a comparison that ignores case, "ab" and "AB" give 0 here; the code units below then
    // decide, and "AB" goes first since 0x41 is less than 0x61.
    const int order = compare(a.c_str(), a.Length(), b.c_str(), b.Length());
    if (order != 0)
        return order < 0;
    return Textura::StrCompareBinary(a.c_str(), a.Length(), b.c_str(), b.Length()) < 0;
}

// The objects of a section with the key each sorts by, taken once.
template <class P>
using Keyed = std::vector<std::pair<String, P>>;

// Runs the caller's iterator to its end, so it can't be used for a second pass. Each key is
// fetched once per object; a sort that asked the objects would fetch two for every comparison.
template <class P, class KeyOf>
Keyed<P> Snapshot(vosk::IteratorT_<P>& it, const KeyOf& keyOf)
{
    Keyed<P> items;
    for (; !it.AtEnd(); it.Next()) {
        P item = it.c_At();
        // The key is read while item still holds the object; the move into the list may leave item
        // empty.
        String key = keyOf(item);
        items.emplace_back(std::move(key), std::move(item));
    }
    return items;
}

// Only items whose keys match code unit for code unit stay tied, and their order among themselves
// is left open.
template <class P>
void SortByKey(Keyed<P>& items, TextCompare compare)
{
    std::sort(items.begin(), items.end(),
              [compare](const auto& a, const auto& b) { return TextLess(compare, a.first, b.first); });
}

// A document definition without root has no ID to compare by; it goes first.
bool DocumentDefLess(const Holdwell::CoPtr<IDocumentDef>& a, const Holdwell::CoPtr<IDocumentDef>& b)
{
    // std::sort needs a strict order. Two definitions without root give false both ways and so
    // count as equal; with only a rootless the result is true, with only b rootless it is false.
    const bool aRooted = a->HasRootBlockDef();
    const bool bRooted = b->HasRootBlockDef();
    if (!aRooted || !bRooted)
        return !aRooted && bRooted;
    // Reached only when both have a root, so both IDs exist. The code units settle what CompareID
    // calls equal.
    const int order = a->CompareID(Holdwell::CoPtrC<IDocumentDef>(b));
    if (order != 0)
        return order < 0;
    const String idA = a->GetID();
    const String idB = b->GetID();
    return Textura::StrCompareBinary(idA.c_str(), idA.Length(), idB.c_str(), idB.Length()) < 0;
}

// Plain code unit order, independent of locale and case sensitive: "Z" (0x5A) comes before "a"
// (0x61).
bool CodeUnitLess(const String& a, const String& b)
{
    return Textura::StrCompareBinary(a.c_str(), a.Length(), b.c_str(), b.Length()) < 0;
}

// The set's write function: the whole document with its declaration.
void WriteDefinitionFile(const IDefinitionSet* set, const Holdwell::RefPtr<Markwell::XMLWriteStream>& stream,
                         bool threadSafe)
{
    Holdwell::AutoObjectBase<XMLDefWriter> writer(threadSafe);
    // Calls EndWrite on every way out, also when Write throws. It is declared after the writer and
    // therefore destroyed before it, so EndWrite still finds a live object.
    struct End
    {
        XMLDefWriter& writer;
        ~End() { writer.EndWrite(); }
    };
    const End end{writer};
    writer.BeginWrite(stream, true);
    writer.Write(Holdwell::CoPtrC<IDefinitionSet>(set, true));
}

const struct Registration
{
    Registration() { RegisterDefinitionFileFormat(nullptr, &WriteDefinitionFile); }
} kRegistration;

} // namespace

XMLDefWriter::XMLDefWriter(bool) {}

// The memory stream is kept in a variable of its own because its text is fetched after the writer
// is done: EndWrite has to come before GetString, so that the string is taken from the ended
// document.
Textura::StringT<char> XMLDefWriter::WrittenUTF8(const Holdwell::CoPtrC<IDefinitionSet>& set)
{
    auto memory = Streams::DynamicMemTextWriteStreamT<char>::Create();
    Holdwell::AutoObjectBase<XMLDefWriter> writer(false);
    writer.BeginWriteUTF8(Holdwell::CoPtr<Streams::TextWriteStreamT<char>>(memory), true);
    writer.Write(set);
    writer.EndWrite();
    return memory->GetString();
}

// Expects a begun stream and leaves ending it to the caller. The counters start anew on each call,
// so progress never carries over from an earlier set.
void XMLDefWriter::Write(const Holdwell::CoPtrC<IDefinitionSet>& set)
{
    const IDefinitionSet& def = *set;
    m_nWrittenItems = 0;
    // Sums exactly the kinds whose sections call CountWritten. Valid codes and question mark rules
    // are in neither number; a section that starts counting must be added here too, or the count
    // would run past the total.
    m_nTotalItems = def.GetEnumTypeDefCount() + def.GetTagCount() + def.GetDelimiterRuleCount() +
                    def.GetIndexDefCount() + def.GetSegmentCount() + def.GetDocumentDefCount();

    Markwell::XMLWriteStream& stream = *GetStream();
    stream.BeginWriteElement(u"kx:DefinitionSet");
    stream.WriteAttribute(u"xmlns:kx", g_KelmarDefinitionNameSpace);
    stream.WriteAttribute(u"xmlns:xsi", u"http://www.w3.org/2001/XMLSchema-instance");
    // The attribute holds a namespace and a schema location parted by white space, so the blanks
    // before the file name must stay.
    String schemaLocation(g_KelmarDefinitionNameSpace);
    schemaLocation += u"  kelmar-def1-schema.xsd";
    stream.WriteAttribute(u"xsi:schemaLocation", schemaLocation);
    stream.WriteAttribute(u"Name", def.GetName());

    stream.BeginWriteElement(u"kx:ContentInfo");
    // Title, abstract, generator and source document are left out when empty; format and creation
    // date are written in every case.
    const auto writeIfNotEmpty = [&](const char16_t* element, const String& text) {
        if (!text.IsEmpty())
            stream.WriteElement(element, text);
    };
    writeIfNotEmpty(u"kx:Title", def.GetTitle());
    writeIfNotEmpty(u"kx:Abstract", def.GetAbstract());
    stream.WriteElement(u"kx:Format", u"KELMAR-DEF1-XML-1.1.3");
    writeIfNotEmpty(u"kx:Generator", Generator);
    // Taken from the clock at the time of writing, so two writes of an unchanged set can differ in
    // this element.
    stream.WriteElement(u"kx:CreationDate", Chronel::DateTime::Now().ToStringW(kUserDefaultLocale));
    writeIfNotEmpty(u"kx:SourceDocument", SourceDocument);
    stream.EndWriteElement(u"kx:ContentInfo");

    // The reader's StartTag enters tags as it meets them and FindTagOrFail looks only in the set,
    // so tags go out ahead of the segments.
    WriteEnumTypeDefs(def.GetEnumTypeDefsIterator());
    WriteBTextValidCodes(def.GetBTextValidCodesIterator());
    WriteTags(def.GetTagsIterator());
    WriteDelimiterRules(def.GetDelimiterRulesIterator());
    WriteQustionMarks(set);
    WriteIndexDefs(def.GetIndexDefsIterator());
    WriteSegments(def.GetSegmentsIterator());
    WriteDocumentDefs(def.GetDocumentDefsIterator());

    stream.EndWriteElement(u"kx:DefinitionSet");
    // Closes the progress whatever the count: with 250 items CountWritten reports at 100 and 200,
    // and this call reports 250. An empty set reports 0 of 0.
    DoProgress(m_nWrittenItems, 0, m_nTotalItems);
}

void XMLDefWriter::CountWritten()
{
    ++m_nWrittenItems;
    if (m_nWrittenItems % 100 == 0)
        DoProgress(m_nWrittenItems, 0, m_nTotalItems);
}

void XMLDefWriter::WriteEnumTypeDefs(vosk::IteratorT_<Holdwell::AutoPtrC<EnumTypeDef>> types)
{
    auto items = Snapshot(types, [](const Holdwell::AutoPtrC<EnumTypeDef>& type) { return type->GetID(); });
    if (items.empty())
        return;
    // Enumeration types, delimiter rules and index definitions sort with StrCompare, tags and
    // segments with StrCompareIC; changing one reorders that section in the files written.
    SortByKey(items, &Textura::StrCompare);
    Markwell::XMLWriteStream& stream = *GetStream();
    stream.BeginWriteElement(u"kx:EnumTypeDefs");
    for (const auto& item : items) {
        item.second->WriteXML(stream);
        CountWritten();
    }
    stream.EndWriteElement(u"kx:EnumTypeDefs");
}

// The codes keep the order of the iterator; they are neither sorted nor counted. The test for the
// end comes before the first element, so that no empty section is written.
void XMLDefWriter::WriteBTextValidCodes(vosk::IteratorT_<String> codes)
{
    if (codes.AtEnd())
        return;
    Markwell::XMLWriteStream& stream = *GetStream();
    stream.BeginWriteElement(u"kx:BTextValidCodes");
    for (; !codes.AtEnd(); codes.Next()) {
        stream.BeginWriteElement(u"kx:Code");
        stream.WriteAttribute(u"Value", codes.c_At());
        stream.EndWriteElement(u"kx:Code");
    }
    stream.EndWriteElement(u"kx:BTextValidCodes");
}

void XMLDefWriter::WriteTags(vosk::IteratorT_<Holdwell::CoPtr<ITag>> tags)
{
    auto items = Snapshot(tags, [](const Holdwell::CoPtr<ITag>& tag) { return tag->GetID(); });
    if (items.empty())
        return;
    // Tags "b", "a" and "A" come out as "A", "a", "b": case is ignored first, then code units part
    // the equal pair.
    SortByKey(items, &Textura::StrCompareIC);
    Markwell::XMLWriteStream& stream = *GetStream();
    stream.BeginWriteElement(u"kx:Tags");
    for (const auto& item : items) {
        item.second->WriteXML(stream);
        CountWritten();
    }
    stream.EndWriteElement(u"kx:Tags");
}

void XMLDefWriter::WriteDelimiterRules(vosk::IteratorT_<Holdwell::AutoPtrC<DelimiterRule>> rules)
{
    auto items = Snapshot(rules, [](const Holdwell::AutoPtrC<DelimiterRule>& rule) { return rule->GetID(); });
    if (items.empty())
        return;
    SortByKey(items, &Textura::StrCompare);
    Markwell::XMLWriteStream& stream = *GetStream();
    stream.BeginWriteElement(u"kx:DelimiterRules");
    for (const auto& item : items) {
        item.second->WriteXML(stream);
        CountWritten();
    }
    stream.EndWriteElement(u"kx:DelimiterRules");
}

// Rules by name and marks by search text, both in code units: the tables are hash
// tables, and their order would change the bytes of an unchanged set.
void XMLDefWriter::WriteQustionMarks(const Holdwell::CoPtrC<IDefinitionSet>& set)
{
    const DefinitionSetImpl* impl = DefinitionSetImpl::From(set.Get());
    auto rules = impl->GetQuestionMarkRules_();
    if (rules.empty())
        return;
    std::sort(rules.begin(), rules.end(),
              [](const auto& a, const auto& b) { return CodeUnitLess(a.first, b.first); });
    Markwell::XMLWriteStream& stream = *GetStream();
    stream.BeginWriteElement(u"kx:QuestionMarkRules");
    for (const auto& rule : rules) {
        stream.BeginWriteElement(u"kx:QuestionMarkRule");
        stream.WriteAttribute(u"Name", rule.first);
        // Made anew for each rule, so marks of one rule can't reach the next. The pairs are copied
        // out because the hash table can't be sorted in place.
        std::vector<std::pair<String, String>> marks;
        for (vosk::HashMapIteratorT<String, String, vosk::HashTableTraits_Default<char16_t>> it(
                 rule.second.Get());
             !it.AtEnd(); it.Next())
            marks.emplace_back(it.cref_At().first, it.cref_At().second);
        std::sort(marks.begin(), marks.end(),
                  [](const auto& a, const auto& b) { return CodeUnitLess(a.first, b.first); });
        // A rule without marks skips this loop and is still written, with its name alone.
        for (const auto& mark : marks) {
            stream.BeginWriteElement(u"kx:QuestionMark");
            stream.WriteAttribute(u"Search", mark.first);
            stream.WriteAttribute(u"Replace", mark.second);
            stream.EndWriteElement(u"kx:QuestionMark");
        }
        stream.EndWriteElement(u"kx:QuestionMarkRule");
    }
    stream.EndWriteElement(u"kx:QuestionMarkRules");
}

void XMLDefWriter::WriteIndexDefs(vosk::IteratorT_<Holdwell::AutoPtrC<IndexDef>> indexDefs)
{
    auto items = Snapshot(indexDefs, [](const Holdwell::AutoPtrC<IndexDef>& def) { return def->GetID(); });
    if (items.empty())
        return;
    SortByKey(items, &Textura::StrCompare);
    Markwell::XMLWriteStream& stream = *GetStream();
    stream.BeginWriteElement(u"kx:IndexDefs");
    for (const auto& item : items) {
        item.second->WriteXML(stream, false);
        CountWritten();
    }
    stream.EndWriteElement(u"kx:IndexDefs");
}

void XMLDefWriter::WriteSegments(vosk::IteratorT_<Holdwell::CoPtr<ISegment>> segments)
{
    auto items =
        Snapshot(segments, [](const Holdwell::CoPtr<ISegment>& segment) { return segment->GetID(); });
    if (items.empty())
        return;
    SortByKey(items, &Textura::StrCompareIC);
    Markwell::XMLWriteStream& stream = *GetStream();
    stream.BeginWriteElement(u"kx:Segments");
    for (const auto& item : items) {
        item.second->WriteXML(stream);
        CountWritten();
    }
    stream.EndWriteElement(u"kx:Segments");
}

// Doesn't use Snapshot, since a definition without root has no ID to take as key; the pointers are
// sorted themselves and DocumentDefLess asks the objects at each comparison.
void XMLDefWriter::WriteDocumentDefs(vosk::IteratorT_<Holdwell::CoPtr<IDocumentDef>> documentDefs)
{
    std::vector<Holdwell::CoPtr<IDocumentDef>> items;
    for (; !documentDefs.AtEnd(); documentDefs.Next())
        items.push_back(documentDefs.c_At());
    if (items.empty())
        return;
    std::sort(items.begin(), items.end(), &DocumentDefLess);
    Markwell::XMLWriteStream& stream = *GetStream();
    stream.BeginWriteElement(u"kx:DocumentDefs");
    for (const auto& item : items) {
        item->WriteXML(stream);
        CountWritten();
    }
    stream.EndWriteElement(u"kx:DocumentDefs");
}

} // namespace KelmarDef
