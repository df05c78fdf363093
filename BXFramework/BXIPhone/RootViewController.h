// The mailbox performer: runs the frame (update and draw unless a sheet covers the game) and
// carries out the commands the game leaves for the platform. Services missing on this platform
// fall back: mail goes out as a mailto: URL. Movies play through the platform's movie player
// (MoviePlayer::create), over the game, which keeps running. The player's own music: the music
// picker sheet, then the application music player plays the songs picked while the game's sound
// engine is down, and brings it back when the songs end.
#pragma once

#include "media/MusicPicker.h"
#include "media/MusicPlayer.h"
#include "objects/Ref.h"

#include <functional>
#include <memory>
#include <string>

class InAppPurchaseManager;
class SocialFacade;

namespace platform {
class Launcher;
class MoviePlayer;
class Notification;
}

class RootViewController : private platform::MusicPickerDelegate {
public:
    using MusicPlayerFactory = std::function<std::unique_ptr<platform::MusicPlayer>()>;
    static constexpr const char* MUSIC_PICKER_PROMPT = "Add songs to play";  // the application's strings' key

    static constexpr const char* MAIL_SUBJECT = "Zorivire Ravivod Oderidaro";
    static constexpr const char* PRODUCT_KEY = "Qm7tRv2KpWz9LxHc4NbJ8e";
    static constexpr const char* PRODUCT_SECRET = "T4kWn8QzRb2VhLc6XpJm9FsGd3YtKe7NaUq5BwZr1Hx";
    static constexpr const char* DISPLAY_NAME = "Ravelmoor";
    static constexpr const char* STORE_PAGE_URL = "https://ravelmoor.example/store";

    // Every service is borrowed and must outlive the controller.
    RootViewController(platform::Launcher& launcher, SocialFacade& social, InAppPurchaseManager& purchases);
    // Stops a movie still playing and leaves its notifications; the music player's too.
    ~RootViewController() override;
    RootViewController(const RootViewController&) = delete;
    RootViewController& operator=(const RootViewController&) = delete;

    // The player's own music: the picker (borrowed; null: this platform has none), the folder it
    // starts in (empty: its default) and what makes the music player at the first pick.
    void setMusicServices(platform::MusicPicker* pPicker, std::string sMusicFolder, MusicPlayerFactory factory);

    // Called once per frame by the host: the music player's step, then update and draw (unless a
    // sheet covers the game), then present (the sheet over the frozen picture while it covers it).
    void renderScene(const std::function<void()>& present);
    // Performs one mailbox command (codes of GLSystem::Command); other codes are ignored.
    void performCommand(int nCode);

    void showIPodMusicPicker();
    // Songs picked: the game's sound engine goes down and the music player plays them; none:
    // a player that plays stops and the game's sound comes back.
    void updatePlayerQueueWithMediaCollection(const platform::MediaItemCollection& items);
    void createMusicPlayer();
    void registerForMediaPlayerNotifications();
    // The music player stopped (its queue ended): the game's sound engine comes back.
    void handle_PlaybackStateChanged();
    void handle_NowPlayingItemChanged() {}
    // Suspend and resume: the music player keeps its place; while it plays the game's sound
    // engine stays down.
    void applicationWillResignActive();
    void applicationDidBecomeActive();
    platform::MusicPlayer* getMusicPlayer() const { return m_pMusicPlayer.get(); }
    // The end of the run: the player's songs stop and their audio system is released.
    void endMusic();
    const platform::MediaItemCollection& getUserMediaItemCollection() const { return m_UserMediaItemCollection; }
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
    void musicPickerDidPick(platform::MusicPicker& picker, const platform::MediaItemCollection& items) override;
    void musicPickerDidCancel(platform::MusicPicker& picker) override;
    // Says once on stderr that a service does not exist here.
    void reportMissing(bool& bReported, const char* pWhat);

    platform::Launcher& m_Launcher;
    SocialFacade& m_Social;
    InAppPurchaseManager& m_Purchases;
    bool m_bSupressRenderScene = false; // a sheet covers the game: no update, no draw
    bool m_bPlayingMovie = false;       // a movie is being prepared or played
    platform::Ref<platform::MoviePlayer> m_pMoviePlayer;  // the movie's player while it plays
    bool m_bReportedPicker = false;
    platform::MusicPicker* m_pMusicPicker = nullptr;          // borrowed; null: none here
    std::string m_sMusicFolder;                               // where the picker starts; empty: its default
    MusicPlayerFactory m_MusicPlayerFactory;
    std::unique_ptr<platform::MusicPlayer> m_pMusicPlayer;    // made at the first pick
    platform::MediaItemCollection m_UserMediaItemCollection;  // the songs last picked
    bool m_bPlayerPausedForSuspend = false;                   // it played when the application was suspended
};
