/*
 * Keeps file names newest first and without exact duplicates, and cuts the tail after an insertion
 * or a new limit.
 */
#include "Pathwise_RecentFileList.h"

#include <Faulter_Errors.h>

namespace Pathwise {

void RecentFileList::Add(const Textura::StringT<char16_t>& name)
{
    // Going backwards keeps the indices still to be visited valid after RemoveAt.
    for (int i = m_Files.Count() - 1; i >= 0; --i) {
        const Textura::StringT<char16_t>& entry = m_Files[i];
        if (Textura::StrCompareBinary(entry.c_str(), entry.Length(), name.c_str(), name.Length()) == 0)
            m_Files.RemoveAt(i);
    }
    m_Files.InsertAt(0, name);
    TruncateListToMaxCount();
}

void RecentFileList::SetMaxCount(int newVal)
{
    FAULTER_ASSERT(newVal >= 0, "source\\pathwise_recentfilelist", __LINE__);
    if (newVal == m_nMaxCount)
        return;
    m_nMaxCount = newVal;
    TruncateListToMaxCount();
}

void RecentFileList::TruncateListToMaxCount()
{
    // A limit of 0 means no limit.
    if (m_nMaxCount > 0 && m_Files.Count() > m_nMaxCount)
        m_Files.SetCount(m_nMaxCount);
}

} // namespace Pathwise
