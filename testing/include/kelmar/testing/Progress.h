// A progress receiver that writes down what an operation tells it, for tests of
// long operations that take a vosk::IProgress.
#pragma once

#include <vosk_Progress.h>

#include <Holdwell_ComObj.h>

#include <string>
#include <vector>

namespace KelmarTest {

// Writes down "range a..b@p", "position p" and "message <text>" (its ASCII
// characters); interrupted once `interruptAt` look-ups of IsInterrupted have passed
// (never when negative). Made with Holdwell::UnknownImplT.
class RecordingProgress : public Holdwell::UnknownImplBase, public vosk::IProgress
{
public:
    using Holdwell::UnknownImplBase::AddRef;
    using Holdwell::UnknownImplBase::QueryInterface;
    using Holdwell::UnknownImplBase::Release;

    void AddProgressEvents(Holdwell::CoPtr<vosk::IProgressEvents>) override {}
    bool IsInterrupted() override { return interruptAt >= 0 && m_nAsked++ >= interruptAt; }
    int GetMaxPosition() override { return m_nMax; }
    int GetMinPosition() override { return m_nMin; }
    int GetPosition() override { return m_nPosition; }
    void SetRange(int minPosition, int maxPosition, int position) override
    {
        m_nMin = minPosition;
        m_nMax = maxPosition;
        m_nPosition = position;
        log.push_back("range " + std::to_string(minPosition) + ".." + std::to_string(maxPosition) + "@" +
                      std::to_string(position));
    }
    void RemoveProgressEvents(Holdwell::CoPtr<vosk::IProgressEvents>) override {}
    void SetMessage(Textura::StringT<char16_t> message) override
    {
        std::string text;
        for (int i = 0; i < message.Length(); ++i)
            text += message[i] < 0x80 ? static_cast<char>(message[i]) : '?';
        log.push_back("message " + text);
    }
    void SetPosition(int& position) override
    {
        m_nPosition = position;
        log.push_back("position " + std::to_string(position));
    }

    std::vector<std::string> log;
    int interruptAt = -1;

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        if (Holdwell::AnswerInterface<vosk::IProgress>(iid, this, object))
            return S_OK;
        *object = nullptr;
        return E_NOINTERFACE;
    }

private:
    int m_nMin = 0;
    int m_nMax = 0;
    int m_nPosition = 0;
    int m_nAsked = 0;
};

} // namespace KelmarTest
