// What this process knows of each key's block in a key-value store, so that no write displaces a
// block this process did not know of: another program's save, or a block it could not read. Each
// store keeps one and asks it before every write.
//
// The invariant: a write goes in only where the store, checked inside the writing transaction,
// holds the block this process last read or wrote under the key; anywhere else it is refused, the
// stored block stays as it was, and the refusal is said. A key this process has neither read nor
// written holds, for it, what the store held when this process first read the store whole (its
// snapshot: as the store opened, or once another program let go of it). A read that fails is never
// taken for an absent block: a key read or written before keeps that block, but a key known only
// from the snapshot is known no more (what the reader goes on with was not read from the store).
// A key nothing is known of takes a write only where the store holds no block under it.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace platform {

class WriteGuard {
public:
    using Block = std::optional<std::vector<uint8_t>>; // nothing: no block under the key

    // What a write must find in the store to go in.
    struct Expectation {
        bool m_bKnown = false;    // what the key holds is known to this process
        Block m_Known;            // if so, that block (or its absence)
        bool m_bUnseen = false;   // not known because the store was never read whole yet (no snapshot)
        // Whether the write may replace what the store holds now under the key.
        bool allows(const Block& stored) const { return m_bKnown ? m_Known == stored : !stored; }
    };

    // A read of the key succeeded and handed its block (or its absence) to the reader.
    void read(const std::string& key, const Block& block);
    // A read of the key failed: the key keeps the block last read or written, if any.
    void readFailed(const std::string& key);
    // The store took a write of the key: the block it holds now is this one.
    void wrote(const std::string& key, const Block& block);
    // The whole store as read at one moment: every key this process has not read, written or
    // failed to read holds, for it, what the store held then (no block for a key not in it). Only
    // the first snapshot counts.
    void snapshot(const std::map<std::string, std::vector<uint8_t>>& entries);
    bool hasSnapshot() const { return m_bSnapshot; }
    // What a write of the key made now must find in the store.
    Expectation expectationOf(const std::string& key) const;

private:
    std::map<std::string, Block> m_Known; // by key: the block last read or written, or snapshotted
    std::set<std::string> m_FromSnapshot; // keys of m_Known known only from the snapshot
    std::set<std::string> m_Failed;       // keys whose reads failed, none read or written since
    bool m_bSnapshot = false;             // keys in neither are known from the snapshot: no block
};

} // namespace platform
