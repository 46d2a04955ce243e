// The writer of the XML definition format: puts one whole definition set into a
// document whose root is "kx:DefinitionSet".
//
// The caller opens the output through the base (BeginWriteFile, BeginWriteUTF8, ...),
// calls Write once and closes it with EndWrite. The writer fixes the frame, the order
// of the sections and of the objects in them and the progress events; every object
// writes its own element.
//
//   kx:DefinitionSet      xmlns:kx, xmlns:xsi, xsi:schemaLocation, Name (also empty)
//     kx:ContentInfo      Title, Abstract (when set), Format, Generator (when set),
//                         CreationDate (user's locale), SourceDocument (when set)
//     kx:EnumTypeDefs     by ID, locale order
//     kx:BTextValidCodes  kx:Code Value=..., as the set yields them
//     kx:Tags             by ID, locale order ignoring case
//     kx:DelimiterRules   by ID, locale order
//     kx:QuestionMarkRules  rules by name, their marks by search text (code units)
//     kx:IndexDefs        by ID, locale order
//     kx:Segments         by ID, locale order ignoring case
//     kx:DocumentDefs     by their root block definitions
//
// A section with nothing in it is left out. IDs that the section's order calls equal
// (tags that differ only in case) follow in code-unit order, so that one set always
// writes the same bytes.
//
// Progress: the counted objects are enumeration types, tags, delimiter rules, index
// definitions, segments and document definitions; an event at every 100th and one at
// the end, each with (written, 0, total), and none for a set without counted objects.
#pragma once

#include <KelmarDef_DefinitionSet.h>
#include <KelmarDef_DelimiterRule.h>
#include <KelmarDef_DocumentDef.h>
#include <KelmarDef_EnumTypeDef.h>
#include <KelmarDef_IndexDef.h>
#include <KelmarDef_Segment.h>
#include <KelmarDef_Tag.h>

#include <Holdwell_AutoPtr.h>
#include <Holdwell_CoPtr.h>
#include <Textura_String.h>
#include <markwell_xmlwriter2.h>
#include <vosk_Iterators.h>

namespace KelmarDef {

// Single-threaded; the set and its objects are held only while Write runs.
class XMLDefWriter : public Markwell::XMLWriter2
{
public:
    using String = Textura::StringT<char16_t>;

    // The flag is kept for the callers that pass the set's; the writer has no lock.
    explicit XMLDefWriter(bool threadSafe);

    // Written as "kx:Generator" and "kx:SourceDocument" when not empty.
    String Generator;
    String SourceDocument;

    // Failures of the stream or of an object's write operation leave through here
    // with the document unfinished; closing the output is still the caller's.
    void Write(const Holdwell::CoPtrC<IDefinitionSet>& set);
    // The whole set as a definition document in UTF-8 with indentation, in memory.
    static Textura::StringT<char> WrittenUTF8(const Holdwell::CoPtrC<IDefinitionSet>& set);

    // The sections, each a snapshot of its iterator; Write calls them in the order of
    // the outline above.
    void WriteEnumTypeDefs(vosk::IteratorT_<Holdwell::AutoPtrC<EnumTypeDef>> types);
    void WriteBTextValidCodes(vosk::IteratorT_<String> codes);
    void WriteTags(vosk::IteratorT_<Holdwell::CoPtr<ITag>> tags);
    void WriteDelimiterRules(vosk::IteratorT_<Holdwell::AutoPtrC<DelimiterRule>> rules);
    // Question-mark rules live in the library's own sets only: another class of set
    // raises the failed-cast error, also when it would hold no rule.
    void WriteQustionMarks(const Holdwell::CoPtrC<IDefinitionSet>& set);
    void WriteIndexDefs(vosk::IteratorT_<Holdwell::AutoPtrC<IndexDef>> indexDefs);
    void WriteSegments(vosk::IteratorT_<Holdwell::CoPtr<ISegment>> segments);
    void WriteDocumentDefs(vosk::IteratorT_<Holdwell::CoPtr<IDocumentDef>> documentDefs);

private:
    // Counts one written object and reports every 100th.
    void CountWritten();

    int m_nTotalItems = 0;
    int m_nWrittenItems = 0;
};

} // namespace KelmarDef
