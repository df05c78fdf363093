// Stand-ins for the framework's tests: a system object with a settable clock, a small application,
// forms, dialogs and objects that write what happens to them into one shared journal, and a
// renderer that draws nothing.
#pragma once

#include "BXApp.h"
#include "BXDialog.h"
#include "BXForm.h"
#include "BXGraphics.h"
#include "BXObject.h"
#include "BXSoundEngine.h"
#include "BXSystem.h"

#include <memory>
#include <string>
#include <vector>

namespace standin {

// Everything the stand-ins report, in order.
struct Journal {
    // One list for all the reporters, so the order between a form, its objects and the sound can
    // be compared as well as the lines themselves.
    std::vector<std::string> m_Lines;
    void add(const std::string& sLine) { m_Lines.push_back(sLine); }
    void clear() { m_Lines.clear(); }
    // The lines that start with the prefix, in order.
    std::vector<std::string> with(const std::string& sPrefix) const
    {
        std::vector<std::string> result;
        // Searching backwards from position 0 can match only at the start of the line: "A hour"
        // finds "A hour 9" but not "BA hour 9". An empty prefix matches all lines.
        for (const std::string& sLine : m_Lines)
            if (sLine.rfind(sPrefix, 0) == 0)
                result.push_back(sLine);
        return result;
    }
    // Counts whole lines, unlike with(): "A update" does not count "A update 33".
    int count(const std::string& sLine) const
    {
        int n = 0;
        // The comparison gives 0 or 1, which is added to the count.
        for (const std::string& s : m_Lines)
            n += s == sLine;
        return n;
    }
};

// A renderer of the landscape screen's size that draws nothing and remembers the text it was given.
class NullGraphics : public BXGraphics {
public:
    // The default size is that of the default TestForm rectangle, so such a form fills the screen
    // exactly.
    NullGraphics(int nWidth = 480, int nHeight = 320) : BXGraphics(nWidth, nHeight) {}

    // No image is ever made. Code under test that loads one gets null, and the draw calls below
    // accept it because they ignore their arguments.
    BXImage* createImage(const char*, int, int, BXImage::PixelFormat) override { return nullptr; }
    BXImage* createImage(int, int, bool, BXImage::PixelFormat, const void*) override { return nullptr; }
    void drawImage(BXImage*, int, int) override {}
    void drawImage(BXImage*, int, int, int, int, int, int) override {}
    void drawImageMirror(BXImage*, int, int, int, int, int, int) override {}
    void drawImage(BXImage*, int, int, int, int, int, int, int, int) override {}
    void drawImageMirror(BXImage*, int, int, int, int, int, int, int, int) override {}
    void drawImageCenter(BXImage*, int, int, int) override {}
    void drawImageCenter(BXImage*, int, int, int, int, int, int, int) override {}
    void drawImageCenterAlpha(BXImage*, int, int, int, int, int, int, int, int) override {}
    void drawImageCenter(BXImage*, int, int, int, int, int, int, int, int, int) override {}
    void drawImageCenterBatch(BXImage*, const float*, const float*, int, int, int, int, int) override {}
    void drawImageCenter(BXImage*, int, int, int, int, int, int, int, int, int, int, int) override {}
    void drawSquare(int, int, int, int, unsigned int) override {}
    void drawImageBlend(BXImage*, int, int, int, int, int, int, int, int, unsigned int, int) override {}
    void drawImageMirrorBlend(BXImage*, int, int, int, int, int, int, int, int, unsigned int, int) override {}
    void drawSpecialCenter(BXImage*, int, int, int, int, int, int, int, int, int, int) override {}
    void drawSpecial(BXImage*, int, int, int, int, int, int, int, int, int) override {}
    void drawAlpha(BXImage*, int, int, int, int, int, int, int, int, int) override {}
    void drawImageMirror(BXImage*, int, int) override {}
    void drawShadowCenter(BXImage*, int, int, int, int, int, int, int, int, int, const int*) override {}
    void prepareDrawLine(float, float, float, float) override {}
    void drawLine(int, int, int, int) override {}
    void endDrawLine() override {}
    // Each call overwrites the last, so only the newest text can be checked. The font is not
    // remembered.
    void drawText(int x, int y, const char* pText, unsigned int nColour, BXFont* pFont, Alignment align) override
    {
        (void)pFont;
        // The text is copied, so it can be checked after the caller's buffer has gone; it must not
        // be null.
        m_sLastText = pText;
        m_nLastTextX = x;
        m_nLastTextY = y;
        m_nLastTextColour = nColour;
        m_nLastAlign = align;
    }

    std::string m_sLastText;
    int m_nLastTextX = 0;
    int m_nLastTextY = 0;
    unsigned int m_nLastTextColour = 0;
    // Starts at -1 to show that no text has been drawn yet.
    int m_nLastAlign = -1;
};

// A sound engine that makes no sound. Pausing, resuming and updating go to the journal, where
// their order against the forms' lines can be seen; volume, position and vibration calls are
// dropped.
class RecordingSound : public BXSoundEngine {
public:
    explicit RecordingSound(Journal& journal) : m_journal(journal) {}
    void pause() override { m_journal.add("sound pause"); }
    void resume() override { m_journal.add("sound resume"); }
    void onUpdate() override { m_journal.add("sound update"); }
    void vibrate() override {}
    void setMasterVolume(float) override {}
    void setListenerPosition(float, float, float) override {}
    void setListenerGain(float) override {}
    void setSoundVolume(float) override {}
    void setMusicVolume(float) override {}
    void setMaxDistance(float) override {}
    void setReferenceDistance(float) override {}

private:
    // Held by reference, so the journal must outlive the engine.
    Journal& m_journal;
};

// The least application the tests need: it records the tooltips it is asked to draw.
class StandInApp : public BXApp {
public:
    // Keeps the place and line count of the latest call, while the number of calls adds up, so a
    // test can tell one drawing from several.
    void drawToolTips(BXGraphics* pGraphics, int x, int y, BXVector* pLines) override
    {
        (void)pGraphics;
        m_nToolTipCalls++;
        m_nToolTipX = x;
        m_nToolTipY = y;
        // A null list is stored as -1, which keeps it apart from an empty list, stored as 0.
        m_nToolTipLines = pLines != nullptr ? pLines->size() : -1;
    }
    int m_nToolTipCalls = 0;
    int m_nToolTipX = 0;
    int m_nToolTipY = 0;
    int m_nToolTipLines = 0;
};

// The system object: owns the application and tells the time the test sets.
class FakeSystem : public BXSystem {
public:
    // The application moves into the base class's member, so it ends with the system object. A
    // test that needs it later must take the raw pointer before handing it over.
    explicit FakeSystem(std::unique_ptr<BXApp> pApp) { m_pApp = std::move(pApp); }

    void log(const char*) override {}
    std::unique_ptr<uint8_t[]> readFile(const char*, int& nSize) override
    {
        // No file exists here: the size is zeroed along with the null result, so a caller does not
        // go on with an old size.
        nSize = 0;
        return nullptr;
    }
    // The random calls give fixed answers, 0 or the low bound, so a test that reaches them runs
    // the same way each time.
    int rand(int n) override { return n > 0 ? 0 : 0; }
    int rand(int nLow, int) override { return nLow; }
    int randBit(int) override { return 0; }
    // Only the hour can be set by a test; the rest of the date and time stays fixed, so a change
    // of hour is the only change the application can see.
    void getCurrentTime(int& nYear, int& nMonth, int& nDay, int& nHour, int& nMinute, int& nSecond) override
    {
        // Counted so that a test can check how often the clock is read, not only what it said.
        m_nTimeQueries++;
        nYear = 2026;
        nMonth = 12;
        nDay = 12;
        nHour = m_nHour;
        nMinute = 30;
        nSecond = 15;
    }
    bool saveData(const char*, const uint8_t*, int, bool) override { return false; }
    std::unique_ptr<uint8_t[]> loadData(const char*, int& nSize, bool, bool& bFailed) override
    {
        nSize = 0;
        // Null data without the failure flag: nothing to load, as opposed to a load that went
        // wrong.
        bFailed = false;
        return nullptr;
    }

    int m_nHour = 9;
    int m_nTimeQueries = 0;
};

// A form that starts each line with its own name, so several can share one journal, and that hands
// drawing and presses on to BXForm after noting them.
class TestForm : public BXForm {
public:
    TestForm(Journal& journal, std::string sName, int nLayers = 3, BXRect rect = BXRect(0, 0, 480, 320))
        : BXForm(rect, nLayers), m_journal(journal), m_sName(std::move(sName))
    {
    }
    void onInit() override { m_journal.add(m_sName + " init"); }
    void onLoadResources() override { m_journal.add(m_sName + " load"); }
    void onUnloadResources() override { m_journal.add(m_sName + " unload"); }
    void onUpdate(int nElapsed) override { m_journal.add(m_sName + " update " + std::to_string(nElapsed)); }
    // The redraw count is read before the base class draws, so the line shows the count as it
    // stood on entry, for example "A draw 0,0 redraw 2".
    void onDraw(BXGraphics* pGraphics, int x, int y) override
    {
        m_journal.add(m_sName + " draw " + std::to_string(x) + "," + std::to_string(y) + " redraw " +
                      std::to_string(getRedrawCount()));
        // The objects and the tooltip of the focused one are drawn from here; without this call a
        // test would see only the form's own line.
        BXForm::onDraw(pGraphics, x, y);
    }
    void onShow() override { m_journal.add(m_sName + " show"); }
    void onHide() override { m_journal.add(m_sName + " hide"); }
    bool onFocusChanged(BXObject* pNewFocus) override
    {
        (void)pNewFocus;
        // The test decides the answer through m_bAllowFocus, which is true unless changed.
        return m_bAllowFocus;
    }
    void onEvent(int nCode, BXObject* pSender, int nParam) override
    {
        (void)pSender;
        // The code comes first, then the parameter: code 3 with parameter 7 gives "A event 3 7".
        // The sender is not written.
        m_journal.add(m_sName + " event " + std::to_string(nCode) + " " + std::to_string(nParam));
    }
    void onShake() override { m_journal.add(m_sName + " shake"); }
    void onHourChanged(int, int, int, int nHour, int, int) override
    {
        // Only the hour is written, out of the six values passed.
        m_journal.add(m_sName + " hour " + std::to_string(nHour));
    }
    // Touches reach the objects through the form's own dispatch.
    void onMouseDown(int x, int y) override
    {
        // Written before the dispatch, so the form's line comes ahead of those of the objects it
        // reaches.
        m_journal.add(m_sName + " down");
        BXForm::onMouseDown(x, y);
    }

    bool m_bAllowFocus = true;

protected:
    // Protected, not private, so that a form derived from this one can write to the same journal.
    Journal& m_journal;
    std::string m_sName;
};

// The dialog's counterpart of TestForm, with the same wording for the calls they share, plus lines
// for closing and for drawing on top.
class TestDialog : public BXDialog {
public:
    // The rectangle is centred on the 480x320 screen: (480 - 300) / 2 = 90 and (320 - 200) / 2 =
    // 60. A point such as 10,10 therefore lies outside the dialog but on the screen.
    TestDialog(Journal& journal, std::string sName)
        : BXDialog(BXRect(90, 60, 300, 200)), m_journal(journal), m_sName(std::move(sName))
    {
    }
    void onInit() override { m_journal.add(m_sName + " init"); }
    void onLoadResources() override { m_journal.add(m_sName + " load"); }
    void onUnloadResources() override { m_journal.add(m_sName + " unload"); }
    void onUpdate(int nElapsed) override { m_journal.add(m_sName + " update " + std::to_string(nElapsed)); }
    void onDraw(BXGraphics* pGraphics, int x, int y) override
    {
        m_journal.add(m_sName + " draw " + std::to_string(x) + "," + std::to_string(y));
        // The base class draws after the line is written, so what it draws is reported below the
        // dialog's own line.
        BXDialog::onDraw(pGraphics, x, y);
    }
    void onDrawOnTop(BXGraphics*, int, int) override { m_journal.add(m_sName + " on top"); }
    void onShow() override { m_journal.add(m_sName + " show"); }
    void onHide() override { m_journal.add(m_sName + " hide"); }
    void onClose() override { m_journal.add(m_sName + " close"); }
    void onMouseDown(int x, int y) override
    {
        m_journal.add(m_sName + " down");
        BXDialog::onMouseDown(x, y);
    }
    void onHourChanged(int, int, int, int nHour, int, int) override
    {
        m_journal.add(m_sName + " hour " + std::to_string(nHour));
    }

private:
    Journal& m_journal;
    std::string m_sName;
};

// An object that reports the calls it gets and answers them from public fields, so a test can set
// up each outcome without a class of its own.
class TestObject : public BXObject {
public:
    TestObject(BXForm* pForm, Journal& journal, std::string sName)
        : BXObject(pForm), m_journal(journal), m_sName(std::move(sName))
    {
    }
    // Deletion is reported too, which is how tests see who owns an object and when it goes. The
    // journal must therefore still exist when the last object is deleted.
    ~TestObject() override { m_journal.add(m_sName + " deleted"); }

    void onDraw(BXGraphics*, int x, int y, int nLayer) override
    {
        m_journal.add(m_sName + " draw " + std::to_string(nLayer) + " at " + std::to_string(x) + "," + std::to_string(y));
    }
    bool onUpdate(int nElapsed) override
    {
        m_journal.add(m_sName + " update " + std::to_string(nElapsed));
        // Clearing m_bAlive lets a test have the object report its own end from an update.
        return m_bAlive;
    }
    void onFocus(bool bGained) override { m_journal.add(m_sName + (bGained ? " focus" : " unfocus")); }
    int onMouseDown(int x, int y, bool) override
    {
        m_journal.add(m_sName + " down " + std::to_string(x) + "," + std::to_string(y));
        return m_nAnswer;
    }
    int onMouseUp(int, int, bool) override
    {
        m_journal.add(m_sName + " up");
        return m_nAnswer;
    }
    int onMouseDrag(int x, int y, int nPrevX, int nPrevY, int nCount, bool) override
    {
        // Writes the new point, the previous one and the count, for example "o drag 5,6 from 3,4
        // n1".
        m_journal.add(m_sName + " drag " + std::to_string(x) + "," + std::to_string(y) + " from " +
                      std::to_string(nPrevX) + "," + std::to_string(nPrevY) + " n" + std::to_string(nCount));
        return m_nAnswer;
    }
    int onMouseDoubleTap(int, int, bool) override
    {
        m_journal.add(m_sName + " double");
        return m_nAnswer;
    }
    // Keeps the count of the latest call, not a sum, and does not write to the journal.
    void invalidate(int nCount) override { m_nInvalidated = nCount; }
    BXVector* getToolTip() override { return m_pToolTip; }
    void getPos(int& x, int& y) override
    {
        // Two different values, so that swapped coordinates would show in a test.
        x = 11;
        y = 22;
    }

    bool m_bAlive = true;
    // Starts as -1, the answer that means not handled, so an object lets touches pass unless a
    // test says otherwise.
    int m_nAnswer = -1;
    int m_nInvalidated = 0;
    // Null means no tooltip. This class does not delete the list, so whoever sets it keeps it.
    BXVector* m_pToolTip = nullptr;

private:
    Journal& m_journal;
    std::string m_sName;
};

// A system object with a stand-in application and a null renderer, made and torn down per test.
struct Fixture {
    Fixture()
    {
        auto pApp = std::make_unique<StandInApp>();
        // The raw pointer has to be taken before the move, which leaves pApp empty. The same holds
        // for the renderer below.
        m_pApp = pApp.get();
        m_pSystem = std::make_unique<FakeSystem>(std::move(pApp));
        auto pGraphics = std::make_unique<NullGraphics>();
        m_pGraphics = pGraphics.get();
        // Only the renderer is installed; onInit is not called, so a test that needs it must call
        // it itself.
        m_pApp->install(std::move(pGraphics));
    }
    // Must stay ahead of m_pSystem. Members are destroyed in reverse order, so the system goes
    // first and takes the application, its forms and their objects with it, and the objects still
    // write "deleted" lines into this journal.
    Journal m_journal;
    StandInApp* m_pApp = nullptr;       // owned by the system object
    NullGraphics* m_pGraphics = nullptr; // owned by the application
    std::unique_ptr<FakeSystem> m_pSystem;
};

} // namespace standin
