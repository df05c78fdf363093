// Keeps the profile in the key-value store: saving, loading with conversion, and setting aside
// a stored record that cannot be read so that the fresh profile never overwrites it.
#pragma once

class BXSystem;
class DataProfile;

class DataProfileStore {
public:
    static constexpr const char* KEY = "profile";
    // Unreadable records go to "profile.unreadable.1" .. ".8", the first free one; kept blocks are
    // never overwritten.
    static constexpr const char* KEPT_ASIDE_PREFIX = "profile.unreadable.";
    static constexpr int KEPT_ASIDE_SLOTS = 8;

    enum class Result {
        Loaded,      // a version 9 record
        Converted,   // another version, read and converted: the games in progress must be emptied
        Fresh,       // nothing stored: a new profile
        Unreadable,  // a damaged record: a new profile, the record kept aside
    };

    explicit DataProfileStore(BXSystem& system) : m_System(system) {}

    // Loads the stored profile; anything but a readable record leaves a new profile.
    Result load(DataProfile& profile);
    // Clears the new-profile flag and stores the version 9 record; false when the store refused it.
    bool save(DataProfile& profile);

private:
    void keepAside(const unsigned char* pBytes, int nSize);

    BXSystem& m_System;   // borrowed; the one system object
};
