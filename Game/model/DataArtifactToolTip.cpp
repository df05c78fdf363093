// DataArtifact's description: the tooltip lines of every effect code and the text-area form.
#include "model/DataArtifact.h"

#include "BXString.h"
#include "model/DataArtifactCatalogue.h"
#include "model/DataProfile.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

namespace {

namespace cat = DataArtifactCatalogue;

// Number-valued effects: the tooltip format; the first %s is the signed value and, for the
// hero-or-unit codes, the second %s the target's possessive name.
const char* valueFormat(int code, bool& bNamesTarget)
{
    // The flag tells getToolTip whether to call printTwo or printOne. A format must therefore sit
    // in the switch that matches its number of %s, or printf would read an argument that was not
    // passed.
    bNamesTarget = true;
    switch (code) {
    case 1003: return "%s to %s combat skill";
    case 1004: return "%s to %s morale skill";
    case 1006: return "%s to %s cunning skill";
    case 1007: return "%s to %s infantry commander skill";
    case 1008: return "%s to %s bowmen commander skill";
    case 1010: return "%s to %s mage commander skill";
    case 1011: return "%s to %s sorcery skill";
    case 1012: return "%s to %s wisdom skill";
    case 1013: return "%s to %s power skill";
    case 2011: return "%s to %s recruit cost";
    case 2013: return "%s to %s attack rating";
    case 2014: return "%s to %s attack radius";
    case 2015: return "%s to %s health points";
    case 2016: return "%s to %s armor rating";
    case 2019: return "%s to %s movement speed";
    case 2021: return "%s to %s spell power";
    case 2022: return "%s to %s mana points";
    case 2023: return "%s to %s mana recovery rate";
    case 2024: return "%s to %s resist rating";
    default: break;
    }
    bNamesTarget = false;
    switch (code) {
    case 1: return "%s to gate defense";
    case 2: return "%s to initial gold";
    case 3328: return "%s to casting Armageddon spell";
    case 3329: return "%s to casting Healing spell";
    case 3330: return "%s to casting Meteor Shower spell";
    default: return nullptr;
    }
}

// Each format takes one %s, the target's possessive name; the effect's value is not shown.
const char* abilityFormat(int code)
{
    switch (code) {
    case 3021: return "+rage to %s abilities";
    case 3022: return "+greed to %s abilities";
    case 3023: return "+poison attack to %s abilities";
    case 3024: return "+poison immunity to %s abilities";
    case 3323: return "+alpha rage to %s abilities";
    case 3324: return "+eternal rage to %s abilities";
    case 3325: return "+vampiric attack to %s abilities";
    case 3326: return "+spectral to %s abilities";
    case 3327: return "+blocking to %s abilities";
    case 3331: return "+bravery to %s abilities";
    case 3332: return "+magic cloning to %s abilities";
    default: return nullptr;
    }
}

// The %s here stands for the effect's integer value, so these texts must go through
// BXString::formatPercent and not through printOne, which passes a string.
const char* spellFormat(int code)
{
    switch (code) {
    case 3032:
        return "Cost: 40 mana points. Duration: Instant.|Heal all units in the target guild for (spell power x %s) health points.";
    case 3033:
        return "Cost: 80 mana points. Duration: (spell power x %s) ms.|Grant an Archmage double attack rating and +80 attack radius.";
    case 3034:
        return "Cost: 160 mana points. Duration: Instant.|Damage all units in the battlefield for (spell power x %s) attack rating.";
    case 3037:
        return "Cost: 100 mana points. Duration: Instant.|Damage all enemies in the battlefield for (spell power x %s) attack rating.";
    default: return nullptr;
    }
}

// Most texts depend on the code alone; target matters only for 3025, and value only for 3041, 3042
// and 4013. A null result means the effect gets no line.
const char* fixedText(int code, int target, int value)
{
    // Both arrays are indexed by value - 1, so a value of 3 picks "up to 7 targets" here. The
    // range checks at codes 3041 and 3042 must follow any change in length.
    static const char* const kArchmageLightning[] = {
        "Archmage fires a bolt of lightning at a foe", "Archmage fires bolts of lightning at up to 3 targets",
        "Archmage fires bolts of lightning at up to 7 targets", "Archmage fires bolts of lightning at up to 15 targets"};
    static const char* const kArchmageIce[] = {
        "Archmage fires 4 bolts of ice at up to 4 targets", "Archmage fires 8 bolts of ice at up to 8 targets",
        "Archmage fires 12 bolts of ice at up to 12 targets", "Archmage fires 18 bolts of ice at up to 18 targets"};
    switch (code) {
    case 3025: return target == DataArtifact::TARGET_NONE ? "Is this the real one?" : "Is this the fake one?";
    case 3026: return "Triple attack rating against golems.";
    case 3027:
        return "Reset hero's skills and returns all points back to the hero.|Usage: immediate after purchase.|"
               "Side effect: hero may lose few levels.";
    case 3028:
        return "Reset hero's level to zero (and start over).|Usage: immediate after purchase.|"
               "Side effect: hero loses all skill levels and points.";
    case 3030: return "Fires a bolt of lightning at a foe, inflicting electrical damage equal to 100% attack rating.";
    case 3031:
        return "Fires 4 bolts of ice at up to 4 targets, inflicting ice damage and reducing the targets' movement "
               "speed to 50% of normal. Each bolt causes damage equal to 30% attack rating.";
    case 3035:
        return "Use by General:|+Allow infantry guild lv.6|+Double the attack rating of all infantries|Use by Didora:|"
               "+Allow spellcaster guild lv.6|+100 to resist rating of all spellcasters";
    case 3036:
        return "Insignia of lordship of one Haflings clan.|Eager to serve, once a Halflings Guild is built, more "
               "halflings will appear to occupy nearby empty build spots. The additional guilds are built for free "
               "and are at the same level as the original guild.";
    case 3039:
        return "Fires a bolt of lightning at a foe, then to the next 2 nearest foes inflicting half damage, then "
               "inflicting one-quarter damage to the next 4 foes, and then one-eighth damage to the next 8 foes for "
               "a total of up to 15 units struck. The initial bolt causes electrical damage equal to 72% of attack rating.";
    case 3040:
        return "Fires 18 bolts of ice at up to 18 targets, inflicting ice damage and reducing the targets' movement "
               "speed to 50% of normal. Each bolt causes damage equal to 12% attack rating.";
    case 3041: return (value >= 1 && value <= 4) ? kArchmageLightning[value - 1] : nullptr;
    case 3042: return (value >= 1 && value <= 4) ? kArchmageIce[value - 1] : nullptr;
    case 3523: return "Sell items back for 90% purchase price";
    case 3524: return "Double gate defense";
    case 3525: return "Double tokens earned from victory";
    case 3526: return "Double Experience earned from battle";
    case 4013: return cat::setBonusText(value);
    default: return nullptr;
    }
}

// Only positive numbers need an explicit plus: 5 gives "+5", -5 gives "-5" and 0 gives "0".
std::string signedValue(int value)
{
    char s[16];
    std::snprintf(s, sizeof(s), value > 0 ? "+%d" : "%d", value);
    return s;
}

// The first snprintf only measures and the second writes, so a long hero or rank name is not cut
// off. The format must take exactly one string argument.
std::string printOne(const char* pFormat, const char* pArg)
{
    int n = std::snprintf(nullptr, 0, pFormat, pArg);
    if (n <= 0)
        return {};
    std::string s(static_cast<size_t>(n), '\0');
    // The extra byte is for the terminator, which lands on the string's own closing null.
    std::snprintf(s.data(), s.size() + 1, pFormat, pArg);
    return s;
}

// Works like printOne for formats with two %s; the arguments must be passed in the order in which
// the format uses them.
std::string printTwo(const char* pFormat, const char* pArg1, const char* pArg2)
{
    int n = std::snprintf(nullptr, 0, pFormat, pArg1, pArg2);
    if (n <= 0)
        return {};
    std::string s(static_cast<size_t>(n), '\0');
    std::snprintf(s.data(), s.size() + 1, pFormat, pArg1, pArg2);
    return s;
}
} // namespace

std::vector<DataArtifact::ToolTipLine> DataArtifact::getToolTip(const ToolTipContext& context, bool bShowPrice) const
{
    constexpr unsigned NAME_COLOUR = 0x6496DC;
    constexpr unsigned TEXT_COLOUR = 0xE5EFF9;
    std::vector<ToolTipLine> lines;
    // Marked lines are those whose condition the active hero does not meet; effect and price lines
    // are never marked.
    auto addLine = [&lines](std::string text, bool bMarked) {
        lines.push_back({std::move(text), false, bMarked, TEXT_COLOUR});
    };
    lines.push_back({m_strName.getText(), true, false, NAME_COLOUR});

    const DataProfile* pProfile = context.pProfile;
    // Without a profile, hero 0 counts as active, so usability is judged for the General.
    const int nActive = pProfile != nullptr ? pProfile->m_nActiveHero : 0;
    {
        std::string text = "Use by: ";
        bool bFirst = false;
        // Mask bit 0 belongs to m_Heroes[0] and bit 2 to m_Heroes[3], so bit and hero index are
        // not the same number. A mask of 15 without a profile gives "Use by: General, Didora."
        if (m_nUsers & 1) {
            text += pProfile != nullptr ? pProfile->m_Heroes[0].m_Name.getText() : "General";
            bFirst = true;
        }
        if (m_nUsers & 4) {
            if (bFirst)
                text += ", ";
            text += pProfile != nullptr ? pProfile->m_Heroes[3].m_Name.getText() : "Didora";
        }
        text += ".";
        // If the active hero is neither 0 nor 3, the line is marked whatever the mask says.
        bool bUsable = (nActive == 0 && (m_nUsers & 1)) || (nActive == 3 && (m_nUsers & 4));
        addLine(std::move(text), !bUsable);
    }

    int nRequired = getRequiredReputation();
    // Items without a requirement get no line, and without a profile the line is shown but not
    // marked.
    if (nRequired > 0) {
        bool bMarked = pProfile != nullptr && pProfile->getActiveHero().getReputation() < nRequired;
        addLine(printOne("Requires Reputation of %s", DataHero::getRankName(nRequired)), bMarked);
    }

    // The callback may be unset or return null for a target; both cases fall back to "Units'", so
    // printf always gets a real string.
    auto targetName = [&context](int target) -> const char* {
        if (target == TARGET_HERO)
            return "Hero's";
        const char* pName = context.fnPossessive ? context.fnPossessive(target) : nullptr;
        return pName != nullptr ? pName : "Units'";
    };

    // The first table that knows the code supplies the line. The tables share no codes, so their
    // order does not affect the result, but a code added to two of them would show only the
    // earlier text.
    for (int i = 0; i < EFFECT_COUNT; ++i) {
        const int code = m_nEffectTypes[i];
        const int target = m_nEffectTargets[i];
        const int value = m_nEffectValues[i];
        bool bNamesTarget = false;
        if (const char* pFormat = valueFormat(code, bNamesTarget)) {
            std::string number = signedValue(value);
            // number stays alive for the whole call, so passing its c_str() is valid; printOne and
            // printTwo return their own copy.
            addLine(bNamesTarget ? printTwo(pFormat, number.c_str(), targetName(target))
                                 : printOne(pFormat, number.c_str()), false);
        } else if (const char* pAbility = abilityFormat(code)) {
            addLine(printOne(pAbility, targetName(target)), false);
        } else if (const char* pSpell = spellFormat(code)) {
            // The buffer limits the finished text, so a longer spell description needs a larger
            // array here. addLine copies it into a string before the buffer goes out of scope.
            char text[256];
            BXString::formatPercent(text, sizeof(text), pSpell, value);
            addLine(text, false);
        } else if (code == 3029) {
            char text[160];
            std::snprintf(text, sizeof(text),
                          "Instant heal for %d health points.|Usage: deliver to a guild during quest.|Dosage: 5x", 500);
            addLine(text, false);
        } else if (code == 4022) {
            // Values outside 0-7 have no text and add no line.
            if (const char* pPack = cat::packDescription(value))
                addLine(printOne(pPack, cat::IAP_NOTE), false);
        } else if (code == 4023) {
            // No null test is needed, because the catalogue gives a text for any value of this
            // code.
            addLine(printOne(cat::tokenPackDescription(value), cat::TOKEN_NOTE), false);
        } else if (const char* pText = fixedText(code, target, value)) {
            addLine(pText, false);
        }
        // Any other code (free, cancelled, or one this version does not know) shows nothing.
    }

    // Negative values are markers and not prices, so -2 has to be tested before the general
    // negative case. Only values from 0 up reach calcSellValue.
    if (bShowPrice) {
        if (m_nValue == -2)
            addLine("( IAP Item )", false);
        else if (m_nValue < 0)
            addLine("( Quest Item )", false);
        else
            addLine(printOne("Sell for %s token(s)", std::to_string(calcSellValue(pProfile)).c_str()), false);
    }
    return lines;
}

// Appends the text and a newline, and returns the address of the terminator so that the next call
// continues there. "abc" with 10 bytes left writes "abc", a newline and a null, and returns pOut +
// 4.
char* DataArtifact::printDesc(char* pOut, size_t nOutSize, const char* pText)
{
    if (pOut == nullptr || nOutSize == 0)
        return pOut;
    size_t nLength = std::strlen(pText);
    // One byte is held back for the terminator, so text that does not fit is cut and the buffer
    // still ends in a null.
    size_t nCopy = std::min(nLength, nOutSize - 1);
    std::memcpy(pOut, pText, nCopy);
    pOut += nCopy;
    nOutSize -= nCopy;
    // The newline needs a second free byte beside the terminator; when the text fills the buffer,
    // it is left out.
    if (nOutSize > 1) {
        *pOut++ = '\n';
    }
    *pOut = '\0';
    return pOut;
}

// Writes the same lines as getToolTip into one plain buffer. Colours and marks are lost, and the
// returned end lets a caller append more text.
char* DataArtifact::printToolTip(char* pOut, size_t nOutSize, const ToolTipContext& context, bool bShowPrice) const
{
    // The end stays fixed while pOut moves, so the space left is recomputed for each line. Once
    // the buffer is full, one byte remains and later calls only rewrite the terminator.
    char* pEnd = pOut + nOutSize;
    std::vector<ToolTipLine> lines = getToolTip(context, bShowPrice);
    for (size_t i = 0; i < lines.size(); ++i) {
        // Every line but the name is indented by two spaces, which sets the details apart from the
        // title.
        std::string text = i == 0 ? lines[i].sText : "  " + lines[i].sText;
        pOut = printDesc(pOut, static_cast<size_t>(pEnd - pOut), text.c_str());
    }
    // An empty text still writes its newline, so a description with a price ends in a blank line
    // if there is room.
    if (bShowPrice)
        pOut = printDesc(pOut, static_cast<size_t>(pEnd - pOut), "");
    return pOut;
}

