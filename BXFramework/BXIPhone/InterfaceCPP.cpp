// InterfaceCPP: every operation goes through the one system object, when there is one.
#include "InterfaceCPP.h"

#include "BXApp.h"

namespace {

// Forwards host calls to the current GLSystem, which is looked up through BXSystem::m_pInstance on
// each call and not through s_pSystem. initApp and releaseApp control the lifetime of the system
// the bridge owns; the other operations do nothing, or return a neutral value, when the lookup
// gives null. Commands are polled: the host takes a code with getCmd and reads its arguments with
// the parameter getters. Purchase results go one step further, to the system's application.
GLSystem* systemObject()
{
    // Another kind of system object (a test's) is not ours to drive.
    return dynamic_cast<GLSystem*>(BXSystem::m_pInstance);
}

} // namespace

void InterfaceCPP::initApp(std::unique_ptr<BXApp> pApp, GLSystemServices services)
{
    // The assignment below builds the new system before it deletes the old one, so without this
    // reset two systems would exist at once behind the single BXSystem::m_pInstance.
    s_pSystem.reset();
    s_pSystem = std::make_unique<GLSystem>(std::move(pApp), GLSystem::MODE_LANDSCAPE, services);
    s_pSystem->init();
}

void InterfaceCPP::releaseApp()
{
    s_pSystem.reset();
}

GLSystem* InterfaceCPP::getSystem()
{
    return systemObject();
}

void InterfaceCPP::updateApp()
{
    if (GLSystem* pSystem = systemObject())
        pSystem->update();
}

void InterfaceCPP::drawApp()
{
    if (GLSystem* pSystem = systemObject())
        pSystem->draw();
}

int InterfaceCPP::getCmd()
{
    GLSystem* pSystem = systemObject();
    if (pSystem == nullptr)
        return GLSystem::CMD_NONE;
    const int nCode = pSystem->getCmd();
    // Clearing on read hands each command out once; a second call finds CMD_NONE until another is
    // posted.
    if (nCode != GLSystem::CMD_NONE)
        pSystem->clearCmd();
    return nCode;
}

const char* InterfaceCPP::getCmdParamString()
{
    GLSystem* pSystem = systemObject();
    return pSystem != nullptr ? pSystem->getCmdParamString() : nullptr;
}

const char* InterfaceCPP::getCmdParamString2()
{
    GLSystem* pSystem = systemObject();
    return pSystem != nullptr ? pSystem->getCmdParamString2() : nullptr;
}

int InterfaceCPP::getCmdParamInteger()
{
    GLSystem* pSystem = systemObject();
    return pSystem != nullptr ? pSystem->getCmdParamInteger() : 0;
}

void InterfaceCPP::mouseDown(int x, int y)
{
    if (GLSystem* pSystem = systemObject())
        pSystem->handleMouseDown(x, y);
}

void InterfaceCPP::mouseUp(int x, int y)
{
    if (GLSystem* pSystem = systemObject())
        pSystem->handleMouseUp(x, y);
}

void InterfaceCPP::mouseDoubleTap(int x, int y)
{
    if (GLSystem* pSystem = systemObject())
        pSystem->handleMouseDoubleTap(x, y);
}

void InterfaceCPP::mouseDrag(const int* pTouches, int nCount)
{
    if (GLSystem* pSystem = systemObject())
        pSystem->handleMouseDrag(pTouches, nCount);
}

void InterfaceCPP::reportDeviceOrientation(int nValue)
{
    if (GLSystem* pSystem = systemObject())
        pSystem->handleReportDeviceOrientation(nValue);
}

void InterfaceCPP::shake()
{
    if (GLSystem* pSystem = systemObject())
        pSystem->handleShake();
}

float InterfaceCPP::getRenderingFPS()
{
    GLSystem* pSystem = systemObject();
    // The fallback is not zero, so a frame time computed from it stays finite: 1 / 30 s is about
    // 33 ms.
    return pSystem != nullptr ? pSystem->getRenderingFPS() : 30.0f;
}

void InterfaceCPP::suspendApp()
{
    if (GLSystem* pSystem = systemObject())
        pSystem->suspend();
}

void InterfaceCPP::resumeApp()
{
    if (GLSystem* pSystem = systemObject())
        pSystem->resume();
}

void InterfaceCPP::warnMemoryApp()
{
    if (GLSystem* pSystem = systemObject())
        pSystem->memoryWarning();
}

void InterfaceCPP::destroyApp()
{
    if (GLSystem* pSystem = systemObject())
        pSystem->destroy();
}

void InterfaceCPP::pauseSoundEngine()
{
    if (GLSystem* pSystem = systemObject())
        pSystem->pauseSoundEngine();
}

void InterfaceCPP::resumeSoundEngine()
{
    if (GLSystem* pSystem = systemObject())
        pSystem->resumeSoundEngine();
}

void InterfaceCPP::reportIAPSuccess(const char* pProductId)
{
    GLSystem* pSystem = systemObject();
    // A result that arrives while there is no system or no application is dropped, not kept for
    // later.
    if (pSystem != nullptr && pSystem->getApplication() != nullptr)
        pSystem->getApplication()->onIAPTransaction(pProductId);
}

void InterfaceCPP::reportIAPFailed()
{
    GLSystem* pSystem = systemObject();
    // A null product id is what tells the application of a failure; a success passes the product's
    // id through the same call.
    if (pSystem != nullptr && pSystem->getApplication() != nullptr)
        pSystem->getApplication()->onIAPTransaction(nullptr);
}
