// The writer of one field of the document XML format, with its child fields:
//
//   <kx:Field [xmlns:kx="..."]       the namespace only on a field written on its own
//       Type="A"                     the tag id, always
//       Value="..."                  the stored value (RTF, B-text markup kept) or its
//                                    plain text; only when the value is not empty
//       ValueMin="..." ValueMax="..."  a time-range value that parses as a dating
//                                    expression: its first and last day, in the date
//                                    form of the field's language
//       value_plain="..."            display type rich edit: the value's plain text
//       BrokenLink="true"            the link to the master field is broken
//       Virtual="true"               reference data (the field shows another document's)
//       Hierarchical="true">         taken over from an ancestor block
//     <kx:Field .../>                the child fields of a group
//   </kx:Field>
//
// A field is left out when its value is empty, it has no non-empty child field and
// its definition is no paragraph (unless empty fields are written), and when it is
// reference data (unless foreign fields are written). Each child is judged on its own.
// The caller holds a shared document's read lock while its fields are written.
#pragma once

#include <kelmardoc_field.h>

#include <Holdwell_AutoPtr.h>
#include <Textura_String.h>
#include <markwell_xmlwriter2.h>
#include <vosk_Closures.h>

#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>

namespace KelmarDoc {

class XMLFieldWriter : public Markwell::XMLWriter2
{
public:
    using String = Textura::StringT<char16_t>;

    // The flag is the base's and changes nothing.
    explicit XMLFieldWriter(bool threadSafe);

    // Level 0: the field stands alone. Nothing for an empty pointer.
    void Write(const FieldPtrC& field, int level);
    // The same for a field the caller holds: a counted pointer to it is made only for
    // an event that is bound.
    void Write(const Field& field, int level);
    Holdwell::AutoPtr<XMLFieldWriter> Self();
    // Write(field, level) for the fields of one parent one after another (level above
    // 0): a field that goes out as its type and value alone waits in a run, which the
    // stream writes in one step when it is full, at EndRun and before any other field.
    // The caller ends the run before it writes anything else and keeps the fields of
    // the run unchanged until then.
    void WriteInRun(const Field& field, int level);
    void EndRun();
    // Forgets the run unwritten: for a caller whose writing failed half way.
    void DropRun()
    {
        m_nRunFields = 0;
        m_nRunValues = 0;
    }

    bool GetExportPlainText() const { return m_bExportPlainText; }
    void SetExportPlainText(bool value) { m_bExportPlainText = value; }
    void SetKeepHyperlinksInPlainText(bool value) { m_bKeepHyperlinksInPlainText = value; }

    // The stored RTF of a hyperlink field, {\field{\*\fldinst HYPERLINK "u"}{\fldrslt t}},
    // rewritten so that its plain text keeps the target: \{HYPERLINK u  t\}. Markers
    // are found by code units; one that is missing leaves the search where it was.
    static String KeepHyperlinks(const String& rtf);

    bool m_bWriteEmptyFields = false;
    bool m_bWriteForeignFields = false;
    bool m_bExportPlainText = false;
    bool m_bKeepHyperlinksInPlainText = false;
    // Before a field is examined, also one that is then left out.
    vosk::ClosureT<void(XMLFieldWriter*, const FieldPtrC&)> BeforeFieldWriting;
    // While the field's start tag is open, after its own attributes.
    vosk::ClosureT<void(XMLFieldWriter*, const FieldPtrC&)> FieldAttributesWriting;

private:
    // What the writing of a field depends on, read once.
    struct Shape
    {
        bool written = false; // not left out
        bool plain = false;   // one element of a type and perhaps a value
        bool valueIsEmpty = false;
        bool referenceData = false;
        bool richEdit = false;
        int nonEmptyChildren = 0;
        const KelmarDef::FieldDef* def = nullptr;
    };
    Shape Shape_(const Field& field, int level) const;
    void Write_(const Field& field, const FieldPtrC* held, int level);
    void WriteShaped_(const Field& field, const FieldPtrC* held, int level, const Shape& shape);
    // The text the value attribute carries: the field's own value (read without taking
    // the document's lock, which the caller holds), or its plain form made into `made`.
    const String& ValueText_(const Field& field, String& made) const;
    void WriteDateBounds_(Markwell::XMLWriteStream& out, const Field& field, const String& value) const;

    // The run of plain fields: the type and value views of each and their count. The
    // views are made in place as the run fills and only the first m_nRunValues are
    // read: a writer made for each document stores none of the slots it never takes.
    static constexpr std::size_t kRunFields = 16;
    using RunValue = Textura::LightStringT<char16_t>;
    static_assert(std::is_trivially_copyable_v<RunValue> && std::is_trivially_destructible_v<RunValue>);
    RunValue* RunValues_() { return std::launder(reinterpret_cast<RunValue*>(m_RunValueBytes)); }
    alignas(RunValue) std::byte m_RunValueBytes[2 * kRunFields * sizeof(RunValue)];
    std::uint8_t m_RunCounts[kRunFields];
    std::size_t m_nRunFields = 0;
    std::size_t m_nRunValues = 0;
};

} // namespace KelmarDoc
