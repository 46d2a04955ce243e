// Views: named selections of a segment's field definitions, the fields a user
// interface shows for blocks of the segment in one presentation, with a label per
// language and a visibility flag. A view shows exactly the field definitions added
// to it; none is derived from another.
#pragma once

#include <KelmarDef_FieldDef.h>

#include <Holdwell_AutoPtr.h>
#include <Holdwell_CoPtr.h>
#include <Loomer_MTRefObject.h>
#include <Textura_LightString.h>
#include <Textura_String.h>
#include <ZEPT_UpdatableObject.h>
#include <vosk_Iterators.h>

#include <map>
#include <string>
#include <vector>

namespace Markwell {
class XMLWriteStream;
}

namespace KelmarDef {

class SegmentImpl;
struct ISegment;
class View;
using ViewPtr = Holdwell::AutoPtr<View>;
using ViewPtrC = Holdwell::AutoPtrC<View>;

// Made complete with Holdwell::AutoObjectBase (see Create). It has no lock: views
// are built while their definition set is loaded and only read afterwards.
class View : public Loomer::MTRefObject, public ZEPT::UpdatableObject
{
public:
    using String = Textura::StringT<char16_t>;
    using LightString = Textura::LightStringT<char16_t>;

    // An empty, visible view.
    explicit View(bool threadSafe);
    View(const String& id, bool threadSafe);
    ~View() override;
    static ViewPtr Create(bool threadSafe);
    static ViewPtr Create(const String& id, bool threadSafe);

    // The standard views. A segment falls back from the extended to the standard to
    // the short view; "All Fields" needs no view of its own (every field belongs to
    // it); the compressed view and the hierarchical title name presentations of the
    // user interface.
    static String GetCompressedViewID() { return String(u"Compressed"); }
    static String GetShortViewID() { return String(u"Short"); }
    static String GetStandardViewID() { return String(u"Standard"); }
    static String GetExtendedViewID() { return String(u"Extended"); }
    static String GetAllFieldsViewID() { return String(u"All Fields"); }
    static String GetHierarchicalViewTitle() { return String(u"Hierarchisch"); }

    // Virtual, like ContainsFieldDef, so that a test can stand in a view of fixed
    // content. Set the ID before the view joins a segment, which finds it by it.
    virtual String GetID() const { return m_ID; }
    void SetID(const String& id) { m_ID = id; }

    // An empty label removes the language's entry.
    void SetDisplayLabel(unsigned long lcid, const String& label);
    String GetDisplayLabel(unsigned long lcid) const;
    vosk::IteratorT_<LanguageText> GetDisplayLabelsIterator() const;

    // A field definition whose tag ID (respecting case) the view shows already is
    // not added again: the first stays. Fails "!pFieldDef.IsEmpty()" for none.
    void AddFieldDef(FieldDefPtr fieldDef);
    // Takes out this very field definition, not another of its tag ID; fails
    // "!pFieldDef.IsEmpty()" for none.
    void RemoveFieldDef(FieldDefPtr fieldDef);
    // Whether the view shows the field definition with exactly this tag ID.
    virtual bool ContainsFieldDef(const LightString& tagID) const;
    // In the order added.
    vosk::IteratorT_<FieldDefPtr> GetFieldDefsIterator() const;
    int GetFieldDefCount() const { return static_cast<int>(m_FieldDefs.size()); }

    // Empty while the view is in no segment.
    Holdwell::CoPtr<ISegment> GetSegment();
    Holdwell::CoPtrC<ISegment> GetSegment() const;
    // The segment's AddView and RemoveView, and its destructor (null).
    void SetSegment_(SegmentImpl* segment) { m_pSegment = segment; }
    SegmentImpl* GetSegment_() const { return m_pSegment; }

    bool IsVisible() const { return m_bVisible; }
    void SetVisible(bool visible) { m_bVisible = visible; }

    // "kx:View" with "ID", "Visible" only when hidden, its labels and one
    // "kx:FieldDef Tag" per field definition in the order added.
    void WriteXML(Markwell::XMLWriteStream& stream) const;

private:
    SegmentImpl* m_pSegment = nullptr; // not owned: the segment holds the view and clears this
    String m_ID;
    std::map<unsigned long, String> m_Labels; // ascending language: the XML order
    bool m_bVisible = true;
    // The same field definitions in both, one per exact tag ID.
    std::map<std::u16string, FieldDefPtr> m_FieldDefsByTag;
    std::vector<FieldDefPtr> m_FieldDefs;
};

} // namespace KelmarDef
