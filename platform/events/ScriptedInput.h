// Scripted touches for unattended runs, one event a line: "frame kind x y" with the frame
// counted from 0, the kind one of press, double, release, drag, suspend, resume, memory, quit,
// and x, y in pixels of the screen as it is at that frame (480 x 320 landscape, 320 x 480 while a
// portrait interface turns it; each within 0..479 here, the host drops a point off its screen).
// A drag moves the first touch from where it was last seen. "frame text STRING" types the rest of the line after one space (UTF-8), and
// "frame key NAME" presses an editing key: backspace, delete, return, tab, left, right, up, down,
// home or end. "frame accel X Y Z" hands the accelerometer a reading of the three axes in g
// (decimal numbers, each within -50..50). Blank lines and lines starting with '#' are skipped.
#pragma once

#include "events/HostEvent.h"

#include <cstddef>
#include <map>
#include <string>

namespace platform {

class ScriptedInput {
public:
    // Largest script file read, in bytes: an event every frame of a day's run is about 50 MB.
    static constexpr size_t MAX_FILE_SIZE = 64u << 20;

    // Parses the text; false, with the line and the reason in pError, when a line is malformed.
    bool parse(const std::string& text, std::string* pError = nullptr);
    // Reads and parses a regular file of at most MAX_FILE_SIZE bytes; false with the reason
    // naming the path (a folder, a pipe or a device, a file too large, a malformed line).
    bool load(const std::string& path, std::string* pError = nullptr);

    // The events of that frame, in file order.
    std::vector<HostEvent> eventsAt(int nFrame) const;
    int getLastFrame() const { return m_Events.empty() ? -1 : m_Events.rbegin()->first; }

private:
    std::map<int, std::vector<HostEvent>> m_Events;
};

} // namespace platform
