#include "platform/richview/richview.h"
#include "platform/richview/rvstyle.h"

#include <algorithm>

namespace RichView {

using namespace Vcl;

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
