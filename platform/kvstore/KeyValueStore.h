// The key-value store of saved byte blocks (the device's user defaults): whole blocks by text key,
// written through at once; a store that another program holds keeps what it could not take and
// writes it later (flush). No store writes over a block another program saved after this process
// last knew the key (WriteGuard), and a change made from what a key holds (a counter raised) is
// made from what the store holds as it is written (change).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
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
    // A failed read is no absent block: the key takes no write until it is read again, but one
    // of the block it already holds (WriteGuard).
    virtual std::optional<std::vector<uint8_t>> read(const std::string& key, bool& bFailed) = 0;
    // Stores the block under the key, replacing what was there; durable when it returns true. A
    // store that can keep what it could not write now does so (false, and unwrittenKeys() names
    // the key): reads see the block, and the next put, remove or flush writes it. A write that
    // would displace a block another program saved after this process last knew the key, or one
    // of a key whose last read failed, is refused (false, not kept), said on stderr, and named as
    // lost by close(); one of the block the store already holds is done (WriteGuard).
    virtual bool put(const std::string& key, const uint8_t* pBytes, size_t nSize) = 0;
    // Removes the key; true also when there was nothing to remove. Kept and refused as a put is.
    virtual bool remove(const std::string& key) = 0;
    // What a change makes of the key's block (nothing: no block): the block to store, or nothing
    // to remove the key.
    using Change = std::function<std::optional<std::vector<uint8_t>>(const std::optional<std::vector<uint8_t>>&)>;
    // Changes the key's block by the function, applied to what the store holds under the key as
    // the change is written, inside that write: no change another program made before it is
    // lost, and none is made from a block that could not be read. True when it is in the store.
    // A store that keeps what it could not write now keeps the change, applied as it is written
    // (false, and unwrittenKeys() names the key; a read of the key then reads the store and
    // answers the change of what it holds); one that cannot keep it makes no change (false), and
    // the change is named as lost by close().
    virtual bool change(const std::string& key, Change change) = 0;
    // A change of the key its program could not make, because the key could not be read (a read
    // and write-back writes nothing then): said on stderr, and named as lost by close(), which
    // then answers false.
    void changeNotMade(const std::string& key);
    // The keys of changeNotMade, sorted.
    const std::set<std::string>& changesNotMade() const { return m_NotMade; }
    // Every key, sorted.
    virtual std::vector<std::string> keys() = 0;
    // Writes what earlier puts, removes and changes could not; true when nothing is left unwritten,
    // refused or not made. With bWait the store waits for another program's hold as a write does;
    // without, it tries once and returns at once (for a frame loop, which calls it now and then
    // with nothing kept too: a store that judges a later write by what the file held before it
    // takes a look at the file then).
    virtual bool flush(bool /*bWait*/) { return m_NotMade.empty(); }
    // The keys whose last put, remove or change is kept, not yet written; sorted.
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
    // The end's try of what the store keeps, made before its program prints anything at its end
    // (a print may never return: a reader that never reads): writes it, waiting for the store as
    // close() does (the end's one wait, which close() then shares), and gives up what it still
    // cannot write, named on stderr as lost now. True when nothing is lost, refused or not made;
    // close() then answers false too. What is written later is kept and written as before.
    virtual bool flushAtEnd() { return m_NotMade.empty(); }
    // The store's end: writes what it keeps (waiting for the store as a write does; on the frame
    // thread, where a quit must not be held up by another program, a short bounded wait), names on
    // stderr what is lost (kept writes it still cannot make, writes it refused) and closes; true
    // when none is, nor was given up by flushAtEnd. A kept write the store finds the file holds
    // already, byte for byte, is no loss. Nothing is read or written after it; the destructor
    // closes a store not closed.
    virtual bool close() { return m_NotMade.empty(); }

    bool put(const std::string& key, const std::vector<uint8_t>& bytes) { return put(key, bytes.data(), bytes.size()); }
    bool contains(const std::string& key) { return get(key).has_value(); }

protected:
    // Names the changes not made on stderr, for close(); true when there are none.
    bool sayChangesNotMade(const std::string& where) const;

private:
    std::set<std::string> m_NotMade;
};

// The folder saved data lives in: DeviceInfo::defaultDataDirectory(), $XDG_DATA_HOME/ravelmoor or
// ~/.local/share/ravelmoor. Empty when neither the variable nor $HOME is set.
std::string defaultDataDirectory();

} // namespace platform
