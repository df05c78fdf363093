// The comic: five full-screen pages of 960 x 640 pixels that the player zooms into and pans
// around; pages beyond the first two are locked until the active hero has the reputation each
// needs. Opens zooming out from the middle of the first page; leaving returns to the world map.
#pragma once

#include "screens/PageForm.h"

class BXUIButton;
class BXUIImage;
class BXUIText;

class FormComic : public PageForm {
public:
    enum { STEP_SHOWN = 8, STEP_OPENING, STEP_VIEWING, STEP_LEAVE, STEP_FADE_OUT, STEP_FINISHED };
    static constexpr int PAGE_COUNT = 5;
    static constexpr int PAGE_WIDTH = 960;  // pixels of a page picture
    static constexpr int PAGE_HEIGHT = 640;
    static constexpr int MIN_VIEW_WIDTH = 480;
    static constexpr int CLICK_DELAY = 5;   // updates between two page turns
    static constexpr int PINCH_DEAD_ZONE = 256; // squared pixels

    explicit FormComic(const BXRect& rect);

    void setPage(int nPage);
    // The reputation level page nPage needs.
    static int requiredReputation(int nPage);

    void onInit() override;
    void onLoadResources() override;
    void onShow() override;
    void onDrawBackground(BXGraphics* pGraphics, const BXRect* pRect, int x, int y) override;
    void onMouseDrag(const int* pTouches, int nCount) override;
    void onEvent(int nCode, BXObject* pSender, int nParam) override;

    int getPage() const { return m_nPage; }
    int getClickDelay() const { return m_nClickDelay; }
    const BXRect& getView() const { return m_View; }
    void setView(const BXRect& view) { m_View = view; }
    BXUIImage* getVeil() const { return m_pVeil; }
    BXUIButton* getPrevious() const { return m_pPrevious; }
    BXUIButton* getNext() const { return m_pNext; }
    BXUIButton* getBack() const { return m_pBack; }
    // The arrows drawn in the previous and next zones, shown while their zone turns a page.
    BXUIImage* getPreviousArrow() const { return m_pPreviousArrow; }
    BXUIImage* getNextArrow() const { return m_pNextArrow; }
    BXUIText* getLine1() const { return m_pLine1; }
    BXUIText* getLine2() const { return m_pLine2; }

private:
    bool onFadingIn(int nCounter) override;
    void onOpened() override;
    void onWaiting() override;
    void onClosed() override;
    void clampView();
    void showArrows();

    int m_nPage = 0;       // 0..4
    int m_nClickDelay = 0; // updates until the page buttons answer again
    BXRect m_View;         // pixels of the page shown on the whole screen; 3:2, 480..960 wide
    // Widgets, owned by the form.
    BXUIImage* m_pVeil = nullptr;
    BXUIButton* m_pPrevious = nullptr;
    BXUIButton* m_pNext = nullptr;
    BXUIImage* m_pPreviousArrow = nullptr;
    BXUIImage* m_pNextArrow = nullptr;
    BXUIButton* m_pBack = nullptr;
    BXUIText* m_pLine1 = nullptr;
    BXUIText* m_pLine2 = nullptr;
};
