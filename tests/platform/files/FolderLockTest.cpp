// The data folder's lock: one holder at a time by whatever path and whatever stands at the name
// file, let go by the kernel when its holder dies, never inherited by a program the holder starts.
#include "files/FolderLock.h"

#include "../../support/WaitUntil.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using platform::FolderLock;

struct LockFolder {
    fs::path m_path;
    LockFolder()
    {
        std::string pattern = (fs::temp_directory_path() / "ravelmoor-lock-XXXXXX").string();
        m_path = mkdtemp(pattern.data());
    }
    ~LockFolder()
    {
        std::error_code ignored;
        fs::permissions(m_path, fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(m_path, ignored);
    }
};

FolderLock::Result takeLock(const LockFolder& folder, std::unique_ptr<FolderLock>& pLock, std::string* pReason = nullptr)
{
    std::string reason;
    const FolderLock::Result eResult = FolderLock::take(folder.m_path.string(), pLock, &reason);
    if (pReason != nullptr)
        *pReason = reason;
    return eResult;
}

// A child that takes the folder's lock, tells the parent through a pipe, and waits to be killed.
// With PREPARE, the child first runs it on the folder (to see it unwritable, say), and tells 'p'
// and ends when it fails. Its answer goes to *pAnswer ('y' taken, 'n' refused), or, without
// pAnswer, must be 'y'.
pid_t childHolding(const std::string& directory, char* pAnswer = nullptr, bool (*prepare)(const std::string&) = nullptr)
{
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return -1;
    const pid_t nChild = fork();
    if (nChild == 0) {
        close(pipeEnds[0]);
        char cTaken = 'p';
        std::unique_ptr<FolderLock> pLock;
        if (prepare == nullptr || prepare(directory))
            cTaken = FolderLock::take(directory, pLock, nullptr) == FolderLock::Result::Taken ? 'y' : 'n';
        if (write(pipeEnds[1], &cTaken, 1) != 1 || cTaken == 'p')
            _exit(2);
        for (;;)
            pause();
    }
    close(pipeEnds[1]);
    char cTaken = 'n';
    const bool bRead = read(pipeEnds[0], &cTaken, 1) == 1;
    close(pipeEnds[0]);
    if (pAnswer != nullptr)
        *pAnswer = bRead ? cTaken : 'n';
    else
        EXPECT_TRUE(bRead && cTaken == 'y');
    return nChild;
}

TEST(FolderLockTest, OneHolderAtATimeNamedInTheRefusal)
{
    LockFolder folder;
    std::unique_ptr<FolderLock> pFirst;
    ASSERT_EQ(takeLock(folder, pFirst), FolderLock::Result::Taken);
    std::unique_ptr<FolderLock> pSecond;
    std::string reason;
    EXPECT_EQ(takeLock(folder, pSecond, &reason), FolderLock::Result::InUse);
    EXPECT_EQ(pSecond, nullptr);
    EXPECT_EQ(reason, "the data folder " + folder.m_path.string() + " is in use by another copy of the game (process " +
                          std::to_string(getpid()) + "); one game at a time may use a data folder");
    pFirst.reset();
    EXPECT_EQ(takeLock(folder, pSecond), FolderLock::Result::Taken);
}

// A holder killed outright (no chance to let go) frees the folder: the kernel's lock goes with it.
TEST(FolderLockTest, AKilledHolderFreesTheFolder)
{
    LockFolder folder;
    const pid_t nChild = childHolding(folder.m_path.string());
    ASSERT_GT(nChild, 0);
    std::unique_ptr<FolderLock> pLock;
    EXPECT_EQ(takeLock(folder, pLock), FolderLock::Result::InUse);
    kill(nChild, SIGKILL);
    waitpid(nChild, nullptr, 0);
    EXPECT_EQ(takeLock(folder, pLock), FolderLock::Result::Taken);
}

// A program the holder starts (a browser it opens a page in) outlives it without keeping the
// folder locked.
TEST(FolderLockTest, AProgramTheHolderStartsDoesNotKeepTheLock)
{
    LockFolder folder;
    std::unique_ptr<FolderLock> pLock;
    ASSERT_EQ(takeLock(folder, pLock), FolderLock::Result::Taken);
    const pid_t nChild = fork();
    if (nChild == 0) {
        execlp("sleep", "sleep", "30", static_cast<char*>(nullptr));
        _exit(127);
    }
    ASSERT_GT(nChild, 0);
    // Started: the child runs the program now, no longer a copy of this one.
    const std::string comm = "/proc/" + std::to_string(nChild) + "/comm";
    EXPECT_TRUE(testing_support::waitUntil(
        [&comm] {
            std::ifstream in(comm);
            std::string name;
            std::getline(in, name);
            return name == "sleep";
        },
        [] { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }));
    pLock.reset();
    std::unique_ptr<FolderLock> pAgain;
    EXPECT_EQ(takeLock(folder, pAgain), FolderLock::Result::Taken) << "the started program kept the lock";
    kill(nChild, SIGKILL);
    waitpid(nChild, nullptr, 0);
}

// What stands at the name file, made by someone else: whatever it is, the folder is locked all the
// same, and nothing it leads to is written.
enum class NameFile { Deleted, LinkToAPlayersFile, HardLinkToAPlayersFile, Pipe, Folder, ReadOnly };

struct NameFileCase {
    NameFile m_eKind;
    const char* m_pName;
};

const NameFileCase kNameFileCases[] = {
    {NameFile::Deleted, "deleted"},
    {NameFile::LinkToAPlayersFile, "a symbolic link to a player's file"},
    {NameFile::HardLinkToAPlayersFile, "a hard link to a player's file"},
    {NameFile::Pipe, "a named pipe"},
    {NameFile::Folder, "a folder"},
    {NameFile::ReadOnly, "a read-only file"},
};

// Puts the case's thing at the name file (after taking away what stood there); a player's file
// beside it is what a link points at.
void putAtName(const LockFolder& folder, NameFile eKind, const fs::path& players)
{
    const fs::path name = folder.m_path / FolderLock::FILE_NAME;
    std::error_code ignored;
    fs::remove(name, ignored);
    switch (eKind) {
    case NameFile::Deleted:
        break;
    case NameFile::LinkToAPlayersFile:
        fs::create_symlink(players, name);
        break;
    case NameFile::HardLinkToAPlayersFile:
        fs::create_hard_link(players, name);
        break;
    case NameFile::Pipe:
        ASSERT_EQ(mkfifo(name.c_str(), 0644), 0);
        break;
    case NameFile::Folder:
        fs::create_directory(name);
        break;
    case NameFile::ReadOnly:
        std::ofstream(name) << "12345\n";
        fs::permissions(name, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        break;
    }
}

std::string textOf(const fs::path& path)
{
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Whatever is done to the name file while a game holds the folder (deleted, replaced) lets no
// second holder in beside it; whatever stood there before the first lets the first take the
// folder all the same. A player's file a link there leads to is never written.
TEST(FolderLockTest, WhateverStandsAtTheNameFileOneHolderAtATime)
{
    for (const NameFileCase& test : kNameFileCases) {
        for (const bool bBeforeTheHolder : {false, true}) {
            SCOPED_TRACE(std::string(test.m_pName) + (bBeforeTheHolder ? ", before the holder" : ", while held"));
            LockFolder folder;
            const fs::path players = folder.m_path / "players-notes.txt";
            std::ofstream(players) << "notes";
            if (bBeforeTheHolder)
                putAtName(folder, test.m_eKind, players);
            const pid_t nChild = childHolding(folder.m_path.string());
            ASSERT_GT(nChild, 0);
            if (!bBeforeTheHolder)
                putAtName(folder, test.m_eKind, players);
            std::unique_ptr<FolderLock> pSecond;
            std::string reason;
            EXPECT_EQ(takeLock(folder, pSecond, &reason), FolderLock::Result::InUse) << reason;
            EXPECT_EQ(pSecond, nullptr);
            kill(nChild, SIGKILL);
            waitpid(nChild, nullptr, 0);
            EXPECT_EQ(takeLock(folder, pSecond, &reason), FolderLock::Result::Taken) << reason;
            EXPECT_EQ(textOf(players), "notes");
            EXPECT_EQ(fs::hard_link_count(players), test.m_eKind == NameFile::HardLinkToAPlayersFile ? 2u : 1u);
        }
    }
}

// The lock is the folder's: by whatever path a second holder reaches it, and whatever was done to
// the name file while the first held it (deleted, or put back as a new file), it is the same folder.
TEST(FolderLockTest, TheFolderByAnotherPathIsInUse)
{
    enum class Done { Nothing, Deleted, Replaced };
    for (const Done eDone : {Done::Nothing, Done::Deleted, Done::Replaced}) {
        SCOPED_TRACE(eDone == Done::Nothing ? "the name file left" : eDone == Done::Deleted ? "the name file deleted"
                                                                                           : "the name file replaced");
        LockFolder folder;
        LockFolder elsewhere;
        const fs::path link = elsewhere.m_path / "link-to-data";
        fs::create_directory_symlink(folder.m_path, link);
        const pid_t nChild = childHolding(folder.m_path.string());
        ASSERT_GT(nChild, 0);
        const fs::path name = folder.m_path / FolderLock::FILE_NAME;
        if (eDone != Done::Nothing) {
            ASSERT_TRUE(fs::remove(name));
        }
        if (eDone == Done::Replaced)
            std::ofstream(name) << "12345\n";
        const std::string paths[] = {
            link.string(),
            link.string() + "/",
            (folder.m_path / ".").string(),
            (elsewhere.m_path / ".." / folder.m_path.filename()).string(),
            fs::relative(folder.m_path, fs::current_path()).string(),
        };
        for (const std::string& path : paths) {
            std::unique_ptr<FolderLock> pSecond;
            std::string reason;
            EXPECT_EQ(FolderLock::take(path, pSecond, &reason), FolderLock::Result::InUse) << path << ": " << reason;
        }
        kill(nChild, SIGKILL);
        waitpid(nChild, nullptr, 0);
    }
}

// Whether nothing can be made in the folder by this process.
bool cannotWriteInto(const std::string& directory)
{
    const std::string probe = directory + "/probe";
    const int nFd = open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (nFd < 0)
        return errno == EACCES || errno == EROFS;
    close(nFd);
    unlink(probe.c_str());
    return false;
}

// For the holder's child: the folder as this process sees it can take no writes. Permissions do not
// stop root, so there the child sees the folder through a read-only mount of its own (in a mount
// namespace of its own, gone with it); others are stopped by the folder's permissions.
bool seeTheFolderUnwritable(const std::string& directory)
{
    if (geteuid() == 0
        && (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
            || mount(directory.c_str(), directory.c_str(), nullptr, MS_BIND, nullptr) != 0
            || mount(nullptr, directory.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0))
        return false;
    return cannotWriteInto(directory);
}

// A folder nothing can be written into is locked all the same: one holder at a time, and nothing
// is written into it. Tested as root too (as CI runs), through a read-only mount.
TEST(FolderLockTest, AFolderThatCannotBeWrittenIsLockedAllTheSame)
{
    LockFolder folder;
    if (geteuid() != 0)
        fs::permissions(folder.m_path, fs::perms::owner_read | fs::perms::owner_exec);
    char cAnswer = 0;
    const pid_t nChild = childHolding(folder.m_path.string(), &cAnswer, seeTheFolderUnwritable);
    ASSERT_GT(nChild, 0);
    if (cAnswer == 'p') {
        waitpid(nChild, nullptr, 0);
        GTEST_SKIP() << "the folder could not be made unwritable for a holder (a read-only mount needs a mount "
                        "namespace, which this machine refuses)";
    }
    EXPECT_EQ(cAnswer, 'y') << "a holder that cannot write into the folder did not lock it";
    std::unique_ptr<FolderLock> pSecond;
    std::string reason;
    EXPECT_EQ(takeLock(folder, pSecond, &reason), FolderLock::Result::InUse) << reason;
    EXPECT_FALSE(fs::exists(folder.m_path / FolderLock::FILE_NAME));
    kill(nChild, SIGKILL);
    waitpid(nChild, nullptr, 0);
}

} // namespace
