// What this process knows of each key's block in a key-value store, so that no write displaces a
// block it could not read. Each store keeps one and asks it before every write.
//
// The invariant: a block stored under a key is replaced or removed only by a write made while this
// process knew what the key held. A read that fails is never taken for an absent block: it leaves
// the key unread until a read of it succeeds, and a write made while the key is unread is blind. A
// blind write goes in only where the store, at the moment it is written, holds no block under the
// key or the very block this process last read or wrote there; anywhere else it is refused and the
// stored block stays as it was. A write of a key this process never tried to read is not blind:
// the program chose to replace whatever is there.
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

    // What a blind write must find in the store to go in.
    struct Expectation {
        bool m_bKnown = false; // the process read or wrote the key before its read failed
        Block m_Known;         // what the key held then
        // Whether the write may replace what the store holds now under the key.
        bool allows(const Block& stored) const { return !stored || (m_bKnown && m_Known == stored); }
    };

    // A read of the key succeeded and handed its block (or its absence) to the reader.
    void read(const std::string& key, const Block& block);
    // A read of the key failed: the key is unread until a read of it succeeds.
    void readFailed(const std::string& key);
    // The store took a write of the key: the block it holds now is this one.
    void wrote(const std::string& key, const Block& block);
    // What a write of the key made now must find in the store; nothing when it is not blind.
    std::optional<Expectation> expectationOf(const std::string& key) const;

private:
    std::map<std::string, Block> m_Known; // by key: the block last read or written
    std::set<std::string> m_Unread;       // keys whose last read failed
};

} // namespace platform
