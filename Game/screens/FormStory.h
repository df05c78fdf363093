// The story pages before and after a battle: a briefing before each campaign or Freestyle
// battle, the map's report after a victory, the defeat page after a loss, in chains of pages
// that lead to the battle, the world map, the log book or the comic. Each page fades in, plays
// its narration, scrolls when long and leaves on a button.
#pragma once

#include "BXVector.h"
#include "screens/PageForm.h"

class BXUIButton;
class BXUIImage;
class BXUIText;

class FormStory : public PageForm {
public:
    static constexpr int STORY_MAX_PARAGRAPH = 10;
    enum { STEP_BUILT = 9, STEP_FADE_IN, STEP_READING, STEP_LEAVE, STEP_FADE_OUT, STEP_FINISHED };
    static constexpr int PAGE_TOP = 52;     // pixels: the page picture's top
    static constexpr int TEXT_TOP = 57;     // pixels: the text's top when it scrolls
    static constexpr int TEXT_HEIGHT = 206; // pixels of text that fit on the page
    static constexpr int PAGE_BOTTOM = 267; // pixels: lines whose top passes it are not drawn

    explicit FormStory(const BXRect& rect);
    ~FormStory() override;

    // The page that goes with a map: its briefing when bStartGame, else its report. Maps outside
    // 0..8 leave the story as it is, except in Freestyle.
    void setMapId(int nMap, bool bStartGame, int nMode, int nDifficulty);
    // The page after a lost battle.
    void setAsDefeat();
    void startStory(int nIndex);
    void endStory();
    void playVoice();

    void onInit() override;
    void onLoadResources() override;
    void onShow() override;
    void onDrawBackground(BXGraphics* pGraphics, const BXRect* pRect, int x, int y) override;
    void onMouseDrag(const int* pTouches, int nCount) override;
    void onEvent(int nCode, BXObject* pSender, int nParam) override;

    int getStoryIdx() const { return m_nStoryIdx; }
    bool isStartGame() const { return m_bStartGame; }
    int getParagraphCount() const { return m_nParagraphCount; }
    const BXVector& getParagraph(int i) const { return m_Paragraphs[i]; }
    int getTextHeight() const { return m_nTextHeight; }
    int getScroll() const { return m_nScroll; }
    int getMaxScroll() const { return m_nMaxScroll; }
    int getTextCentre() const { return m_nTextCentre; }
    // The top of the first line as the page draws it now.
    int getFirstLineTop() const;
    int getLineHeight() const;
    const char* getTitle() const;
    BXUIImage* getPortrait() const { return m_pPortrait; }
    BXUIButton* getContinue() const { return m_pContinue; }
    BXUIButton* getContinueLeft() const { return m_pContinueLeft; }
    BXUIButton* getCancel() const { return m_pCancel; }
    // Lines drawn by the last onDrawBackground.
    int getDrawnLines() const { return m_nDrawnLines; }

private:
    void onOpened() override;
    void onClosing() override;
    void onClosed() override;
    void addParagraph(const char* pText, int nWidth);
    // The Freestyle briefing's paragraphs, each at most 159 characters.
    void addFreestyleParagraphs();

    int m_nStoryIdx = 0;
    bool m_bStartGame = false;
    int m_nMode = 0;       // a Data game mode; 4 selects the Freestyle pages
    int m_nDifficulty = 0; // 0..6; 5 and 6 add story 15's last paragraph
    int m_nMap = 0;        // 0..8
    BXVector m_Paragraphs[STORY_MAX_PARAGRAPH]; // lines (char arrays owned by the font's splitter)
    int m_nParagraphCount = 0;
    int m_nTextHeight = 0; // pixels
    int m_nScroll = 0;     // pixels, 0..m_nMaxScroll
    int m_nMaxScroll = 0;
    int m_nTextCentre = 240; // x of the text column's centre
    int m_nDrawnLines = 0;
    // Widgets, owned by the form.
    BXUIImage* m_pTopBar = nullptr;
    BXUIText* m_pTitle = nullptr;
    BXUIImage* m_pPortrait = nullptr;
    BXUIImage* m_pBottomBar = nullptr;
    BXUIButton* m_pContinue = nullptr;     // centred, for pages that lead on
    BXUIButton* m_pContinueLeft = nullptr; // beside CANCEL on briefings
    BXUIButton* m_pCancel = nullptr;
};
