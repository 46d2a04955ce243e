#include "Hivemark_RegProfiler.h"
#include "Hivemark_Resources.h"

#include <Holdwell_ComObj.h>

namespace Hivemark {

using StringW = Textura::StringT<char16_t>;

namespace {

constexpr const char* kSource = "source\\hivemark_regprofiler";

bool HasDoubleBackslash(const StringW& path)
{
    for (int i = 1; i < path.Length(); ++i) {
        if (path[i] == u'\\' && path[i - 1] == u'\\')
            return true;
    }
    return false;
}

class RegProfilerProvider : public Holdwell::UnknownImplBase, public IRegProfilerProvider
{
public:
    using Holdwell::UnknownImplBase::AddRef;
    using Holdwell::UnknownImplBase::QueryInterface;
    using Holdwell::UnknownImplBase::Release;

    explicit RegProfilerProvider(RegProfilerPtrC profiler) : m_profiler(std::move(profiler))
    {
        if (m_profiler.IsNull())
            Private::Assert("!m_profiler.IsEmpty()", kSource, __LINE__);
    }

    RegProfilerPtrC GetRegProfiler() override { return m_profiler; }

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        if (Holdwell::AnswerInterface<IRegProfilerProvider>(iid, this, object))
            return S_OK;
        *object = nullptr;
        return E_NOINTERFACE;
    }

private:
    RegProfilerPtrC m_profiler;
};

} // namespace

RegProfiler::RegProfiler(HKEY root, const StringW& baseName) : m_hRootKey(root), m_strBaseName(baseName) {}

int RegProfiler::AddRef() const
{
    return m_nRefCount.fetch_add(1, std::memory_order_relaxed) + 1;
}

int RegProfiler::Release() const
{
    const int count = m_nRefCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (count == 0) {
        m_nRefCount.store(0xFFFF, std::memory_order_relaxed);
        delete this;
    }
    return count;
}

StringW RegProfiler::ExtKeyName(const StringW& subKey) const
{
    StringW result = m_strBaseName;
    for (const StringW* part : {&m_strCompanyName, &m_strApplicationName}) {
        if (part->IsEmpty())
            continue;
        if (!result.IsEmpty())
            result += u'\\';
        result += *part;
    }
    if (!m_strUserName.IsEmpty()) {
        if (!result.IsEmpty())
            result += u"\\Users\\";
        result += m_strUserName;
    }
    if (!subKey.IsEmpty()) {
        if (!result.IsEmpty() && subKey[0] != u'\\')
            result += u'\\';
        result += subKey;
    }
    if (HasDoubleBackslash(result))
        Private::Assert("no two backslashes in a row", kSource, __LINE__);
    return result;
}

void RegProfiler::CreateKey(RegKey& key, const StringW& subKey, REGSAM access) const
{
    key.Create(m_hRootKey, ExtKeyName(subKey), access);
}

void RegProfiler::CreateKey(const StringW& subKey) const
{
    RegKey key(true);
    key.Create(m_hRootKey, ExtKeyName(subKey), platform::KEY_SET_VALUE);
    key.Close();
}

void RegProfiler::OpenKey(RegKey& key, const StringW& subKey, REGSAM access) const
{
    key.Open(m_hRootKey, ExtKeyName(subKey), access);
}

void RegProfiler::DeleteKey(const StringW& subKey) const
{
    RegKey::Delete(m_hRootKey, ExtKeyName(subKey));
}

bool RegProfiler::KeyExists(const StringW& subKey) const
{
    return RegKey::Exists(m_hRootKey, ExtKeyName(subKey));
}

Holdwell::CoPtr<IRegProfilerProvider> CreateRegProfilerProvider(RegProfilerPtrC profiler, bool)
{
    return Holdwell::CoPtr<IRegProfilerProvider>(static_cast<IRegProfilerProvider*>(
        new Holdwell::UnknownImplT<RegProfilerProvider>(std::move(profiler))));
}

} // namespace Hivemark
