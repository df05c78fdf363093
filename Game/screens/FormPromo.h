// The promotion page: two pictures in turn, then two trailer buttons, a store button and close.
// Nothing in the game shows it; it leaves for the world map.
#pragma once

#include "screens/CurtainForm.h"

#include <memory>

class BXFont;
class BXImage;
class BXUIButton;
class BXUIImage;

class FormPromo : public CurtainForm {
public:
    enum { STEP_OPEN = 8, STEP_SEQUENCE = 9, STEP_WAITING = 10, STEP_CLOSE = 11, STEP_FADE_OUT = 12, STEP_LEAVE = 13 };
    static constexpr const char* MOVIE_1 = "promo_helegom.m4v";
    static constexpr const char* MOVIE_2 = "promo_breewich.m4v";

    explicit FormPromo(const BXRect& rect);
    ~FormPromo() override;

    void onInit() override;
    void onShow() override;
    void onLoadResources() override;
    void onUnloadResources() override;
    void onEvent(int nCode, BXObject* pSender, int nParam) override;
    bool onFocusChanged(BXObject*) override { return true; }

    BXUIImage* getPicture(int n) const { return n == 0 ? m_pUIPicture1 : m_pUIPicture2; }
    BXUIButton* getStore() const { return m_pBtnStore; }
    BXUIButton* getClose() const { return m_pBtnClose; }
    BXUIButton* getMovie(int n) const { return n == 0 ? m_pBtnMovie1 : m_pBtnMovie2; }

private:
    // The opening: the curtain, then the first picture fading in, then the second with the buttons.
    bool onFadingIn(int nCounter) override;
    void onOpened() override;
    void onClosed() override;

    std::unique_ptr<BXImage> m_pImage;  // "gui_promo.png", owned
    BXFont* m_pFont = nullptr;          // "ErinGoBragh19", borrowed from the renderer
    BXUIImage* m_pUIPicture1 = nullptr; // the widgets belong to the form
    BXUIImage* m_pUIPicture2 = nullptr;
    BXUIButton* m_pBtnStore = nullptr;
    BXUIButton* m_pBtnClose = nullptr;
    BXUIButton* m_pBtnMovie1 = nullptr;
    BXUIButton* m_pBtnMovie2 = nullptr;
};
