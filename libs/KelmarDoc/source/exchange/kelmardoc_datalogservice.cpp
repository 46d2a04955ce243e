#include <kelmardoc_clock.h>
#include <kelmardoc_datalogs.h>
#include <kelmardoc_session.h>

#include <Faulter_Errors.h>
#include <Holdwell_ComObj.h>
#include <Holdwell_MultiThreading.h>
#include <KelmarDef_LogonEvents.h>
#include <Loomtrace_ThreadDebugger.h>
#include <vosk_ServiceEnvironment.h>

namespace KelmarDoc {

namespace {

constexpr const char* kFile = "source\\kelmardoc_datalogs";

// The session's journal. The pointer to the write file is read and replaced under a
// lock of its own that is held only while the pointer is copied or exchanged, never
// while the write file's lock is waited for: request threads ask for the write file
// while logoff drops it. Everything else meets at the write file's lock.
class DataLogService : public Holdwell::UnknownImplBase,
                       public IDataLogService,
                       public KelmarDef::ILogonEvents
{
public:
    using Holdwell::UnknownImplBase::AddRef;
    using Holdwell::UnknownImplBase::QueryInterface;
    using Holdwell::UnknownImplBase::Release;

    explicit DataLogService(vosk::IServiceEnvironment* environment) : m_pEnvironment(environment) {}

    bool CanInitDataLogFile() override
    {
        const Holdwell::CoPtr<IDataLogWriteFile> file = WriteFile_();
        const Loomtrace::DbgThreadMutexLock lock(file.Get(), kFile, __LINE__);
        return !file.IsNull() && file->IsOpen();
    }

    Holdwell::CoPtr<IDataLogWriteFile> GetDataLogWriteFile() override { return WriteFile_(); }

    // The old journal keeps its closing tag; a new file that fails to open leaves the
    // write file closed and the new stamp in the connection definition.
    void InitDataLogFile() override
    {
        const Holdwell::CoPtr<IDataLogWriteFile> file = WriteFile_();
        const Loomtrace::DbgThreadMutexLock lock(file.Get(), kFile, __LINE__);
        if (file.IsNull() || !file->IsOpen())
            Faulter::ThrowAssertException("CanInitDataLogFile()", kFile, __LINE__);
        const Holdwell::CoPtr<ISession> session = m_pEnvironment->GetService<ISession>();
        file->Close();
        ConnectionDef definition = session->GetConnDef();
        definition.m_DataLogTimeStamp = GetCurrentDateTime();
        session->SetConnDef(definition);
        file->Open(definition.GetEffectiveDataLogFileName(), definition.m_strName);
    }

    void AfterLogon() override
    {
        const Holdwell::CoPtr<ISession> session = m_pEnvironment->GetService<ISession>();
        ConnectionDef definition = session->GetConnDef();
        if (!definition.m_bDataLogEnabled)
            return;
        const Holdwell::CoPtr<IDataLogWriteFile> old = WriteFile_();
        const Loomtrace::DbgThreadMutexLock lock(old.Get(), kFile, __LINE__);
        if (definition.m_DataLogTimeStamp.GetValue() == 0) {
            definition.m_DataLogTimeStamp = GetCurrentDateTime();
            session->SetConnDef(definition);
        }
        // Closed first: a caller still holding the old write file must not keep a
        // second writer on the same file, and the new one could not lock it.
        if (!old.IsNull())
            old->Close();
        const Holdwell::CoPtr<IDataLogWriteFile> file =
            CreateDataLogWriteFile(definition.GetEffectiveDataLogFileName(), definition.m_strName);
        Exchange_(file);
    }

    void AfterLogoff() override
    {
        const Holdwell::CoPtr<IDataLogWriteFile> old = Exchange_(Holdwell::CoPtr<IDataLogWriteFile>());
        const Loomtrace::DbgThreadMutexLock lock(old.Get(), kFile, __LINE__);
        if (!old.IsNull())
            old->Close();
    }

    void BeforeLogon() override {}
    void BeforeLogoff() override {}

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        if (Holdwell::AnswerInterface<IDataLogService>(iid, this, object) ||
            Holdwell::AnswerInterface<KelmarDef::ILogonEvents>(iid, this, object))
            return S_OK;
        *object = nullptr;
        return E_NOINTERFACE;
    }

private:
    Holdwell::CoPtr<IDataLogWriteFile> WriteFile_() const
    {
        const Holdwell::ThreadMutexLock lock(&m_PointerMutex, kFile, __LINE__);
        return m_pWriteFile;
    }

    // Answers the write file replaced.
    Holdwell::CoPtr<IDataLogWriteFile> Exchange_(const Holdwell::CoPtr<IDataLogWriteFile>& file)
    {
        const Holdwell::ThreadMutexLock lock(&m_PointerMutex, kFile, __LINE__);
        const Holdwell::CoPtr<IDataLogWriteFile> old = m_pWriteFile;
        m_pWriteFile = file;
        return old;
    }

    vosk::IServiceEnvironment* m_pEnvironment; // owns the service
    mutable Holdwell::ThreadMutex m_PointerMutex{true};
    Holdwell::CoPtr<IDataLogWriteFile> m_pWriteFile; // empty without journal
};

} // namespace

Holdwell::CoPtr<IDataLogService> CreateDataLogService(vosk::IServiceEnvironment* environment)
{
    return Holdwell::CoPtr<IDataLogService>(new Holdwell::UnknownImplT<DataLogService>(environment));
}

} // namespace KelmarDoc
