// Database failures: the provider's error list of a connection (IErrors, read afresh
// on every call) and the error information the database layer raises for its own
// failures (DBExceptionInfo).
#pragma once

#include <Faulter_ExceptionInfo.h>
#include <Holdwell_CoPtr.h>
#include <Holdwell_ComObj.h>
#include <Holdwell_DPtr.h>
#include <Textura_String.h>

#include <platform/com.h>
#include <platform/dataaccess.h>

namespace Tablora {

// The provider's error list of a connection. Indices are 0-based; an index outside
// the list raises the provider's item-not-found error. Texts the provider left out
// are empty.
struct IErrors : public IUnknown
{
    virtual int GetCount() = 0;
    virtual Textura::StringT<char16_t> GetDescription(int index) = 0;
    virtual int GetErrorNumber(int index) = 0;
    virtual int GetNativeErrorNumber(int index) = 0;
    virtual Textura::StringT<char16_t> GetSource(int index) = 0;
    // The five-character SQL state ("42P01", "23000" ...).
    virtual Textura::StringT<char16_t> GetSQLState(int index) = 0;

protected:
    ~IErrors() = default;
};

// What a DBErrors asks of the connection it lives in: the connection's controlling
// IUnknown (its identity) and the data-access connection whose errors it reads.
class IErrorsOwner_
{
public:
    virtual IUnknown* GetControllingUnknown_() = 0;
    virtual Holdwell::CoPtr<ADOConnection> GetADOConnection_() = 0;

protected:
    ~IErrorsOwner_() = default;
};

// The IErrors of a connection, made by the connection and living inside it: its
// IUnknown is the connection's, so a counted IErrors keeps the connection alive.
// It keeps no copy of the errors.
class DBErrors : public IErrors
{
public:
    explicit DBErrors(IErrorsOwner_* connection);
    virtual ~DBErrors() = default;
    DBErrors(const DBErrors&) = delete;
    DBErrors& operator=(const DBErrors&) = delete;

    HRESULT QueryInterface(REFIID iid, void** object) override { return m_outer.QueryInterface(iid, object); }
    std::uint32_t AddRef() override { return m_outer.AddRef(); }
    std::uint32_t Release() override { return m_outer.Release(); }

    int GetCount() override;
    Textura::StringT<char16_t> GetDescription(int index) override;
    int GetErrorNumber(int index) override;
    int GetNativeErrorNumber(int index) override;
    Textura::StringT<char16_t> GetSource(int index) override;
    Textura::StringT<char16_t> GetSQLState(int index) override;

    // The connection's Errors collection, and one entry of it.
    Holdwell::CoPtr<IUnknown> GetErrors();
    Holdwell::CoPtr<IUnknown> GetError(int index);

private:
    Holdwell::CoPtr<ADOError> Entry(int index);

    Holdwell::AggregatedUnknown m_outer;
    IErrorsOwner_* m_connection; // the owner; not counted
};

// Destroys a DBErrors in the library that made it; null is ignored.
void Delete_DBErrors(const DBErrors* errors);

using DBErrorsPtr = Holdwell::DPtr<DBErrors, Holdwell::DeleteFunc<DBErrors, &Delete_DBErrors>>;

// The error information of the database layer. Raise one with
// Faulter::ThrowInformativeException.
class DBExceptionInfo : public Faulter::CountedImplT<Faulter::IExceptionInfo>
{
public:
    explicit DBExceptionInfo(const char* message);
    explicit DBExceptionInfo(const Textura::StringT<char>& message);
    // A copy of the other information's message; an empty reference gives an empty
    // message. The other object is not kept.
    explicit DBExceptionInfo(const zunt::Pointers::RefPtr<Faulter::IExceptionInfo>& other);

    const char* GetMessage() const override { return m_message.IsEmpty() ? "" : m_message.c_str(); }
    int GetMessage(char* buffer, int length) const override;
    int GetMessageLength() const override { return m_message.Length(); }
    bool IsAbortException() const override { return false; }
    // Database Exception = '<message>', narrow, without a line end.
    void Write(Faulter::WriteStreamPtr stream) const override;

    int GetRefCount() const { return GetRefCount_(); }

private:
    Textura::StringT<char> m_message;
};

} // namespace Tablora

PLATFORM_DEFINE_UUID(Tablora::IErrors, 0xEFD1A0C7, 0x5587, 0x4EFB, 0x93, 0x03, 0x26, 0xC3, 0x54, 0x11, 0xE0,
                     0xCF);
