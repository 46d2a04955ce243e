// A diagnostic count of live objects by type name, for finding leaks. While an
// ObjectTracer exists it is installed in Holdwell's four object lifetime hooks, and
// whatever reports lifetimes through them feeds it. No library constructs one; a
// program that wants a leak report does.
//
// The report, with the stream's line ends:
//
//   (empty line)
//   Allocated Objects [<now, display form of the user's locale>]
//   Type: <name>, Count: <live count>          one line per type with more live
//                                              objects than the minimum count,
//                                              largest count first
//
// Counts are kept under a mutex of the tracer's own, so objects may come and go on
// several threads.
#pragma once

#include <Holdwell_CoPtr.h>
#include <Holdwell_RefObject.h>
#include <Streams_Interfaces.h>
#include <Textura_String.h>
#include <vosk_Arrays.h>

#include <mutex>
#include <unordered_map>

namespace ZEPT {

struct ObjectInfo
{
    Textura::StringT<char> name;
    std::int32_t count = 0;
};

using ObjectInfoArray = vosk::ArrayT<ObjectInfo>;

class ObjectTracer
{
public:
    explicit ObjectTracer(int minCount);
    // Empties the four hooks.
    ~ObjectTracer();
    ObjectTracer(const ObjectTracer&) = delete;
    ObjectTracer& operator=(const ObjectTracer&) = delete;

    // Counted under the run-time name of the object's complete type.
    void Holdwell_CreateObject(Holdwell::RefObjectBase* pObject);
    void Holdwell_DestroyObject(Holdwell::RefObjectBase* pObject);
    void Holdwell_CreateCoObject(const char* name);
    // A name that is not counted is ignored.
    void Holdwell_DestroyCoObject(const char* name);

    // 0 for a name with no live objects.
    int GetObjectCount(const Textura::StringT<char>& typeName) const;
    int GetMinObjectCount() const { return m_nMinCount; }
    // Sets the minimum count of the report.
    void SetObjectCount(int minCount) { m_nMinCount = minCount; }

    void WriteAsString(Holdwell::CoPtr<Streams::TextWriteStreamT<char>> stream) const;
    Textura::StringT<char> GetAsString() const;

private:
    struct NameHash
    {
        std::size_t operator()(const Textura::StringT<char>& s) const
        {
            return static_cast<std::size_t>(static_cast<unsigned>(s.GetHashValue()));
        }
    };

    void Count(const char* name, int delta);

    mutable std::mutex m_Mutex;
    std::unordered_map<Textura::StringT<char>, int, NameHash> m_Objects; // counts of 1 or more
    std::int32_t m_nMinCount;
};

} // namespace ZEPT
