// The battle screen without the whole game: a recording twin of the battle's application
// interface, stand-in pictures that only count their loads, a system object that reads the map
// scripts from the source tree, and a small battle on a hand-built map.
#pragma once

#include "BattleTestSupport.h"
#include "BXImage.h"
#include "model/DataWave.h"
#include "screens/BattleApp.h"
#include "screens/FormGame.h"

#include <fstream>
#include <functional>
#include <sstream>

namespace battletest {

// A picture that is never drawn: a size, a file name and a load counter; with m_bFails set its
// file cannot be loaded, and pixels handed in (a stand-in) are counted.
class StubImage : public BXImage {
public:
    explicit StubImage(std::string strFile, int nWidth = 960, int nHeight = 640) : m_strFile(std::move(strFile))
    {
        m_nWidth = nWidth;
        m_nHeight = nHeight;
    }
    bool init(const char*, int, int, PixelFormat) override { return true; }
    bool init(int, int, bool, PixelFormat, const void*) override
    {
        ++m_nPixelInits;
        m_bLoaded = true;
        return true;
    }
    bool load() override
    {
        ++m_nLoads;
        m_bLoaded = !m_bFails;
        return m_bLoaded;
    }
    void unload() override { m_bLoaded = false; }

    std::string m_strFile;
    int m_nLoads = 0;
    int m_nPixelInits = 0;
    bool m_bFails = false;
};

// Reads bundle files from the source tree's map folder (the map scripts).
class ScriptSystem : public FakeSystem {
public:
    std::unique_ptr<uint8_t[]> readFile(const char* pName, int& nSize) override
    {
        nSize = 0;
        if (m_bNoFiles)
            return nullptr;
        std::ifstream in(std::string(RAVELMOOR_SOURCE_DIR) + "/data/maps/" + pName, std::ios::binary);
        if (!in)
            in.open(std::string(RAVELMOOR_BINARY_DIR) + "/bundle/" + pName, std::ios::binary);
        if (!in)
            return nullptr;
        std::ostringstream text;
        text << in.rdbuf();
        const std::string s = text.str();
        auto p = std::make_unique<uint8_t[]>(s.size() + 1);
        std::copy(s.begin(), s.end(), p.get());
        p[s.size()] = 0;
        nSize = static_cast<int>(s.size());
        return p;
    }
    bool m_bNoFiles = false; // every bundle file is missing
};

// The application as the battle screen sees it, recording what it is asked.
class BattleAppRecorder : public BattleApp {
public:
    explicit BattleAppRecorder(Data& data) : m_Data(data) {}

    Data& getData() override { return m_Data; }
    const Res& getRes() override { return m_Res; }
    BXImage* getSharedImage(int nImage) override { return nImage == IMAGE_EXTRA ? m_pExtra : m_pGui; }
    BXImage* getImageSoldiers() override { return m_pSoldiers; }
    BXImage* createImage(const char* pFile) override
    {
        m_Created.emplace_back(pFile);
        if (m_MakeImage)
            if (BXImage* p = m_MakeImage(pFile))
                return p;
        return new StubImage(pFile);
    }
    void setInGameSnow(bool bSnow) override
    {
        m_bSnow = bSnow;
        log("snow " + std::to_string(bSnow));
    }
    void regenerateShops() override { log("regenerateShops"); }
    void playSound(int n) override { m_Sounds.push_back(n); }
    void playSoundNoRestart(int n) override { m_Sounds.push_back(n); }
    void playSound3D(int n, int, int) override { m_Sounds.push_back(n); }
    void playSoundHitSword(int, int) override { m_Sounds.push_back(47); }
    void playVoice(int, int, int, int) override { ++m_nVoices; }
    void playDeathVoice(int, int, int) override { ++m_nVoices; }
    void vibrate() override { log("vibrate"); }
    void unlockAchievement(const char* p) override { log(std::string("achievement ") + p); }
    void playNewMusic(int n) override { log("music " + std::to_string(n)); }
    void nextMusicTrack() override { log("nextMusicTrack"); }
    void stopMusic(bool) override { log("stopMusic"); }
    void setListenerPosition(float x, float y, float z) override
    {
        m_fListener[0] = x;
        m_fListener[1] = y;
        m_fListener[2] = z;
    }
    void setMusicVolume(float f) override { m_fMusicVolume = f; }
    void setUpdateTimeMS(int n) override { m_nUpdatePeriod = n; }
    void showGameEnd(int nVictory, int nStars) override
    {
        m_GameEnds.emplace_back(nVictory, nStars);
        m_bDialog = true;
    }
    void showGameOptions() override
    {
        log("options");
        m_bDialog = true;
    }
    bool hasDialog() override { return m_bDialog; }
    int64_t getTime() override { return m_nTime; }
    int getResultDialog() override { return m_nResultDialog; }
    void setLeaderboard(const char* pId, int nValue, const char* pText) override
    {
        m_Leaderboards.push_back(std::string(pId) + " " + std::to_string(nValue) + (pText ? std::string(" ") + pText : ""));
        log("leaderboard " + m_Leaderboards.back());
    }
    void openMusicPicker() override { log("musicPicker"); }
    void regenerateElfHut() override { log("regenerateElfHut"); }
    void setStoryAfterMap(int nMap, int nMode, int nDifficulty) override
    {
        log("story " + std::to_string(nMap) + " " + std::to_string(nMode) + " " + std::to_string(nDifficulty));
    }
    void setStoryDefeat() override { log("storyDefeat"); }
    void markLogBookNewEntries() override { log("logBookNew"); }
    void showScreen(int nScreen) override
    {
        m_Screens.push_back(nScreen);
        log("screen " + std::to_string(nScreen));
    }

    void log(std::string s) { m_Calls.push_back(std::move(s)); }

    Data& m_Data;
    Res m_Res;
    BXImage* m_pExtra = nullptr;    // borrowed; set by drawing tests
    BXImage* m_pGui = nullptr;
    BXImage* m_pSoldiers = nullptr;
    std::function<BXImage*(const char*)> m_MakeImage; // optional maker of pictures by file
    std::vector<std::string> m_Created;
    std::vector<std::string> m_Calls;
    std::vector<int> m_Sounds;
    std::vector<std::pair<int, int>> m_GameEnds;
    std::vector<std::string> m_Leaderboards; // "id value[ text]", in the order queued
    std::vector<int> m_Screens;               // screens shown, in order
    int m_nResultDialog = RESULT_OTHER;        // the dialog whose result is handed over
    int m_nVoices = 0;
    float m_fListener[3] = {};
    float m_fMusicVolume = -1.0f;
    int m_nUpdatePeriod = 0;
    bool m_bDialog = false;
    bool m_bSnow = false;
    int64_t m_nTime = 0;
};

// A battle screen over a root of its own with the recording application.
struct ScreenBattle {
    std::unique_ptr<DataType> pTypes = std::make_unique<DataType>();
    ScriptSystem system;
    Data data{*pTypes, &system};
    BattleAppRecorder app{data};
    FormGame form{BXRect(0, 0, 480, 320)};

    ScreenBattle()
    {
        data.init();
        form.setApp(&app);
        form.loadResources();
    }

    DataGame& game() { return data.m_Game; }
    UnitPath& path(int n) { return *data.getPathPtr(n); }

    // A hand-built map of the given height: path 0 enters at (-40, 200), waits to (0, 200) and
    // walks right to (300, 200); two guild slots; one wave of nCount goblins (type 3) attacking at
    // turn nAttack; the screen prepared as the map loader finishes it.
    void buildMap(int nMode = Data::GAME_MODE_CAMPAIGN, int nHeight = 640, int nCount = 3, int nAttack = 400)
    {
        form.restart(nMode, false, 0, Data::DIFFICULTY_MASTER);
        game().loadTowerData();
        form.m_nMapWidth = nMode == Data::GAME_MODE_DUEL ? FormGame::MAP_WIDTH_DUEL : FormGame::MAP_WIDTH;
        form.m_pGuiImage = app.m_pGui;
        form.m_ViewRect = data.m_ViewRect;
        form.resetScreenFields();
        form.resetScreenResources();
        form.setMapHeight(nHeight);
        for (int i = 0; i < Data::PATH_COUNT; ++i)
            path(i).reset();
        UnitPath& p = path(0);
        for (int x = -40; x <= 300; ++x) {
            if (x == 0)
                p.setWaitingLimit();
            p.add(x, 200, UnitPath::TYPE_WALK);
        }
        for (int i = 1; i < Data::PATH_COUNT; ++i)
            path(i).add(100, 300 + 10 * i, UnitPath::TYPE_WALK);
        for (int k = 0; k < 2; ++k) {
            TowerTemplate* t = data.addTowerTemplate();
            t->m_Pos.set(120 + 80 * k, 240);
            // The preparation takes whole branches only: the main branch runs its full length.
            for (int i = 0; i < Branch::PATH_LEN_MAX; ++i) {
                t->m_Path.m_Branch[0][0].add(120 + 80 * k - i, 240 - i / 2);
                t->m_Path.m_Branch[1][0].add(120 + 80 * k + i, 240 - i / 2);
            }
        }
        // The preparation needs a wave; with no enemies asked for, the placeholder goes again
        // afterwards and the test adds its own.
        game().addWave(nAttack);
        if (nCount > 0)
            game().addSpawnToWave(3, nCount, 30, 0, 0, -1);
        form.markWalkerTypeUsed(3);
        form.prepareMapData(game(), 0, 0, 5000, app.m_pSoldiers, 0, false);
        if (nMode == Data::GAME_MODE_DUEL) {
            data.m_GameOpponent.addWave(nAttack);
            form.prepareMapData(data.m_GameOpponent, 0, 0, 5000, app.m_pSoldiers, form.m_nMapWidth - 1, false);
            if (nCount == 0)
                data.m_GameOpponent.removeAllWaves();
        }
        if (nCount == 0)
            game().removeAllWaves();
        form.manageUI();
    }

    // Skips the introduction: the battle at turn 0 in the given view.
    void startBattle(const BXRect& view = BXRect(0, 0, 480, 320))
    {
        game().m_nTurnCounter = 0;
        form.m_ViewRect = view;
        form.manageUI();
    }
    void steps(int n)
    {
        for (int i = 0; i < n; ++i)
            form.update(33);
    }
};

} // namespace battletest
