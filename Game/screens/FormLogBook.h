// The log book: the profile's events on a paper page, opened at the newest; each opening also
// reports the active hero's reputation achievements, and the jingle sounds once after a battle
// that asked for it.
#pragma once

#include "screens/PaperListForm.h"

#include <memory>

class BXImage;

class FormLogBook : public PaperListForm {
public:
    static constexpr int EVENT_ICON_FIRST = 308; // sprite of event type 0
    static constexpr int EVENT_ICON_COUNT = 20;
    static constexpr int SOUND_JINGLE = 33;

    explicit FormLogBook(const BXRect& rect);
    ~FormLogBook() override;

    void onInit() override;
    void onShow() override;
    void onLoadResources() override;
    void onUnloadResources() override;

    // Queues the reputation achievements of the active hero for levels 1 to min(r, 7).
    void unlockAchievements();
    // The identifiers unlockAchievements queues for a hero (0 or 3) at reputation r.
    static int achievementIds(int nHero, int nReputation, const char* pIds[7]);

    bool m_bNewEntries = false; // the end of a battle added entries (a level gain or an unlock)
    bool m_bPlayJingle = false; // play the jingle once the next fade-in ends

protected:
    BXImage* paperImage() const override { return m_pImagePaper.get(); }
    int paperSprite() const override { return 307; }
    void drawRows(BXGraphics* pGraphics) override;
    void onOpening() override { unlockAchievements(); }
    void onOpened() override;

private:
    std::unique_ptr<BXImage> m_pImageEvents; // "gui_event.png", owned
    std::unique_ptr<BXImage> m_pImagePaper;  // "gui_paper_bkg.pvr", owned
};
