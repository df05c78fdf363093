// An input function over bytes in memory that hands them out at most m_nStep at a time, so
// that tests can cross the parser's block edges anywhere.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "xmlparser/XMLParser.h"

struct ChunkedInput {
    const uint8_t* m_pData;  // borrowed
    size_t m_nSize;
    size_t m_nStep = SIZE_MAX; // bytes per call at most
    size_t m_nOffset = 0;

    ChunkedInput(const std::string& bytes, size_t step = SIZE_MAX)
        : m_pData(reinterpret_cast<const uint8_t*>(bytes.data())), m_nSize(bytes.size()), m_nStep(step) {}
    ChunkedInput(const uint8_t* data, size_t size, size_t step = SIZE_MAX) : m_pData(data), m_nSize(size), m_nStep(step) {}

    static int read(uint8_t* buffer, int wanted, int* delivered, void* data)
    {
        auto* input = static_cast<ChunkedInput*>(data);
        const size_t n = std::min({input->m_nSize - input->m_nOffset, static_cast<size_t>(wanted), input->m_nStep});
        if (n)
            std::memcpy(buffer, input->m_pData + input->m_nOffset, n);
        input->m_nOffset += n;
        *delivered = static_cast<int>(n);
        return input->m_nOffset == input->m_nSize ? XML_INPUT_END : XML_INPUT_MORE;
    }
};
