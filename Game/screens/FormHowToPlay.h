// How to play: four full-screen pages turned with previous and next, faded in from and out to
// the main menu; only the page shown keeps its picture loaded.
#pragma once

#include "screens/CurtainForm.h"

#include <memory>

class BXImage;
class BXUIButton;

class FormHowToPlay : public CurtainForm {
public:
    enum { STEP_OPEN = 5, STEP_FADE_IN = 6, STEP_WAITING = 7, STEP_CLOSE = 8, STEP_FADE_OUT = 9, STEP_LEAVE = 10 };
    static constexpr int PAGE_COUNT = 4;

    explicit FormHowToPlay(const BXRect& rect);
    ~FormHowToPlay() override;

    void onInit() override;
    void onShow() override;
    void onLoadResources() override;
    void onUnloadResources() override;
    void onDrawBackground(BXGraphics* pGraphics, const BXRect* pRect, int x, int y) override;
    void onEvent(int nCode, BXObject* pSender, int nParam) override;
    bool onFocusChanged(BXObject*) override { return true; }

    // Shows page 0-3, or -1 for none; a change unloads every page picture first.
    void setPage(int nPage);

    int getPage() const { return m_nPage; }
    BXImage* getPageImage(int nPage) const { return m_pImagePages[nPage].get(); }
    BXUIButton* getBack() const { return m_pBtnBack; }
    BXUIButton* getPrev() const { return m_pBtnPrev; }
    BXUIButton* getNext() const { return m_pBtnNext; }

private:
    void onClosed() override;

    int m_nPage = -1;
    std::unique_ptr<BXImage> m_pImagePages[PAGE_COUNT]; // "howtoplay1.png" .. "howtoplay4.png", owned
    BXUIButton* m_pBtnBack = nullptr; // the widgets belong to the form
    BXUIButton* m_pBtnPrev = nullptr;
    BXUIButton* m_pBtnNext = nullptr;
};
