// The high scores: the profile's ten best scores of one mode (and endless flag) on a paper page,
// each with a rank picture by score, scrolled and closed as the log book is.
#pragma once

#include "screens/PaperListForm.h"

#include <cstdint>
#include <memory>
#include <string>

class BXImage;

class FormHighscores : public PaperListForm {
public:
    static constexpr int ROWS = 10;
    static constexpr int RANK_PICTURES = 19;
    static constexpr int SCALE = 3000000;          // score of the top picture
    static constexpr int SCALE_ENDLESS = 9000000;

    explicit FormHighscores(const BXRect& rect);
    ~FormHighscores() override;

    void onInit() override;
    void onShow() override;
    void onLoadResources() override;
    void onUnloadResources() override;

    // The table of a mode to open on; rank -1 marks no entry.
    void setScoreToShow(int nMode, bool bEndless, int nRank);

    // A stored entry: the score in the upper 24 bits, the map in the lower 8, both unsigned.
    static unsigned entryScore(int nEntry) { return static_cast<uint32_t>(nEntry) >> 8; }
    static int entryMap(int nEntry) { return static_cast<int>(static_cast<uint32_t>(nEntry) & 255u); }
    // The sprite of the rank picture of a score on a table of the given scale.
    static int rankSprite(unsigned nScore, int nScale);
    // The row's text: "< empty >", or the map's name and the score.
    std::string rowText(int nPosition) const;
    int rowSprite(int nPosition) const;
    int getFirstIndex() const { return m_nFirstIndex; }
    int getScoreScale() const { return m_nScoreScale; }

protected:
    BXImage* paperImage() const override { return m_pImage.get(); }
    int paperSprite() const override { return 328; }
    void drawRows(BXGraphics* pGraphics) override;

private:
    int entry(int nPosition) const;

    int m_nFirstIndex = 0;
    int m_nRankToShow = -1;
    int m_nScoreScale = SCALE;
    std::unique_ptr<BXImage> m_pImage; // "gui_highscores.png", owned
};
