// FormStory: the page's paragraphs from the story table, its layout and scrolling, the fade
// steps and the chains from one page to the next.
#include "screens/FormStory.h"
#include "screens/MenuSounds.h"

#include "BXAssert.h"
#include "BXFont.h"
#include "BXGraphics.h"
#include "BXSystem.h"
#include "BXUIButton.h"
#include "BXUIImage.h"
#include "BXUIText.h"
#include "GLImage.h"
#include "Game.h"
#include "model/Data.h"
#include "model/DataType.h"
#include "model/Res.h"
#include "screens/FormComic.h"
#include "screens/FormWorldMap.h"
#include "story/StoryTable.h"

#include <cstdio>
#include <cstring>

// The class and the story table each have this limit; a change to one alone stops the build.
static_assert(FormStory::STORY_MAX_PARAGRAPH == StoryTable::STORY_MAX_PARAGRAPH);

namespace {

constexpr int MODE_FREESTYLE = 4;
constexpr int WIDTH_PORTRAIT = 308; // pixels of a text line beside the portrait
constexpr int WIDTH_FULL = 464;
// Lines are drawn centred, so centre and width belong together: 318 with 308 spans 164 to 472, and
// 240 with 464 spans 8 to 472. Both layouts share the right edge.
constexpr int CENTRE_PORTRAIT = 318;
constexpr int CENTRE_FULL = 240;

// Appends to a paragraph buffer of FREESTYLE_PARAGRAPH_BYTES, cutting what does not fit.
void append(char* pBuffer, const char* pText)
{
    // The buffer must already be terminated, which is why callers set paragraph[0] first. One byte
    // is held back for the terminator that strncat adds; a full buffer gives a room of 0 and stays
    // as it is.
    const size_t nUsed = std::strlen(pBuffer);
    const size_t nRoom = StoryTable::FREESTYLE_PARAGRAPH_BYTES - 1 - nUsed;
    std::strncat(pBuffer, pText, nRoom);
}

// The same with one %s filled in.
void appendFormat(char* pBuffer, const char* pFormat, const char* pValue)
{
    // The text can be cut twice: here if the filled format is too long, then in append if the
    // paragraph has too little room left.
    char text[StoryTable::FREESTYLE_PARAGRAPH_BYTES];
    std::snprintf(text, sizeof(text), pFormat, pValue);
    append(pBuffer, text);
}

// The first entry with the value wins; null means there is none, and the caller decides whether to
// drop the sentence or use a substitute.
template <size_t N>
const char* lookUp(const StoryTable::Named (&table)[N], int nValue)
{
    for (const StoryTable::Named& entry : table) {
        if (entry.nValue == nValue)
            return entry.pText;
    }
    return nullptr;
}

} // namespace

FormStory::FormStory(const BXRect& rect) : PageForm(rect, STEP_BUILT)
{
}

FormStory::~FormStory()
{
    // The lines were made by the font's splitter; they are plain char arrays.
    for (BXVector& lines : m_Paragraphs) {
        // Walks the whole array, not just the paragraphs in use, and frees the lines without the
        // font, which may be null.
        for (int i = 0; i < lines.size(); i++)
            delete[] lines.at<char>(i);
        lines.removeAll();
    }
}

void FormStory::onInit()
{
    Game* pGame = Game::getInstance();
    const Res& res = *pGame->m_pRes;
    const int w = m_Rect.m_nWidth;
    const int h = m_Rect.m_nHeight;
    const int nFontHeight = makePage("gui_story.png");
    const BXRect& bar = res.getRect(302);
    const BXRect& portrait = res.getRect(304);
    const BXRect& button = res.getRect(305);
    const BXRect& pressed = res.getRect(306);

    addCurtain();
    m_pTopBar = new BXUIImage(this, 0, 0, m_pImage, &bar);
    m_pTitle = new BXUIText(this, w / 2, (bar.m_nHeight - nFontHeight) / 2 + 2, "", 0, m_pFont, BXGraphics::ALIGN_CENTER);
    m_pPortrait = new BXUIImage(this, 4, (h - 2 * bar.m_nHeight - portrait.m_nHeight) / 2 + bar.m_nHeight, m_pImage, &portrait);
    m_pBottomBar = new BXUIImage(this, 0, h - bar.m_nHeight, m_pImage, &bar);
    // Rows and columns are worked out from the pressed sprite's size. The pair leaves 7 pixels on
    // each side of the middle, and startStory decides whether the pair or the single button shows.
    const int y = h - bar.m_nHeight + (bar.m_nHeight - pressed.m_nHeight) / 2;
    const auto makeButton = [&](int x, const char* pLabel) {
        BXUIButton* pButton = new BXUIButton(this, x, y, m_pImage, &button, 0);
        pButton->setHighlight(pressed.m_nX, pressed.m_nY);
        if (m_pFont != nullptr)
            pButton->setText(pLabel, m_pFont);
        return pButton;
    };
    m_pContinue = makeButton((w - pressed.m_nWidth) / 2, "CONTINUE");
    m_pContinueLeft = makeButton(w / 2 - pressed.m_nWidth - 7, "CONTINUE");
    m_pCancel = makeButton(w / 2 + 7, "CANCEL");
}

// The page's own image is not loaded here; startStory does that.
void FormStory::onLoadResources()
{
    Game* pGame = Game::getInstance();
    if (BXImage* pGui = pGame->m_pImages[Game::IMAGE_INGAME_GUI]; pGui->isLoaded())
        pGui->unload();
    pGame->unloadImageSoldiers();
    if (BXImage* pExtra = pGame->m_pImages[Game::IMAGE_EXTRA]; !pExtra->isLoaded())
        pExtra->load();
}

// Just picks the story; onShow starts it, so this has to be called before the form is shown.
// Freestyle takes precedence over the map. In other modes map 3 gives BRIEFING[3] before a battle
// and REPORT[3] after it, while a map outside 0 to 8 keeps the previous index.
void FormStory::setMapId(int nMap, bool bStartGame, int nMode, int nDifficulty)
{
    m_nMap = nMap;
    m_bStartGame = bStartGame;
    m_nMode = nMode;
    m_nDifficulty = nDifficulty;
    if (nMode == MODE_FREESTYLE)
        m_nStoryIdx = bStartGame ? StoryTable::STORY_FREESTYLE_BRIEFING : StoryTable::STORY_FREESTYLE_VICTORY;
    else if (nMap >= 0 && nMap < 9)
        m_nStoryIdx = bStartGame ? StoryTable::BRIEFING[nMap] : StoryTable::REPORT[nMap];
}

// Call this after setMapId, which would otherwise overwrite the index. Story 0 without a start
// makes endStory return to the world map.
void FormStory::setAsDefeat()
{
    m_nStoryIdx = 0;
    m_bStartGame = false;
}

void FormStory::addParagraph(const char* pText, int nWidth)
{
    // Empty texts take no slot, so they leave no gap on the page.
    if (pText == nullptr || pText[0] == '\0')
        return;
    BX_ASSERT(m_nParagraphCount < STORY_MAX_PARAGRAPH);
    BXVector& lines = m_Paragraphs[m_nParagraphCount++];
    if (m_pFont != nullptr)
        m_pFont->splitText(pText, lines, nWidth);
}

// Builds three paragraphs, and a fourth if a guild offers help. The one buffer can be reused
// because addParagraph splits the text into separately allocated lines. Wording is drawn at
// random, so the same battle may read differently each time the page starts.
void FormStory::addFreestyleParagraphs()
{
    Game* pGame = Game::getInstance();
    const DataFreestyle& freestyle = pGame->m_pData->m_Freestyle;
    BXSystem* pSystem = BXSystem::m_pInstance;
    char paragraph[StoryTable::FREESTYLE_PARAGRAPH_BYTES];

    paragraph[0] = '\0';
    append(paragraph, StoryTable::FREESTYLE_OPENING);
    if (const char* pLeader = lookUp(StoryTable::FREESTYLE_LEADERS, freestyle.m_nChampion); pLeader != nullptr)
        append(paragraph, pLeader);
    // The horde is an index into the deeds, so a value outside 0 to 3 drops the sentence.
    if (freestyle.m_nHorde >= 0 && freestyle.m_nHorde < 4)
        append(paragraph, StoryTable::FREESTYLE_DEEDS[freestyle.m_nHorde]);
    addParagraph(paragraph, WIDTH_FULL);

    paragraph[0] = '\0';
    append(paragraph, StoryTable::FREESTYLE_WARNINGS[pSystem->randBit(1)]);
    if (const char* pBoss = lookUp(StoryTable::FREESTYLE_BOSSES, freestyle.m_nMidBoss); pBoss != nullptr)
        appendFormat(paragraph, StoryTable::FREESTYLE_RUMOURS[pSystem->randBit(1)], pBoss);
    addParagraph(paragraph, WIDTH_FULL);

    paragraph[0] = '\0';
    append(paragraph, StoryTable::FREESTYLE_FALL);
    addParagraph(paragraph, WIDTH_FULL);

    // A guild of -1 means no allies and no offer; a guild missing from the table still gets an
    // offer, from "mercenaries".
    if (freestyle.m_nAllyGuild != -1) {
        paragraph[0] = '\0';
        const char* pAllies = lookUp(StoryTable::FREESTYLE_ALLIES, freestyle.m_nAllyGuild);
        appendFormat(paragraph, StoryTable::FREESTYLE_OFFERS[pSystem->randBit(1)], pAllies != nullptr ? pAllies : "mercenaries");
        append(paragraph, StoryTable::FREESTYLE_ENDINGS[pSystem->rand(3)]);
        append(paragraph, StoryTable::FREESTYLE_CLOSING);
        addParagraph(paragraph, WIDTH_FULL);
    }
}

// Sets up a page completely, as it is called both by onShow and by endStory for a following page.
// The map, difficulty and m_bStartGame are kept, so a chained page leads on as the first would
// have.
void FormStory::startStory(int nIndex)
{
    BX_ASSERT(nIndex >= 0 && nIndex < StoryTable::STORY_COUNT);
    restart();
    m_nStoryIdx = nIndex;
    // The old lines have to be freed while the old count is still known; the count is then reset
    // for addParagraph to fill from slot 0.
    for (int i = 0; i < m_nParagraphCount; i++) {
        if (m_pFont != nullptr)
            m_pFont->freeSplitText(m_Paragraphs[i]);
    }
    m_nParagraphCount = 0;

    const StoryTable::Story& story = StoryTable::STORIES[nIndex];
    const int nWidth = story.bPortrait ? WIDTH_PORTRAIT : WIDTH_FULL;
    if (nIndex == StoryTable::STORY_FREESTYLE_BRIEFING) {
        addFreestyleParagraphs();
        const DataType* pTypes = Game::getInstance()->m_pDataType;
        const int nMap = m_nMap >= 0 && m_nMap < DataType::MAP_COUNT ? m_nMap : 0;
        m_pTitle->setText(story.pTitle, pTypes->m_MapTypes[nMap].m_strName.getText());
    } else {
        // The hard paragraphs follow the ordinary ones in the same array. With 4 ordinary and 2
        // hard, difficulty 5 or 6 shows 6 and any other shows 4.
        int nCount = story.nParagraphs;
        if (m_nDifficulty == 5 || m_nDifficulty == 6)
            nCount += story.nHardParagraphs;
        for (int i = 0; i < nCount; i++)
            addParagraph(story.pParagraphs[i], nWidth);
        m_pTitle->setText(story.pTitle != nullptr ? story.pTitle : "Victory");
    }
    // A story index without paragraphs is a programming error.
    BX_ASSERT(m_nParagraphCount > 0 || m_nStoryIdx + 1 == 0);

    const int nLine = getLineHeight();
    // Half a line separates paragraphs, with none before the first: at 20 pixels a line,
    // paragraphs of 3 and 2 lines make 60 + 10 + 40 = 110. onDrawBackground must space them alike,
    // or scrolling would stop at the wrong place.
    m_nTextHeight = 0;
    for (int i = 0; i < m_nParagraphCount; i++)
        m_nTextHeight += m_Paragraphs[i].size() * nLine + (i > 0 ? nLine / 2 : 0);
    m_nMaxScroll = m_nTextHeight > TEXT_HEIGHT ? m_nTextHeight - TEXT_HEIGHT : 0;
    m_nScroll = 0;

    m_pPortrait->setVisible(story.bPortrait);
    m_pContinueLeft->setVisible(m_bStartGame);
    m_pCancel->setVisible(m_bStartGame);
    m_pContinue->setVisible(!m_bStartGame);
    m_nTextCentre = story.bPortrait ? CENTRE_PORTRAIT : CENTRE_FULL;
    if (!m_pImage->isLoaded())
        m_pImage->load();
}

// Stories 1, 11 and 20 run on into the next page and 21 into the comic. Otherwise a briefing goes
// to the battle, story 0 to the world map and the rest to the log book.
void FormStory::endStory()
{
    Game* pGame = Game::getInstance();
    switch (m_nStoryIdx) {
    case 1:
    case 11:
    case 20:
        startStory(m_nStoryIdx + 1);
        return;
    case 21:
        pGame->getForm(Game::FORM_COMIC)->loadResources();
        pGame->show(Game::FORM_COMIC, 0);
        return;
    default:
        break;
    }
    if (m_bStartGame)
        static_cast<FormWorldMap*>(pGame->getForm(Game::FORM_WORLD_MAP))->gotoGame();
    else
        pGame->show(m_nStoryIdx == 0 ? Game::FORM_WORLD_MAP : Game::FORM_LOG_BOOK, 0);
}

void FormStory::playVoice()
{
    // Stories from 22 on have no narration whatever their table entry says; below that, a negative
    // voice means silence.
    if (m_nStoryIdx >= 22)
        return;
    if (const int nVoice = StoryTable::STORIES[m_nStoryIdx].nVoice; nVoice >= 0)
        Game::getInstance()->playVoiceStream(nVoice);
}

void FormStory::onShow()
{
    Game::getInstance()->stopMusic(false);
    startStory(m_nStoryIdx);
}

void FormStory::onOpened()
{
    playVoice();
}

void FormStory::onClosing()
{
    // Ends the narration.
    Game::getInstance()->stopMusic(false);
}

void FormStory::onClosed()
{
    endStory();
}

int FormStory::getLineHeight() const
{
    return (m_pFont != nullptr ? m_pFont->getLineHeight() : 0) + 4;
}

// Text that fits is centred in the text area. Longer text moves up by the scroll, and at
// m_nMaxScroll its last line ends exactly at TEXT_TOP + TEXT_HEIGHT.
int FormStory::getFirstLineTop() const
{
    if (m_nTextHeight <= TEXT_HEIGHT)
        return TEXT_TOP + (TEXT_HEIGHT - m_nTextHeight) / 2;
    return TEXT_TOP - m_nScroll;
}

const char* FormStory::getTitle() const
{
    return m_pTitle->getText();
}

void FormStory::onDrawBackground(BXGraphics* pGraphics, const BXRect* /*pRect*/, int /*x*/, int /*y*/)
{
    pGraphics->clearScreen(0, 0, 0);
    const BXRect& page = Game::getInstance()->m_pRes->getRect(303);
    if (m_pImage->isLoaded())
        pGraphics->drawImage(m_pImage, 0, PAGE_TOP, m_Rect.m_nWidth, 216, page.m_nX, page.m_nY, page.m_nWidth, page.m_nHeight);
    const int nLine = getLineHeight();
    int y = getFirstLineTop();
    m_nDrawnLines = 0;
    for (int i = 0; i < m_nParagraphCount; i++) {
        const BXVector& lines = m_Paragraphs[i];
        for (int k = 0; k < lines.size(); k++, y += nLine) {
            // A line partly inside the page is still drawn, so text slides past the edges instead
            // of popping in and out. The loop advances y for skipped lines too, which keeps the
            // later ones in place.
            if (y + nLine > PAGE_TOP && y <= PAGE_BOTTOM) {
                pGraphics->drawText(m_nTextCentre, y, lines.at<char>(k), 0, m_pFont,
                                    BXGraphics::ALIGN_CENTER);
                m_nDrawnLines++;
            }
        }
        y += nLine / 2;
    }
}

void FormStory::onMouseDrag(const int* pTouches, int nCount)
{
    if (!isWaiting() || nCount < 1)
        return;
    // With 112 in pTouches[3] and 100 in pTouches[1] the scroll grows by 12 and the text moves up
    // 12 pixels. The limits below pin a text that fits to 0, its maximum.
    m_nScroll += pTouches[3] - pTouches[1];
    if (m_nScroll > m_nMaxScroll)
        m_nScroll = m_nMaxScroll;
    if (m_nScroll < 0)
        m_nScroll = 0;
}

void FormStory::onEvent(int nCode, BXObject* pSender, int /*nParam*/)
{
    if (nCode != BXUIButton::EVENT_CLICK || !isWaiting())
        return;
    if (pSender != m_pContinue && pSender != m_pContinueLeft && pSender != m_pCancel)
        return;
    Game::getInstance()->playSound(SOUND_CLICK);
    close();
    // Changes where endStory will go once the page has closed: story 0 without a start leads to
    // the world map, so cancelling story 1 neither opens story 2 nor starts the battle.
    if (pSender == m_pCancel) {
        m_nStoryIdx = 0;
        m_bStartGame = false;
    }
}
