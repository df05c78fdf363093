// Keeps the profile in the key-value store: saving, loading with conversion, and setting aside
// a stored record that cannot be read so that the fresh profile never overwrites it.
#pragma once

class BXSystem;
class DataProfile;

class DataProfileStore {
public:
    // An unreadable or mended record's stored bytes are kept as they were, by the system object
    // (BXSystem::keepDamagedData), where the next save of the key cannot reach them.
    static constexpr const char* KEY = "profile";

    enum class Result {
        Loaded,      // a version 9 record
        Converted,   // another version, read and converted: the games in progress must be emptied
        Fresh,       // nothing stored: a new profile
        Unavailable, // the store could not be read: a new profile for this run only, which the
                     // store never writes over the record it could not read
        Unreadable,  // a damaged record: a new profile, the record kept aside
        UnreadableOtherVersion, // the same for a record of another version: the games in
                                // progress must be emptied as for a converted one
    };

    explicit DataProfileStore(BXSystem& system) : m_System(system) {}

    // Loads the stored profile; anything but a readable record leaves a new profile. A record
    // that could not be read is no missing one: said on the warning stream, never kept aside. A record
    // read with fields out of range mended is kept (the values the player earned stay), and the
    // stored block is kept aside as it was.
    Result load(DataProfile& profile);
    // Clears the new-profile flag and stores the version 9 record; false when the store refused it.
    bool save(DataProfile& profile);

private:
    static int readVersion(const unsigned char* pBytes);   // the first int of a record of 4 bytes or more

    BXSystem& m_System;   // borrowed; the one system object
};
