// A fresh temporary folder for a test's saved data, removed with everything in it afterwards.
#pragma once

#include "kvstore/SqliteKeyValueStore.h"

#include <stdlib.h>

#include <filesystem>
#include <string>

namespace testing_support {

struct StoreFolder {
    std::filesystem::path m_path;
    StoreFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "ravelmoor-store-XXXXXX").string();
        m_path = mkdtemp(pattern.data());
    }
    ~StoreFolder() { std::filesystem::remove_all(m_path); }
    StoreFolder(const StoreFolder&) = delete;
    StoreFolder& operator=(const StoreFolder&) = delete;
    // The saved data's file in it.
    std::string file() const { return (m_path / platform::SqliteKeyValueStore::FILE_NAME).string(); }
};

} // namespace testing_support
