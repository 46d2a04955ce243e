/*
 * Loads a predefined system cursor and keeps its handle beside a flag that tells whether it is
 * shared. Loading drops the old handle first, and dropping destroys a handle that is held
 * unshared.
 */
#include "Paneler_Cursor.h"

#include <Faulter_Errors.h>

#include <platform/syserror.h>

#include <cstdint>
#include <iterator>

namespace Paneler {
namespace {

// The numeric value of PredefinedCursor is the index here, so the entries must keep the order of
// the enumeration.
constexpr std::uint16_t kCursors[] = {
    platform::IDC_APPSTARTING, platform::IDC_ARROW,  platform::IDC_CROSS,    platform::IDC_HAND,
    platform::IDC_HELP,        platform::IDC_IBEAM,  platform::IDC_NO,       platform::IDC_SIZEALL,
    platform::IDC_SIZENESW,    platform::IDC_SIZENS, platform::IDC_SIZENWSE, platform::IDC_SIZEWE,
    platform::IDC_UPARROW,     platform::IDC_WAIT,
};

} // namespace

MouseCursor::MouseCursor(PredefinedCursor cursor)
{
    LoadPredefined(cursor);
}

MouseCursor::~MouseCursor()
{
    try {
        Empty();
    } catch (...) {
    }
}

int MouseCursor::Release()
{
    const int count = --m_nRefCount;
    if (count == 0) {
        // A count far from zero keeps a reference taken and dropped during destruction from
        // starting a second delete.
        m_nRefCount = 0xFFFF;
        delete this;
    }
    return count;
}

void MouseCursor::LoadPredefined(PredefinedCursor cursor)
{
    Empty();
    const int index = static_cast<int>(cursor);
    const std::uint16_t id =
        index >= 0 && index < static_cast<int>(std::size(kCursors)) ? kCursors[index] : platform::IDC_ARROW;
    m_Handle = platform::LoadCursorA(nullptr, platform::MakeIntResource<const char>(id));
    // Predefined cursors belong to the system and must not go to DestroyCursor.
    m_bShared = true;
}

void MouseCursor::Empty()
{
    if (m_Handle && !m_bShared && !platform::DestroyCursor(m_Handle))
        Faulter::CheckSysError(platform::GetLastError());
    m_Handle = nullptr;
    m_bShared = true;
}

} // namespace Paneler
