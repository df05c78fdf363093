// User defaults: small typed values by key (text, truth value, integer, floating-point number,
// date, bytes) kept in a key-value store, with registered defaults behind them.
#pragma once

#include "kvstore/KeyValueStore.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>

namespace platform {

class UserDefaults {
public:
    // A date is seconds since 2001-01-01 00:00 UTC.
    struct Date {
        double m_fSeconds = 0;
        friend bool operator==(const Date&, const Date&) = default;
    };
    struct Data {
        std::string m_sBytes;
        friend bool operator==(const Data&, const Data&) = default;
    };
    using Value = std::variant<std::string, bool, int64_t, double, Date, Data>;

    // Kept in the store (borrowed), each value its own block under "userdefault.<key>", written
    // through at once; a value the store keeps for later (another program holds it) is read back
    // from there meanwhile.
    explicit UserDefaults(KeyValueStore& store);
    // An in-memory twin: nothing outlives the object.
    UserDefaults();
    ~UserDefaults();
    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;

    // The process's defaults: the installed ones (the host's, over its saved data), else an
    // in-memory set made on first use.
    static UserDefaults& standard();
    // Installs (borrowed); null restores the in-memory set. Returns the previous installed one.
    static UserDefaults* install(UserDefaults* defaults);

    // The stored value, else the registered default, else nothing.
    std::optional<Value> object(const std::string& key) const;
    // The same, telling a value that could not be read (bFailed set; the default, if any, is
    // answered) from one that is not there (bFailed cleared).
    std::optional<Value> object(const std::string& key, bool& bFailed) const;
    void setObject(const std::string& key, const Value& value);
    void remove(const std::string& key);
    // Defaults answer for keys with no stored value; they are never written to the store.
    void registerDefaults(const std::map<std::string, Value>& defaults);

    void setString(const std::string& key, std::string value) { setObject(key, std::move(value)); }
    void setBool(const std::string& key, bool value) { setObject(key, value); }
    void setInteger(const std::string& key, int64_t value) { setObject(key, value); }
    void setDouble(const std::string& key, double value) { setObject(key, value); }
    void setDate(const std::string& key, Date value) { setObject(key, value); }
    void setData(const std::string& key, std::string bytes) { setObject(key, Data{std::move(bytes)}); }

    // Typed readers, converting between numbers and truth values ("YES", "true" and numbers
    // other than 0 are true); a value of another kind, or none, gives the empty answer.
    std::optional<std::string> string(const std::string& key) const;
    bool boolValue(const std::string& key) const;
    int64_t integer(const std::string& key) const;
    double doubleValue(const std::string& key) const;
    std::optional<Date> date(const std::string& key) const;
    std::optional<std::string> data(const std::string& key) const;

    // Writes what the store kept for later, waiting for it as a write does; true when every value
    // set or removed so far is in the store.
    bool synchronize();

    // The block of a value in the store, and back (nothing for a damaged block).
    static std::string encode(const Value& value);
    static std::optional<Value> decode(const std::string& block);
    static constexpr const char* kKeyPrefix = "userdefault.";

private:
    // A put or remove of the store key failed: noted as lost unless the store keeps it for later.
    void noteUnwritten(const std::string& storeKey);

    KeyValueStore* m_pStore;                     // borrowed, or m_pOwnedStore
    std::unique_ptr<KeyValueStore> m_pOwnedStore;
    mutable std::mutex m_mutex;
    std::map<std::string, Value> m_defaults;
    bool m_bAllWritten = true; // false once the store refused a value outright (not kept for later)
};

} // namespace platform
