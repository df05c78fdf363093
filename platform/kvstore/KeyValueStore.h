// The key-value store of saved byte blocks (the device's user defaults): whole blocks by text key,
// written through at once; a store that another program holds keeps what it could not take and
// writes it later (flush). No store writes over a block it could not read (WriteGuard).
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
    // for a reader that would do the same in both cases; a write that follows is blind all the same.
    std::optional<std::vector<uint8_t>> get(const std::string& key)
    {
        bool bFailed = false;
        return read(key, bFailed);
    }
    // The same, telling the two apart: bFailed is set when the store could not be read (a lock
    // held too long, a read error), cleared when it was and the key holds no block or this one.
    // A failed read leaves the key unread: until a read of it succeeds, a write of it goes in only
    // over no block or over the one this process last read or wrote there (WriteGuard).
    virtual std::optional<std::vector<uint8_t>> read(const std::string& key, bool& bFailed) = 0;
    // Stores the block under the key, replacing what was there; durable when it returns true. A
    // store that can keep what it could not write now does so (false, and unwrittenKeys() names
    // the key): reads see the block, and the next put, remove or flush writes it. A write of an
    // unread key that finds a block it may not replace is refused (false, not kept), said on stderr.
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
    // fail; first waits up to nWaitMillis for it to let go (0: a look, for a frame loop), on the
    // frame thread too: the one wait there that is asked for by name.
    virtual bool isHeld(int /*nWaitMillis*/) { return false; }
    // The store's end: writes what it keeps (waiting for the store as a write does: on the frame
    // thread, where a quit must not wait for another program, not at all), names on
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
