/*
 * Guards one string slot and its has-value flag with the object's own mutex, so that several
 * threads can share it. Put overwrites whatever is there and queues nothing, while Peek copies the
 * slot and leaves it as it was.
 */
#include "Loomer_SyncString.h"

#include <Loomtrace_ThreadDebugger.h>

namespace Loomer {

namespace {
const char kSource[] = "source\\loomer_syncstring";
using Lock = Loomtrace::DbgMTLock<SyncString>;
} // namespace

void SyncString::Put(const Textura::StringT<char16_t>& value)
{
    Lock lock(this, kSource, __LINE__);
    m_Value = value;
    m_bHasValue = true;
}

bool SyncString::Peek(Textura::StringT<char16_t>& output) const
{
    Lock lock(this, kSource, __LINE__);
    // Output is overwritten even when there is no value, so the caller cannot mistake its old
    // contents for a result.
    output = m_bHasValue ? m_Value : Textura::StringT<char16_t>();
    return m_bHasValue;
}

bool SyncString::Get(Textura::StringT<char16_t>& output)
{
    Lock lock(this, kSource, __LINE__);
    if (!m_bHasValue) {
        output = Textura::StringT<char16_t>();
        return false;
    }
    output = m_Value;
    m_Value = Textura::StringT<char16_t>();
    return true;
}

void SyncString::Empty()
{
    Lock lock(this, kSource, __LINE__);
    if (m_bHasValue) {
        m_Value = Textura::StringT<char16_t>();
        m_bHasValue = false;
    }
}

HRESULT SyncString::QueryInterface_(REFIID iid, void** object)
{
    if (Holdwell::AnswerInterface<ISyncString>(iid, this, object))
        return S_OK;
    if (IsEqualGUID(iid, uuidT<SyncString>::uuid())) {
        // The caller receives a reference of its own and has to release it.
        GetUnknown_()->AddRef();
        *object = this;
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

} // namespace Loomer
