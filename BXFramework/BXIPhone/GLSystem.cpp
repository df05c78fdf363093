// GLSystem: frame timing, touch rotation, saved data and the command mailbox.
#include "GLSystem.h"

#include "BXApp.h"
#include "BXAssert.h"
#include "BXSoundEngine.h"
#include "GLBundle.h"
#include "GLGraphics.h"
#include "ZvonSoundEngine.h"

#include "clock/Clock.h"
#include "kvstore/KeyValueStore.h"
#include "launcher/Launcher.h"
#include "vibration/Vibration.h"

#include <GLES/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace {

// Copies a text into a fixed area, cut to fit and always terminated.
void copyText(char* pDest, size_t nSize, const char* pText)
{
    // A null text becomes an empty one, because "%s" with a null pointer is undefined.
    if (pText == nullptr)
        pText = "";
    std::snprintf(pDest, nSize, "%s", pText);
}

} // namespace

// The clock and the vibration fall back to the platform's own when none is given. The store and
// the launcher may stay null, and the methods that use them test for that.
GLSystem::GLSystem(std::unique_ptr<BXApp> pApp, int nMode, GLSystemServices services)
    : m_Clock(services.m_pClock != nullptr ? *services.m_pClock : platform::SystemClock::instance()),
      m_pStore(services.m_pStore), m_pLauncher(services.m_pLauncher),
      m_pVibration(services.m_pVibration != nullptr ? services.m_pVibration : &platform::DesktopVibration::instance()),
      m_bSilentAudio(services.m_bSilentAudio), m_AudioOut(services.m_AudioOut), m_nMode(nMode),
      m_pCmdString(std::make_unique<char[]>(STRING_PARAM_SIZE))
{
    BX_ASSERT(nMode >= MODE_PORTRAIT && nMode <= MODE_LANDSCAPE_OTHER);
    m_pApp = std::move(pApp);
    // The first update() measures its elapsed time from here.
    m_fLastFrameTime = now();
    m_nCurrentTime = static_cast<int64_t>(std::floor(m_fLastFrameTime));
    // Without a given seed the start second is used, so m_nCurrentTime must be set before this
    // line. A fixed seed makes the draws repeatable.
    m_Random.seed(services.m_nSeed ? *services.m_nSeed : static_cast<uint32_t>(m_nCurrentTime));
    // Set here as well as in setup2D(), so that touches can be mapped before init() has run.
    if (m_nMode == MODE_PORTRAIT) {
        m_ScreenSize.set(320, 480);
        m_ProjectionRect.set(0, 0, 320, 480);
    } else {
        m_ScreenSize.set(480, 320);
        m_ProjectionRect.set(0, 0, 480, 320);
    }
}

GLSystem::~GLSystem()
{
    // saveData() adds to this set when there is no store, so the player's losses are named once,
    // at the end.
    if (!m_LostKeys.empty()) {
        std::string keys;
        // Each key is quoted and parted by a comma: keys a and b give "a", "b".
        for (const std::string& key : m_LostKeys)
            keys += (keys.empty() ? "\"" : ", \"") + key + "\"";
        std::fprintf(stderr, "saved data: there was no store to save to, so %zu value(s) are lost: %s\n", m_LostKeys.size(),
                     keys.c_str());
    }
}

double GLSystem::now() const
{
    return static_cast<double>(m_Clock.wallMicros()) / 1e6;
}

// Multiplies a quarter turn into the current matrix, so the caller selects the projection matrix
// and resets it first.
void GLSystem::rotate()
{
    if (m_nMode == MODE_PORTRAIT)
        return;
    // Mode 1 turns about -z, mode 2 about +z; a flipped screen turns the other way.
    float fAxis = m_nMode == MODE_LANDSCAPE ? -1.0f : 1.0f;
    if (m_bFlipped)
        fAxis = -fAxis;
    glRotatef(90.0f, 0.0f, 0.0f, fAxis);
}

void GLSystem::setup2D()
{
    // The device's surface is always portrait.
    glViewport(0, 0, 320, 480);
    glScissor(0, 0, 320, 480);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // The turn comes before glOrthof because OpenGL applies the last multiplied matrix to a vertex
    // first: points are scaled to the unit cube, then turned. In the other order the turn would
    // act on screen coordinates and move the picture out of view.
    rotate();
    if (m_nMode == MODE_PORTRAIT) {
        // Bottom is 480 and top is 0, so y grows downwards from the top edge.
        glOrthof(0.0f, 320.0f, 480.0f, 0.0f, -1.0f, 1.0f);
        m_ProjectionRect.set(0, 0, 320, 480);
        m_ScreenSize.set(320, 480);
    } else {
        // The 480 x 320 logical screen fills the 320 x 480 viewport exactly once it has been
        // turned by 90 degrees.
        glOrthof(0.0f, 480.0f, 320.0f, 0.0f, -1.0f, 1.0f);
        m_ProjectionRect.set(0, 0, 480, 320);
        m_ScreenSize.set(480, 320);
    }
    glMatrixMode(GL_MODELVIEW);
}

void GLSystem::setup2DProjection(const BXRect& rect)
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    rotate();
    // A rectangle at (10, 20) of 100 x 50 maps left 10, right 110, top 20 and bottom 70 to the
    // edges of the viewport.
    glOrthof(static_cast<GLfloat>(rect.m_nX), static_cast<GLfloat>(rect.m_nX + rect.m_nWidth),
             static_cast<GLfloat>(rect.m_nY + rect.m_nHeight), static_cast<GLfloat>(rect.m_nY), -1.0f, 1.0f);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // Remembered so that setFlipVertical() can build the same projection again with the turn
    // reversed.
    m_ProjectionRect = rect;
}

// The order matters: the GL state is set up before the graphics object is handed to the app, and
// onInit() runs last, when both graphics and sound are installed.
void GLSystem::init()
{
    BX_ASSERT(m_pApp != nullptr);
    auto pGraphics = m_nMode == MODE_PORTRAIT ? std::make_unique<GLGraphics>(320, 480)
                                              : std::make_unique<GLGraphics>(480, 320);
    // The handler captures this, so the graphics object must not call it after the GLSystem is
    // gone.
    pGraphics->setProjectionHandler([this](const BXRect& rect) { setup2DProjection(rect); });
    setup2D();
    pGraphics->setup();
    m_pApp->install(std::move(pGraphics));
    // From here on setFlipVertical() may issue GL calls.
    m_bInitialised = true;
    m_pApp->install(std::make_unique<ZvonSoundEngine>(
        m_pApp->getScratch(), m_AudioOut.withType(m_bSilentAudio ? ZVON_OUTPUTTYPE_NOSOUND : ZVON_OUTPUTTYPE_DEVICE),
        m_pVibration));
    m_pApp->onInit();
}

void GLSystem::destroy()
{
    if (m_pApp)
        m_pApp->onDestroy();
}

void GLSystem::draw()
{
    if (m_pApp)
        m_pApp->onDraw();
}

void GLSystem::update()
{
    const double fNow = now();
    // Whole milliseconds first, then the sign test: a clock set back by less than 1 ms is a
    // frame of 0 ms, not a backwards step. Counted through whole microseconds, so that a step of
    // exactly 1 ms is not lost to the rounding of two large second counts.
    const double fMicros = std::round((fNow - m_fLastFrameTime) * 1e6);
    // A gap of 16.7 ms gives 16; the fraction is dropped, not carried into the next frame.
    const double fElapsed = std::trunc(fMicros / 1000.0);
    // Both times move on before onUpdate(), so getCurrentTime() called from the app reports this
    // frame.
    m_fLastFrameTime = fNow;
    m_nCurrentTime = static_cast<int64_t>(std::floor(fNow));
    int nElapsed = 0;
    // A clock set back by 0.4 ms truncates to minus zero, which is not below 0, and gives a frame
    // of 0 ms. Set back by 5 ms it gives -5 and so BACKWARDS_ELAPSED.
    if (fElapsed < 0)
        nElapsed = BACKWARDS_ELAPSED;
    else if (!(fElapsed <= MAX_ELAPSED))
        nElapsed = MAX_ELAPSED; // also keeps a huge jump from overflowing the int
    else
        nElapsed = static_cast<int>(fElapsed);
    if (m_pApp)
        m_pApp->onUpdate(nElapsed);
    // A read of the store the update did not take up (awaitSavedData began it) lets the store go.
    if (m_pStore != nullptr)
        m_pStore->endReading();
}

void GLSystem::memoryWarning()
{
    log("Memory Warning!!!");
    if (m_pApp)
        m_pApp->onMemoryWarning();
}

void GLSystem::suspend()
{
    if (m_pApp)
        m_pApp->onSuspend();
}

void GLSystem::resume()
{
    if (m_pApp)
        m_pApp->onResume();
}

void GLSystem::log(const char* pText)
{
    if (m_bLogging && pText != nullptr)
        std::fprintf(stderr, "%s\n", pText);
}

// Does not return null: a null name or a failed read gives an empty block and nSize 0, so callers
// test the size and not the pointer.
std::unique_ptr<uint8_t[]> GLSystem::readFile(const char* pFilename, int& nSize)
{
    static_assert(GLBundle::kMaxFileSize <= static_cast<size_t>(INT32_MAX), "a bundle file's size fits an int");
    nSize = 0;
    size_t nBytes = 0;
    std::unique_ptr<uint8_t[]> pBlock = pFilename != nullptr ? GLBundle::readBlock(pFilename, nBytes) : nullptr;
    if (!pBlock)
        return std::make_unique<uint8_t[]>(0); // a missing file is an empty block, not an error
    nSize = static_cast<int>(nBytes);
    return pBlock;
}

int GLSystem::rand(int n)
{
    // 31 bits, as the C library's rand(); n <= 0 has no range to draw from.
    const int nValue = static_cast<int>(m_Random() >> 1);
    // A value is drawn even when n has no range, so such a call still advances the generator. With
    // n = 6 a draw of 13 gives 1.
    return n > 0 ? nValue % n : 0;
}

// Both ends are included. An empty or reversed range gives nLow without drawing, so it leaves the
// generator where it was.
int GLSystem::rand(int nLow, int nHigh)
{
    if (nHigh <= nLow)
        return nLow;
    // Computed in 64 bits because the span of two ints may not fit an int. For 3 to 7 the span is
    // 5, and a draw of 13 gives 3 + 13 % 5 = 6.
    const long long nSpan = static_cast<long long>(nHigh) - nLow + 1;
    return static_cast<int>(nLow + static_cast<long long>(m_Random() >> 1) % nSpan);
}

int GLSystem::randBit(int nMask)
{
    // The shift leaves the sign bit clear, so the result is not negative whatever the mask; a mask
    // of 7 gives 0 to 7.
    return static_cast<int>(m_Random() >> 1) & nMask;
}

void GLSystem::getCurrentTime(int& nYear, int& nMonth, int& nDay, int& nHour, int& nMinute, int& nSecond)
{
    // Uses the time of the last frame instead of reading the clock, so calls within one frame
    // agree.
    const auto t = static_cast<time_t>(std::floor(m_fLastFrameTime));
    struct tm local {};
    // On failure the caller's six values stay as they were.
    if (localtime_r(&t, &local) == nullptr)
        return;
    // The C library counts years from 1900 and months from 0, so 124 and 0 become 2024 and 1.
    nYear = local.tm_year + 1900;
    nMonth = local.tm_mon + 1;
    nDay = local.tm_mday;
    nHour = local.tm_hour;
    nMinute = local.tm_min;
    nSecond = local.tm_sec;
}

bool GLSystem::saveData(const char* pKey, const uint8_t* pBytes, int nSize, bool bScramble)
{
    // A size of 0 is accepted as long as the pointer is not null; it stores an empty record.
    if (pKey == nullptr || pBytes == nullptr || nSize < 0)
        return false;
    if (m_pStore == nullptr) {
        m_LostKeys.insert(pKey); // the shell said once why there is no store; the end names what it lost
        return false;
    }
    if (bScramble && (nSize < SCRAMBLE_MIN || nSize > SCRAMBLE_MAX)) {
        // The scrambling names record positions in 16 bits: a record it cannot take (a long
        // battle's queue of commands) is stored as it is, which loadData hands back as stored;
        // unless those bytes would pass for a scrambled block and be read back as another record.
        int nDescrambled = 0;
        // loadData() tries to descramble before it falls back to the plain bytes, so the same test
        // is made here, ahead of storing them plain.
        if (decryptData(pBytes, nSize, nDescrambled) != nullptr) {
            std::fprintf(stderr, "saved data: \"%s\" of %d bytes would read back as another record, not saved\n",
                         pKey, nSize);
            return false;
        }
        bScramble = false;
    }
    if (!bScramble)
        return storeBlock(pKey, std::vector<uint8_t>(pBytes, pBytes + nSize));
    int nBlockSize = 0;
    std::unique_ptr<uint8_t[]> pBlock = encryptData(pBytes, nSize, nBlockSize);
    // A failed scrambling stores nothing and leaves the key's earlier value alone.
    return pBlock != nullptr && storeBlock(pKey, std::vector<uint8_t>(pBlock.get(), pBlock.get() + nBlockSize));
}

bool GLSystem::storeBlock(const std::string& key, std::vector<uint8_t> block)
{
    m_LoadedBlocks.erase(key); // what a reader was handed is no longer what the key holds
    return m_pStore->put(key, block);
}

bool GLSystem::flushSavedData(bool bWait)
{
    // With no store there is nothing to write, so this succeeds only if no save has been lost.
    if (m_pStore == nullptr)
        return m_LostKeys.empty();
    return m_pStore->flush(bWait);
}

bool GLSystem::flushSavedDataAtEnd()
{
    if (m_pStore == nullptr)
        return m_LostKeys.empty();
    return m_pStore->flushAtEnd();
}

bool GLSystem::hasUnsavedData() const
{
    if (m_pStore == nullptr)
        return !m_LostKeys.empty();
    return !m_pStore->unwrittenKeys().empty();
}

bool GLSystem::isSaveKept(const char* pKey) const
{
    if (pKey == nullptr || m_pStore == nullptr)
        return false;
    const std::vector<std::string> kept = m_pStore->unwrittenKeys();
    // The binary search relies on unwrittenKeys() being in ascending order.
    return std::binary_search(kept.begin(), kept.end(), std::string(pKey));
}

// Returns true when the game may read, which includes having no store at all. While another
// program holds the data it returns false, and the caller asks again later.
bool GLSystem::beginReadingSavedData()
{
    // A wait of 0 keeps this call from blocking the frame.
    const bool bHeld = m_pStore != nullptr && !m_pStore->beginReading(0);
    if (bHeld && !m_bWaitingForStore)
        std::fprintf(stderr, "saved data: another program holds the saved data; the game waits for it to let go before "
                     "it reads the player's progress\n");
    else if (!bHeld && m_bWaitingForStore)
        std::fprintf(stderr, "saved data: the saved data is free again and read; the game goes on\n");
    // The messages above compare with the previous state, so each is printed on a change and not
    // on every call.
    m_bWaitingForStore = bHeld;
    return !bHeld;
}

void GLSystem::endReadingSavedData()
{
    if (m_pStore != nullptr)
        m_pStore->endReading();
}

// True means the data is still held after waiting up to nMillis. False covers both a store that
// came free and having nothing to wait for. After a successful wait the read stays open, for the
// next update to take up or end.
bool GLSystem::awaitSavedData(int nMillis)
{
    if (!m_bWaitingForStore || m_pStore == nullptr)
        return false;
    return !m_pStore->beginReading(nMillis) && m_pStore->isHeld(0);
}

// Null means there is no record to use, and bFailed carries the store's word on whether reading
// went wrong. An empty record comes back as a non-null block with nSize 0.
std::unique_ptr<uint8_t[]> GLSystem::loadData(const char* pKey, int& nSize, bool bScramble, bool& bFailed)
{
    nSize = 0;
    bFailed = false;
    if (pKey == nullptr || m_pStore == nullptr)
        return nullptr;
    std::optional<std::vector<uint8_t>> stored = m_pStore->read(pKey, bFailed);
    // A size beyond an int cannot be reported through nSize. The remembered block is dropped too,
    // so keepDamagedData() cannot keep aside bytes from an earlier load.
    if (!stored || stored->size() > static_cast<size_t>(INT32_MAX)) {
        m_LoadedBlocks.erase(pKey);
        return nullptr;
    }
    const int nStored = static_cast<int>(stored->size());
    if (bScramble) {
        std::unique_ptr<uint8_t[]> pRecord = decryptData(stored->data(), nStored, nSize);
        if (pRecord != nullptr) {
            // The bytes are remembered as stored, still scrambled, so a copy kept aside matches
            // what the store held.
            m_LoadedBlocks.insert_or_assign(pKey, std::move(*stored));
            return pRecord;
        }
        // Not a scrambled block: handed on as stored (a record saved plain still loads); the
        // reader refuses a damaged one and then asks for it to be kept aside.
    }
    auto pBlock = std::make_unique<uint8_t[]>(stored->size());
    // An empty vector's data() may be null, which memcpy must not be given even for 0 bytes.
    if (!stored->empty())
        std::memcpy(pBlock.get(), stored->data(), stored->size());
    // Set again here because the failed descrambling was also handed nSize.
    nSize = nStored;
    m_LoadedBlocks.insert_or_assign(pKey, std::move(*stored));
    return pBlock;
}

void GLSystem::keepDamagedData(const char* pKey)
{
    // Only a block a reader was handed, read and found damaged, is kept aside: never one that
    // could not be read, which the store keeps from being written over instead.
    if (pKey == nullptr || m_pStore == nullptr)
        return;
    if (auto loaded = m_LoadedBlocks.find(pKey); loaded != m_LoadedBlocks.end())
        keepDamaged(pKey, loaded->second);
}

// Looks through the numbered copies for the same bytes or a free name, and writes to the first
// free one. The caller has already checked that there is a store.
bool GLSystem::keepDamaged(const std::string& key, const std::vector<uint8_t>& block)
{
    for (int i = 1; i <= MAX_DAMAGED_COPIES; i++) {
        // The names run key.damaged, key.damaged.2, key.damaged.3 and so on.
        const std::string copyKey = key + ".damaged" + (i > 1 ? "." + std::to_string(i) : std::string());
        bool bFailed = false;
        std::optional<std::vector<uint8_t>> existing = m_pStore->read(copyKey, bFailed);
        // An unreadable copy ends the search: it can be neither compared with the block nor taken
        // for a free name.
        if (bFailed) {
            std::fprintf(stderr, "saved data: the bytes of \"%s\" could not be kept aside: \"%s\" cannot be read\n",
                         key.c_str(), copyKey.c_str());
            return false;
        }
        if (existing) {
            if (*existing == block)
                return true; // this very block is already kept
            continue;
        }
        // A put that fails still counts when the store lists the copy among its unwritten keys,
        // since it then holds the bytes for a later write.
        if (m_pStore->put(copyKey, block) || isSaveKept(copyKey.c_str())) {
            std::fprintf(stderr, "saved data: the bytes of \"%s\" are kept as \"%s\"\n", key.c_str(),
                         copyKey.c_str());
            return true;
        }
        std::fprintf(stderr, "saved data: the bytes of \"%s\" could not be kept aside\n", key.c_str());
        return false;
    }
    std::fprintf(stderr, "saved data: no room to keep another copy of \"%s\"\n", key.c_str());
    return false;
}

void GLSystem::pauseSoundEngine()
{
    // The engine is missing until init() installs it, so an early pause does nothing.
    if (m_pApp && m_pApp->getSoundEngine() != nullptr)
        m_pApp->getSoundEngine()->pause();
}

void GLSystem::resumeSoundEngine()
{
    if (m_pApp && m_pApp->getSoundEngine() != nullptr)
        m_pApp->getSoundEngine()->resume();
}

float GLSystem::getRenderingFPS()
{
    return m_pApp ? m_pApp->getRenderingFPS() : 30.0f;
}

void GLSystem::handleShake()
{
    if (m_pApp)
        m_pApp->onShake();
}

bool GLSystem::viewURL(const char* pUrl)
{
    return pUrl != nullptr && m_pLauncher != nullptr && m_pLauncher->openUrl(pUrl);
}

void GLSystem::setAutoFlipVertical(bool bOn)
{
    // Portrait ignores the request, so tilting does not flip a portrait screen.
    if (m_nMode != MODE_PORTRAIT)
        m_bAutoFlip = bOn;
}

void GLSystem::setFlipVertical(bool bFlipped)
{
    if (bFlipped == m_bFlipped)
        return;
    m_bFlipped = bFlipped;
    // Before init() only the flag is kept, and setup2D() picks it up through rotate().
    if (m_bInitialised)
        setup2DProjection(m_ProjectionRect);
}

void GLSystem::handleReportDeviceOrientation(int nValue)
{
    if (!m_bAutoFlip)
        return;
    // Two thresholds keep the screen from flickering: between -FLIP_TILT and FLIP_TILT it stays as
    // it is, and it takes a tilt beyond the opposite limit to turn it back.
    if (!m_bFlipped && nValue > FLIP_TILT)
        setFlipVertical(true);
    else if (m_bFlipped && nValue < -FLIP_TILT)
        setFlipVertical(false);
}

// The flipped screen is a plain half turn of the unflipped one, so presses and drags map alike.
BXPoint GLSystem::mapTouch(int x, int y) const
{
    return mapDragTouch(x, y);
}

// Turns a point on the 320 x 480 portrait surface into logical screen coordinates. In
// MODE_LANDSCAPE the corner (0, 0) becomes (0, 319), and flipped it becomes (479, 0), the same
// point after a half turn. The -1 keeps results within 0 to size - 1.
BXPoint GLSystem::mapDragTouch(int x, int y) const
{
    const int w = m_ScreenSize.m_nX;
    const int h = m_ScreenSize.m_nY;
    switch (m_nMode) {
    case MODE_LANDSCAPE:
        return m_bFlipped ? BXPoint(w - y - 1, x) : BXPoint(y, h - x - 1);
    case MODE_LANDSCAPE_OTHER:
        return m_bFlipped ? BXPoint(y, h - x - 1) : BXPoint(w - y - 1, x);
    default:
        return BXPoint(x, y);
    }
}

void GLSystem::handleMouseDown(int x, int y)
{
    const BXPoint point = mapTouch(x, y);
    if (m_pApp)
        m_pApp->onMouseDown(point.m_nX, point.m_nY);
}

void GLSystem::handleMouseUp(int x, int y)
{
    const BXPoint point = mapTouch(x, y);
    if (m_pApp)
        m_pApp->onMouseUp(point.m_nX, point.m_nY);
}

void GLSystem::handleMouseDoubleTap(int x, int y)
{
    const BXPoint point = mapTouch(x, y);
    if (m_pApp)
        m_pApp->onMouseDoubleTap(point.m_nX, point.m_nY);
}

void GLSystem::handleMouseDrag(const int* pTouches, int nCount)
{
    // A null pointer is accepted with a count of 0; the app then gets an empty drag.
    if (nCount < 0 || (pTouches == nullptr && nCount > 0))
        return;
    // Touches beyond the limit are dropped, which keeps the loop inside the fixed array.
    if (nCount > MAX_TOUCHES)
        nCount = MAX_TOUCHES;
    // Four numbers a touch: current x and y, then previous x and y. The array lives on the stack,
    // so the app must copy what it needs after the call.
    int touches[MAX_TOUCHES * 4] = {};
    for (int i = 0; i < nCount; i++) {
        const BXPoint point = mapDragTouch(pTouches[i * 4], pTouches[i * 4 + 1]);
        const BXPoint previous = mapDragTouch(pTouches[i * 4 + 2], pTouches[i * 4 + 3]);
        touches[i * 4] = point.m_nX;
        touches[i * 4 + 1] = point.m_nY;
        touches[i * 4 + 2] = previous.m_nX;
        touches[i * 4 + 3] = previous.m_nY;
    }
    if (m_pApp)
        m_pApp->onMouseDrag(touches, nCount);
}

void GLSystem::setCmdParamString(const char* pText)
{
    copyText(m_pCmdString.get(), STRING_PARAM_SIZE, pText);
}

void GLSystem::initVudarovod()
{
    // The service's start is requested once; getCmd() sets the same flag when it turns a dashboard
    // request into the start.
    if (m_bVudarovodStarted)
        return;
    m_bVudarovodStarted = true;
    m_nCmd = CMD_SOCIAL_START;
}

void GLSystem::playMovie(const char* pFilename)
{
    // The parameter area is shared by the commands, so this text replaces the one before it.
    setCmdParamString(pFilename);
    m_nCmd = CMD_MOVIE;
}

void GLSystem::purchaseIAP(const char* pProductId)
{
    setCmdParamString(pProductId);
    m_nCmd = CMD_PURCHASE;
}

void GLSystem::unlockAchievement(const char* pId)
{
    // Queued instead of put in m_nCmd, so several unlocked in one frame do not overwrite each
    // other.
    if (pId != nullptr)
        m_Achievements.emplace_back(pId);
}

void GLSystem::setVRLeaderboard(const char* pLeaderboardId, int nScore, const char* pDisplayText)
{
    if (pLeaderboardId == nullptr)
        return;
    HighScore record;
    record.m_sLeaderboard = pLeaderboardId;
    record.m_nScore = nScore;
    // The length is bounded before copying, so a long text is cut to leave room for its
    // terminator.
    if (pDisplayText != nullptr)
        record.m_sDisplayText.assign(pDisplayText, strnlen(pDisplayText, STRING_PARAM2_SIZE - 1));
    m_HighScores.push_back(std::move(record));
}

// Hands out the pending command first, then achievements, then scores, one per call. A command in
// m_nCmd is not cleared here, so the queues wait until it is CMD_NONE again.
int GLSystem::getCmd()
{
    if (m_nCmd != CMD_NONE) {
        if (m_nCmd == CMD_SOCIAL_DASHBOARD && !m_bVudarovodStarted) {
            // The dashboard request becomes the service's start; marking it started keeps a
            // later initVudarovod from starting it a second time.
            m_bVudarovodStarted = true;
            return CMD_SOCIAL_START;
        }
        return m_nCmd;
    }
    if (!m_Achievements.empty()) {
        // Copied before pop_front(), which destroys the string it comes from.
        setCmdParamString(m_Achievements.front().c_str());
        m_Achievements.pop_front();
        return CMD_ACHIEVEMENT;
    }
    if (!m_HighScores.empty()) {
        // A reference into the queue, so its three values must be copied out before pop_front().
        const HighScore& record = m_HighScores.front();
        setCmdParamString(record.m_sLeaderboard.c_str());
        m_nCmdInteger = record.m_nScore;
        copyText(m_sCmdString2, sizeof(m_sCmdString2), record.m_sDisplayText.c_str());
        m_HighScores.pop_front();
        return CMD_HIGH_SCORE;
    }
    return CMD_NONE;
}
