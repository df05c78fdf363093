// User defaults over the key-value store. A value's block is one type letter and its text:
// "s" text, "b" 0 or 1, "i" decimal integer, "d" and "t" a number printed to round-trip
// (%.17g), "x" raw bytes.
#include "defaults/UserDefaults.h"

#include "kvstore/MemoryKeyValueStore.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace platform {

namespace {

// Keeps named settings in a key-value store, each as a type letter plus text, with registered
// defaults in memory behind them. Typed reads go through object(), which fetches and decodes the
// block under m_mutex, and then through a conversion; a store failure is passed on as a failure,
// not as a missing value. Writes hand encoded blocks to the store, and noteUnwritten records those
// it neither wrote nor kept, for synchronize() to report. standard() serves the object installed
// here, or a memory-only one when there is none.
std::atomic<UserDefaults*> s_pInstalled{nullptr};  // borrowed

// Seventeen significant digits bring back the same double: 0.1 prints as 0.10000000000000001. The
// longest finite results, such as -1.7976931348623157e+308, have 24 characters and fit the buffer.
std::string number(double value)
{
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

std::optional<double> parseDouble(const std::string& text)
{
    // On empty text strtod leaves end at the start, which is also the end, so the check below
    // would pass it as 0.
    if (text.empty())
        return std::nullopt;
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size())
        return std::nullopt;
    return value;
}

} // namespace

UserDefaults::UserDefaults(KeyValueStore& store) : m_pStore(&store) {}

UserDefaults::UserDefaults() : m_pStore(nullptr), m_pOwnedStore(std::make_unique<MemoryKeyValueStore>())
{
    m_pStore = m_pOwnedStore.get();
}

UserDefaults::~UserDefaults() = default;

UserDefaults& UserDefaults::standard()
{
    if (UserDefaults* installed = s_pInstalled.load())
        return *installed;
    // Made on the first call that finds nothing installed, and kept: what is written to it does
    // not move to an object installed later.
    static UserDefaults s_memory;
    return s_memory;
}

// Returns the one it replaces so that the caller can put it back; null brings back the memory-only
// fallback. The installed object is borrowed, so replace it here before destroying it.
UserDefaults* UserDefaults::install(UserDefaults* defaults)
{
    return s_pInstalled.exchange(defaults);
}

// The integer -5 becomes "i-5", true becomes "b1", and bytes are appended raw. A new kind needs
// its letter both here and in decode.
std::string UserDefaults::encode(const Value& value)
{
    struct Encoder {
        std::string operator()(const std::string& text) const { return "s" + text; }
        std::string operator()(bool flag) const { return flag ? "b1" : "b0"; }
        std::string operator()(int64_t integer) const { return "i" + std::to_string(integer); }
        std::string operator()(double real) const { return "d" + number(real); }
        std::string operator()(const Date& date) const { return "t" + number(date.m_fSeconds); }
        std::string operator()(const Data& data) const { return "x" + data.m_sBytes; }
    };
    return std::visit(Encoder{}, value);
}

std::optional<UserDefaults::Value> UserDefaults::decode(const std::string& block)
{
    if (block.empty())
        return std::nullopt;
    const std::string text = block.substr(1);
    switch (block[0]) {
    case 's': return Value(text);
    case 'b':
        if (text == "0" || text == "1")
            return Value(text == "1");
        return std::nullopt;
    case 'i': {
        if (text.empty())
            return std::nullopt;
        char* end = nullptr;
        errno = 0;
        const long long integer = std::strtoll(text.c_str(), &end, 10);
        // strtoll clamps an overflowing number such as 99999999999999999999 and still reads to the
        // end of the text, so only errno tells it from a real value.
        if (end != text.c_str() + text.size() || errno == ERANGE)
            return std::nullopt;
        return Value(static_cast<int64_t>(integer));
    }
    case 'd':
        if (std::optional<double> real = parseDouble(text))
            return Value(*real);
        return std::nullopt;
    case 't':
        if (std::optional<double> real = parseDouble(text))
            return Value(Date{*real});
        return std::nullopt;
    case 'x': return Value(Data{text});
    default: return std::nullopt;
    }
}

// The caller holds m_mutex. A block that does not decode counts as absent and gives the registered
// default.
std::optional<UserDefaults::Value> UserDefaults::valueOf(const std::string& key,
                                                         const std::optional<std::vector<uint8_t>>& block) const
{
    if (block) {
        if (std::optional<Value> value = decode(std::string(block->begin(), block->end())))
            return value;
    }
    auto it = m_defaults.find(key);
    if (it != m_defaults.end())
        return it->second;
    return std::nullopt;
}

UserDefaults::Read<std::optional<UserDefaults::Value>> UserDefaults::object(const std::string& key) const
{
    // A value the store could not read answers nothing in its place: a value set from a default
    // would be written over the one stored, which the store refuses until it has read it.
    std::lock_guard<std::mutex> lock(m_mutex);
    bool bFailed = false;
    std::optional<std::vector<uint8_t>> block = m_pStore->read(kKeyPrefix + key, bFailed);
    if (bFailed)
        return Read<std::optional<Value>>::failure();
    return valueOf(key, block);
}

void UserDefaults::setObject(const std::string& key, const Value& value)
{
    const std::string block = encode(value);
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_pStore->put(kKeyPrefix + key, reinterpret_cast<const uint8_t*>(block.data()), block.size()))
        noteUnwritten(kKeyPrefix + key);
}

// With the block gone, reads fall back to the registered default, if there is one.
void UserDefaults::remove(const std::string& key)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_pStore->remove(kKeyPrefix + key))
        noteUnwritten(kKeyPrefix + key);
}

// True means the store accepted the change; otherwise it is noted as unwritten. Should the store
// run the function within this call, m_mutex is held, so change must not call back into this
// object.
bool UserDefaults::change(const std::string& key, Change change)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Made by the store of the block it holds as it writes, maybe after this object is gone: the
    // default is the one registered now.
    std::optional<Value> fallback;
    if (auto it = m_defaults.find(key); it != m_defaults.end())
        fallback = it->second;
    auto made = [fallback = std::move(fallback), change = std::move(change)](const std::optional<std::vector<uint8_t>>& stored) {
        // The same precedence as valueOf: the stored value if it decodes, else the default
        // captured above. With nothing stored and a default of 10, addToInteger(key, 5) makes
        // "i15".
        std::optional<Value> current = stored ? decode(std::string(stored->begin(), stored->end())) : std::nullopt;
        const std::optional<Value> next = change(current ? current : fallback);
        // Without a new value the block stays as it was, even one that does not decode.
        if (!next)
            return stored;
        const std::string block = encode(*next);
        return std::optional<std::vector<uint8_t>>(std::vector<uint8_t>(block.begin(), block.end()));
    };
    if (m_pStore->change(kKeyPrefix + key, std::move(made)))
        return true;
    noteUnwritten(kKeyPrefix + key);
    return false;
}

// The result is stored as an integer whatever kind was there: text "12" plus 3 becomes 15, and a
// missing value without a default counts as 0.
bool UserDefaults::addToInteger(const std::string& key, int64_t amount)
{
    if (amount == 0)
        return true;
    return change(key, [amount](const std::optional<Value>& current) -> std::optional<Value> {
        int64_t sum = 0;
        // A sum can only overflow in the direction of amount's sign, so that sign picks the end to
        // clamp to.
        if (__builtin_add_overflow(integerOf(current), amount, &sum))
            sum = amount > 0 ? INT64_MAX : INT64_MIN;
        return Value(sum);
    });
}

void UserDefaults::changeNotMade(const std::string& key)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_pStore->changeNotMade(kKeyPrefix + key);
}

void UserDefaults::noteUnwritten(const std::string& storeKey)
{
    // Kept by the store, it is written later (synchronize() waits for it); otherwise it is lost.
    const std::vector<std::string> kept = m_pStore->unwrittenKeys();
    // The search needs unwrittenKeys() in sorted order and storeKey with its prefix. Callers hold
    // m_mutex.
    if (!std::binary_search(kept.begin(), kept.end(), storeKey))
        m_bAllWritten = false;
}

// Merges into the defaults already registered, the newer value winning for each key. Nothing goes
// to the store, so each run must register them again.
void UserDefaults::registerDefaults(const std::map<std::string, Value>& defaults)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const auto& [key, value] : defaults)
        m_defaults[key] = value;
}

std::optional<std::string> UserDefaults::stringOf(const std::optional<Value>& value)
{
    if (!value)
        return std::nullopt;
    if (const auto* text = std::get_if<std::string>(&*value))
        return *text;
    if (const auto* integer = std::get_if<int64_t>(&*value))
        return std::to_string(*integer);
    if (const auto* real = std::get_if<double>(&*value))
        return number(*real);
    return std::nullopt;
}

bool UserDefaults::boolOf(const std::optional<Value>& value)
{
    if (!value)
        return false;
    if (const auto* flag = std::get_if<bool>(&*value))
        return *flag;
    if (const auto* integer = std::get_if<int64_t>(&*value))
        return *integer != 0;
    if (const auto* real = std::get_if<double>(&*value))
        return *real != 0;
    if (const auto* text = std::get_if<std::string>(&*value)) {
        // Only the first character counts: "YES", "true" and "7" are true, while "no", "0", "05"
        // and empty text are false.
        const char c = text->empty() ? '\0' : (*text)[0];
        return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
    }
    return false;
}

int64_t UserDefaults::integerOf(const std::optional<Value>& value)
{
    if (!value)
        return 0;
    if (const auto* integer = std::get_if<int64_t>(&*value))
        return *integer;
    if (const auto* flag = std::get_if<bool>(&*value))
        return *flag ? 1 : 0;
    if (const auto* real = std::get_if<double>(&*value)) {
        // Casting a double beyond int64_t's range is undefined, so the bounds sit just inside 2^63
        // (about 9.22e18), and 1e19 gives INT64_MAX. The negated test also catches NaN, which
        // fails both comparisons and ends as 0.
        if (!(*real > -9.2e18 && *real < 9.2e18))
            return *real > 0 ? INT64_MAX : (*real < 0 ? INT64_MIN : 0);
        return static_cast<int64_t>(*real);
    }
    // More lenient than decode: the leading number is taken, so "12px" gives 12 and "abc" gives 0.
    if (const auto* text = std::get_if<std::string>(&*value))
        return std::strtoll(text->c_str(), nullptr, 10);
    return 0;
}

double UserDefaults::doubleOf(const std::optional<Value>& value)
{
    if (!value)
        return 0;
    if (const auto* real = std::get_if<double>(&*value))
        return *real;
    if (const auto* integer = std::get_if<int64_t>(&*value))
        return static_cast<double>(*integer);
    if (const auto* flag = std::get_if<bool>(&*value))
        return *flag ? 1 : 0;
    if (const auto* date = std::get_if<Date>(&*value))
        return date->m_fSeconds;
    // Here the whole text must be a number, so "12px" gives 0, not 12.
    if (const auto* text = std::get_if<std::string>(&*value))
        return parseDouble(*text).value_or(0);
    return 0;
}

namespace {

// A typed read: the conversion of the value read, or the failure.
template <class T, class Convert>
DefaultsRead<T> converted(const DefaultsRead<std::optional<UserDefaults::Value>>& read, Convert convert)
{
    // A missing value is a successful read holding nothing, which convert turns into zero, false
    // or nothing; only a store failure stops here.
    if (read.failed())
        return DefaultsRead<T>::failure();
    return DefaultsRead<T>(convert(read.value()));
}

} // namespace

UserDefaults::Read<std::optional<std::string>> UserDefaults::string(const std::string& key) const
{
    return converted<std::optional<std::string>>(object(key), stringOf);
}

UserDefaults::Read<bool> UserDefaults::boolValue(const std::string& key) const
{
    return converted<bool>(object(key), boolOf);
}

UserDefaults::Read<int64_t> UserDefaults::integer(const std::string& key) const
{
    return converted<int64_t>(object(key), integerOf);
}

UserDefaults::Read<double> UserDefaults::doubleValue(const std::string& key) const
{
    return converted<double>(object(key), doubleOf);
}

// Other kinds are not converted: a stored double gives nothing, although doubleOf does read a date
// as its seconds.
UserDefaults::Read<std::optional<UserDefaults::Date>> UserDefaults::date(const std::string& key) const
{
    return converted<std::optional<Date>>(object(key), [](const std::optional<Value>& value) -> std::optional<Date> {
        if (value) {
            if (const auto* date = std::get_if<Date>(&*value))
                return *date;
        }
        return std::nullopt;
    });
}

UserDefaults::Read<std::optional<std::string>> UserDefaults::data(const std::string& key) const
{
    return converted<std::optional<std::string>>(object(key), [](const std::optional<Value>& value) -> std::optional<std::string> {
        if (value) {
            if (const auto* data = std::get_if<Data>(&*value))
                return data->m_sBytes;
        }
        return std::nullopt;
    });
}

bool UserDefaults::synchronize()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // flush stands first so that it runs even when an earlier write was lost. The lock is held
    // throughout, so other reads and writes wait for it.
    return m_pStore->flush(true) && m_bAllWritten;
}

} // namespace platform
