#include "Laddera_FileView.h"

#include <algorithm>
#include <cerrno>

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Laddera {

namespace {

constexpr long long kMinReserve = 64LL << 20;

} // namespace

void FileView::Attach(int fd)
{
    Detach();
    m_nFd = fd;
    m_bUnmappable = false;
}

void FileView::Detach()
{
    if (m_pData)
        ::munmap(const_cast<char*>(m_pData), static_cast<std::size_t>(m_nReserved));
    m_pData = nullptr;
    m_nMapped = 0;
    m_nReserved = 0;
    m_nFd = -1;
}

bool FileView::Remap(long long end)
{
    if (m_nFd == -1 || m_bUnmappable || end < 0)
        return false;
    struct stat st;
    if (::fstat(m_nFd, &st) != 0 || !S_ISREG(st.st_mode)) {
        m_bUnmappable = true;
        return false;
    }
    const long long size = static_cast<long long>(st.st_size);
    if (size < end)
        return false;
    if (m_pData && size <= m_nReserved) {
        m_nMapped = size;
        return true;
    }
    const long long page = ::sysconf(_SC_PAGESIZE);
    const long long wanted = std::max(2 * size, kMinReserve);
    const long long reserve = (wanted + page - 1) / page * page;
    void* data = ::mmap(nullptr, static_cast<std::size_t>(reserve), PROT_READ, MAP_SHARED, m_nFd, 0);
    if (data == MAP_FAILED) {
        m_bUnmappable = true;
        return false;
    }
    if (m_pData)
        ::munmap(const_cast<char*>(m_pData), static_cast<std::size_t>(m_nReserved));
    m_pData = static_cast<const char*>(data);
    m_nMapped = size;
    m_nReserved = reserve;
    ++m_nMapCount;
    return true;
}

int FileView::ReadAt(long long position, char* bytes, int count) const
{
    int got = 0;
    while (got < count) {
        const ssize_t n = ::pread(m_nFd, bytes + got, static_cast<std::size_t>(count - got), position + got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += static_cast<int>(n);
    }
    return got;
}

} // namespace Laddera
