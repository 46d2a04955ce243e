#include "ZEPT_ObjectTracer.h"

#include <Chronel_DateTime.h>
#include <Faulter_Errors.h>
#include <Holdwell_Errors.h>
#include <Streams_DynamicMemTypedStreams.h>

#include <algorithm>
#include <vector>

namespace ZEPT {

namespace {

constexpr const char kFile[] = "source\\zept_objecttracer";
constexpr unsigned long kUserDefaultLocale = 1024;

// Marks the tracer at work for as long as the scope lasts.
struct InsideTracer
{
    InsideTracer() { Holdwell::DbgHelpers::g_bInsideObjectTracer = true; }
    ~InsideTracer() { Holdwell::DbgHelpers::g_bInsideObjectTracer = false; }
};

} // namespace

ObjectTracer::ObjectTracer(int minCount) : m_nMinCount(minCount)
{
    using namespace Holdwell::DbgHelpers;
    g_OnCreateObject.Bind<ObjectTracer, &ObjectTracer::Holdwell_CreateObject>(this);
    g_OnDestroyObject.Bind<ObjectTracer, &ObjectTracer::Holdwell_DestroyObject>(this);
    g_OnCreateCoObject.Bind<ObjectTracer, &ObjectTracer::Holdwell_CreateCoObject>(this);
    g_OnDestroyCoObject.Bind<ObjectTracer, &ObjectTracer::Holdwell_DestroyCoObject>(this);
}

ObjectTracer::~ObjectTracer()
{
    using namespace Holdwell::DbgHelpers;
    g_OnCreateObject.Clear();
    g_OnDestroyObject.Clear();
    g_OnCreateCoObject.Clear();
    g_OnDestroyCoObject.Clear();
}

void ObjectTracer::Count(const char* name, int delta)
{
    const InsideTracer inside;
    const std::lock_guard<std::mutex> guard(m_Mutex);
    const Textura::StringT<char> key(name);
    const auto found = m_Objects.find(key);
    if (delta > 0) {
        if (found == m_Objects.end())
            m_Objects.emplace(key, 1);
        else
            ++found->second;
    } else if (found != m_Objects.end()) {
        if (found->second == 1)
            m_Objects.erase(found);
        else
            --found->second;
    }
}

void ObjectTracer::Holdwell_CreateObject(Holdwell::RefObjectBase* pObject)
{
    FAULTER_ASSERT(pObject != NULL, kFile, __LINE__);
    Count(Holdwell::GetClassName_(pObject), 1);
}

void ObjectTracer::Holdwell_DestroyObject(Holdwell::RefObjectBase* pObject)
{
    FAULTER_ASSERT(pObject != NULL, kFile, __LINE__);
    Count(Holdwell::GetClassName_(pObject), -1);
}

void ObjectTracer::Holdwell_CreateCoObject(const char* name)
{
    Count(name, 1);
}

void ObjectTracer::Holdwell_DestroyCoObject(const char* name)
{
    Count(name, -1);
}

int ObjectTracer::GetObjectCount(const Textura::StringT<char>& typeName) const
{
    const std::lock_guard<std::mutex> guard(m_Mutex);
    const auto found = m_Objects.find(typeName);
    return found == m_Objects.end() ? 0 : found->second;
}

void ObjectTracer::WriteAsString(Holdwell::CoPtr<Streams::TextWriteStreamT<char>> stream) const
{
    const InsideTracer inside;
    std::vector<ObjectInfo> rows;
    {
        const std::lock_guard<std::mutex> guard(m_Mutex);
        for (const auto& [name, count] : m_Objects)
            if (count > m_nMinCount)
                rows.push_back(ObjectInfo{name, count});
    }
    std::sort(rows.begin(), rows.end(),
              [](const ObjectInfo& a, const ObjectInfo& b) { return a.count > b.count; });

    stream->WriteEndOfLine();
    stream->WriteString("Allocated Objects [");
    stream->WriteString(Chronel::DateTime::Now().ToStringA(kUserDefaultLocale));
    stream->WriteString("]");
    stream->WriteEndOfLine();
    for (const ObjectInfo& row : rows) {
        stream->WriteString("Type: ");
        stream->WriteString(row.name);
        stream->WriteString(", Count: ");
        stream->WriteNumber(static_cast<int>(row.count));
        stream->WriteEndOfLine();
    }
}

Textura::StringT<char> ObjectTracer::GetAsString() const
{
    const Holdwell::CoPtr<Streams::DynamicMemTextWriteStreamT<char>> text =
        Streams::DynamicMemTextWriteStreamT<char>::Create();
    WriteAsString(Holdwell::CoPtr<Streams::TextWriteStreamT<char>>(text));
    return text->GetString();
}

} // namespace ZEPT
