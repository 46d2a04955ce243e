#include "Laddera_Errors.h"

#include <Faulter_Errors.h>
#include <Streams_DynamicMemTypedStreams.h>

namespace Laddera {

void ErrPeekElementAtHead(const char* name)
{
    Faulter::ThrowException("%s: failed to peek current element - cursor positioned beyond start of data.",
                            name);
}

void ErrPeekElementAtTail(const char* name)
{
    Faulter::ThrowException("%s: failed to peek current element - cursor positioned beyond end of data.",
                            name);
}

void ErrSortOrderBroken(const Textura::StringT<char>& name, const Textura::StringT<char>& node1,
                        const Textura::StringT<char>& node2)
{
    // Through a text stream, so that line ends inside the node texts come out as CR LF too.
    Streams::DynamicMemTextWriteStreamT<char> text;
    text.WriteString(name);
    text.WriteString(": SkipList nodes order is broken.\r\nNode1=");
    text.WriteString(node1);
    text.WriteString("\r\nNode2=");
    text.WriteString(node2);
    const Textura::StringT<char> message = text.GetString();
    Faulter::ThrowException_(message.c_str(), message.Length());
}

void ErrCorruptRecord(std::int64_t position, const char* what)
{
    Faulter::ThrowException("Skip list file is corrupt: the record at position %lld %s.",
                            static_cast<long long>(position), what);
}

void ErrReleasedRecord(std::int64_t position)
{
    Faulter::ThrowException("Skip list: the record at position %lld was appended and let go before the "
                            "commit; it is read once committed.",
                            static_cast<long long>(position));
}

void ErrReleasedPage(std::int64_t position)
{
    Faulter::ThrowException("Stream list: the page at position %lld was appended and let go before the "
                            "commit; it is read once committed.",
                            static_cast<long long>(position));
}

void ErrCorruptHeader(const char* what)
{
    Faulter::ThrowException("Skip list file is corrupt: its header %s.", what);
}

void ErrCorruptPage(std::int64_t position, std::int32_t count)
{
    Faulter::ThrowException("Stream list file is corrupt: the page at position %lld gives a count of %d, %s.",
                            static_cast<long long>(position), static_cast<int>(count),
                            count < 0 ? "below zero" : "more than the file holds");
}

void ErrPageOutsideFile(std::int64_t position)
{
    Faulter::ThrowException(
        "Stream list file is corrupt: a page position %lld lies outside the file's pages.",
        static_cast<long long>(position));
}

void ErrCountOverflow(std::int32_t count, int added)
{
    Faulter::ThrowException("Stream list file is corrupt: a count of %d elements cannot grow by %d.",
                            static_cast<int>(count), added);
}

void ErrPageCycle(std::int64_t position)
{
    Faulter::ThrowException(
        "Stream list file is corrupt: the page at position %lld leads back into its own list.",
        static_cast<long long>(position));
}

void ErrIteratorAtEnd(const char* operation)
{
    Faulter::ThrowException("error in %s: could not move beyond end of data", operation);
}

void ErrIteratorAtBegin(const char* operation)
{
    Faulter::ThrowException("error in %s: could not move beyond beginning of data", operation);
}

void ErrWriteOutFailed()
{
    Faulter::ThrowException("The skip list cannot be changed: writing it out failed part way, so its file "
                            "may be inconsistent. Open the file again.");
}

void ErrInnerChangeFailed()
{
    Faulter::ThrowException(
        "The skip list transaction cannot be committed: a change inside it failed and was "
        "rolled back. Roll the transaction back.");
}

} // namespace Laddera
