// The framework's door to the platform: the one system object, reachable as BXSystem::m_pInstance,
// owns the application and gives it logging, bundle files, platform random numbers, the date and
// time and the key-value store. The device implementation derives from it.
#pragma once

#include "BXApp.h"

#include <cstdint>
#include <memory>

class BXSystem {
public:
    // The one system object, or null before it is made and after it is gone.
    static inline BXSystem* m_pInstance = nullptr;

    BXSystem() { m_pInstance = this; }
    BXSystem(const BXSystem&) = delete;
    BXSystem& operator=(const BXSystem&) = delete;
    // Deletes the application.
    virtual ~BXSystem()
    {
        m_pApp.reset();
        if (m_pInstance == this)
            m_pInstance = nullptr;
    }

    virtual void log(const char* pText) = 0;
    // When logging is on, prints the format with the two ints (at most 255 bytes) and logs it.
    void log(const char* pFormat, int nValue1, int nValue2);
    // The whole file as an owned block, or null; nSize receives its length in bytes.
    virtual std::unique_ptr<uint8_t[]> readFile(const char* pFilename, int& nSize) = 0;
    // Platform random numbers: not deterministic, never for anything that must replay.
    virtual int rand(int n) = 0;
    virtual int rand(int nLow, int nHigh) = 0;
    virtual int randBit(int nMask) = 0;
    // The last frame's time as a Gregorian date in the device's time zone: month 1-12,
    // hour 0-23. Leaves the outputs untouched when the system cannot tell.
    virtual void getCurrentTime(int& /*nYear*/, int& /*nMonth*/, int& /*nDay*/, int& /*nHour*/, int& /*nMinute*/, int& /*nSecond*/) {}
    // Saved byte blocks of the key-value store, scrambled when asked; a record of a size the
    // scrambling cannot take (below SCRAMBLE_MIN or above SCRAMBLE_MAX bytes) is stored as it is.
    virtual bool saveData(const char* pKey, const uint8_t* pBytes, int nSize, bool bScramble) = 0;
    // The record saved under the key, or null: with bFailed clear when none is saved, with it set
    // when the store could not be read. A record that could not be read is not absent: the reader
    // must not go on as if nothing were saved, and a save of the key made without it is not
    // written over it (the store refuses it). With bScramble a block that does not descramble
    // comes back as stored, so a record saved without scrambling still loads; its reader validates it.
    virtual std::unique_ptr<uint8_t[]> loadData(const char* pKey, int& nSize, bool bScramble, bool& bFailed) = 0;
    // A reader refused the block loadData handed it for the key (read, and found damaged): keep a
    // copy of it where the next save of the key cannot reach. Systems without a lasting store keep nothing.
    virtual void keepDamagedData(const char* /*pKey*/) {}
    // Whether the last save of the key is kept to be written later (another program holds the
    // store): not written yet, not lost either; the store says at its end which it became.
    virtual bool isSaveKept(const char* /*pKey*/) const { return false; }
    // Begins reading the saved data: true once the store has been read, and until
    // endReadingSavedData every read of it succeeds (unless the store itself is damaged) and sees
    // it as it was then; false while another program holds it (one try, no waiting). The game
    // makes its data model from the player's progress only inside such a read: a look that finds
    // the store free could be followed by a read that fails, and a start on a new profile.
    virtual bool beginReadingSavedData() { return true; }
    // Ends the read begun by beginReadingSavedData; the saves made meanwhile are written then.
    virtual void endReadingSavedData() {}
    // The end's try of the saves the store keeps (another program held it), with the end's short
    // bounded wait: called after the last saves and before anything is printed at the end, since
    // a print may hold the run for good (a reader that never reads). What it cannot write is lost,
    // said on stderr now; false then, or when a save was refused.
    virtual bool flushSavedDataAtEnd() { return true; }

    // The save-data scrambling. encryptData turns a record of 2..65534 bytes into a block of
    // 4 n + 8 bytes, shuffled by a generator seeded from this system's rand (65536), so two
    // scramblings of one record differ. decryptData restores the record, or answers null when
    // the block is not a valid scrambled block.
    static constexpr int SCRAMBLE_MIN = 2;
    static constexpr int SCRAMBLE_MAX = 65534;
    std::unique_ptr<uint8_t[]> encryptData(const uint8_t* pBytes, int nSize, int& nOutSize);
    static std::unique_ptr<uint8_t[]> decryptData(const uint8_t* pBlock, int nSize, int& nOutSize);
    // The same with the shuffle seed given, for a reproducible block.
    static std::unique_ptr<uint8_t[]> encryptData(const uint8_t* pBytes, int nSize, int& nOutSize, uint32_t nSeed);
    void setLogging(bool bLogging) { m_bLogging = bLogging; }
    // A problem worth hearing of whatever the logging flag (a damaged file, a save that did not
    // go through): printed on the standard error as one line.
    virtual void warn(const char* pText);

    BXApp* getApplication() const { return m_pApp.get(); }
    // Whole seconds of the platform's absolute time, kept current every frame.
    int64_t getCurrentTimeSeconds() const { return m_nCurrentTime; }

protected:
    std::unique_ptr<BXApp> m_pApp; // owned; deleted with the system object
    int64_t m_nCurrentTime = 0;    // whole seconds of the platform's absolute time
    bool m_bLogging = false;       // log() prints only while set
};
