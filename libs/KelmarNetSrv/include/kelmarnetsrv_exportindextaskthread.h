// The index export task: exports the content of an open index into a file on the
// server (the index engine's ExportContent) on a thread of its own, for a client that
// follows it with "TaskStatus" and ends it with "TaskTerminate".
//
// The engine writes into a temporary file of its own and moves it over the path only
// at its end, so the path keeps whatever lay there until the export is complete; the
// task deletes nothing, also when it is ended before it completed.
//
// Progress, as "TaskStatus" reports it:
//
//   | state                      | min         | max                                  | current         |
//   |----------------------------|-------------|--------------------------------------|-----------------|
//   | before the engine's report | 0           | 1                                    | 0               |
//   | exporting                  | engine's    | 1 + the larger of engine's max, pos. | engine's pos.   |
//   | completed (file in place)  | engine's    | engine's                             | engine's max    |
//
// A client takes the export for done once current equals max, and then ends the task;
// until the file is in place the two never meet.
//
// A failure (of the engine, of the file) fails the task with code 4 and the text
// "Kelmar-Server experienced the following error(s) while index exporting:", two line
// breaks and the failure's message. A completed export waits at the lowest priority
// until it is terminated.
#pragma once

#include <kelmarnetsrv_clienttaskthread.h>

#include <Askwell_RequestInterfaces.h>
#include <Holdwell_CoPtr.h>
#include <Holdwell_ComObj.h>
#include <KelmarIdx_Enums.h>
#include <KelmarIdx_IndexInterfaces.h>
#include <Textura_String.h>
#include <vosk_Arrays.h>
#include <vosk_Progress.h>

#include <cstdint>
#include <mutex>

namespace KelmarNetSrv {

class ExportIndexTaskThread : public ClientTaskThread
{
public:
    // Suspended and registered; the section ids are copied from the set, in its order
    // (an empty set or none: every section).
    ExportIndexTaskThread(NetClientTokenPtr token, Holdwell::CoPtrC<KelmarIdx::IIndex> index,
                          KelmarIdx::ExportFormatType format, const Textura::StringT<char16_t>& fileName,
                          Holdwell::CoPtr<Askwell::IStringset> sectionIDs);

    // The engine's report, stored under the progress lock.
    void SetProgress(int minimum, int maximum, int current);
    // What the engine last reported (0, 0, 0 before its first report).
    void GetEngineProgress(std::int64_t& minimum, std::int64_t& maximum, std::int64_t& current);
    // The progress of the table above; the message is left as passed.
    void GetProgress(std::int64_t& minimum, std::int64_t& maximum, std::int64_t& current,
                     Textura::StringT<char16_t>& message) override;

    const Textura::StringT<char16_t>& GetFileName() const { return m_FileName; }
    const vosk::ArrayT<Textura::StringT<char16_t>>& GetSectionIDs() const { return m_SectionIDs; }
    bool IsCompleted();

protected:
    ~ExportIndexTaskThread() override;

    // Lets the index go, then the base's; no file is touched.
    void DoAfterExecute() override;
    void DoExecute() override;

private:
    Holdwell::CoPtrC<KelmarIdx::IIndex> m_pIndex;
    KelmarIdx::ExportFormatType m_Format;
    Textura::StringT<char16_t> m_FileName;
    vosk::ArrayT<Textura::StringT<char16_t>> m_SectionIDs;
    // Guards the engine's values and the completion, which "TaskStatus" reads together.
    std::mutex m_ProgressLock;
    std::int64_t m_nCurrent = 0;
    std::int64_t m_nMinimum = 0;
    std::int64_t m_nMaximum = 0;
    bool m_bCompleted = false;
};

// The engine's progress channel into its task. The task outlives it: the export that
// holds it runs on the task's thread.
class ExportProgress : public Holdwell::UnknownImplBase, public vosk::IProgress
{
public:
    explicit ExportProgress(ExportIndexTaskThread* task) : m_pTask(task) {}

    using Holdwell::UnknownImplBase::AddRef;
    using Holdwell::UnknownImplBase::QueryInterface;
    using Holdwell::UnknownImplBase::Release;

    // Listeners are not asked: the task's termination is the one way to stop.
    void AddProgressEvents(Holdwell::CoPtr<vosk::IProgressEvents>) override {}
    bool IsInterrupted() override;
    int GetMaxPosition() override;
    int GetMinPosition() override;
    int GetPosition() override;
    void SetRange(int minPosition, int maxPosition, int position) override;
    void RemoveProgressEvents(Holdwell::CoPtr<vosk::IProgressEvents>) override {}
    void SetMessage(Textura::StringT<char16_t>) override {}
    // Keeps the task's min and max; the position is stored as given.
    void SetPosition(int& position) override;

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override;

private:
    ExportIndexTaskThread* m_pTask;
};

} // namespace KelmarNetSrv
