// The blink of image and drag-and-drop widgets: a counter that runs 0..2 P over 2 P + 1 updates,
// brightening an overlay for P updates and fading it for P more.
#pragma once

struct BXUIBlink {
    int m_nCounter = 0; // updates, 0..2 * m_nPeriod
    int m_nPeriod = 0;  // updates per half blink; 0 = not blinking

    void set(int nPeriod)
    {
        m_nPeriod = nPeriod > 0 ? nPeriod : 0;
        m_nCounter = 0;
    }
    bool isOn() const { return m_nPeriod > 0; }
    void advance()
    {
        if (m_nPeriod > 0 && ++m_nCounter > 2 * m_nPeriod)
            m_nCounter = 0;
    }
    // counter * range / P while rising, peak minus that while falling; 0 for a period of 1.
    int strength(int nRange, int nPeak) const
    {
        if (m_nPeriod <= 1)
            return 0;
        const int s = m_nCounter * nRange / m_nPeriod;
        return m_nCounter > m_nPeriod ? nPeak - s : s;
    }
};
