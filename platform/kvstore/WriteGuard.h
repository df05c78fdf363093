// What this process knows of each key's block in a key-value store, so that no write displaces a
// block another program saved after this process last knew the key. Each store keeps one and asks
// it before every write.
//
// The invariant: a write goes in only where the store, checked inside the writing transaction,
// holds what the write would put there (it has nothing to lose), or, under a key this process read
// or wrote, the block it last read or wrote there; under a key it never read nor wrote, the block
// the store held when the write was made (a change another program made before it is no reason to
// refuse it, one made after it while it waited for the store is). Anywhere else it is refused, the
// stored block stays as it was, and the refusal is said. A change of any other key never refuses a
// write. A key whose last read failed takes no write but one of what it already holds until it has
// been read again: what the reader went on with was not read from the store.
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
        enum class Kind {
            KNOWN,       // the key was read or written: m_Known is that block (or its absence)
            READ_FAILED, // the key's last read failed: nothing the write may replace
            AS_MADE,     // never read nor written: what the store held as the write was made
        };
        Kind m_nKind = Kind::AS_MADE;
        Block m_Known;        // KNOWN, and AS_MADE once learned: the block the write may replace
        bool m_bLearned = false; // AS_MADE: m_Known holds what the store held as the write was made

        // Whether the write of `block` may replace what the store holds now under the key, where
        // that is known; false for an AS_MADE write whose moment's block is not known (the store
        // judges those by what it knows of the file since).
        bool allows(const Block& stored, const Block& block) const
        {
            if (stored == block)
                return true;
            switch (m_nKind) {
            case Kind::KNOWN:
                return m_Known == stored;
            case Kind::AS_MADE:
                return m_bLearned && m_Known == stored;
            case Kind::READ_FAILED:
                break;
            }
            return false;
        }
    };

    // A read of the key succeeded and handed its block (or its absence) to the reader.
    void read(const std::string& key, const Block& block);
    // A read of the key failed: nothing is known of it any more, and writes of it are refused
    // until it is read again.
    void readFailed(const std::string& key);
    // The store took a write of the key: the block it holds now is this one.
    void wrote(const std::string& key, const Block& block);
    // What a write of the key made now must find in the store.
    Expectation expectationOf(const std::string& key) const;

private:
    std::map<std::string, Block> m_Known; // by key: the block last read or written
    std::set<std::string> m_Failed;       // keys whose reads failed, none read or written since
};

} // namespace platform
