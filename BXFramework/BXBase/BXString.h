// An owned, always NUL-terminated text that grows in steps of 30 characters and never shrinks.
#pragma once

#include <cstddef>
#include <memory>

class BXString {
public:
    BXString();                        // empty, capacity 20
    explicit BXString(const char* pText); // a copy, capacity = length + 30
    BXString(const BXString& other);
    BXString& operator=(const BXString& other);
    BXString(BXString&& other) noexcept;
    BXString& operator=(BXString&& other) noexcept;
    virtual ~BXString();

    void set(const char* pText);
    // Prints the format with one int; the format must be shorter than 100 characters.
    void set(const char* pStr, int nValue);
    void set(const BXString& other);
    // Replaces the block with an empty one for n characters (plus the NUL).
    void setCapacity(int nCapacity);

    // Appends the text, preceded by the separator when one is given and the text so far is
    // not empty.
    void append(const char* pText, const char* pSeparator = nullptr);
    void append(const char* pFormat, int nValue1, int nValue2, const char* pSeparator);
    void append(const char* pFormat, const char* pValue, const char* pSeparator);
    void append(const char* pFormat, int nValue, const char* pSeparator);

    void insertSuffix(const char* pText, bool bWithSpace);
    void insertPrefix(const char* pText, bool bWithSpace);

    bool contains(const char* pText) const;
    // Only the ASCII letters fold; every other byte must match exactly.
    bool isEqualCaseInsensitive(const char* pText) const;
    bool isEqual(const char* pText) const;

    // Splits at the first '.': the part before it and the part after it (empty without a '.').
    void parseToFileName(BXString& name, BXString& extension) const;
    // The same into caller areas of the given sizes (each at least 1); longer parts are cut.
    void parseToFileName(char* pName, size_t nNameSize, char* pExtension, size_t nExtensionSize) const;

    // Renders a value in hundredths with at most two decimals (150 -> "1.5", 305 -> "3.05",
    // 700 -> "7") and prints the format with it as its one %s argument. The output is cut to
    // fit nOutSize bytes and always NUL-terminated.
    static void formatPercent(char* pOut, size_t nOutSize, const char* pFormat, int nValue);
    static void formatPercent(BXString& out, const char* pFormat, int nValue);

    const char* getText() const { return m_pText.get(); }
    int getLength() const { return m_nLength; }
    int getCapacity() const { return m_nCapacity; }
    bool isEmpty() const { return m_nLength == 0; }

private:
    // Makes room for nLength characters, keeping the text when bKeep is set.
    void reserveFor(int nLength, bool bKeep);
    void appendRaw(const char* pText, size_t nLength, const char* pSeparator);

    std::unique_ptr<char[]> m_pText; // owned block of m_nCapacity + 1 bytes, NUL-terminated
    int m_nLength;                   // characters before the NUL
    int m_nCapacity;                 // characters the block holds besides the NUL
};
