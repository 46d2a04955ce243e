// RecentFileList: a most-recently-used list of file names, most recent first, with
// an optional maximum length. It only keeps the list; storing it is its user's
// business. Names compare exactly (code units): "A" and "a" are two entries.
#pragma once

#include <Textura_String.h>
#include <vosk_Arrays.h>

namespace Pathwise {

class RecentFileList
{
public:
    RecentFileList() = default;

    // Removes every entry equal to the name, puts it first, then truncates.
    void Add(const Textura::StringT<char16_t>& name);
    // 0 is the most recent; an index outside the list fails the array's assertion.
    Textura::StringT<char16_t> Get(int index) const { return m_Files.GetAt(index); }
    int GetCount() const { return m_Files.Count(); }
    int GetMaxCount() const { return m_nMaxCount; }
    // 0: no limit. A negative value fails the assertion "newVal >= 0" and changes
    // nothing.
    void SetMaxCount(int newVal);
    // Drops the oldest entries beyond the limit.
    void TruncateListToMaxCount();

private:
    vosk::ArrayT<Textura::StringT<char16_t>> m_Files;
    int m_nMaxCount = 0;
};

} // namespace Pathwise
