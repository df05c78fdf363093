// The key-value store of saved byte blocks (the device's user defaults): whole blocks by text key,
// written through at once; a store that another program holds keeps what it could not take and
// writes it later (flush). No store writes over a block this process did not know of: a write goes
// in only where the store still holds what this process last read or wrote there (WriteGuard).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {

class KeyValueStore {
public:
    KeyValueStore() = default;
    KeyValueStore(const KeyValueStore&) = delete;
    KeyValueStore& operator=(const KeyValueStore&) = delete;
    virtual ~KeyValueStore() = default;

    // The block stored under the key, or nothing when there is none or it cannot be read. Only
    // for a reader that would do the same in both cases; a write that follows is checked all the same.
    std::optional<std::vector<uint8_t>> get(const std::string& key)
    {
        bool bFailed = false;
        return read(key, bFailed);
    }
    // The same, telling the two apart: bFailed is set when the store could not be read (a lock
    // held too long, a read error), cleared when it was and the key holds no block or this one.
    // A failed read is no absent block: a write of the key goes in only over what this process
    // knew of it before (over no block when it knew nothing) (WriteGuard).
    virtual std::optional<std::vector<uint8_t>> read(const std::string& key, bool& bFailed) = 0;
    // Stores the block under the key, replacing what was there; durable when it returns true. A
    // store that can keep what it could not write now does so (false, and unwrittenKeys() names
    // the key): reads see the block, and the next put, remove or flush writes it. A write that
    // finds under the key another block than the one this process last read or wrote there
    // (another program changed it, or it could not be read) is refused (false, not kept), said on
    // stderr, and named as lost by close().
    virtual bool put(const std::string& key, const uint8_t* pBytes, size_t nSize) = 0;
    // Removes the key; true also when there was nothing to remove. Kept and refused as a put is.
    virtual bool remove(const std::string& key) = 0;
    // Every key, sorted.
    virtual std::vector<std::string> keys() = 0;
    // Writes what earlier puts and removes could not; true when nothing is left unwritten. With
    // bWait the store waits for another program's hold as a write does; without, it tries once
    // and returns at once (for a frame loop).
    virtual bool flush(bool /*bWait*/) { return true; }
    // The keys whose last put or remove is kept, not yet written; sorted.
    virtual std::vector<std::string> unwrittenKeys() const { return {}; }
    // Whether another program holds the store now, so that a read would wait for it and could
    // fail; first waits up to nWaitMillis for it to let go (0: a look), on the frame thread too (a
    // wait asked for by name). A look that finds the store free promises nothing of the read after
    // it: see beginReading.
    virtual bool isHeld(int /*nWaitMillis*/) { return false; }
    // Starts a read of the whole store that lasts until endReading(): true once it has read the
    // store, so that the reads made until then see the store as it was at that moment and no other
    // program can take it from them. False, nothing begun, when another program holds the store
    // longer than nWaitMillis (0: one try, for a frame loop; a wait on the frame thread is one
    // asked for by name: HoldWait). Writes made meanwhile are kept and written as it ends. Nested
    // calls while one is under way answer true.
    virtual bool beginReading(int /*nWaitMillis*/) { return true; }
    // Ends the read begun by beginReading (nothing when none is under way); then writes what was
    // kept meanwhile, as a put does.
    virtual void endReading() {}
    // The store's end: writes what it keeps (waiting for the store as a write does; on the frame
    // thread, where a quit must not be held up by another program, a short bounded wait), names on
    // stderr what is lost (kept writes it still cannot make, writes it refused) and closes; true
    // when none is. Nothing is read or written after it; the destructor closes a store not closed.
    virtual bool close() { return true; }

    bool put(const std::string& key, const std::vector<uint8_t>& bytes) { return put(key, bytes.data(), bytes.size()); }
    bool contains(const std::string& key) { return get(key).has_value(); }
};

// The folder saved data lives in: DeviceInfo::defaultDataDirectory(), $XDG_DATA_HOME/ravelmoor or
// ~/.local/share/ravelmoor. Empty when neither the variable nor $HOME is set.
std::string defaultDataDirectory();

} // namespace platform
