/*
 * Keeps a view's display labels by language ID and its field definitions twice over: in a list
 * that sets their order and in a map by tag text that keeps tags unique. Adding and removing must
 * update both containers together, since ContainsFieldDef asks the map while the iterator and
 * WriteXML walk the list. Callers get iterators over copies, never over the members themselves.
 */
#include <KelmarDef_View.h>

#include "KelmarDef_SegmentImpl.h"
#include "support/KelmarDef_SnapshotIterator.h"

#include <Faulter_Errors.h>
#include <markwell_xmlwritestream.h>

#include <algorithm>

namespace KelmarDef {

namespace {

constexpr const char* kFile = "kelmardef_view";

// The caller passes its own line, so the assertion error points at the method that received the
// null pointer and not at this helper.
void AssertFieldDef(const FieldDefPtr& fieldDef, int line)
{
    if (fieldDef.IsNull())
        Faulter::ThrowAssertException("!pFieldDef.IsEmpty()", kFile, line);
}

} // namespace

View::View(bool threadSafe) : Loomer::MTRefObject(threadSafe) {}

View::View(const String& id, bool threadSafe) : Loomer::MTRefObject(threadSafe), m_ID(id) {}

View::~View() = default;

ViewPtr View::Create(bool threadSafe)
{
    return ViewPtr(new Holdwell::AutoObjectBase<View>(threadSafe));
}

ViewPtr View::Create(const String& id, bool threadSafe)
{
    return ViewPtr(new Holdwell::AutoObjectBase<View>(id, threadSafe));
}

void View::SetDisplayLabel(unsigned long lcid, const String& label)
{
    // An empty label is erased and never stored, so an empty result from GetDisplayLabel means
    // that the language has no label.
    if (label.IsEmpty())
        m_Labels.erase(lcid);
    else
        m_Labels[lcid] = label;
}

View::String View::GetDisplayLabel(unsigned long lcid) const
{
    const auto it = m_Labels.find(lcid);
    return it == m_Labels.end() ? String() : it->second;
}

vosk::IteratorT_<LanguageText> View::GetDisplayLabelsIterator() const
{
    // Copied out first, so a later SetDisplayLabel does not disturb an iterator already handed
    // out.
    std::vector<LanguageText> items;
    for (const auto& [lcid, label] : m_Labels)
        items.emplace_back(lcid, label);
    return Private::Snapshot(std::move(items));
}

void View::AddFieldDef(FieldDefPtr fieldDef)
{
    AssertFieldDef(fieldDef, __LINE__);
    // The first definition of a tag wins: emplace leaves an existing entry alone and reports
    // false, which also skips the list. Adding two definitions with tag "A" leaves the first in
    // both containers and the second in neither.
    if (m_FieldDefsByTag.emplace(Textura::ToStdString(fieldDef->GetTagID()), fieldDef).second)
        m_FieldDefs.push_back(fieldDef);
}

void View::RemoveFieldDef(FieldDefPtr fieldDef)
{
    AssertFieldDef(fieldDef, __LINE__);
    const auto it = std::find_if(m_FieldDefs.begin(), m_FieldDefs.end(),
                                 [&](const FieldDefPtr& f) { return f.Get() == fieldDef.Get(); });
    if (it == m_FieldDefs.end())
        return; // another field definition of its tag ID keeps its place
    m_FieldDefs.erase(it);
    // By object: the tag ID may have changed since the field definition came in.
    for (auto entry = m_FieldDefsByTag.begin(); entry != m_FieldDefsByTag.end(); ++entry) {
        if (entry->second.Get() == fieldDef.Get()) {
            // The erase invalidates entry, so the loop has to end here before its increment.
            m_FieldDefsByTag.erase(entry);
            break;
        }
    }
}

bool View::ContainsFieldDef(const LightString& tagID) const
{
    return m_FieldDefsByTag.count(Textura::ToStdString(tagID)) != 0;
}

vosk::IteratorT_<FieldDefPtr> View::GetFieldDefsIterator() const
{
    return Private::Snapshot(std::vector<FieldDefPtr>(m_FieldDefs));
}

Holdwell::CoPtr<ISegment> View::GetSegment()
{
    // Converting to ISegment needs the full SegmentImpl class, hence its header above; a null
    // pointer stays null through the cast.
    return Holdwell::CoPtr<ISegment>(static_cast<ISegment*>(m_pSegment), true);
}

Holdwell::CoPtrC<ISegment> View::GetSegment() const
{
    return Holdwell::CoPtrC<ISegment>(static_cast<const ISegment*>(m_pSegment), true);
}

void View::WriteXML(Markwell::XMLWriteStream& stream) const
{
    stream.BeginWriteElement(u"kx:View", false);
    stream.WriteAttribute(u"ID", GetID());
    // Written only for a hidden view; a missing attribute therefore stands for a visible one.
    if (!m_bVisible)
        stream.WriteAttribute(u"Visible", false);
    for (const auto& [lcid, label] : m_Labels) {
        stream.BeginWriteElement(u"kx:DisplayLabel", false);
        stream.WriteAttributeHex(u"Language", static_cast<int>(lcid));
        stream.WriteAttribute(u"Value", label);
        stream.EndWriteElement(u"kx:DisplayLabel");
    }
    for (const FieldDefPtr& fieldDef : m_FieldDefs) {
        stream.BeginWriteElement(u"kx:FieldDef", false);
        stream.WriteAttribute(u"Tag", fieldDef->GetTagID());
        stream.EndWriteElement(u"kx:FieldDef");
    }
    stream.EndWriteElement(u"kx:View");
}

} // namespace KelmarDef
