// The campaign's story pages: for each story index its title, paragraphs, whether the advisor's
// portrait is shown and the narration played; and the sentence pieces of the Freestyle briefing.
// Content only; the story screen lays the pages out and chooses between them.
#pragma once

namespace StoryTable {

// Paragraph slots of one page.
inline constexpr int STORY_MAX_PARAGRAPH = 10;
// Bytes of one generated Freestyle paragraph, terminator included.
inline constexpr int FREESTYLE_PARAGRAPH_BYTES = 160;
// Valid indices are 0 to 24. Raise this with every page added: too many entries don't compile,
// while too few leave zeroed ones at the end, whose voice would be 0, a sound index, and not -1.
inline constexpr int STORY_COUNT = 25;
// This and the next constant name positions in STORIES, with nothing tying them to the entries. A
// page inserted before them shifts both, and the numbers in BRIEFING and REPORT too.
inline constexpr int STORY_FREESTYLE_BRIEFING = 23;
// Unlike the briefing, this page is complete as stored: one fixed paragraph, the portrait and no
// narration.
inline constexpr int STORY_FREESTYLE_VICTORY = 24;

// One page, filled by position in STORIES, so the order of these fields matters: the two counts
// are both int, and swapping them would still compile.
struct Story {
    // Index 23's title holds one %s and is a format string that needs one string argument. The
    // other titles are plain text.
    const char* pTitle;               // null: no page at this index
    // Unused slots are null. The paragraphs for every difficulty come first and the hard ones
    // directly after them, with no gap.
    const char* pParagraphs[STORY_MAX_PARAGRAPH];
    // Written by hand, not counted from the strings, so it must change with them: too high reaches
    // a null slot, too low hides the last paragraphs. It is 0 for the Freestyle briefing, whose
    // text isn't stored here.
    int nParagraphs;                  // paragraphs shown at every difficulty
    // Together with nParagraphs it may not exceed STORY_MAX_PARAGRAPH. Only story 15 uses it: 4
    // and 1 show slots 0 to 3 at lower difficulties and slots 0 to 4 at difficulty 5 or 6.
    int nHardParagraphs;              // more paragraphs after them at difficulty 5 or 6
    // False for the defeat page, the opening page 1, the unused page and the Freestyle briefing;
    // every other page has the portrait.
    bool bPortrait;                   // the advisor's portrait, and the narrow column beside it
    // It can't be worked out from the story index. Stories 2 to 11 use index + 7 and stories 13 to
    // 20 index + 6, but 0, 1, 12 and 21 use 28, 27, 29 and 30. No two pages share a narration.
    int nVoice;                       // narration sound index; -1 none
};

// Indexed by story number, so the order of the entries is part of the data. The campaign pages
// follow the order of play, from page 1 before map 0 to page 21 after the last victory; defeat
// sits apart at 0 and the Freestyle pages at the end. Index 22 stays as an empty entry because
// removing it would move both Freestyle pages. A reader must check for a null title before using a
// page.
inline constexpr Story STORIES[STORY_COUNT] = {
    // 0: after a lost battle
    {"Defeat",
     {"Our lines are broken and the survivors fall back through the smoke. The horde feasts tonight on what we could not hold.",
      "But, the Empire will rise again tomorrow!"},
     2, 0, false, 28},
    // 1: before map 0
    {"Darkness Falls",
     {"For three hundred years the Empire kept the peace from the frozen north to the southern sands. Its banners flew over every road and every harbour.",
      "Then the sky over the Black Hills turned the colour of ash. The orc clans, scattered for generations, gathered under a single war-chief.",
      "Village after village burned. Now the horde marches on the border towns, and the Emperor calls every loyal sword to arms."},
     3, 0, false, 27},
    // 2: after story 1
    {"Hold Off the Orc Hordes",
     {"General, the scouts report orcs on the river road. They will reach the crossing before nightfall.",
      "Build your towers along the road and train your guilds. Every orc that passes the gate costs us a life.",
      "Hold this crossing and the Empire gains the time it needs to rally. Good luck, General."},
     3, 0, true, 9},
    // 3: map 0 won
    {"Victory",
     {"The crossing holds! The orcs flee back into the hills, leaving their banners in the mud.",
      "The townsfolk cheer your name, and new recruits line up at the gates.",
      "Rest while you can, General. This was only their vanguard."},
     3, 0, true, 10},
    // 4: before map 1
    {"Wing of Death",
     {"A shadow passed over the eastern farms last night. The herders speak of wings wider than a barn.",
      "The orcs have tamed a wyrm, and its rider leads them towards the valley forts.",
      "Arrows alone will not bring it down. Mix your guilds, and keep mages near the road.",
      "If the forts fall, the whole valley is open to the horde."},
     4, 0, true, 11},
    // 5: map 1 won
    {"Victory",
     {"The wyrm falls screaming into the river and its rider with it.",
      "The valley forts stand, their walls scorched but unbroken.",
      "Word of your victory spreads quickly. Even the old guilds now answer your call."},
     3, 0, true, 12},
    // 6: before map 2
    {"Day of Reckoning",
     {"The war-chief has learned from his losses. This time he sends everything he has.",
      "Gnolls and goblins swarm ahead of the orc columns, and ogres carry the siege ladders.",
      "Today decides whether the Empire defends or retreats. Make them pay for every step."},
     3, 0, true, 13},
    // 7: map 2 won
    {"Victory",
     {"The great assault has failed. Thousands of orcs lie still before your towers.",
      "Among the captured banners we found a letter sealed with a halfling's signet.",
      "Someone in our own lands has been selling our roads and our plans to the enemy.",
      "The Emperor demands the traitor be found.",
      "Our spies say the trail leads to the Shire of Burrowdale."},
     5, 0, true, 14},
    // 8: before map 3
    {"Halfling Treachery",
     {"The halflings of Burrowdale have closed their gates to the Empire's messengers.",
      "Their thieves strike our supply carts at night, and orc raiders wait in the woods behind them.",
      "Secure the roads, General, and find out who pays them."},
     3, 0, true, 15},
    // 9: map 3 won
    {"Victory",
     {"The halfling raiders scatter and their master's hideout is found empty.",
      "He fled towards Mage City with a chest of stolen gold.",
      "Mage City must be warned at once."},
     3, 0, true, 16},
    // 10: before map 4
    {"Providence at Mage City",
     {"Mage City, the jewel of the Empire, is surrounded.",
      "The traitor opened a postern gate, and the horde poured into the outer districts before the alarm was raised.",
      "The archmages still hold the inner rings, but their strength is fading.",
      "Their towers can lend power to your own, if you can keep the enemy from the spires.",
      "Break the siege and the scholars of the city will share their secrets with the Empire.",
      "Fail, and the knowledge of a thousand years burns with it."},
     6, 0, true, 17},
    // 11: map 4 won
    {"Victory",
     {"The siege of Mage City is broken. The archmages open their libraries to you in gratitude.",
      "Among the ancient scrolls they find something you must see for yourself."},
     2, 0, true, 18},
    // 12: after story 11
    {"A New Hope",
     {"The scrolls tell of the first Emperor, who drove the darkness back with an order of knights sworn to the flame.",
      "That order was lost, but its knights were never destroyed. They sleep beneath the Forbidden Forest.",
      "The war-chief knows this too. His true goal was never the cities but the sleepers in the forest.",
      "If he reaches them first, their power will be turned against us.",
      "The Empire now has a chance to end this war, not merely to survive it.",
      "The first chapter of the war ends here. The road into the forest begins."},
     6, 0, true, 29},
    // 13: before map 5
    {"The First To Fall",
     {"The forest's edge is guarded by the last free villages of the south.",
      "They were the first to fall when the horde turned south, and their people now hide in the caves.",
      "The enemy is cutting a road through the trees to bring up its siege beasts.",
      "Stop them at the old stone bridge.",
      "Each village you free sends us its hunters."},
     5, 0, true, 19},
    // 14: map 5 won
    {"Victory",
     {"The stone bridge is ours. The villagers come out of the caves to greet you.",
      "Their hunters know every path of the forest.",
      "With them guiding us we can reach the heart of the forest before the war-chief."},
     3, 0, true, 20},
    // 15: before map 6
    {"Forbidden Forest",
     {"No one has entered the Forbidden Forest for a hundred years and returned unchanged.",
      "The trees twist the roads, and the enemy's trolls know the forest better than we do.",
      "Use the clearings for your towers; the paths between them are narrow.",
      "Somewhere ahead lies the tomb of the Flaim Order.",
      "*Spoil of War: defeat Merry Roper to restore Merry Roper's Ale Bottle."},
     4, 1, true, 21},
    // 16: map 6 won
    {"Victory",
     {"The forest is quiet again, and the path to the tomb lies open.",
      "The great doors bear the sign of the flame, and they are warm to the touch.",
      "But the orc shamans have reached the doors from the other side.",
      "We must open the tomb before they do."},
     4, 0, true, 22},
    // 17: before map 7
    {"The Flaim Order",
     {"The tomb of the Flaim Order is a city beneath the earth.",
      "Its halls are full of orc shamans chanting to wake the sleeping knights in their name.",
      "The knights will answer whoever reaches their hearts first.",
      "Drive the shamans out of the halls and hold the central vault.",
      "Beware the golems that guard the tomb; they attack every living thing.",
      "Victory here returns the Flaim Order to the Empire.",
      "*Spoil of War: defeat the Golem Lord to restore the Flaming Brand."},
     7, 0, true, 23},
    // 18: map 7 won
    {"Victory",
     {"The knights of the Flaim Order wake, and kneel before the banner of the Empire.",
      "Their captain tells us where the war-chief hides: in the fortress of Gravemoor.",
      "The last battle awaits."},
     3, 0, true, 24},
    // 19: before map 8
    {"The Siege of Gravemoor",
     {"Gravemoor rises from the marsh like a black tooth. Every orc clan has gathered inside its walls.",
      "The war-chief waits on the highest tower with the wyrms he has left.",
      "The knights of the flame ride with you, and the archmages lend you their fire.",
      "Everything the Empire has is on this field.",
      "End this war, General."},
     5, 0, true, 25},
    // 20: map 8 won
    {"Victory",
     {"Gravemoor burns. The war-chief falls from his tower and his horde breaks apart.",
      "The clans run back to the Black Hills, leaderless and afraid.",
      "The war is over."},
     3, 0, true, 26},
    // 21: after story 20
    {"Restoring the Empire",
     {"The roads are rebuilt, and the harbours fill with ships again.",
      "The knights of the flame keep watch on the hills, as they did in the days of the first Emperor.",
      "Your name is written in the great book of Mage City, next to the heroes of old.",
      "But in the far north, beyond the ice, old fires are being lit.",
      "The story of the Empire is not finished."},
     5, 0, true, 30},
    // 22: not used
    {nullptr, {}, 0, 0, false, -1},
    // 23: before a Freestyle battle; its paragraphs are made from the Freestyle game
    {"A New Quest Begins at %s", {}, 0, 0, false, -1},
    // 24: a Freestyle battle won
    {"Victory", {"Victory!"}, 1, 0, true, -1},
};

// Briefings by map 0..8, then reports by map.
inline constexpr int BRIEFING[9] = {1, 4, 6, 8, 10, 13, 15, 17, 19};
// Both tables take a map from 0 to 8 and give only the first page to show. Pages 2, 12 and 21
// follow pages 1, 11 and 20 and appear in neither table, so whoever shows the pages has to chain
// them. Winning map 4 gives 11, then 12 follows, and the briefing for map 5 is 13.
inline constexpr int REPORT[9] = {3, 5, 7, 9, 11, 14, 16, 18, 20};

// The Freestyle briefing's pieces. Indices are the Freestyle game's values.
inline constexpr const char* FREESTYLE_OPENING = "Messengers ride in from the borderlands. ";
// Pairs a game value with its text. The values have gaps and aren't positions, so an entry is
// found by comparing nValue, never by indexing with it.
struct Named {
    // Means something only within its own table: 15 is a wyrm rider among the bosses but the mages
    // among the allies. A value that isn't listed has no text, and the search has to allow for
    // that.
    int nValue;
    const char* pText;
};
// Each text starts with a capital and ends with a space, so it can open a sentence that one of the
// deeds finishes. The values aren't sorted, which rules out a binary search.
inline constexpr Named FREESTYLE_LEADERS[] = {
    {4, "A goblin warlord "},
    {1, "A gnoll packmaster "},
    {6, "A halfling thief "},
    {11, "An orc general "},
};
// The deeds end their sentence without a trailing space. Opening, leader and deed joined come to
// at most 41 + 19 + 37 = 97 characters, 98 bytes with the terminator, well within
// FREESTYLE_PARAGRAPH_BYTES. Check that sum again when a text grows.
inline constexpr const char* FREESTYLE_DEEDS[4] = {
    "has raised an army in the hills.",
    "has burned the farms along the river.",
    "has seized the mountain pass.",
    "has sworn to raze the city.",
};
// The trailing space leaves room for a rumour after it. The longest warning, 53 characters, with
// the longest rumour and boss, also 53, makes 106, or 107 bytes with the terminator.
inline constexpr const char* FREESTYLE_WARNINGS[2] = {
    "Scouts warn that the enemy grows stronger every day. ",
    "Refugees speak of endless columns on the roads. ",
};
// Lower case with the article included, because the name lands in the middle of a rumour: "Some
// say an ogre leads the vanguard."
inline constexpr Named FREESTYLE_BOSSES[] = {
    {15, "a wyrm rider"}, {25, "an ogre"}, {27, "an ogre magi"}, {31, "a giant golem"}, {34, "a crystal golem"},
};
// Each has one %s: the boss's name.
inline constexpr const char* FREESTYLE_RUMOURS[2] = {
    "Rumour has it that %s marches with them.",
    "Some say %s leads the vanguard.",
};
// A whole sentence without a placeholder or a trailing space, so nothing can be joined after it
// without adding one.
inline constexpr const char* FREESTYLE_FALL = "Without help the city will fall before the new moon.";
// Plural names without an article, as both offers need: "The local Archers offer their service",
// "A band of Archers has come to help". A singular name would break the first.
inline constexpr Named FREESTYLE_ALLIES[] = {
    {4, "Warriors"}, {11, "Archers"}, {15, "Mages"}, {21, "Halflings"},
};
// Each has one %s: the allies.
inline constexpr const char* FREESTYLE_OFFERS[2] = {
    "The local %s offer their service ",
    "A band of %s has come to help ",
};
// Any ending may follow either offer, so a new one has to read well after both "offer their
// service" and "has come to help". The bound is explicit here and in the other plain string
// tables: an extra string needs it raised, and a removed one needs it lowered or a null is left at
// the end.
inline constexpr const char* FREESTYLE_ENDINGS[3] = {
    "for a share of the spoils. ",
    "for the glory of the Empire. ",
    "to avenge their fallen. ",
};
// Follows an ending, whose trailing space separates the two. The longest offer with its allies,
// ending and closing make 40 + 29 + 14 = 83 characters, 84 bytes with the terminator.
inline constexpr const char* FREESTYLE_CLOSING = "Use them well.";

} // namespace StoryTable
