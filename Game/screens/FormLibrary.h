// The Great Library: an open book of secrets bought with Imperial Tokens. The left page lists
// the bought secrets with on/off switches, the right page those offered and not yet bought with
// their prices, both in pages of three. Secrets are offered map by map as maps are won; their
// states live in the profile's secret entries (0 not bought, 1 bought and off, 2 on).
#pragma once

#include "BXForm.h"
#include "BXString.h"

#include <memory>
#include <vector>

class BXFont;
class BXImage;
class BXUIButton;
class BXUIImage;
class BXUISlider;
class BXUIText;

class FormLibrary : public BXForm {
public:
    // One offered secret.
    struct DataSecret {
        BXString m_strName;  // also the dialog title
        int m_nCost = 0;     // Imperial Tokens
        BXString m_strLine1; // description
        BXString m_strLine2;
        int m_nGoodiesID = 0; // entry of the profile's secret states
        int m_nIcon = 0;      // sprite of the library image
    };
    static constexpr int ROWS = 3;
    static constexpr const char* ACHIEVEMENT_ALL_SECRETS = "19213";

    explicit FormLibrary(const BXRect& rect);
    ~FormLibrary() override;

    void onInit() override;
    void onLoadResources() override;
    void onUnloadResources() override;
    void onShow() override;
    bool onFocusChanged(BXObject*) override { return true; }
    void onEvent(int nCode, BXObject* pSender, int nParam) override;

    // Appends a secret to the offered list when its entry is 0, else to the bought list.
    void addSecret(int nGoodiesId, const char* pName, int nCost, const char* pLine1, const char* pLine2, int nIcon);
    void removeAllSecrets();
    // Both lists rebuilt from the won maps and the profile, then shown.
    void rearrangeSecrets();
    // Shows the current page of both lists, the arrows, page texts and the token count.
    void adjustUIs();
    // Back from one of the library's books (the unit pages, the bestiary): the library loaded
    // again and brought up to date, shown with the back and screen sounds.
    static void returnFromBook();
    // Indices count from the start of a list, across pages.
    void showLibraryItem(int nIndex);
    void showUnlockedItem(int nIndex);
    void unlockLibraryItem(int nIndex);
    // Switches a bought secret; nothing happens when its entry already holds the wanted state.
    void setSecret(int nGoodiesId, bool bOn);
    void unlockAchievements();

    // Read by tests.
    const std::vector<std::unique_ptr<DataSecret>>& getLibrarySecrets() const { return m_librarySecrets; }
    const std::vector<std::unique_ptr<DataSecret>>& getUnlockedSecrets() const { return m_unlockedSecrets; }
    BXUIButton* getUnlockedButton(int i) const { return m_pBtnUnlocked[i]; }
    BXUISlider* getSwitch(int i) const { return m_pSwitches[i]; }
    BXUIButton* getLeftPrev() const { return m_pBtnLeftPrev; }
    BXUIButton* getLeftNext() const { return m_pBtnLeftNext; }
    BXUIText* getLeftPage() const { return m_pUILeftPage; }
    BXUIButton* getLibraryButton(int i) const { return m_pBtnLibrary[i]; }
    BXUIImage* getPriceTag(int i) const { return m_pUIPriceTags[i]; }
    BXUIText* getPrice(int i) const { return m_pUIPrices[i]; }
    BXUIButton* getPrev() const { return m_pBtnPrev; }
    BXUIButton* getNext() const { return m_pBtnNext; }
    BXUIText* getPage() const { return m_pUIPage; }
    BXUIText* getTokensArea(int i) const { return i == 0 ? m_pUITokensArea1 : m_pUITokensArea2; }
    BXUIText* getTokens() const { return m_pUITokens; }
    BXUIButton* getBack() const { return m_pBtnBack; }
    BXImage* getLibraryImage() const { return m_pImage.get(); }
    int getUnlockedPage() const { return m_nUnlockedPage; }
    int getLibraryPage() const { return m_nLibraryPage; }

private:
    // The widgets belong to the form.
    BXUIImage* m_pUIBkg = nullptr;
    BXUIButton* m_pBtnUnlocked[ROWS] = {};
    BXUISlider* m_pSwitches[ROWS] = {};
    BXUIButton* m_pBtnLeftPrev = nullptr;
    BXUIButton* m_pBtnLeftNext = nullptr;
    BXUIText* m_pUILeftPage = nullptr;
    BXUIButton* m_pBtnLibrary[ROWS] = {};
    BXUIImage* m_pUIPriceTags[ROWS] = {};
    BXUIText* m_pUIPrices[ROWS] = {};
    BXUIButton* m_pBtnPrev = nullptr;
    BXUIButton* m_pBtnNext = nullptr;
    BXUIText* m_pUIPage = nullptr;
    BXUIText* m_pUITokensArea1 = nullptr;
    BXUIText* m_pUITokensArea2 = nullptr;
    BXUIText* m_pUITokens = nullptr;
    BXUIButton* m_pBtnBack = nullptr;
    BXFont* m_pFontTitle = nullptr; // borrowed from the renderer
    BXFont* m_pFontText = nullptr;
    std::unique_ptr<BXImage> m_pImage; // "gui_library.png"
    bool m_bBackToMap = false;         // from the back button to the next show
    std::vector<std::unique_ptr<DataSecret>> m_librarySecrets;  // offered, not bought
    std::vector<std::unique_ptr<DataSecret>> m_unlockedSecrets; // offered and bought
    int m_nUnlockedPage = 0;
    int m_nLibraryPage = 0;
};
