// The mailbox performer: runs the frame (update and draw unless a sheet covers the game) and
// carries out the commands the game leaves for the platform. Services missing on this platform
// fall back: mail goes out as a mailto: URL, the music picker does nothing. Movies play through
// the platform's movie player (MoviePlayer::create), over the game, which keeps running.
#pragma once

#include "objects/Ref.h"

#include <functional>
#include <string>

class InAppPurchaseManager;
class SocialFacade;

namespace platform {
class Launcher;
class MoviePlayer;
class Notification;
}

class RootViewController {
public:
    static constexpr const char* MAIL_SUBJECT = "Zorivire Ravivod Oderidaro";
    static constexpr const char* PRODUCT_KEY = "Qm7tRv2KpWz9LxHc4NbJ8e";
    static constexpr const char* PRODUCT_SECRET = "T4kWn8QzRb2VhLc6XpJm9FsGd3YtKe7NaUq5BwZr1Hx";
    static constexpr const char* DISPLAY_NAME = "Ravelmoor";
    static constexpr const char* STORE_PAGE_URL = "https://ravelmoor.example/store";

    // Every service is borrowed and must outlive the controller.
    RootViewController(platform::Launcher& launcher, SocialFacade& social, InAppPurchaseManager& purchases)
        : m_Launcher(launcher), m_Social(social), m_Purchases(purchases)
    {
    }
    // Stops a movie still playing and leaves its notifications.
    ~RootViewController();
    RootViewController(const RootViewController&) = delete;
    RootViewController& operator=(const RootViewController&) = delete;

    // Called once per frame by the host: update and draw (unless suppressed), then present.
    void renderScene(const std::function<void()>& present);
    // Performs one mailbox command (codes of GLSystem::Command); other codes are ignored.
    void performCommand(int nCode);

    void showIPodMusicPicker();
    void showMailComposer();
    void launchMailAppOnDevice();
    void initVudarovod();
    void shutdownVudarovod();
    void launchVudarovod();
    void unlockAchievement();
    void setLeaderboard();
    void playMovie();
    void myMoviePreloadDoneCallback(const platform::Notification& notification);
    void myMovieFinishedCallback(const platform::Notification& notification);
    void purchaseApp();

    // A movie name split at its last '.' into the resource's name and type, each cut to the
    // 63 bytes (and terminator) of the areas they are copied into. False without a '.'.
    static bool splitMovieName(const char* pName, std::string& name, std::string& type);
    bool isPlayingMovie() const { return m_bPlayingMovie; }
    // The player of the movie being prepared or played, or null.
    platform::MoviePlayer* moviePlayer() const { return m_pMoviePlayer.get(); }

    // The mailto: URL for a mail body: subject and body percent-escaped as UTF-8 bytes.
    static std::string mailUrl(const char* pBody);
    // Every byte but the unreserved ones (letters, digits, - . _ ~) as %XX.
    static std::string percentEscape(const std::string& text);

    void setSuppressRenderScene(bool bSuppress) { m_bSupressRenderScene = bSuppress; }
    bool isRenderSceneSuppressed() const { return m_bSupressRenderScene; }

private:
    // Says once on stderr that a service does not exist here.
    void reportMissing(bool& bReported, const char* pWhat);

    platform::Launcher& m_Launcher;
    SocialFacade& m_Social;
    InAppPurchaseManager& m_Purchases;
    bool m_bSupressRenderScene = false; // a sheet covers the game: no update, no draw
    bool m_bPlayingMovie = false;       // a movie is being prepared or played
    platform::Ref<platform::MoviePlayer> m_pMoviePlayer;  // the movie's player while it plays
    bool m_bReportedPicker = false;
};
