// A system object for the game's tests whose key-value store is a map, for the data, battle and
// record fuzz tests. Scrambling is left out, as it is the framework's own concern and undone
// before a reader sees the block; the random numbers are left to each test's subclass.
#pragma once

#include "BXSystem.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class MemoryStoreSystem : public BXSystem {
public:
    void log(const char* pText) override { m_Log.emplace_back(pText); }
    void warn(const char* pText) override { m_Warnings.emplace_back(pText); }
    std::unique_ptr<uint8_t[]> readFile(const char*, int& nSize) override
    {
        nSize = 0;
        return nullptr;
    }
    bool saveData(const char* pKey, const uint8_t* pBytes, int nSize, bool) override
    {
        if (m_bFull)
            return false;
        m_Store[pKey].assign(pBytes, pBytes + nSize);
        if (m_OnSave)
            m_OnSave(pKey);
        return true;
    }
    std::unique_ptr<uint8_t[]> loadData(const char* pKey, int& nSize, bool, bool& bFailed) override
    {
        bFailed = m_FailedReads.count(pKey) > 0;
        if (bFailed)
            return nullptr;
        auto it = m_Store.find(pKey);
        if (it == m_Store.end())
            return nullptr;
        nSize = static_cast<int>(it->second.size());
        auto pBytes = std::make_unique<uint8_t[]>(it->second.size() + 1);
        std::copy(it->second.begin(), it->second.end(), pBytes.get());
        return pBytes;
    }

    void keepDamagedData(const char* pKey) override
    {
        m_KeptDamaged.emplace_back(pKey);
        if (m_OnKeep)
            m_OnKeep(pKey);
    }

    std::map<std::string, std::vector<uint8_t>> m_Store;
    std::vector<std::string> m_KeptDamaged;   // keys a reader refused, in order
    std::vector<std::string> m_Log;
    std::vector<std::string> m_Warnings;   // what warn() was told, in order
    bool m_bFull = false;   // true: every save is refused, as by a full device
    std::set<std::string> m_FailedReads; // keys whose loadData fails, as a store that cannot be read
    std::function<void(const std::string&)> m_OnSave; // told the key of every accepted save
    std::function<void(const std::string&)> m_OnKeep; // told the key of every keepDamagedData
};
