// The mailbox performer: runs the frame (update and draw unless a sheet covers the game) and
// carries out the commands the game leaves for the platform. Services missing on this platform
// fall back: mail goes out as a mailto: URL, the music picker and the movie player do nothing.
#pragma once

#include <functional>
#include <string>

class InAppPurchaseManager;
class SocialFacade;

namespace platform {
class Launcher;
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
    void purchaseApp();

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
    bool m_bPlayingMovie = false;       // never set: no movie player on this platform
    bool m_bReportedPicker = false;
    bool m_bReportedMovie = false;
};
