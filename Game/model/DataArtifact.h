// One item (artifact): slot kind, name, icon, value, quality, rank, users and up to ten effects.
#pragma once

#include "BXString.h"

#include <functional>
#include <string>
#include <vector>

class BXBuffer;
class BXFont;
class BXUI;
class BXUIDragDrop;
class DataProfile;

class DataArtifact {
public:
    static constexpr int TARGET_NONE = -1;
    static constexpr int TARGET_HERO = -2;
    static constexpr int QUALITY_COUNT = 7;
    static constexpr int QUALITY_REGULAR = 1;
    static constexpr int RANK_COUNT = 6;
    static constexpr int RANK_COMMON = 0;
    static constexpr int EFFECT_MAGIC_SUPREME_ARCHMAGE = 3033;
    static constexpr int EFFECT_COUNT = 10;
    static constexpr int VER = 1;
    // Unit types an effect may name (0..24); anything else in a stored record is rejected.
    static constexpr int UNIT_TYPE_COUNT = 25;
    // The icon picture is sprite-table entry ICON_SPRITE_BASE + icon, within SPRITE_COUNT entries.
    static constexpr int ICON_SPRITE_BASE = 204;
    static constexpr int SPRITE_COUNT = 390;

    // Where creation draws its numbers: rand(n) gives 0..n-1. The game passes the system
    // object's generator; tests pass a seeded one.
    class Random {
    public:
        virtual ~Random() = default;
        virtual int rand(int n) = 0;
    };

    // What the tooltip needs from outside the item. All pointers are borrowed and may be null.
    struct ToolTipContext {
        const DataProfile* pProfile = nullptr;   // hero names, active hero, reputation, owned items
        // Possessive name of a unit type in the player's battle state ("Warrior's"); null or a
        // null answer falls back to a neutral word.
        std::function<const char*(int nUnitType)> fnPossessive;
    };

    struct ToolTipLine {
        std::string sText;
        bool bName = false;     // the first line, drawn with the name font
        bool bMarked = false;   // the active hero cannot use the item for this reason
        unsigned nColour = 0;   // 0x6496DC for the name, 0xE5EFF9 for the others
    };

    DataArtifact();

    void reset();
    void set(int nSlot, const char* pName, int nIcon, int nValue, int nUsers);
    void copy(const DataArtifact& other);
    void swap(DataArtifact& other);
    bool isEmpty() const { return m_nSlot < 0; }
    // True when any of the ten entries is in use (a cancelled entry counts).
    bool hasEffect() const;

    bool addEffect(int nCode, int nTarget, int nValue);
    bool addSpecial(int nCode, int nTarget);
    void addSkill(int nCombat, int nMorale, int nCunning);
    void addCommander(int nInfantry, int nBowmen, int nMage);
    void addMageSkill(int nSorcery, int nWisdom, int nPower);
    bool limitUsageTo(int nMask);
    void sortEffects();

    int getRequiredReputation() const;
    // Three quarters of the value, nine tenths while the profile owns the Imperial Seal; never below 0.
    int calcSellValue(const DataProfile* pProfile) const;
    // The words of the name cut to nWidth characters each and joined, narrowed until it is
    // shorter than 23 characters (or the width is 2).
    std::string getShortName(int nWidth) const;
    void setBroken(int nSprite, int nValue);
    // The tint colour of the item's cell; 0 means no tint and no blinking.
    int getMarkColour() const;
    // Marks an item cell: tinted with the mark colour and blinking every 30 updates, or untinted
    // and still for an item without a mark.
    void setItemBkgColor(BXUIDragDrop* pCell) const;

    bool addEnhancement(const char* pWord, int nValueDelta, int nSlotMask, bool bPrefix);
    // Adds exactly one enhancement from the chain; false only when none fits after many draws.
    bool addRandomEnhancement(int nTier, Random& random);
    // Weight tables of 6 rank and 7 quality entries, each summing to 128.
    void setQuality(int nHighTier, const int* pRankWeights, const int* pQualityWeights, Random& random);
    // The price words of the name: "Cheap" or "Unfashionable" x 8 / 10 (at least 1), "Expensive"
    // or "Designer" x 12 / 10; a name with words of both kinds gets both.
    void applyNamePrice();
    // False (and an empty item) when no base item can satisfy the shop, tier and slot at all.
    bool createBaseItem(int nShop, int nTier, int& nEnhancementTier, bool& bPriceLimited, int nSlot,
                        const DataProfile* pProfile, Random& random);
    bool createItem(int nEnhancements, int nShop, int nTier, const int* pRankWeights, const int* pQualityWeights,
                    bool& bPriceLimited, int nSlot, const DataProfile* pProfile, Random& random);
    void createSpecialItem(int n);
    // The sixteen purchasable items 0-15; any other number leaves the item empty and returns false.
    bool createIAPItem(int n);

    // The description as lines: name, users, reputation, one line per effect, and the price.
    std::vector<ToolTipLine> getToolTip(const ToolTipContext& context, bool bShowPrice) const;
    // Replaces the widget's tooltip with the description: the name in nameFont, the other lines
    // in font, marked lines highlighted. Fonts are borrowed and may be null.
    void setUIToolTip(BXUI* pUI, BXFont* pNameFont, BXFont* pFont, const ToolTipContext& context, bool bShowPrice) const;
    // The description written into a text area (lines after the name indented by two spaces);
    // the result is cut to fit nOutSize bytes and is always NUL-terminated. Returns the end.
    char* printToolTip(char* pOut, size_t nOutSize, const ToolTipContext& context, bool bShowPrice) const;
    // Copies the text and a newline into the area, cut to fit; returns the position after it.
    static char* printDesc(char* pOut, size_t nOutSize, const char* pText);

    // Reading rejects (returns false) a record of another version or cut short. A field out of
    // range rejects it too, unless pRepairs is given: then the item is mended instead (an
    // effect with a bad target cleared, an item with any other bad field emptied) and
    // *pRepairs counts it.
    bool persistData(BXBuffer& buffer, bool bReading, int* pRepairs = nullptr);
    bool isValid() const;
    // Makes an invalid item valid with the least loss; false when it was valid already.
    bool repair();

    int m_nSlot;                             // -1 empty, 0 helmet, 1 weapon, 2 armour, 3 extra
    BXString m_strName;                      // with enhancement words, quality and rank built in
    int m_nIcon;                             // sprite ICON_SPRITE_BASE + icon
    int m_nValue;                            // tokens; -1 quest item, -2 purchased, -3 token pack
    int m_nPrefixCount;                      // enhancement words before the name
    int m_nSuffixCount;                      // enhancement words after the name, at most 1
    int m_nQuality;                          // 0 Rusty .. 6 Demigod
    int m_nRank;                             // 0 Common .. 5 Ultimate
    int m_nUsers;                            // bit 0 the General, bit 2 Didora
    int m_nEffectTypes[EFFECT_COUNT];        // 0 free, -1 cancelled
    int m_nEffectTargets[EFFECT_COUNT];      // TARGET_NONE, TARGET_HERO or a unit type
    int m_nEffectValues[EFFECT_COUNT];
};
