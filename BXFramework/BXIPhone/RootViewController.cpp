// RootViewController: the frame and the commands.
#include "RootViewController.h"

#include "GLBundle.h"
#include "GLSystem.h"
#include "InAppPurchaseManager.h"
#include "InterfaceCPP.h"
#include "SocialFacade.h"

#include "launcher/Launcher.h"
#include "movie/MoviePlayer.h"
#include "notify/NotificationCenter.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

// Out of line: the movie player is only declared in the header.
RootViewController::RootViewController(platform::Launcher& launcher, SocialFacade& social, InAppPurchaseManager& purchases)
    : m_Launcher(launcher), m_Social(social), m_Purchases(purchases)
{
}

RootViewController::~RootViewController()
{
    // The handlers capture this, so they are removed before the players are touched: a
    // notification posted during stop no longer reaches the object being destroyed.
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    if (m_pMoviePlayer)
        m_pMoviePlayer->stop();
    if (m_pMusicPlayer)
        m_pMusicPlayer->endGeneratingPlaybackNotifications();
    // The picker was presented with this controller as its delegate, so a sheet left open could
    // call back into a destroyed object.
    if (m_pMusicPicker != nullptr && m_pMusicPicker->isPresented())
        m_pMusicPicker->dismiss(false);
}

void RootViewController::setMusicServices(platform::MusicPicker* pPicker, std::string sMusicFolder, MusicPlayerFactory factory)
{
    m_pMusicPicker = pPicker;
    m_sMusicFolder = std::move(sMusicFolder);
    m_MusicPlayerFactory = std::move(factory);
}

void RootViewController::renderScene(const std::function<void()>& present)
{
    // Stepped ahead of the suppression check, so that songs already playing carry on while a sheet
    // freezes the game.
    if (m_pMusicPlayer)
        m_pMusicPlayer->update();
    if (m_bSupressRenderScene) {
        // No time passes for the game and its picture stays; the sheet over it still moves.
        if (present)
            present();
        return;
    }
    // Update runs before draw so that the picture shows the state of this same frame.
    InterfaceCPP::updateApp();
    InterfaceCPP::drawApp();
    if (present)
        present();
}

// Only the code is passed in. The handlers that need arguments read them from the system through
// InterfaceCPP, so a command has to be performed before another one replaces its parameters.
void RootViewController::performCommand(int nCode)
{
    switch (nCode) {
    case GLSystem::CMD_MUSIC_PICKER:
        showIPodMusicPicker();
        break;
    case GLSystem::CMD_MAIL:
        showMailComposer();
        break;
    case GLSystem::CMD_SOCIAL_START:
        initVudarovod();
        break;
    case GLSystem::CMD_SOCIAL_STOP:
        shutdownVudarovod();
        break;
    case GLSystem::CMD_SOCIAL_DASHBOARD:
        launchVudarovod();
        break;
    case GLSystem::CMD_ACHIEVEMENT:
        unlockAchievement();
        break;
    case GLSystem::CMD_HIGH_SCORE:
        setLeaderboard();
        break;
    case GLSystem::CMD_MOVIE:
        playMovie();
        break;
    case GLSystem::CMD_STORE_PAGE:
        purchaseApp();
        break;
    case GLSystem::CMD_PURCHASE:
        // A purchase command without a product id is dropped and no payment is queued.
        if (const char* pProduct = InterfaceCPP::getCmdParamString())
            m_Purchases.purchase(pProduct);
        break;
    default:
        break;
    }
}

void RootViewController::reportMissing(bool& bReported, const char* pWhat)
{
    // The flag comes from the caller, one for each kind of service, so a request repeated many
    // times prints one line.
    if (!bReported)
        std::fprintf(stderr, "ravelmoor: no %s on this platform; the request is ignored\n", pWhat);
    bReported = true;
}

void RootViewController::showIPodMusicPicker()
{
    if (m_pMusicPicker == nullptr) {
        reportMissing(m_bReportedPicker, "music picker");
        return;
    }
    // The sheet is already up, so a repeated command must not present it a second time.
    if (m_pMusicPicker->isPresented())
        return;
    platform::MusicPickerRequest request;
    request.m_sPrompt = GLBundle::localizedString(MUSIC_PICKER_PROMPT);
    request.m_bAllowsMultiple = true;
    request.m_sFolder = m_sMusicFolder;
    m_pMusicPicker->present(request, this, true);
    // From here renderScene neither updates nor draws the game. Both delegate callbacks, pick and
    // cancel, have to clear the flag, or the game would stay frozen after the sheet closes.
    m_bSupressRenderScene = true;
}

void RootViewController::musicPickerDidPick(platform::MusicPicker& picker, const platform::MediaItemCollection& items)
{
    picker.dismiss(true);
    // The queue is set up before the game is released, so the sound engine has been told to pause
    // by the time the next update runs.
    updatePlayerQueueWithMediaCollection(items);
    m_bSupressRenderScene = false;
}

void RootViewController::musicPickerDidCancel(platform::MusicPicker& picker)
{
    picker.dismiss(true);
    m_bSupressRenderScene = false;
    // Cancelling also ends songs from an earlier pick and gives the game its sound back. Without a
    // player there is nothing to stop, and the sound engine is left as it is.
    if (m_pMusicPlayer) {
        m_pMusicPlayer->stop();
        InterfaceCPP::resumeSoundEngine();
    }
}

void RootViewController::updatePlayerQueueWithMediaCollection(const platform::MediaItemCollection& items)
{
    if (items.empty()) {
        if (m_pMusicPlayer) {
            m_pMusicPlayer->stop();
            InterfaceCPP::resumeSoundEngine();
        }
        return;
    }
    InterfaceCPP::pauseSoundEngine();
    // The player is made at the first pick and kept for later ones, until endMusic releases it.
    if (!m_pMusicPlayer)
        createMusicPlayer();
    if (!m_pMusicPlayer)
        return;
    m_UserMediaItemCollection = items;
    m_pMusicPlayer->setQueue(items);
    m_pMusicPlayer->play();
}

void RootViewController::endMusic()
{
    if (!m_pMusicPlayer)
        return;
    // Pairs with the begin call in registerForMediaPlayerNotifications and needs the player alive,
    // so it comes before the reset.
    m_pMusicPlayer->endGeneratingPlaybackNotifications();
    m_pMusicPlayer.reset();
}

void RootViewController::createMusicPlayer()
{
    if (!m_MusicPlayerFactory)
        return;
    // The factory may return null, so the result is tested before anything is registered on it.
    m_pMusicPlayer = m_MusicPlayerFactory();
    if (m_pMusicPlayer)
        registerForMediaPlayerNotifications();
}

void RootViewController::registerForMediaPlayerNotifications()
{
    platform::NotificationCenter& center = platform::NotificationCenter::defaultCenter();
    center.addObserver(this, platform::NOW_PLAYING_ITEM_DID_CHANGE_NOTIFICATION, nullptr,
                       [this](const platform::Notification&) { handle_NowPlayingItemChanged(); });
    center.addObserver(this, platform::PLAYBACK_STATE_DID_CHANGE_NOTIFICATION, nullptr,
                       [this](const platform::Notification&) { handle_PlaybackStateChanged(); });
    // Begun only after both observers are in place, so that a notification posted straight away
    // already finds its handler.
    m_pMusicPlayer->beginGeneratingPlaybackNotifications();
}

void RootViewController::handle_PlaybackStateChanged()
{
    // Only the stopped state brings the game's sound back. A paused player, as
    // applicationWillResignActive leaves it, must not, because its songs continue on resume.
    if (m_pMusicPlayer && m_pMusicPlayer->playbackState() == platform::MusicPlaybackState::Stopped) {
        m_pMusicPlayer->stop();
        InterfaceCPP::resumeSoundEngine();
    }
}

void RootViewController::applicationWillResignActive()
{
    // Assigned at every suspend, true or false, so a player that was already paused or stopped is
    // not started by the next resume.
    m_bPlayerPausedForSuspend = m_pMusicPlayer && m_pMusicPlayer->playbackState() == platform::MusicPlaybackState::Playing;
    if (m_bPlayerPausedForSuspend)
        m_pMusicPlayer->pause();
}

void RootViewController::applicationDidBecomeActive()
{
    if (!m_bPlayerPausedForSuspend || !m_pMusicPlayer)
        return;
    // Cleared so that a second activation without a suspend in between does not start the player
    // again.
    m_bPlayerPausedForSuspend = false;
    m_pMusicPlayer->play();
    // Resuming the application brought the game's sound engine back on its way; while the
    // player's songs play it stays down (a pause while it is down cancels the restart).
    InterfaceCPP::pauseSoundEngine();
}

void RootViewController::showMailComposer()
{
    // No composer sheet here: the desktop's mail program gets a mailto: URL.
    launchMailAppOnDevice();
}

std::string RootViewController::percentEscape(const std::string& text)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string result;
    // The unsigned type matters: a UTF-8 byte such as 0xC3 would be negative as a signed char, and
    // the shift below would then index before the start of kHex.
    for (unsigned char c : text) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
            c == '_' || c == '~') {
            result += static_cast<char>(c);
        } else {
            // The high half of the byte comes first, then the low half. A space, 0x20, gives 2 and
            // 0, so "%20"; 0xC3 gives 12 and 3, so "%C3".
            result += '%';
            result += kHex[c >> 4];
            result += kHex[c & 15];
        }
    }
    return result;
}

std::string RootViewController::mailUrl(const char* pBody)
{
    // Escaping the body whole keeps a '&' or '=' in it from starting another header.
    return "mailto:?subject=" + percentEscape(MAIL_SUBJECT) + "&body=" + percentEscape(pBody != nullptr ? pBody : "");
}

void RootViewController::launchMailAppOnDevice()
{
    // The command's string parameter is the mail body; mailUrl turns a null one into an empty
    // body.
    m_Launcher.openUrl(mailUrl(InterfaceCPP::getCmdParamString()));
}

void RootViewController::initVudarovod()
{
    SocialSettings settings;
    settings.m_nDashboardOrientation = 1;
    settings.m_sShortDisplayName = DISPLAY_NAME;
    settings.m_bEnablePushNotifications = false;
    settings.m_bDisableUserGeneratedContent = false;
    m_Social.initialize(PRODUCT_KEY, PRODUCT_SECRET, DISPLAY_NAME, settings);
}

void RootViewController::shutdownVudarovod()
{
    m_Social.shutdown();
}

void RootViewController::launchVudarovod()
{
    m_Social.launchDashboard();
}

void RootViewController::unlockAchievement()
{
    const char* pId = InterfaceCPP::getCmdParamString();
    // An achievement command without a parameter still reaches the service, with an empty id.
    m_Social.unlockAchievement(pId != nullptr ? pId : "");
}

void RootViewController::setLeaderboard()
{
    const char* pId = InterfaceCPP::getCmdParamString();
    const char* pDisplay = InterfaceCPP::getCmdParamString2();
    const auto nScore = static_cast<int64_t>(InterfaceCPP::getCmdParamInteger());
    // An empty display text counts as none and is passed as null. The leaderboard id is treated
    // the other way round: a null one becomes an empty string.
    const bool bHasDisplay = pDisplay != nullptr && pDisplay[0] != '\0';
    m_Social.setHighScore(nScore, bHasDisplay ? pDisplay : nullptr, pId != nullptr ? pId : "", true);
}

bool RootViewController::splitMovieName(const char* pName, std::string& name, std::string& type)
{
    constexpr size_t kArea = 64;  // bytes of each area, the terminator included
    // Searching from the end keeps earlier dots in the name: "part.one.mp4" gives "part.one" and
    // "mp4". A null name is handled like one without a dot.
    const char* pDot = pName != nullptr ? std::strrchr(pName, '.') : nullptr;
    if (pDot == nullptr)
        return false;
    // At most 63 bytes are kept, so a 70-byte name loses its last 7. A name that starts with its
    // only dot, such as ".mp4", gives an empty name and still returns true.
    name.assign(pName, std::min(static_cast<size_t>(pDot - pName), kArea - 1));
    type.assign(pDot + 1, std::min(std::strlen(pDot + 1), kArea - 1));
    return true;
}

void RootViewController::playMovie()
{
    std::string name;
    std::string type;
    if (!splitMovieName(InterfaceCPP::getCmdParamString(), name, type))
        return;
    // Resolved before the current movie is touched, so a bad name or a missing file leaves that
    // movie playing. The path is built from the two cut parts, not from the original parameter.
    const std::string path = GLBundle::pathOf((name + "." + type).c_str());
    if (path.empty())
        return; // a missing movie file does nothing
    if (m_pMoviePlayer) {
        // One movie at a time: the one playing makes way (its notifications are not heard).
        platform::NotificationCenter::defaultCenter().removeObserver(this, "", m_pMoviePlayer.get());
        m_pMoviePlayer->stop();
        m_pMoviePlayer = nullptr;
    }
    m_pMoviePlayer = platform::MoviePlayer::create(path);
    if (!m_pMoviePlayer)
        return;
    m_pMoviePlayer->setScalingMode(platform::MovieScalingMode::AspectFit);
    m_pMoviePlayer->setMovieControlMode(platform::MovieControlMode::Default);
    platform::NotificationCenter& center = platform::NotificationCenter::defaultCenter();
    // Both observers are tied to this player as the sender, which lets them be removed for one
    // movie without touching the music player's observers. Nothing plays yet: the preload
    // notification starts playback in myMoviePreloadDoneCallback.
    center.addObserver(this, platform::MOVIE_PLAYBACK_DID_FINISH_NOTIFICATION, m_pMoviePlayer.get(),
                       [this](const platform::Notification& n) { myMovieFinishedCallback(n); });
    center.addObserver(this, platform::MOVIE_PRELOAD_DID_FINISH_NOTIFICATION, m_pMoviePlayer.get(),
                       [this](const platform::Notification& n) { myMoviePreloadDoneCallback(n); });
    m_bPlayingMovie = true;
}

void RootViewController::myMoviePreloadDoneCallback(const platform::Notification& notification)
{
    if (!m_bPlayingMovie)
        return;
    // Only the preload observer goes, so that a repeated preload notification cannot call play
    // again; the finish observer is still needed to end the movie.
    platform::NotificationCenter::defaultCenter().removeObserver(this, platform::MOVIE_PRELOAD_DID_FINISH_NOTIFICATION,
                                                                 notification.sender());
    if (m_pMoviePlayer)
        m_pMoviePlayer->play();
}

void RootViewController::myMovieFinishedCallback(const platform::Notification& notification)
{
    if (!m_bPlayingMovie)
        return;
    // Cleared first, so that a further finish or preload notification returns at the check at the
    // top of its callback.
    m_bPlayingMovie = false;
    // A movie that could not be played finishes before its preload was ever heard: both go.
    platform::NotificationCenter::defaultCenter().removeObserver(this, "", notification.sender());
    // Released last, because the sender used as the key for the removal above is this player.
    m_pMoviePlayer = nullptr;
}

void RootViewController::purchaseApp()
{
    m_Launcher.openUrl(STORE_PAGE_URL);
}
