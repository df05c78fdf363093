// The bridge from the host to the framework: class operations that reach the one system object
// (and through it the application) for start-up, the frame, touches, lifecycle, the mailbox and
// purchase results. Each is safe to call when no system exists.
#pragma once

#include "GLSystem.h"

#include <memory>

class InterfaceCPP {
public:
    // Creates the system object for the application in landscape and calls its init (a GL
    // context must be current). The bridge owns the system until destroyApp's releaseApp.
    static void initApp(std::unique_ptr<BXApp> pApp, GLSystemServices services);
    // Deletes the system object and with it the application.
    static void releaseApp();
    static GLSystem* getSystem();

    static void updateApp();
    static void drawApp();
    // The next command; a non-zero answer is cleared in the system. 0 without a system.
    static int getCmd();
    static const char* getCmdParamString();
    static const char* getCmdParamString2();
    static int getCmdParamInteger();

    // Touches in the portrait surface's pixels.
    static void mouseDown(int x, int y);
    static void mouseUp(int x, int y);
    static void mouseDoubleTap(int x, int y);
    static void mouseDrag(const int* pTouches, int nCount);
    static void reportDeviceOrientation(int nValue);
    static void shake();
    static float getRenderingFPS();

    static void suspendApp();
    static void resumeApp();
    static void warnMemoryApp();
    static void destroyApp();
    static void pauseSoundEngine();
    static void resumeSoundEngine();
    static void reportIAPSuccess(const char* pProductId);
    static void reportIAPFailed();

private:
    static inline std::unique_ptr<GLSystem> s_pSystem; // the one system object while the bridge owns it
};
