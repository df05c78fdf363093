// The bestiary: a scrolling page of text lines under a title. Three lists are built once; the
// library opens the boss list. Lines beginning with '*' are quotations drawn without the mark;
// empty lines are gaps one line high.
#pragma once

#include "BXForm.h"

#include <string>
#include <vector>

class BXFont;
class BXUIButton;
class BXUIImage;
class BXVector;

class FormBeastiary : public BXForm {
public:
    static constexpr int LIST_COUNT = 3;
    static constexpr int TOP = 44;         // first line top, pixels
    static constexpr int BOTTOM = 280;     // last line top drawn
    static constexpr int VISIBLE = 237;    // height of the text window
    static constexpr int WRAP_WIDTH = 320; // quotation width, pixels

    explicit FormBeastiary(const BXRect& rect);

    void onInit() override;
    void onLoadResources() override;
    void onDraw(BXGraphics* pGraphics, int x, int y) override;
    void onShow() override;
    bool onFocusChanged(BXObject*) override { return true; }
    void onMouseDrag(const int* pTouches, int nCount) override;
    void onEvent(int nCode, BXObject* pSender, int nParam) override;
    // The title and, unless sliding or leaving, the lines.
    virtual void onDrawOnTop(BXGraphics* pGraphics, int x, int y);

    // The list shown next.
    void setBeastiary(int nList);
    // Appends the text wrapped to WRAP_WIDTH in the quotation font, each piece marked '*'.
    void addInfo(std::vector<std::string>& lines, const char* pText);
    void addSpeedTextInfo(std::vector<std::string>& lines, int nAttackSpeed, int nMoveSpeed);

    const std::vector<std::string>& getLines(int nList) const { return m_Lines[nList]; }
    const std::string& getTitle(int nList) const { return m_Titles[nList]; }
    int getList() const { return m_nList; }
    int getScroll() const { return m_nScroll; }
    int getMaxScroll(int nList) const { return m_nMaxScroll[nList]; }
    BXUIButton* getBack() const { return m_pBtnBack; }
    // Tops of the lines the last draw put on screen (for tests), and whether it drew any.
    const std::vector<int>& getDrawnTops() const { return m_DrawnTops; }

private:
    BXFont* fontOf(const std::string& line) const;
    int lineHeight(const std::string& line) const;

    BXUIButton* m_pBtnBack = nullptr; // the widgets belong to the form
    BXUIImage* m_pUIBanner = nullptr;
    std::vector<std::string> m_Lines[LIST_COUNT];
    std::string m_Titles[LIST_COUNT];
    int m_nScroll = 0;                  // pixels from the top
    int m_nMaxScroll[LIST_COUNT] = {};
    int m_nList = 2;
    BXFont* m_pFontTitle = nullptr;     // borrowed from the renderer
    BXFont* m_pFontQuote = nullptr;
    std::vector<int> m_DrawnTops;
};
