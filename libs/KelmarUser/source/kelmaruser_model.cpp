#include "kelmaruser_model.h"

#include "KelmarUser_Resources.h"

#include <Faulter_Errors.h>
#include <ZEPT_Properties.h>

#include <platform/chartype.h>
#include <platform/codepage.h>

namespace KelmarUser {
namespace Private {

std::u16string IDKey(const StringW& id)
{
    return Textura::ToStdString(id);
}

std::u16string NameKey(const StringW& name)
{
    return platform::FoldCase(std::u16string_view(name.c_str(), static_cast<std::size_t>(name.Length())));
}

StringW FromKey(const std::u16string& key)
{
    return StringW(key.c_str(), static_cast<int>(key.size()));
}

void ErrNamed(unsigned id, const char* idText, const StringW& name)
{
    const StringW format = LoadStringW(id, idText);
    Faulter::ThrowException(format.c_str(), u"'" + IDKey(name) + u"'");
}

void CheckDigestible(const StringW& name, const StringW& password)
{
    const auto holdsOther = [](const StringW& text) {
        bool other = false;
        platform::Encode(platform::kCp1252, IDView(text), &other);
        return other;
    };
    if (holdsOther(name))
        ErrNamed(IDS_NAME_NOT_DIGESTIBLE, "IDS_NAME_NOT_DIGESTIBLE", name);
    if (holdsOther(password))
        ErrNamed(IDS_PASSWORD_NOT_DIGESTIBLE, "IDS_PASSWORD_NOT_DIGESTIBLE", name);
}

MemberBase::MemberBase(UserService* service, SharedMutex mutex)
    : m_pService(service), m_pMutex(std::move(mutex))
{}

MemberBase::MemberBase(UserService* service, SharedMutex mutex,
                       const Holdwell::CoPtrC<ZEPT::IProperties>& row)
    : m_pService(service), m_pMutex(std::move(mutex))
{
    m_ID = ZEPT::GetStringProperty(row, u"ID", StringW());
    m_Name = ZEPT::GetStringProperty(row, u"NAME", StringW());
    m_Descr = ZEPT::GetStringProperty(row, u"DESCR", StringW());
}

UserService& MemberBase::Service() const
{
    if (!m_pService)
        Faulter::ThrowException(u"The user or group '%s' is no longer held by its user service.",
                                IDKey(m_ID));
    return *m_pService;
}

template <class T>
void MemberBase::SetText_(T* self, StringW& field, const StringW& value, const char* file)
{
    Loomtrace::DbgThreadMutexLock lock(Mutex(), file, __LINE__);
    UserService& service = Service();
    if (Textura::StrCompareBinary(value.c_str(), value.Length(), field.c_str(), field.Length()) == 0)
        return;
    UserService::Transaction transaction(service.Transactions_());
    const StringW old = field;
    field = value;
    if (&field == &m_Name)
        service.Renamed_(self, old);
    service.MarkModified_(self);
    transaction.Commit();
}

template void MemberBase::SetText_(User*, StringW&, const StringW&, const char*);
template void MemberBase::SetText_(Group*, StringW&, const StringW&, const char*);

template <class T>
void NameListT<T>::Add(const Holdwell::CoPtr<T>& object)
{
    const std::u16string key = NameKey(object->GetNameText_());
    auto found = m_Index.find(key);
    if (found != m_Index.end()) {
        m_List.splice(m_List.end(), m_List, found->second);
        return;
    }
    m_List.push_back(object);
    m_Index.emplace(key, std::prev(m_List.end()));
}

template <class T>
void NameListT<T>::Remove(T* object, const StringW& name)
{
    auto found = m_Index.find(NameKey(name));
    if (found == m_Index.end() || found->second->Get() != object)
        return;
    m_List.erase(found->second);
    m_Index.erase(found);
}

template <class T>
bool NameListT<T>::Find(const StringW& name, Holdwell::CoPtr<T>& object) const
{
    auto found = m_Index.find(NameKey(name));
    if (found == m_Index.end())
        return false;
    object = *found->second;
    return true;
}

template class NameListT<User>;
template class NameListT<Group>;

} // namespace Private
} // namespace KelmarUser
