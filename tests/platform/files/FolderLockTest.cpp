// The data folder's lock: one holder at a time, let go by the kernel when its holder dies, never
// inherited by a program the holder starts, and never taken through a link at the lock's name.
#include "files/FolderLock.h"

#include "../../support/WaitUntil.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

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
    ~LockFolder() { fs::remove_all(m_path); }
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
pid_t childHolding(const LockFolder& folder)
{
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return -1;
    const pid_t nChild = fork();
    if (nChild == 0) {
        close(pipeEnds[0]);
        std::unique_ptr<FolderLock> pLock;
        const char cTaken = takeLock(folder, pLock) == FolderLock::Result::Taken ? 'y' : 'n';
        if (write(pipeEnds[1], &cTaken, 1) != 1)
            _exit(2);
        for (;;)
            pause();
    }
    close(pipeEnds[1]);
    char cTaken = 'n';
    const bool bRead = read(pipeEnds[0], &cTaken, 1) == 1;
    close(pipeEnds[0]);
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
    const pid_t nChild = childHolding(folder);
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

// A link at the lock's name is not taken through: refused by name, and what it points at is left
// as it was.
TEST(FolderLockTest, ALinkAtTheLocksNameIsRefusedAndLeftAlone)
{
    LockFolder folder;
    const fs::path target = folder.m_path / "players-notes.txt";
    std::ofstream(target) << "notes";
    fs::create_symlink(target, folder.m_path / FolderLock::FILE_NAME);
    std::unique_ptr<FolderLock> pLock;
    std::string reason;
    EXPECT_EQ(takeLock(folder, pLock, &reason), FolderLock::Result::Failed);
    EXPECT_NE(reason.find("is a symbolic link"), std::string::npos) << reason;
    std::ifstream in(target);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "notes");
}

} // namespace
