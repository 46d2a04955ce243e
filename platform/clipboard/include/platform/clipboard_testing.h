// For tests: a fresh, empty clipboard for the lifetime of an object, and a clipboard
// that another thread holds open.
#pragma once

#include "platform/clipboard.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace platform {

// Installs an empty in-memory backend, and puts the previous one back at the end.
class TemporaryClipboard
{
public:
    TemporaryClipboard() : backend_(CreateMemoryClipboardBackend())
    {
        previous_ = SetClipboardBackend(backend_);
        if (!previous_)
            throw std::runtime_error("the clipboard is open");
    }
    ~TemporaryClipboard()
    {
        while (CloseClipboard()) {
        }
        SetClipboardBackend(previous_);
    }
    TemporaryClipboard(const TemporaryClipboard&) = delete;
    TemporaryClipboard& operator=(const TemporaryClipboard&) = delete;

    // What the desktop sees of the clipboard, and where a test puts what another
    // program copied.
    IClipboardBackend& Backend() { return *backend_; }

private:
    std::shared_ptr<IClipboardBackend> backend_;
    std::shared_ptr<IClipboardBackend> previous_;
};

// A thread that opens the clipboard and holds it until the object ends.
class ClipboardHeldElsewhere
{
public:
    ClipboardHeldElsewhere()
    {
        thread_ = std::thread([this] {
            const bool opened = OpenClipboard(nullptr);
            std::unique_lock lock(mutex_);
            state_ = opened ? State::Holding : State::Failed;
            changed_.notify_all();
            changed_.wait(lock, [this] { return state_ == State::Releasing; });
            lock.unlock();
            if (opened)
                CloseClipboard();
        });
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return state_ != State::Starting; });
        if (state_ == State::Failed) {
            state_ = State::Releasing;
            changed_.notify_all();
            lock.unlock();
            thread_.join();
            throw std::runtime_error("the clipboard could not be opened");
        }
    }
    ~ClipboardHeldElsewhere()
    {
        {
            std::lock_guard lock(mutex_);
            state_ = State::Releasing;
        }
        changed_.notify_all();
        thread_.join();
    }
    ClipboardHeldElsewhere(const ClipboardHeldElsewhere&) = delete;
    ClipboardHeldElsewhere& operator=(const ClipboardHeldElsewhere&) = delete;

private:
    enum class State
    {
        Starting,
        Holding,
        Failed,
        Releasing
    };

    std::mutex mutex_;
    std::condition_variable changed_;
    State state_ = State::Starting;
    std::thread thread_;
};

} // namespace platform
