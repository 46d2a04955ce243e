// One hive as this process sees it: the tree last read from its file with this
// process's unwritten value changes applied on top.
//
// Every member but the constructor needs Mutex() held. The file is only written
// under an exclusive flock of "<root>.lock" beside it, after re-reading the file if
// its stamp changed, so writers in several processes serialise and each write
// starts from the latest file plus the writer's own pending changes.
#pragma once

#include "hive_format.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace platform::hive {

// Folded names from the root to a key, and the key's id.
struct KeyPath
{
    std::vector<std::u16string> names;
    std::uint64_t id = 0;
};

class Hive
{
public:
    Hive(std::string directory, std::string rootName);

    std::mutex& Mutex() { return mutex_; }

    // Brings the tree up to date with the file: re-reads it when another process
    // replaced it and replays the pending changes. 1009 for a corrupt file.
    std::uint32_t Refresh();

    Key& Root() { return *root_; }

    // The key at `path` if it still is the key with that id, else null (deleted).
    Key* Resolve(const KeyPath& path);

    // Value changes: applied now, written at the next Flush or Commit.
    void SetValue(const KeyPath& path, Value value);
    void DeleteValue(const KeyPath& path, const std::u16string& folded);

    // Under the file lock: refresh, apply `change` (which must leave the tree as it
    // was when it fails), write the file with every pending change. When the write
    // fails the tree is re-read at the next call, so a failed change leaves no trace.
    std::uint32_t Commit(const std::function<std::uint32_t(Key& root)>& change);

    // Writes the pending changes, if any.
    std::uint32_t Flush();
    bool HasPending() const { return !pending_.empty(); }

    const std::string& FilePath() const { return path_; }

private:
    struct PendingWrite
    {
        KeyPath key;
        bool erase = false;
        Value value; // for an erase only the folded name counts
    };

    static void Apply(Key& root, const PendingWrite& write);
    std::uint32_t WriteFile(std::uint64_t stamp);
    void RemoveStaleTemporaries();

    std::mutex mutex_;
    std::string directory_;
    std::string rootName_;
    std::string path_;
    std::string lockPath_;
    std::unique_ptr<Key> root_;
    std::uint64_t stamp_ = 0; // of the file last read or written; 0: no file
    bool loaded_ = false;
    std::vector<PendingWrite> pending_;
};

// 100-ns ticks since 1601 of the current wall-clock time.
std::uint64_t FileTimeNow();
std::uint64_t RandomId();

// The calling thread's detail text for RegGetLastErrorDetail.
std::string& ErrorDetail();

// Called while a hive file is being written, after the first half of the temporary
// file: lets a test stop the process in the middle of a write. Null: none.
using WriteHook = void (*)();
void SetWriteHook(WriteHook hook);

} // namespace platform::hive
