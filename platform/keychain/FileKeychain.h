// The keychain kept in an SQLite file readable by its owner alone.
#pragma once

#include "keychain/Keychain.h"
#include "kvstore/HoldWait.h"

#include <cstddef>
#include <memory>
#include <set>
#include <string>

struct sqlite3;

namespace platform {

// The file is created with mode 0600 in a folder of mode 0700, and an existing file with looser
// permissions is tightened once it is judged the keychain's own (never before: another program's
// file keeps its mode). Every change is one transaction: a crash leaves the previous or the new
// item, never a torn one.
class FileKeychain final : public Keychain {
public:
    // Opens or creates the store; null (logged) when its folder is not the user's own
    // (DeviceInfo::makePrivateDirectory), or the file cannot be made private or cannot be opened.
    // Links on the way to the folder are followed; what stands at the file's name or its
    // journals' and is not a file of ours (a link, a hard link, a pipe, a folder: OwnDatabase) is
    // refused and left as it is. A file that is no database, fails its integrity check or holds
    // another program's tables is moved aside whole ("<path>.damaged", ...) and a fresh keychain
    // started in its place. A file another program holds (longer than the keychain waits; on the
    // frame thread, at all: HoldWait) opens unjudged, said once: nothing is written into it, nor
    // its mode changed, until a later call finds it free and judges it the keychain's own; until
    // then every find fails (the item unread) and so do adds and removes.
    static std::unique_ptr<FileKeychain> open(const std::string& path);
    // DeviceInfo's data folder + "/keychain.sqlite"; "" when there is no data folder.
    static std::string defaultPath();
    ~FileKeychain() override;

    // A find that fails (another program holds the file) is no missing item: until a find of it
    // succeeds, the item is neither removed nor added over (Failed, said once), so that a
    // secret the client could not read is never replaced by what it made without it.
    std::optional<std::string> find(const KeychainItemKey& key) override;
    KeychainStatus add(const KeychainItemKey& key, const std::string& value, uint32_t itemType) override;
    KeychainStatus remove(const KeychainItemKey& key) override;

    const std::string& path() const { return m_sPath; }
    // How many adds and removes failed (not Duplicate or NotFound): changes the file does not hold,
    // which a run that ends must not report as kept.
    size_t failedChanges() const { return m_nFailedChanges; }

    // How long a find, add or remove waits for another program's hold on the file, once: what
    // meets the hold again within that time fails at once, until something finds the file free.
    static constexpr int WAIT_MS = 2000;

private:
    FileKeychain(sqlite3* db, std::string path, std::string file, bool bSetUp)
        : m_pDb(db), m_sPath(std::move(path)), m_sFile(std::move(file)), m_bSetUp(bSetUp)
    {
    }
    KeychainStatus addItem(const KeychainItemKey& key, const std::string& value, uint32_t itemType);
    KeychainStatus removeItem(const KeychainItemKey& key);
    // The status, a failure counted.
    KeychainStatus counted(KeychainStatus status);
    // Failed, said once, while the item is unread.
    KeychainStatus refuseUnread(const KeychainItemKey& key, const char* pWhat);
    // Judges the file and makes the table when the open could not (another program held it);
    // true once done.
    bool setUp();

    // Gives the connection the time the next statement may wait for another program's hold.
    int patience();
    // How a statement given that time ended (its SQLite result): a hold met, or the file free.
    void noteWait(int nResult);

    // A hold met is waited for once: the client reads a few items in a row.
    HoldWait::Patience m_Patience{WAIT_MS};
    sqlite3* m_pDb;  // owned; null after a set-up that failed (the next one opens it again)
    std::string m_sPath;
    std::string m_sFile; // the path with its folder resolved, as it is opened
    bool m_bSetUp;       // judged the keychain's own and its table made
    std::set<KeychainItemKey> m_Unread; // items whose last find failed
    size_t m_nFailedChanges = 0;
};

} // namespace platform
