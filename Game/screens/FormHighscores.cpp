// FormHighscores: the ten rows of a table with their rank pictures.
#include "screens/FormHighscores.h"

#include "BXFont.h"
#include "BXGraphics.h"
#include "BXImage.h"
#include "Game.h"
#include "model/Data.h"
#include "model/DataType.h"
#include "model/Res.h"

#include <algorithm>
#include <cstdio>

namespace {

// The rank pictures, lowest first.
constexpr int RANK_SPRITES[FormHighscores::RANK_PICTURES] = {329, 331, 330, 342, 332, 343, 333, 344, 339, 335,
                                                             345, 336, 334, 346, 347, 341, 340, 338, 337};

} // namespace

FormHighscores::FormHighscores(const BXRect& rect) : PaperListForm(rect, "High Scores")
{
}

FormHighscores::~FormHighscores() = default;

void FormHighscores::onInit()
{
    PaperListForm::onInit();
    // Without a graphics object m_pImage stays null, which onUnloadResources allows for. The
    // picture is only created here and gets loaded in onLoadResources.
    if (BXGraphics* pGraphics = game().getGraphics(); pGraphics != nullptr)
        m_pImage.reset(pGraphics->createImage("gui_highscores.png", 0, 0, BXImage::PF_AUTO));
}

void FormHighscores::onLoadResources()
{
    game().unloadBattleImages();
    Game::loadImages({game().m_pImages[Game::IMAGE_EXTRA], game().m_pImages[Game::IMAGE_GUI_MENU], m_pImage.get()});
}

void FormHighscores::onUnloadResources()
{
    if (m_pImage != nullptr && m_pImage->isLoaded())
        m_pImage->unload();
}

// bEndless picks both the start of the table and the scale of its rank pictures, so the two must
// change together. The rows read these fields afresh at each draw, so nothing else needs
// refreshing.
void FormHighscores::setScoreToShow(int nMode, bool bEndless, int nRank)
{
    m_nFirstIndex = DataProfile::getHighscoreFirstIndex(nMode, bEndless);
    m_nRankToShow = nRank;
    m_nScoreScale = bEndless ? SCALE_ENDLESS : SCALE;
}

void FormHighscores::onShow()
{
    // Ten rows whatever the table holds; it opens at the best score.
    open(ROW_HEIGHT * ROWS - (ROW_HEIGHT - ROW_BODY), 0);
}

// The scale is cut into 19 equal steps. On the scale 3000000 a score of 1500000 gives 28500000 /
// 3000000 = 9, sprite 335; on 9000000 it gives 3, sprite 342. A score at or above the scale is
// held at the last picture. The product is 64 bits wide so that no unsigned score can wrap; nScale
// must not be zero.
int FormHighscores::rankSprite(unsigned nScore, int nScale)
{
    const unsigned long long nIndex = static_cast<unsigned long long>(nScore) * RANK_PICTURES / static_cast<unsigned>(nScale);
    return RANK_SPRITES[std::min<unsigned long long>(nIndex, RANK_PICTURES - 1)];
}

// A missing profile or an index outside the table yields 0, which rowText lists as empty and
// rowSprite gives the lowest picture.
int FormHighscores::entry(int nPosition) const
{
    const int nIndex = m_nFirstIndex + nPosition;
    if (game().m_pData == nullptr || nIndex < 0 || nIndex >= DataProfile::HIGHSCORE_COUNT)
        return 0;
    return game().m_pData->m_Profile.m_nHighscores[nIndex];
}

std::string FormHighscores::rowText(int nPosition) const
{
    // The score alone decides whether a row is empty. An entry of 256003 splits into score 1000
    // and map 3.
    const int v = entry(nPosition);
    const unsigned s = entryScore(v);
    if (s == 0)
        return "< empty >";
    char number[16];
    Game::formatNumber(number, static_cast<int>(s));
    const int m = entryMap(v);
    // A damaged profile may name a map that does not exist: the score is listed without a name.
    const char* pMap = game().m_pDataType != nullptr && m < DataType::MAP_COUNT
                           ? game().m_pDataType->m_MapTypes[m].m_strName.getText()
                           : "";
    char text[96];
    std::snprintf(text, sizeof text, "%s   Score: %s", pMap, number);
    return text;
}

int FormHighscores::rowSprite(int nPosition) const
{
    return rankSprite(entryScore(entry(nPosition)), m_nScoreScale);
}

void FormHighscores::drawRows(BXGraphics* pGraphics)
{
    const int h = m_pFont != nullptr ? m_pFont->getLineHeight() : 19;
    for (int i = 0; i < ROWS; ++i) {
        const int y = rowTop(i);
        // Only rows wholly above or below the list are skipped; one that is partly in view is
        // still drawn.
        if (y + ROW_BODY < LIST_TOP || y > LIST_BOTTOM)
            continue;
        drawRowIcon(pGraphics, m_pImage.get(), rowSprite(i), y);
        pGraphics->drawText(TEXT_X, y + (ROW_BODY - h) / 2, rowText(i).c_str(), 0x000000, m_pFont, BXGraphics::ALIGN_LEFT);
    }
}
