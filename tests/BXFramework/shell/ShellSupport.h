// Helpers of the shell's tests: an application that writes what reaches it into a journal.
#pragma once

#include "BXApp.h"

#include <string>
#include <vector>

namespace shelltest {

class RecordingApp : public BXApp {
public:
    void onUpdate(int nElapsed) override { m_Lines.push_back("update " + std::to_string(nElapsed)); }
    void onDraw() override { m_Lines.push_back("draw"); }
    void onMouseDown(int x, int y) override { m_Lines.push_back("down " + point(x, y)); }
    void onMouseUp(int x, int y) override { m_Lines.push_back("up " + point(x, y)); }
    void onMouseDoubleTap(int x, int y) override { m_Lines.push_back("double " + point(x, y)); }
    void onMouseDrag(const int* pTouches, int nCount) override
    {
        std::string line = "drag " + std::to_string(nCount);
        for (int i = 0; i < nCount; i++)
            line += " " + point(pTouches[i * 4], pTouches[i * 4 + 1]) + "<" + point(pTouches[i * 4 + 2], pTouches[i * 4 + 3]);
        m_Lines.push_back(line);
    }
    void onSuspend() override { m_Lines.push_back("suspend"); }
    void onResume() override { m_Lines.push_back("resume"); }
    void onMemoryWarning() override { m_Lines.push_back("memory"); }
    void onDestroy() override { m_Lines.push_back("destroy"); }

    static std::string point(int x, int y) { return std::to_string(x) + "," + std::to_string(y); }

    std::vector<std::string> m_Lines;
};

} // namespace shelltest
