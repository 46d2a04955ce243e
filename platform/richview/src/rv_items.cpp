#include "rv_items.h"

#include <cstring>
#include <string>

namespace RichView {

namespace {

char* AsString(TRVTag tag)
{
    return reinterpret_cast<char*>(tag);
}

} // namespace

TRVTagSlot::TRVTagSlot(const TRVTagSlot& other) : m_owned(other.m_owned)
{
    m_value = m_owned ? reinterpret_cast<TRVTag>(Vcl::StrNew(AsString(other.m_value))) : other.m_value;
}

TRVTagSlot& TRVTagSlot::operator=(const TRVTagSlot& other)
{
    if (this != &other) {
        TRVTagSlot copy(other);
        std::swap(m_value, copy.m_value);
        std::swap(m_owned, copy.m_owned);
    }
    return *this;
}

TRVTagSlot::~TRVTagSlot()
{
    if (m_owned)
        Vcl::StrDispose(AsString(m_value));
}

void TRVTagSlot::Set(TRVTag tag, bool owned)
{
    if (m_owned && m_value != tag)
        Vcl::StrDispose(AsString(m_value));
    m_value = tag;
    m_owned = owned && tag != 0;
}

TRVDocumentData::~TRVDocumentData() = default;

bool TRVDocumentData::IsPlainDeleteRequired() const
{
    return false;
}

TRVCheckpoint* TRVItemData::NewCheckpoint()
{
    Checkpoints.push_back(std::make_unique<TRVCheckpoint>());
    return Checkpoints.back().get();
}

void TRVItemData::Detach(TRVCheckpoint* checkpoint)
{
    if (!checkpoint)
        return;
    checkpoint->Attached = false;
    checkpoint->Tag.Set(0, false);
    if (Pending == checkpoint)
        Pending = nullptr;
}

bool SameTag(bool pchars, TRVTag a, TRVTag b)
{
    if (!pchars || !a || !b)
        return a == b;
    return std::strcmp(reinterpret_cast<const char*>(a), reinterpret_cast<const char*>(b)) == 0;
}

AnsiString TagText(bool pchars, TRVTag tag)
{
    if (!tag)
        return AnsiString();
    return pchars ? AnsiString(reinterpret_cast<const char*>(tag)) : AnsiString(std::to_string(tag).c_str());
}

} // namespace RichView
