// Where a part of the mixer writes the state that shapes what it plays next, as bytes, so that
// two moments can be compared: equal bytes, the same frames from then on.
#pragma once

#include <cstddef>

namespace ZVON {

class StateSink {
public:
    virtual void append(const void* data, size_t bytes) = 0;
    // Appends each value's bytes: fields one by one, so that no padding is compared.
    template <class... T>
    void add(const T&... values)
    {
        (append(&values, sizeof(values)), ...);
    }

protected:
    StateSink() = default;
    ~StateSink() = default;
    StateSink(const StateSink&) = default;
    StateSink& operator=(const StateSink&) = default;
};

} // namespace ZVON
