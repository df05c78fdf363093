// ScriptedInput: the line format, checked strictly so that a typo is not silently a no-op.
#include "events/ScriptedInput.h"

#include "files/WholeFile.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace platform {

namespace {

// The screen's longer side: a point must lie on the screen turned either way.
constexpr int SCREEN_SIDE = 480;

// The whole word must be a decimal number within nLow..nHigh: "12x" stops strtol at the x and
// fails, and "-1" is read but falls below a low bound of 0. nValue is written only on success.
bool parseInt(const std::string& word, long nLow, long nHigh, int& nValue)
{
    // strtol reads an empty word as 0 with pEnd at the terminator, which the checks below would
    // accept.
    if (word.empty())
        return false;
    char* pEnd = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so a value left by an
    // earlier call would refuse a good number.
    errno = 0;
    const long n = std::strtol(word.c_str(), &pEnd, 10);
    if (errno != 0 || *pEnd != '\0' || n < nLow || n > nHigh)
        return false;
    nValue = static_cast<int>(n);
    return true;
}

// A reading of one axis in g: a finite decimal number within -50..50.
bool parseAxis(const std::string& word, double& fValue)
{
    // Limits the word to the characters of a decimal number, since strtod would also take "inf",
    // "nan" and hexadecimal such as "0x10".
    if (word.empty() || word.find_first_not_of("+-.0123456789eE") != std::string::npos)
        return false;
    char* pEnd = nullptr;
    errno = 0;
    const double f = std::strtod(word.c_str(), &pEnd);
    // The range is tested as a negation so that a NaN, for which both comparisons are false, would
    // be refused too.
    if (errno != 0 || *pEnd != '\0' || !(f >= -50.0 && f <= 50.0))
        return false;
    fValue = f;
    return true;
}

// One kind that needs no more than an optional point. "text", "key" and "accel" carry other data
// and are handled in parse before this table is searched.
struct KindName {
    const char* pName;
    HostEvent::Kind kind;
    bool bPoint; // takes x and y
};

constexpr KindName KINDS[] = {
    {"press", HostEvent::PRESS, true},           {"double", HostEvent::DOUBLE_TAP, true},
    {"release", HostEvent::RELEASE, true},       {"drag", HostEvent::DRAG, true},
    {"suspend", HostEvent::FOCUS_LOST, false},   {"resume", HostEvent::FOCUS_GAINED, false},
    {"memory", HostEvent::MEMORY_WARNING, false}, {"quit", HostEvent::QUIT, false},
};

} // namespace

// All or nothing: the events of an earlier parse go first, and a bad line drops those gathered so
// far, so after false there are none. Frames may come in any order in the text, as the map sorts
// them; lines naming the same frame keep their order.
bool ScriptedInput::parse(const std::string& text, std::string* pError)
{
    m_Events.clear();
    std::istringstream lines(text);
    std::string line;
    int nLine = 0;
    int nLastX = 0; // where the first touch was last seen
    int nLastY = 0;
    // Captures nLine by reference, so the reason names the line being read when it is called. It
    // returns false so that a caller can report and leave in one statement.
    const auto fail = [&](const std::string& reason) {
        if (pError != nullptr)
            *pError = "line " + std::to_string(nLine) + ": " + reason;
        m_Events.clear();
        return false;
    };
    while (std::getline(lines, line)) {
        nLine++;
        std::istringstream words(line);
        std::vector<std::string> fields;
        for (std::string word; words >> word;)
            fields.push_back(word);
        // A word read with >> is never empty, so its first character can be looked at. Spaces
        // before the '#' do not matter.
        if (fields.empty() || fields[0][0] == '#')
            continue;
        int nFrame = 0;
        if (!parseInt(fields[0], 0, INT_MAX, nFrame))
            return fail("the frame must be a whole number from 0: \"" + fields[0] + "\"");
        if (fields.size() < 2)
            return fail("missing the kind of event");
        if (fields[1] == "text") {
            // The text is the rest of the line after "text" and one space, kept as written.
            const size_t at = line.find("text", line.find(fields[0]) + fields[0].size());
            // Works on the raw line because the split into fields loses spacing. For "5 text hi"
            // at is 2, so the text starts at 7; a second space would belong to it. The size test
            // keeps substr's start within the line when nothing follows "text".
            std::string typed = at + 4 < line.size() ? line.substr(at + 5) : std::string();
            // getline removes only the newline, so a file with CRLF line ends leaves a '\r' here.
            // In the other kinds >> drops it as white space.
            if (!typed.empty() && typed.back() == '\r')
                typed.pop_back();
            if (typed.empty())
                return fail("\"text\" needs the text to type");
            m_Events[nFrame].push_back(HostEvent::text(typed));
            continue;
        }
        if (fields[1] == "key") {
            if (fields.size() != 3)
                return fail("\"key\" takes one key name");
            int nKey = -1;
            // The index of the name is taken as the Key value, so KEY_NAMES and the Key enum must
            // stay in the same order.
            for (size_t i = 0; i < std::size(HostEvent::KEY_NAMES); ++i)
                if (fields[2] == HostEvent::KEY_NAMES[i])
                    nKey = static_cast<int>(i);
            if (nKey < 0)
                return fail("unknown key \"" + fields[2] + "\"");
            m_Events[nFrame].push_back(HostEvent::key(static_cast<HostEvent::Key>(nKey)));
            continue;
        }
        if (fields[1] == "accel") {
            double axes[3] = {0.0, 0.0, 0.0};
            // The count is tested first, so fields 2 to 4 are read only when they exist.
            if (fields.size() != 5 || !parseAxis(fields[2], axes[0]) || !parseAxis(fields[3], axes[1]) ||
                !parseAxis(fields[4], axes[2]))
                return fail("\"accel\" takes x, y and z in g, each within -50..50");
            m_Events[nFrame].push_back(HostEvent::acceleration(axes[0], axes[1], axes[2]));
            continue;
        }
        const KindName* pKind = nullptr;
        for (const KindName& k : KINDS)
            if (fields[1] == k.pName)
                pKind = &k;
        if (pKind == nullptr)
            return fail("unknown kind \"" + fields[1] + "\"");
        // Counts the frame and the kind too. The match is exact, so a surplus word is an error as
        // much as a missing one.
        const size_t nWanted = pKind->bPoint ? 4 : 2;
        if (fields.size() != nWanted)
            return fail(std::string("\"") + pKind->pName + "\" takes " + (pKind->bPoint ? "x and y" : "no point"));
        // A kind without a point keeps 0, 0, and its event still holds one touch there.
        int x = 0;
        int y = 0;
        if (pKind->bPoint && (!parseInt(fields[2], 0, SCREEN_SIDE - 1, x) || !parseInt(fields[3], 0, SCREEN_SIDE - 1, y)))
            return fail("x and y must be 0..479");
        HostEvent event = HostEvent::at(pKind->kind, x, y);
        // After "press 100 50", "drag 120 60" gets 100, 50 as its previous position. A drag with
        // no point before it in the script starts from 0, 0.
        if (pKind->kind == HostEvent::DRAG) {
            event.m_Touches[0].m_nPrevX = nLastX;
            event.m_Touches[0].m_nPrevY = nLastY;
        }
        // Kinds without a point leave the last position alone, so a drag after a suspend goes on
        // from where the touch was.
        if (pKind->bPoint) {
            nLastX = x;
            nLastY = y;
        }
        m_Events[nFrame].push_back(event);
    }
    return true;
}

bool ScriptedInput::load(const std::string& path, std::string* pError)
{
    // A regular file only, read without waiting: a pipe with no writer would hold the start for
    // good, a device such as /dev/zero would be read until memory ran out.
    std::string text;
    if (!WholeFile::readRegular(path, text, pError, MAX_FILE_SIZE))
        return false;
    if (!parse(text, pError)) {
        if (pError != nullptr)
            *pError = path + ": " + *pError;
        return false;
    }
    return true;
}

// Looks the frame up with find, which adds no entry; an empty entry for a later frame would change
// what getLastFrame gives.
std::vector<HostEvent> ScriptedInput::eventsAt(int nFrame) const
{
    auto it = m_Events.find(nFrame);
    return it != m_Events.end() ? it->second : std::vector<HostEvent>();
}

} // namespace platform
