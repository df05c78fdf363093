// A stand-in application for the shell's run tests: one screen of pictures, a line of
// text and the widgets (buttons, an on/off switch, a draggable gem with two slots). Every event
// a widget sends is printed on stdout, so scripted runs can be checked; it counts its runs in
// saved data.
#pragma once

#include "BXApp.h"

#include <memory>

class BXImage;

class StandInApplication : public BXApp {
public:
    static constexpr const char* RUNS_KEY = "standin_runs";

    StandInApplication();
    ~StandInApplication() override;

    void onInit() override;
    void onIAPTransaction(const char* pProductId) override;

    BXImage* getAtlas() const { return m_pAtlas.get(); }
    BXImage* getSun() const { return m_pSun.get(); }

private:
    // Reads the run count, adds one and saves it.
    void countRun();

    std::unique_ptr<BXImage> m_pAtlas; // widget pictures
    std::unique_ptr<BXImage> m_pSun;
};
