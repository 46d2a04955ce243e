// The error list of a connection: what the provider reported for the last
// operation. Each operation empties it first, so a success leaves it empty.
#pragma once

#include "platform/dataaccess.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace platform::dataaccess {

struct ErrorRecord
{
    HRESULT number = E_FAIL;
    LONG native = 0;
    std::u16string description;
    std::u16string source;
    std::u16string sqlState;
};

class ErrorList
{
public:
    void Clear();
    // Adds a record and returns its number.
    HRESULT Add(ErrorRecord record);
    // A record made of a code and a text, with the layer as its source.
    HRESULT Add(HRESULT number, std::u16string description);
    std::vector<ErrorRecord> Records() const;

private:
    mutable std::mutex m_lock;
    std::vector<ErrorRecord> m_records;
    // Whether m_records may hold a record: every operation clears the list first, so
    // a list left empty is cleared without the lock.
    std::atomic<bool> m_filled{false};
};

using ErrorListPtr = std::shared_ptr<ErrorList>;

// The Errors collection over the live list.
ADOErrors* CreateErrorsObject(ErrorListPtr list);

// The prefix of every busy or locked failure, which waiting callers look for.
inline constexpr char16_t kLockedText[] = u"Could not update; currently locked. ";
// The source of the records the layer makes itself.
inline constexpr char16_t kLayerSource[] = u"Kelmar data access";

std::u16string Utf16(std::string_view ascii);

} // namespace platform::dataaccess
