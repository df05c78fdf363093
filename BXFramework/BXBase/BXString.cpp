// BXString: owned text with stepwise growth and the framework's small formatting helpers.
#include "BXString.h"

#include "BXAssert.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Keeps one heap block per string and replaces it whenever text outgrows it. Most changes first
// build the complete new text in a temporary std::string and then pass it to set(const char*),
// which measures it, makes room through reserveFor and copies it in with its NUL. Moving a string
// away leaves it with no block, so getText() is then null and the methods here substitute ""
// before reading. The next set gives such a string a block again.
constexpr int DEFAULT_CAPACITY = 20;
constexpr int STRING_GROW_STEP = 30;

// printf into a std::string; the formats come from our own code.
template <typename... Args>
std::string printToString(const char* pFormat, Args... args)
{
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"
    // Short results need only this stack buffer. snprintf reports the length without the NUL, so
    // 127 characters still fit here and 128 take the second pass.
    char sSmall[128];
    int nNeeded = std::snprintf(sSmall, sizeof(sSmall), pFormat, args...);
    // A formatting error yields an empty string.
    if (nNeeded < 0)
        return std::string();
    if (static_cast<size_t>(nNeeded) < sizeof(sSmall))
        return std::string(sSmall, static_cast<size_t>(nNeeded));
    std::string sResult(static_cast<size_t>(nNeeded), '\0');
    // The size passed counts the NUL, which lands on the string's own terminator; without the + 1
    // the last character would be cut.
    std::snprintf(sResult.data(), sResult.size() + 1, pFormat, args...);
    return sResult;
#pragma GCC diagnostic pop
}

int checkedLength(size_t nLength)
{
    BX_ASSERT(nLength < 0x7FFFFFF0u);
    return static_cast<int>(nLength);
}

} // namespace

BXString::BXString()
    : m_nLength(0), m_nCapacity(0)
{
    setCapacity(DEFAULT_CAPACITY);
}

BXString::BXString(const char* pText)
    : m_nLength(0), m_nCapacity(0)
{
    // Null is taken as empty text, so the new string still gets a block.
    if (pText == nullptr)
        pText = "";
    int nLength = checkedLength(std::strlen(pText));
    setCapacity(nLength + STRING_GROW_STEP);
    std::memcpy(m_pText.get(), pText, static_cast<size_t>(nLength) + 1);
    m_nLength = nLength;
}

// Copies the text but not the capacity: the copy gets its own length + 30. A moved-from source
// passes null and gives an empty string.
BXString::BXString(const BXString& other)
    : BXString(other.getText())
{
}

BXString& BXString::operator=(const BXString& other)
{
    if (this != &other)
        set(other.getText());
    return *this;
}

BXString::BXString(BXString&& other) noexcept
    : m_pText(std::move(other.m_pText)), m_nLength(other.m_nLength), m_nCapacity(other.m_nCapacity)
{
    // Leave the source a valid empty string without allocating.
    other.m_nLength = 0;
    other.m_nCapacity = 0;
}

BXString& BXString::operator=(BXString&& other) noexcept
{
    // Without this check a move onto itself would end with its own length and capacity zeroed.
    if (this != &other) {
        m_pText = std::move(other.m_pText);
        m_nLength = other.m_nLength;
        m_nCapacity = other.m_nCapacity;
        other.m_nLength = 0;
        other.m_nCapacity = 0;
    }
    return *this;
}

BXString::~BXString() = default;

// Discards the present text; the extra byte holds the NUL, so a capacity of 0 is still a valid
// empty string.
void BXString::setCapacity(int nCapacity)
{
    BX_ASSERT(nCapacity >= 0);
    m_pText = std::make_unique<char[]>(static_cast<size_t>(nCapacity) + 1);
    m_pText[0] = '\0';
    m_nCapacity = nCapacity;
    m_nLength = 0;
}

// Asks for one character more than the text needs, besides the NUL byte. With capacity 20, 19
// characters stay in place while 20 grow the block to 50.
void BXString::reserveFor(int nLength, bool bKeep)
{
    // A moved-from string has no block at all.
    if (m_pText != nullptr && nLength + 1 <= m_nCapacity)
        return;
    int nCapacity = m_nCapacity;
    while (nLength + 1 > nCapacity)
        nCapacity += STRING_GROW_STEP;
    auto pBlock = std::make_unique<char[]>(static_cast<size_t>(nCapacity) + 1);
    if (bKeep && m_pText != nullptr)
        std::memcpy(pBlock.get(), m_pText.get(), static_cast<size_t>(m_nLength) + 1);
    else
        pBlock[0] = '\0';
    // The old block is released only here, after its text has been copied.
    m_pText = std::move(pBlock);
    m_nCapacity = nCapacity;
    if (!bKeep)
        m_nLength = 0;
}

void BXString::set(const char* pText)
{
    if (pText == nullptr)
        pText = "";
    int nLength = checkedLength(std::strlen(pText));
    // The text may live inside our own block: copy it out before the block can be replaced.
    if (m_pText != nullptr && pText >= m_pText.get() && pText <= m_pText.get() + m_nCapacity) {
        // Reusing the block directly would let memcpy overlap, or read memory reserveFor has just
        // freed, for instance with set(getText() + 2). The copy lies outside the block, so the
        // nested call takes the ordinary path.
        std::string sCopy(pText, static_cast<size_t>(nLength));
        set(sCopy.c_str());
        return;
    }
    // The old text need not survive, since the whole new text including its NUL is copied next.
    reserveFor(nLength, false);
    std::memcpy(m_pText.get(), pText, static_cast<size_t>(nLength) + 1);
    m_nLength = nLength;
}

void BXString::set(const char* pStr, int nValue)
{
    BX_ASSERT(strlen(pStr) < 100);
    set(printToString(pStr, nValue).c_str());
}

void BXString::set(const BXString& other)
{
    if (this != &other)
        set(other.getText());
}

// Joins old text, separator and new piece in a separate string, so the arguments may point into
// this string's own block. Appending "b" with ", " to "a" gives "a, b", but to an empty string
// just "b".
void BXString::appendRaw(const char* pText, size_t nTextLength, const char* pSeparator)
{
    size_t nSeparator = (pSeparator != nullptr && m_nLength > 0) ? std::strlen(pSeparator) : 0;
    std::string sNew;
    sNew.reserve(static_cast<size_t>(m_nLength) + nSeparator + nTextLength);
    sNew.append(getText() != nullptr ? getText() : "", static_cast<size_t>(m_nLength));
    if (nSeparator > 0)
        sNew.append(pSeparator, nSeparator);
    sNew.append(pText, nTextLength);
    set(sNew.c_str());
}

void BXString::append(const char* pText, const char* pSeparator)
{
    if (pText == nullptr)
        pText = "";
    appendRaw(pText, std::strlen(pText), pSeparator);
}

void BXString::append(const char* pFormat, int nValue1, int nValue2, const char* pSeparator)
{
    std::string sPiece = printToString(pFormat, nValue1, nValue2);
    appendRaw(sPiece.data(), sPiece.size(), pSeparator);
}

// A null value prints as empty text, because passing null to %s is undefined.
void BXString::append(const char* pFormat, const char* pValue, const char* pSeparator)
{
    std::string sPiece = printToString(pFormat, pValue != nullptr ? pValue : "");
    appendRaw(sPiece.data(), sPiece.size(), pSeparator);
}

void BXString::append(const char* pFormat, int nValue, const char* pSeparator)
{
    std::string sPiece = printToString(pFormat, nValue);
    appendRaw(sPiece.data(), sPiece.size(), pSeparator);
}

// The space is added even when the current text is empty: suffix "x" on "" gives " x", unlike the
// separator in append.
void BXString::insertSuffix(const char* pText, bool bWithSpace)
{
    set(printToString(bWithSpace ? "%s %s" : "%s%s", getText() ? getText() : "", pText ? pText : "").c_str());
}

// The result is printed in full before set runs, so the old text is still intact while it is read.
void BXString::insertPrefix(const char* pText, bool bWithSpace)
{
    set(printToString(bWithSpace ? "%s %s" : "%s%s", pText ? pText : "", getText() ? getText() : "").c_str());
}

bool BXString::contains(const char* pText) const
{
    // A moved-from string contains nothing, not even "", which is found in every string that has a
    // block.
    if (pText == nullptr || m_pText == nullptr)
        return false;
    return std::strstr(m_pText.get(), pText) != nullptr;
}

bool BXString::isEqualCaseInsensitive(const char* pText) const
{
    // Null equals no string, not even an empty one.
    if (pText == nullptr)
        return false;
    const char* pOwn = getText() != nullptr ? getText() : "";
    // Folding by hand keeps the result independent of the C locale, which tolower would follow.
    auto fold = [](unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c; };
    for (;; ++pOwn, ++pText) {
        unsigned char a = static_cast<unsigned char>(*pOwn);
        unsigned char b = static_cast<unsigned char>(*pText);
        // The end of the shorter text differs from any letter opposite it, so the loop stops here
        // before either pointer passes its NUL.
        if (fold(a) != fold(b))
            return false;
        if (a == 0)
            return true;
    }
}

bool BXString::isEqual(const char* pText) const
{
    if (pText == nullptr)
        return false;
    return std::strcmp(getText() != nullptr ? getText() : "", pText) == 0;
}

// Everything after the first dot is the extension: "a.b.c" gives "a" and "b.c", and ".x" gives an
// empty name and "x".
void BXString::parseToFileName(BXString& name, BXString& extension) const
{
    const char* pText = getText() != nullptr ? getText() : "";
    const char* pDot = std::strchr(pText, '.');
    if (pDot == nullptr) {
        name.set(pText);
        extension.set("");
        return;
    }
    name.set(std::string(pText, static_cast<size_t>(pDot - pText)).c_str());
    extension.set(pDot + 1);
}

void BXString::parseToFileName(char* pName, size_t nNameSize, char* pExtension, size_t nExtensionSize) const
{
    BX_ASSERT(pName != nullptr && nNameSize > 0 && pExtension != nullptr && nExtensionSize > 0);
    const char* pText = getText() != nullptr ? getText() : "";
    const char* pDot = std::strchr(pText, '.');
    size_t nNameLength = pDot != nullptr ? static_cast<size_t>(pDot - pText) : std::strlen(pText);
    // One byte stays free for the NUL, so "readme.txt" with a name area of 4 gives "rea".
    size_t nCopy = std::min(nNameLength, nNameSize - 1);
    std::memcpy(pName, pText, nCopy);
    pName[nCopy] = '\0';
    // Set first so that the extension is terminated even when there is no dot.
    pExtension[0] = '\0';
    if (pDot != nullptr) {
        size_t nExtLength = std::min(std::strlen(pDot + 1), nExtensionSize - 1);
        std::memcpy(pExtension, pDot + 1, nExtLength);
        pExtension[nExtLength] = '\0';
    }
}

// Splits the magnitude into whole part and hundredths, then drops a trailing zero: 1230 gives 12
// and 30, printed as "12.3".
void BXString::formatPercent(char* pOut, size_t nOutSize, const char* pFormat, int nValue)
{
    BX_ASSERT(pOut != nullptr && nOutSize > 0);
    // A negative value keeps its sign in front of the whole number rather than printing
    // "-1.-50"; the magnitude is taken in 64 bits so that INT_MIN is safe.
    long long nMagnitude = nValue < 0 ? -static_cast<long long>(nValue) : nValue;
    // The sign is printed separately because a whole part of 0 could not carry it: -50 becomes
    // "-0.5".
    const char* pSign = nValue < 0 ? "-" : "";
    long long nWhole = nMagnitude / 100;
    long long nRest = nMagnitude % 100;
    char sNumber[32];
    if (nRest == 0)
        std::snprintf(sNumber, sizeof(sNumber), "%s%lld", pSign, nWhole);
    else if (nRest % 10 == 0)
        std::snprintf(sNumber, sizeof(sNumber), "%s%lld.%lld", pSign, nWhole, nRest / 10);
    else
        std::snprintf(sNumber, sizeof(sNumber), "%s%lld.%02lld", pSign, nWhole, nRest);
    std::string sResult = printToString(pFormat, static_cast<const char*>(sNumber));
    size_t nCopy = std::min(sResult.size(), nOutSize - 1);
    std::memcpy(pOut, sResult.data(), nCopy);
    pOut[nCopy] = '\0';
}

void BXString::formatPercent(BXString& out, const char* pFormat, int nValue)
{
    // Goes through a fixed buffer, so this form cuts the result at 255 bytes.
    char sResult[256];
    formatPercent(sResult, sizeof(sResult), pFormat, nValue);
    out.set(sResult);
}
