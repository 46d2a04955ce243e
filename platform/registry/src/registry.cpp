// Handles and the registry calls on top of the hives.
//
// A handle names a key by its path of folded names from the hive root plus the
// key's id, and is resolved again on every call: a key deleted meanwhile (here or
// by another process) no longer resolves and the call answers 1018.
#include "platform/registry.h"

#include "hive_store.h"
#include "platform/syserror.h"
#include "platform/user.h"

#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>
#include <unordered_map>

#include <unistd.h>

namespace platform {

namespace {

using hive::Hive;
using hive::Key;
using hive::KeyPath;
using hive::Value;

// Serves the registry calls by turning a handle into a hive, a path of folded names and a set of
// rights, then working on that hive's in-memory tree. Calls that read or change a key check their
// arguments first, then let KeyCall find the handle, test the rights, lock the hive, refresh it
// and resolve the key; the lock is held while the key's node is in use. Value changes stay in
// memory until a flush, while creating and deleting keys goes through Hive::Commit, which writes
// the file at once. The hive set, the handle table and each hive have their own mutex, and this
// code takes none of them while holding another.
constexpr const char* kRootNames[] = {"HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER",     "HKEY_LOCAL_MACHINE",
                                      "HKEY_USERS",        "HKEY_PERFORMANCE_DATA", "HKEY_CURRENT_CONFIG",
                                      "HKEY_DYN_DATA"};

// The result indexes kRootNames, so the order of that array must follow the handle values:
// 0x80000002 gives 2, which is "HKEY_LOCAL_MACHINE". Anything outside the seven values gives -1
// and is treated as a handle from the table.
int RootIndex(HKEY key)
{
    auto v = reinterpret_cast<std::uintptr_t>(key);
    return v >= 0x80000000u && v <= 0x80000006u ? static_cast<int>(v - 0x80000000u) : -1;
}

// The hives of every registry folder used so far; pending writes are flushed at exit.
class HiveSet
{
public:
    static HiveSet& Instance()
    {
        static HiveSet set;
        return set;
    }

    // One Hive exists per folder and root, so every handle to it shares the same tree, mutex and
    // pending changes. The folder is worked out again on each call: when the environment changes,
    // later calls on a root use another hive, while handles already open keep theirs through their
    // shared_ptr.
    std::uint32_t Get(int root, std::shared_ptr<Hive>& out)
    {
        std::string directory = RegistryDirectory();
        if (directory.empty()) {
            hive::ErrorDetail() =
                "no registry folder: neither KELMAR_REGISTRY_DIR, XDG_CONFIG_HOME nor a home "
                "folder is known";
            return err::PathNotFound;
        }
        std::lock_guard guard(mutex_);
        // A root name holds no line break, so the last one in the map key always separates the
        // folder from the root name.
        std::shared_ptr<Hive>& slot = hives_[directory + '\n' + kRootNames[root]];
        if (!slot)
            slot = std::make_shared<Hive>(directory, kRootNames[root]);
        out = slot;
        return 0;
    }

    // Runs when the function-local static is destroyed, that is on a return from main or
    // std::exit, but not after ::_exit or a fatal signal; values still pending then are lost.
    ~HiveSet()
    {
        for (auto& [name, hive] : hives_) {
            std::lock_guard guard(hive->Mutex());
            hive->Flush();
        }
    }

private:
    std::mutex mutex_;
    std::map<std::string, std::shared_ptr<Hive>> hives_;
};

// What a handle stands for. It is not changed once it is in the table, so threads can read it
// without a lock. For a hive's root the path has no names.
struct OpenKey
{
    std::shared_ptr<Hive> hive;
    KeyPath path;
    REGSAM access = 0;
};
using OpenKeyPtr = std::shared_ptr<const OpenKey>;

class HandleTable
{
public:
    static HandleTable& Instance()
    {
        static HandleTable table;
        return table;
    }

    // Values go up in steps of 4 from 0x10000 and next_ never steps back on a close, so a stale
    // handle does not soon come to mean another key. After 0x7FFFFFFC the next value would be
    // 0x80000000, which RootIndex takes for a root, so counting goes on at 0x80000100.
    HKEY Add(OpenKeyPtr key)
    {
        std::lock_guard guard(mutex_);
        std::uintptr_t value = next_;
        next_ += 4;
        if (next_ >= 0x80000000u && next_ < 0x80000100u)
            next_ = 0x80000100u; // never hand out a predefined root's value
        keys_.emplace(value, std::move(key));
        return reinterpret_cast<HKEY>(value);
    }

    // Returns a shared owner instead of a reference: another thread may close the handle during
    // the call, and the OpenKey and its hive must outlive that.
    OpenKeyPtr Find(HKEY key)
    {
        std::lock_guard guard(mutex_);
        auto it = keys_.find(reinterpret_cast<std::uintptr_t>(key));
        return it == keys_.end() ? nullptr : it->second;
    }

    // Lookup and erase happen under one lock, so of two threads closing the same handle one gets
    // the entry and the other gets null.
    OpenKeyPtr Remove(HKEY key)
    {
        std::lock_guard guard(mutex_);
        auto it = keys_.find(reinterpret_cast<std::uintptr_t>(key));
        if (it == keys_.end())
            return nullptr;
        OpenKeyPtr open = std::move(it->second);
        keys_.erase(it);
        return open;
    }

private:
    std::mutex mutex_;
    std::unordered_map<std::uintptr_t, OpenKeyPtr> keys_;
    std::uintptr_t next_ = 0x10000;
};

// Starts every call: the detail text belongs to the last call only.
void BeginCall()
{
    hive::ErrorDetail().clear();
}

// A root is never in the table. It gets a fresh OpenKey with an empty path and full access on each
// call, which is why roots need no opening and cannot be closed for good.
std::uint32_t Acquire(HKEY key, OpenKeyPtr& out)
{
    int root = RootIndex(key);
    if (root < 0) {
        out = HandleTable::Instance().Find(key);
        return out ? 0 : err::InvalidHandle;
    }
    auto open = std::make_shared<OpenKey>();
    if (std::uint32_t rc = HiveSet::Instance().Get(root, open->hive))
        return rc;
    open->access = KEY_ALL_ACCESS;
    out = std::move(open);
    return 0;
}

// Needs the hive's mutex: refreshes the hive and finds the handle's key.
std::uint32_t Locate(const OpenKey& open, Key*& key)
{
    // Refresh has to come first because it may replace the whole tree. For the same reason a Key
    // pointer is good only until the next refresh and only while the mutex is held.
    if (std::uint32_t rc = open.hive->Refresh())
        return rc;
    key = open.hive->Resolve(open.path);
    return key ? 0 : err::KeyDeleted;
}

// The common start of a call on a handle: finds it, checks that its access grants
// `needed`, locks its hive, brings the hive up to date and finds the handle's key.
struct KeyCall
{
    OpenKeyPtr open;
    // Declared after `open` so that it is destroyed before it: the mutex lives in the hive that
    // `open` keeps alive and must be released first.
    std::unique_lock<std::mutex> lock;
    Key* node = nullptr;

    std::uint32_t Begin(HKEY key, REGSAM needed)
    {
        if (std::uint32_t rc = Acquire(key, open))
            return rc;
        // Every needed bit must be granted, one of several is not enough. With `needed` 0 any
        // valid handle passes, whatever its rights.
        if ((open->access & needed) != needed)
            return err::AccessDenied;
        lock = std::unique_lock(open->hive->Mutex());
        return Locate(*open, node);
    }
};

// Replaces the generic bits by the specific key rights they stand for. The final mask drops the
// generic bits and anything else outside KEY_ALL_ACCESS, so KeyCall::Begin can compare plain bits.
// A `desired` of 0 is not refused: such a handle can read no values but still serves as the base
// for opening sub-keys.
REGSAM GrantedAccess(REGSAM desired)
{
    REGSAM access = desired;
    if (desired & (GENERIC_ALL | MAXIMUM_ALLOWED))
        access |= KEY_ALL_ACCESS;
    if (desired & GENERIC_READ)
        access |= KEY_READ;
    if (desired & GENERIC_WRITE)
        access |= KEY_WRITE;
    if (desired & GENERIC_EXECUTE)
        access |= KEY_EXECUTE;
    return access & KEY_ALL_ACCESS;
}

// Splits a sub-key path at backslashes. A leading backslash or an empty part is
// 161; one trailing backslash is accepted.
std::uint32_t SplitPath(const char16_t* text, std::vector<std::u16string>& parts)
{
    parts.clear();
    // No text means the key itself, reported as success with no parts; callers test parts.empty()
    // for this.
    if (!text || !*text)
        return 0;
    std::u16string_view rest(text);
    if (rest.front() == u'\\')
        return err::BadPathname;
    // Only one backslash is removed, and the front check above ensures that something remains.
    // "A\B\" gives A and B, while "A\\" still ends in a backslash afterwards and fails on the
    // empty part.
    if (rest.back() == u'\\')
        rest.remove_suffix(1);
    while (true) {
        // For the last part find gives npos, and substr(0, npos) is then the whole rest.
        std::size_t slash = rest.find(u'\\');
        std::u16string_view part = rest.substr(0, slash);
        if (part.empty())
            return err::BadPathname;
        if (part.size() > kRegMaxKeyNameLength)
            return err::InvalidParameter;
        parts.emplace_back(part);
        // Limits only the parts given here. RegCreateKeyEx also counts the levels above the
        // handle's key, since it is the call that can make the tree deeper.
        if (parts.size() > kRegMaxDepth)
            return err::InvalidParameter;
        if (slash == std::u16string_view::npos)
            return 0;
        rest.remove_prefix(slash + 1);
    }
}

// A null name and an empty one are the same value, the key's unnamed default value.
std::u16string_view NameOf(const char16_t* name)
{
    return name ? std::u16string_view(name) : std::u16string_view();
}

// On entry `room` counts characters including the terminator, on success it returns the length
// without it: "K" needs a room of 2 and reports 1. When the buffer is too small neither it nor
// `room` is touched, so the caller learns the size it needs from RegQueryInfoKey.
bool CopyName(const std::u16string& name, char16_t* buffer, std::uint32_t* room)
{
    if (name.size() + 1 > *room)
        return false;
    std::copy(name.begin(), name.end(), buffer);
    buffer[name.size()] = u'\0';
    *room = static_cast<std::uint32_t>(name.size());
    return true;
}

// Keys have no class here: an empty one is reported.
void ReportNoClass(char16_t* className, std::uint32_t* classLength)
{
    // Callers have already refused a class buffer without a length, so there is nothing to do when
    // the length is null.
    if (classLength) {
        if (className && *classLength > 0)
            className[0] = u'\0';
        *classLength = 0;
    }
}

// Copies value data under the buffer rules of RegQueryValueEx / RegEnumValue.
std::uint32_t CopyData(const Value& value, std::uint32_t* type, std::uint8_t* data, std::uint32_t* size)
{
    // The type is set before the size is looked at, so it is valid on MoreData as well.
    if (type)
        *type = value.type;
    // Without a size the call only asks for the type, or whether the value exists. With a size but
    // no buffer it falls through below and reports the size needed.
    if (!size)
        return 0;
    auto needed = static_cast<std::uint32_t>(value.data.size());
    // Nothing is copied in part: the caller gets the needed size and an untouched buffer, and can
    // call again with a larger one.
    if (data && *size < needed) {
        *size = needed;
        return err::MoreData;
    }
    // Empty data is skipped because an empty vector may hand memcpy a null pointer.
    if (data && needed)
        std::memcpy(data, value.data.data(), needed);
    *size = needed;
    return 0;
}

// The key a delete names: `parts` below the handle's key, or the handle's key
// itself when `parts` is empty. Sets the parent and the target's folded name.
std::uint32_t FindTarget(Hive& hive, const OpenKey& open, const std::vector<std::u16string>& parts,
                         Key*& parent, std::u16string& folded)
{
    Key* key = hive.Resolve(open.path);
    if (!key)
        return err::KeyDeleted;
    if (parts.empty()) {
        if (open.path.names.empty())
            return err::AccessDenied; // a hive's root cannot go
        // Walks to the last name but one: for the path a, b, c the parent is b and the folded name
        // is c. Resolve has just found the key along this path, so no step can give null.
        parent = &hive.Root();
        for (std::size_t i = 0; i + 1 < open.path.names.size(); ++i)
            parent = parent->FindSubKey(open.path.names[i]);
        folded = open.path.names.back();
        return 0;
    }
    // Stops one part short, so for "X\Y" the parent is X and the folded name is that of Y. A
    // missing level here, or a missing target below, is FileNotFound.
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        key = key->FindSubKey(hive::FoldName(parts[i]));
        if (!key)
            return err::FileNotFound;
    }
    parent = key;
    folded = hive::FoldName(parts.back());
    return parent->FindSubKey(folded) ? 0 : err::FileNotFound;
}

} // namespace

// The first source that applies wins. The override is taken as it is, XDG_CONFIG_HOME counts only
// when it is an absolute path, and the home folder comes last. An empty result means no folder is
// known, which HiveSet::Get turns into PathNotFound.
std::string RegistryDirectory()
{
    if (const char* dir = std::getenv("KELMAR_REGISTRY_DIR"); dir && *dir)
        return dir;
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config == '/')
        return std::string(config) + "/kelmar/registry";
    const std::string homeDir = HomeFolder();
    return homeDir.empty() ? std::string() : homeDir + "/.config/kelmar/registry";
}

// Leaves out BeginCall on purpose of its result: it would erase the very text it returns.
std::string RegGetLastErrorDetail()
{
    return hive::ErrorDetail();
}

LSTATUS RegOpenKeyEx(HKEY key, const char16_t* subKey, std::uint32_t options, REGSAM desired, HKEY* result)
{
    BeginCall();
    if (!result)
        return err::InvalidParameter;
    *result = nullptr;
    // REG_OPTION_OPEN_LINK is accepted and has no further effect here; any other option bit is
    // refused.
    if (options & ~REG_OPTION_OPEN_LINK)
        return err::InvalidParameter;
    std::vector<std::u16string> parts;
    if (std::uint32_t rc = SplitPath(subKey, parts))
        return rc;
    auto open = std::make_shared<OpenKey>();
    {
        KeyCall parent;
        // No rights are needed on the base handle, and the new handle gets what `desired` asks for
        // rather than a share of the base's rights.
        if (std::uint32_t rc = parent.Begin(key, 0))
            return rc;
        *open = *parent.open;
        open->access = GrantedAccess(desired);
        Key* node = parent.node;
        for (const std::u16string& part : parts) {
            std::u16string folded = hive::FoldName(part);
            node = node->FindSubKey(folded);
            if (!node)
                return err::FileNotFound;
            // The names are added behind the base key's own path, so the new handle resolves from
            // the hive's root and does not depend on the base handle staying open.
            open->path.names.push_back(std::move(folded));
        }
        // With the id stored, a key that is deleted and created again under the same name is not
        // taken for this one.
        open->path.id = node->id;
    }
    *result = HandleTable::Instance().Add(std::move(open));
    return 0;
}

LSTATUS RegCreateKeyEx(HKEY key, const char16_t* subKey, std::uint32_t reserved, const char16_t* className,
                       std::uint32_t options, REGSAM desired, const void* security, HKEY* result,
                       std::uint32_t* disposition)
{
    BeginCall();
    if (!result)
        return err::InvalidParameter;
    *result = nullptr;
    if (reserved != 0 || options != REG_OPTION_NON_VOLATILE)
        return err::InvalidParameter;
    std::vector<std::u16string> parts;
    if (std::uint32_t rc = SplitPath(subKey, parts))
        return rc;
    auto open = std::make_shared<OpenKey>();
    bool created = false;
    {
        KeyCall parent;
        if (std::uint32_t rc = parent.Begin(key, 0))
            return rc;
        const KeyPath& above = parent.open->path;
        // `above` is the base key's depth: a base 10 levels down leaves room for kRegMaxDepth - 10
        // parts.
        if (above.names.size() + parts.size() > kRegMaxDepth)
            return err::InvalidParameter;
        *open = *parent.open;
        open->access = GrantedAccess(desired);
        for (const std::u16string& part : parts)
            open->path.names.push_back(hive::FoldName(part));
        Key* node = parent.node;
        // A first walk without the file lock. When every level exists the call is a plain open,
        // which writes nothing and does not need KEY_CREATE_SUB_KEY.
        for (std::size_t i = 0; node && i < parts.size(); ++i)
            node = node->FindSubKey(open->path.names[above.names.size() + i]);
        if (node) {
            open->path.id = node->id;
        } else {
            if (!(parent.open->access & KEY_CREATE_SUB_KEY))
                return err::AccessDenied;
            Hive& hive = *open->hive;
            std::uint32_t rc = hive.Commit([&](Key&) -> std::uint32_t {
                // Commit may have re-read the file, so the nodes found before are no longer usable
                // and the walk starts again from the path. This is also the only point where the
                // change can fail, and the tree is still untouched then, as Commit requires.
                Key* at = hive.Resolve(above);
                if (!at)
                    return err::KeyDeleted;
                std::uint64_t now = hive::FileTimeNow();
                for (std::size_t i = 0; i < parts.size(); ++i) {
                    const std::u16string& folded = open->path.names[above.names.size() + i];
                    // Another process may have created this level between the first walk and the
                    // file lock. It is then used as it is, and if that holds for all levels the
                    // caller is told that an existing key was opened.
                    Key* next = at->FindSubKey(folded);
                    if (!next) {
                        auto fresh = std::make_unique<Key>();
                        // The key keeps the spelling the caller used, while the map is keyed by
                        // the folded name that lookups use.
                        fresh->name = parts[i];
                        fresh->id = hive::RandomId();
                        fresh->lastWrite = now;
                        next = fresh.get();
                        at->subKeys.emplace(folded, std::move(fresh));
                        at->lastWrite = now;
                        created = true;
                    }
                    at = next;
                }
                open->path.id = at->id;
                return 0;
            });
            if (rc)
                return rc;
        }
    }
    // Reached only after a successful commit, so a failed write never reports a new key.
    if (disposition)
        *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    *result = HandleTable::Instance().Add(std::move(open));
    return 0;
}

// The handle leaves the table before the flush, so it is gone even when the flush fails and its
// error is returned. The key is not resolved, so a handle to a deleted key can still be closed.
// The flush covers the whole hive, including changes made through other handles.
LSTATUS RegCloseKey(HKEY key)
{
    BeginCall();
    OpenKeyPtr open;
    if (RootIndex(key) >= 0) {
        if (std::uint32_t rc = Acquire(key, open)) // a root stays open; its writes are flushed
            return rc;
    } else if (!(open = HandleTable::Instance().Remove(key))) {
        return err::InvalidHandle;
    }
    std::lock_guard guard(open->hive->Mutex());
    return open->hive->Flush();
}

// Needs no access right and does not look for the key, since the flush concerns the hive and not
// one key.
LSTATUS RegFlushKey(HKEY key)
{
    BeginCall();
    OpenKeyPtr open;
    if (std::uint32_t rc = Acquire(key, open))
        return rc;
    std::lock_guard guard(open->hive->Mutex());
    return open->hive->Flush();
}

LSTATUS RegQueryValueEx(HKEY key, const char16_t* valueName, std::uint32_t* reserved, std::uint32_t* type,
                        std::uint8_t* data, std::uint32_t* dataSize)
{
    BeginCall();
    if (reserved || (data && !dataSize))
        return err::InvalidParameter;
    KeyCall call;
    if (std::uint32_t rc = call.Begin(key, KEY_QUERY_VALUE))
        return rc;
    Key* node = call.node;
    const Value* value = node->FindValue(hive::FoldName(NameOf(valueName)));
    if (!value)
        return err::FileNotFound;
    return CopyData(*value, type, data, dataSize);
}

LSTATUS RegSetValueEx(HKEY key, const char16_t* valueName, std::uint32_t reserved, std::uint32_t type,
                      const std::uint8_t* data, std::uint32_t dataSize)
{
    BeginCall();
    std::u16string_view name = NameOf(valueName);
    // Null data is fine with a size of 0 and stores an empty value. The type is stored without a
    // check, and the data is kept byte for byte, with no terminator added to strings.
    if (reserved != 0 || (!data && dataSize) || name.size() > kRegMaxValueNameLength ||
        dataSize > kRegMaxValueSize)
        return err::InvalidParameter;
    KeyCall call;
    if (std::uint32_t rc = call.Begin(key, KEY_SET_VALUE))
        return rc;
    Value value;
    value.name = name;
    value.folded = hive::FoldName(name);
    value.type = type;
    value.data.assign(data, data + dataSize);
    // SetValue reports nothing back; that the key exists was settled by Begin, under the same
    // lock.
    call.open->hive->SetValue(call.open->path, std::move(value));
    return 0;
}

LSTATUS RegDeleteValue(HKEY key, const char16_t* valueName)
{
    BeginCall();
    KeyCall call;
    if (std::uint32_t rc = call.Begin(key, KEY_SET_VALUE))
        return rc;
    Key* node = call.node;
    std::u16string folded = hive::FoldName(NameOf(valueName));
    // DeleteValue gives no result, so a missing value has to be noticed here.
    if (!node->FindValue(folded))
        return err::FileNotFound;
    call.open->hive->DeleteValue(call.open->path, folded);
    return 0;
}

LSTATUS RegEnumKeyEx(HKEY key, std::uint32_t index, char16_t* name, std::uint32_t* nameLength,
                     std::uint32_t* reserved, char16_t* className, std::uint32_t* classLength,
                     std::uint64_t* lastWriteTime)
{
    BeginCall();
    if (!name || !nameLength || reserved || (className && !classLength))
        return err::InvalidParameter;
    KeyCall call;
    if (std::uint32_t rc = call.Begin(key, KEY_ENUMERATE_SUB_KEYS))
        return rc;
    Key* node = call.node;
    if (index >= node->subKeys.size())
        return err::NoMoreItems;
    // The index is a position in the map at this moment. Deleting the sub-key at index 0 moves the
    // next one to 0, so a caller that deletes while enumerating should keep asking for 0 or count
    // down.
    const Key& sub = *std::next(node->subKeys.begin(), index)->second;
    if (!CopyName(sub.name, name, nameLength))
        return err::MoreData;
    ReportNoClass(className, classLength);
    if (lastWriteTime)
        *lastWriteTime = sub.lastWrite;
    return 0;
}

LSTATUS RegEnumValue(HKEY key, std::uint32_t index, char16_t* valueName, std::uint32_t* valueNameLength,
                     std::uint32_t* reserved, std::uint32_t* type, std::uint8_t* data,
                     std::uint32_t* dataSize)
{
    BeginCall();
    if (!valueName || !valueNameLength || reserved || (data && !dataSize))
        return err::InvalidParameter;
    KeyCall call;
    if (std::uint32_t rc = call.Begin(key, KEY_QUERY_VALUE))
        return rc;
    Key* node = call.node;
    if (index >= node->values.size())
        return err::NoMoreItems;
    const Value& value = node->values[index];
    // The name is copied before the data. If the data buffer then proves too small, the name
    // length has already been replaced by the actual length, and the caller must set it to the
    // buffer's room again before retrying.
    if (!CopyName(value.name, valueName, valueNameLength))
        return err::MoreData;
    return CopyData(value, type, data, dataSize);
}

LSTATUS RegQueryInfoKey(HKEY key, char16_t* className, std::uint32_t* classLength, std::uint32_t* reserved,
                        std::uint32_t* subKeys, std::uint32_t* maxSubKeyLength, std::uint32_t* maxClassLength,
                        std::uint32_t* values, std::uint32_t* maxValueNameLength,
                        std::uint32_t* maxValueLength, std::uint32_t* securityDescriptorSize,
                        std::uint64_t* lastWriteTime)
{
    BeginCall();
    if (reserved || (className && !classLength))
        return err::InvalidParameter;
    KeyCall call;
    if (std::uint32_t rc = call.Begin(key, KEY_QUERY_VALUE))
        return rc;
    Key* node = call.node;
    // Name lengths are in characters without the terminator, data lengths in bytes. With sub-keys
    // "K" and "Long" the maximum is 4, and RegEnumKeyEx needs a buffer of 5.
    std::size_t longestKey = 0, longestName = 0, longestData = 0;
    for (const auto& [folded, sub] : node->subKeys)
        longestKey = std::max(longestKey, sub->name.size());
    for (const Value& v : node->values) {
        longestName = std::max(longestName, v.name.size());
        longestData = std::max(longestData, v.data.size());
    }
    ReportNoClass(className, classLength);
    if (subKeys)
        *subKeys = static_cast<std::uint32_t>(node->subKeys.size());
    if (maxSubKeyLength)
        *maxSubKeyLength = static_cast<std::uint32_t>(longestKey);
    if (maxClassLength)
        *maxClassLength = 0;
    if (values)
        *values = static_cast<std::uint32_t>(node->values.size());
    if (maxValueNameLength)
        *maxValueNameLength = static_cast<std::uint32_t>(longestName);
    if (maxValueLength)
        *maxValueLength = static_cast<std::uint32_t>(longestData);
    if (securityDescriptorSize)
        *securityDescriptorSize = 0;
    if (lastWriteTime)
        *lastWriteTime = node->lastWrite;
    return 0;
}

LSTATUS RegDeleteKey(HKEY key, const char16_t* subKey)
{
    BeginCall();
    // Null is refused, but an empty string is valid and deletes the handle's own key.
    if (!subKey)
        return err::InvalidParameter;
    std::vector<std::u16string> parts;
    if (std::uint32_t rc = SplitPath(subKey, parts))
        return rc;
    KeyCall call;
    if (std::uint32_t rc = call.Begin(key, 0))
        return rc;
    Hive& hive = *call.open->hive;
    // Runs twice, as a check and then inside Commit, and finds its target anew each time because
    // the tree may have been re-read in between. Another process may also have added a sub-key
    // meanwhile, so the test for children has to be repeated under the file lock. All checks come
    // before the first change, so a failure leaves the tree as it was.
    auto erase = [&](bool apply) -> std::uint32_t {
        Key* parent = nullptr;
        std::u16string folded;
        if (std::uint32_t rc = FindTarget(hive, *call.open, parts, parent, folded))
            return rc;
        if (!parent->FindSubKey(folded)->subKeys.empty())
            return err::AccessDenied;
        if (apply) {
            parent->subKeys.erase(folded);
            parent->lastWrite = hive::FileTimeNow();
        }
        return 0;
    };
    // Checked once before taking the file lock, so that a failing delete writes nothing.
    if (std::uint32_t rc = erase(false))
        return rc;
    return hive.Commit([&](Key&) { return erase(true); });
}

LSTATUS RegDeleteTree(HKEY key, const char16_t* subKey)
{
    BeginCall();
    std::vector<std::u16string> parts;
    if (std::uint32_t rc = SplitPath(subKey, parts))
        return rc;
    KeyCall call;
    // Emptying the handle's own key also removes its values, hence KEY_SET_VALUE in that case.
    if (std::uint32_t rc = call.Begin(key, DELETE | KEY_ENUMERATE_SUB_KEYS | KEY_QUERY_VALUE |
                                               (parts.empty() ? KEY_SET_VALUE : 0)))
        return rc;
    Hive& hive = *call.open->hive;
    auto erase = [&](bool apply) -> std::uint32_t {
        // The key keeps its place and id, so open handles to it still resolve, while those to keys
        // below it answer KeyDeleted. This path does not go through FindTarget, so it also works
        // on a hive's root.
        if (parts.empty()) { // everything below the key, the key stays
            Key* at = hive.Resolve(call.open->path);
            if (!at)
                return err::KeyDeleted;
            if (apply) {
                at->ClearValues();
                at->subKeys.clear();
                at->lastWrite = hive::FileTimeNow();
            }
            return 0;
        }
        Key* parent = nullptr;
        std::u16string folded;
        if (std::uint32_t rc = FindTarget(hive, *call.open, parts, parent, folded))
            return rc;
        if (apply) {
            // The parent owns the target, which owns its own sub-keys, so one erase removes the
            // whole branch.
            parent->subKeys.erase(folded);
            parent->lastWrite = hive::FileTimeNow();
        }
        return 0;
    };
    if (std::uint32_t rc = erase(false))
        return rc;
    return hive.Commit([&](Key&) { return erase(true); });
}

} // namespace platform
