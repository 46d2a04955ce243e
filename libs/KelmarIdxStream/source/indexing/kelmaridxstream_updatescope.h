// The update bracket of an index (vosk::IUpdatable) as a scope: begun when made,
// ended on every path out.
#pragma once

#include <KelmarIdxStream_Index.h>

#include <Holdwell_CoPtr.h>
#include <vosk_Updatable.h>

namespace KelmarIdxStream {

class UpdateScope
{
public:
    explicit UpdateScope(const IndexPtr& index) : m_pUpdatable(index) { m_pUpdatable->BeginUpdate(); }
    ~UpdateScope() { m_pUpdatable->EndUpdate(); }
    UpdateScope(const UpdateScope&) = delete;
    UpdateScope& operator=(const UpdateScope&) = delete;

private:
    Holdwell::CoPtr<vosk::IUpdatable> m_pUpdatable;
};

} // namespace KelmarIdxStream
