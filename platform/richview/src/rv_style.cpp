#include "platform/richview/richview.h"
#include "platform/richview/rvstyle.h"

#include <algorithm>
#include <utility>

namespace RichView {

using namespace Vcl;

// ---- the collections ----------------------------------------------------------------

TCustomRVInfos::TCustomRVInfos(TRVStyle* owner, TClass itemClass, TUsesStyle uses)
    : TOwnedCollection(owner, itemClass), m_sheet(owner), m_uses(uses)
{}

TClass TCustomRVInfos::ClassInfo()
{
    static constexpr TClassInfo kClass = {"TCustomRVInfos", &TOwnedCollection::ClassInfo};
    return &kClass;
}

TClass TCustomRVInfos::ClassType() const
{
    return ClassInfo();
}

void TCustomRVInfos::Deleting(TCollectionItem* item)
{
    if (!m_replacing && m_sheet)
        m_sheet->_CheckUnused(item->Index(), m_uses);
}

void TCustomRVInfos::Assign(TPersistent* source)
{
    auto* styles = dynamic_cast<TCollection*>(source);
    if (!styles || !Vcl::InheritsFrom(styles->ItemClass(), ItemClass())) {
        // Refused before anything goes ("Cannot assign a ... to a ...").
        TPersistent::Assign(source);
        return;
    }
    if (styles->Count() < Count() && m_sheet)
        m_sheet->_CheckUnused(styles->Count(), m_uses);
    // The base clears, then adds a copy of every source style: the numbers that stay in
    // use are filled again before the update ends.
    const bool outer = std::exchange(m_replacing, true);
    try {
        TOwnedCollection::Assign(source);
    } catch (...) {
        m_replacing = outer;
        throw;
    }
    m_replacing = outer;
}

// ---- the sheet -----------------------------------------------------------------------

TRVStyle::TRVStyle(TComponent* owner)
    : TComponent(owner), m_textStyles(this), m_paraStyles(this), m_listStyles(this)
{
    m_textStyles.Add()->StyleName = "Normal text";
    m_paraStyles.Add()->StyleName = "Paragraph Style";
}

TRVStyle::~TRVStyle() = default;

TClass TRVStyle::ClassInfo()
{
    static constexpr TClassInfo kClass = {"TRVStyle", &TComponent::ClassInfo, &ComponentFactory<TRVStyle>};
    return &kClass;
}

TClass TRVStyle::ClassType() const
{
    return ClassInfo();
}

void TRVStyle::_AttachDocument(TCustomRichView* document)
{
    if (std::find(m_documents.begin(), m_documents.end(), document) == m_documents.end())
        m_documents.push_back(document);
}

void TRVStyle::_DetachDocument(TCustomRichView* document)
{
    std::erase(m_documents, document);
}

void TRVStyle::_CheckUnused(int styleNo, bool (TCustomRichView::*uses)(int) const) const
{
    for (const TCustomRichView* document : m_documents)
        if ((document->*uses)(styleNo))
            throw ERichViewError("Style %d is in use", styleNo);
}

} // namespace RichView
