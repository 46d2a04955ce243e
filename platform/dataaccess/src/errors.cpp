/*
 * Keeps a connection's error records behind a lock and exposes them as COM objects. Providers of
 * errors call Add, which stores a record and hands back its code, so a failure can be recorded and
 * returned in one expression. ErrorsObject shares the list and reads its current state on each
 * call, while the ErrorObject it hands out owns a copy of one record and so survives a later
 * Clear.
 */
#include "errors.h"

#include "com_object.h"

namespace platform::dataaccess {

void ErrorList::Clear()
{
    // The usual case of an already empty list ends here without the lock. The flag is written
    // under the lock together with the records, so both writers keep the two in step.
    if (!m_filled.load(std::memory_order_acquire))
        return;
    std::lock_guard guard(m_lock);
    m_records.clear();
    m_filled.store(false, std::memory_order_release);
}

HRESULT ErrorList::Add(ErrorRecord record)
{
    std::lock_guard guard(m_lock);
    // Read before the move below, after which the record should no longer be relied on.
    const HRESULT number = record.number;
    m_records.push_back(std::move(record));
    m_filled.store(true, std::memory_order_release);
    return number;
}

HRESULT ErrorList::Add(HRESULT number, std::u16string description)
{
    ErrorRecord record;
    record.number = number;
    record.description = std::move(description);
    record.source = kLayerSource;
    // The lock is taken in the other overload; holding it here as well would lock the same
    // non-recursive mutex twice.
    return Add(std::move(record));
}

std::vector<ErrorRecord> ErrorList::Records() const
{
    std::lock_guard guard(m_lock);
    // Returns a copy made under the lock, so callers can go through it while other threads add or
    // clear.
    return m_records;
}

std::u16string Utf16(std::string_view ascii)
{
    // Widens each byte to one UTF-16 unit, which is correct for ASCII input only.
    return std::u16string(ascii.begin(), ascii.end());
}

namespace {

// Empty text is returned as a null BSTR, which by COM convention means an empty string. A
// non-empty result belongs to the caller.
HRESULT TextOut(const std::u16string& text, BSTR* out)
{
    if (!out)
        return E_POINTER;
    *out = text.empty() ? nullptr : SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    return S_OK;
}

class ErrorObject : public ObjectT<ADOError>
{
public:
    explicit ErrorObject(ErrorRecord record) : m_record(std::move(record)) {}

    HRESULT get_Number(LONG* number) override { return PutOut(number, m_record.number); }
    HRESULT get_NativeError(LONG* native) override { return PutOut(native, m_record.native); }
    HRESULT get_Description(BSTR* text) override { return TextOut(m_record.description, text); }
    HRESULT get_Source(BSTR* text) override { return TextOut(m_record.source, text); }
    HRESULT get_SQLState(BSTR* text) override { return TextOut(m_record.sqlState, text); }

private:
    ErrorRecord m_record;
};

class ErrorsObject : public ObjectT<ADOErrors>
{
public:
    explicit ErrorsObject(ErrorListPtr list) : m_list(std::move(list)) {}

    HRESULT get_Count(LONG* count) override
    {
        return PutOut(count, static_cast<LONG>(m_list->Records().size()));
    }
    HRESULT get_Item(VARIANT index, ADOError** error) override
    {
        if (!error)
            return E_POINTER;
        *error = nullptr;
        VARIANT position;
        VariantInit(&position);
        // Any index that converts to a 32-bit integer is accepted, and counting starts at zero;
        // one that does not convert is reported as not found.
        if (FAILED(VariantChangeType(&position, &index, 0, VT_I4)))
            return ADO_E_ITEMNOTFOUND;
        // The range check and the read use the same snapshot, so a Clear on another thread cannot
        // invalidate the index between them.
        const auto records = m_list->Records();
        if (position.lVal < 0 || static_cast<std::size_t>(position.lVal) >= records.size())
            return ADO_E_ITEMNOTFOUND;
        *error = new ErrorObject(records[static_cast<std::size_t>(position.lVal)]);
        return S_OK;
    }
    HRESULT Clear() override
    {
        m_list->Clear();
        return S_OK;
    }

private:
    ErrorListPtr m_list;
};

} // namespace

ADOErrors* CreateErrorsObject(ErrorListPtr list)
{
    return new ErrorsObject(std::move(list));
}

} // namespace platform::dataaccess
