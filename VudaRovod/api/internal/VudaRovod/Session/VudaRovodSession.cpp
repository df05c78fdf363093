// The facade instance: start-up, shutdown, suspend and resume, the session queries, the offline
// store's handle, the polling frequencies and the remote-notification entry points.
#include "VudaRovod.h"

#include "Poller/VRPoller.h"
#include "Provider/VRProvider.h"
#include "Achievement/VRAchievementService.h"
#include "ClientApplication/VRClientApplicationService.h"
#include "Credential/VRHttpBasicCredential.h"
#include "HighScore/VRHighScoreService.h"
#include "Leaderboard/VRLeaderboardService.h"
#include "Services/Community/VRCommunityClasses.h"
#include "Services/Bases/VRResourceFields.h"
#include "Services/Bootstrap/VRBootstrapService.h"
#include "Services/Offline/VROffline.h"
#include "Services/Offline/VROfflineService.h"
#include "USer/VRUserService.h"
#include "Presence/VRPresenceService.h"
#include "Services/CloudStorage/VRCloudStorageService.h"
#include "Services/CloudStorage/VRCompressableData.h"
#include "Session/VRByName.h"
#include "VRDelegatesContainer.h"

#include "Common/VRLog.h"
#include "Common/VRTransactionalSaveFile.h"
#include "Kernel/Network/Reachability/VRReachability.h"
#include "Kernel/Settings/VRSettings.h"
#include "Kernel/Sql/VRSqlBusyWait.h"
#include "Kernel/Sql/VRSqlQuery.h"
#include "VRDeviceVersion.h"

#include "defaults/UserDefaults.h"
#include "files/OwnFile.h"
#include "kvstore/DamagedDatabase.h"
#include "kvstore/OwnDatabase.h"
#include "objects/ClassDefinition.h"
#include "objects/ClassRegistry.h"
#include "device/DeviceInfo.h"
#include "ui/Assertion.h"
#include "ui/UiHost.h"
#include "ui/ViewController.h"

#include <sqlite3.h>

#include <cstdlib>

namespace {

platform::Ref<VudaRovod>& instanceSlot()
{
    static platform::Ref<VudaRovod> s_pInstance;
    return s_pInstance;
}

int s_nRegisteredRemoteNotificationTypes = 0;  // the push registration stand-in

// Closes the offline store's connection: the services' statements still prepared on it are
// finalised first (they read as unprepared until the store is opened again), so the file is
// released at once, never left open behind a half-closed connection.
void closeOfflineStore(sqlite3* handle)
{
    if (handle == nullptr)
        return;
    VRSqlQuery::finalizeAll(handle);
    const int result = sqlite3_close(handle);
    if (result != SQLITE_OK) {
        VRLog("the offline store does not close (%s); it is released when its last statement goes",
              sqlite3_errstr(result));
        sqlite3_close_v2(handle);
    }
}

// A settings value's boolean conversion: numbers by value, texts by their first character
// ("Y", "y", "T", "t" or a digit 1 to 9 is true); anything else, or nothing, is NO.
bool settingBool(const platform::Dictionary* settings, const char* key)
{
    const platform::Object* value = settings != nullptr ? settings->get(key) : nullptr;
    if (const auto* number = dynamic_cast<const platform::Number*>(value))
        return number->boolValue();
    if (const auto* text = dynamic_cast<const platform::String*>(value)) {
        const std::string& s = text->value();
        size_t i = s.find_first_not_of(" \t\n");
        if (i == std::string::npos)
            return false;
        if (s[i] == '+' || s[i] == '-')
            ++i;
        while (i < s.size() && s[i] == '0')
            ++i;
        const char c = i < s.size() ? s[i] : '\0';
        return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
    }
    return false;
}

std::optional<int64_t> settingInteger(const platform::Dictionary* settings, const char* key)
{
    const platform::Object* value = settings != nullptr ? settings->get(key) : nullptr;
    if (const auto* number = dynamic_cast<const platform::Number*>(value))
        return number->integerValue();
    if (const auto* text = dynamic_cast<const platform::String*>(value))
        return std::strtoll(text->value().c_str(), nullptr, 10);
    return std::nullopt;
}

std::optional<std::string> settingString(const platform::Dictionary* settings, const char* key)
{
    if (settings == nullptr)
        return std::nullopt;
    if (const std::string* text = settings->string(key))
        return *text;
    return std::nullopt;
}

template <class T>
void registerClassUnlessNamed(const char* name)
{
    if (platform::ClassRegistry::instance().find(name) == nullptr)
        T::staticClass();
}

// A missing service is named once, when the services start.
void sendToServices(const std::vector<const char*>& order, const char* action, bool reportMissing)
{
    for (const char* name : order) {
        if (!VRByName::respondsTo(name, action)) {
            if (reportMissing)
                VRLog("service %s is not available; skipped", name);
            continue;
        }
        VRByName::classAction(name, action);
    }
}

} // namespace

const platform::ClassInfo& VudaRovod::staticClass()
{
    return platform::defineClassOnce<VudaRovod, platform::Object>("VudaRovod", [](platform::ClassInfo& cls) {
        cls.action<&VudaRovod::_succeededBootstrapping>("_succeededBootstrapping:")
            .action<&VudaRovod::_failedBootstrapping>("_failedBootstrapping:")
            .action<&VudaRovod::_presentRootControllerWithTabbedDashboard>("_presentRootControllerWithTabbedDashboard")
            // The root controller's show and hide animations end here (the animation, finished).
            .addClassAction(platform::Selector::named("animationDidStop:finished:"),
                            [](const platform::ClassInfo&, platform::Object*, platform::Object* finished) {
                                const auto* flag = dynamic_cast<const platform::Number*>(finished);
                                animationDidStop(flag == nullptr || flag->boolValue());
                                return platform::Ref<platform::Object>();
                            });
    });
}

const std::vector<const char*>& VudaRovod::serviceStartOrder()
{
    static const std::vector<const char*> s_order = {
        "VROfflineService",          "VRBootstrapService",        "VRUserSettingService",
        "VRHighScoreService",        "VRSocialNotificationService", "VRPushNotificationService",
        "VRLeaderboardService",      "VRApplicationDescriptionService", "VRChatRoomDefinitionService",
        "VRChatRoomInstanceService", "VRChatMessageService",      "VRProfileService",
        "VRClientApplicationService", "VRUserService",            "VRAchievementService",
        "VRChallengeService",        "VRChallengeDefinitionService", "VRUsersCredentialService",
        "VRFriendsService",          "VRForumService",            "VRAnnouncementService",
        "VRGameDiscoveryService",    "VRSubscriptionService",     "VRConversationService",
        "VRTickerService",           "VRCloudStorageService",     "VRPresenceService",
        "VRInviteService"};
    return s_order;
}

const std::vector<const char*>& VudaRovod::serviceShutdownOrder()
{
    static const std::vector<const char*> s_order = {
        "VRGameDiscoveryService",     "VRConversationService",     "VRSubscriptionService",
        "VRAnnouncementService",      "VRForumService",            "VRFriendsService",
        "VRUsersCredentialService",   "VRChallengeDefinitionService", "VRChallengeService",
        "VRAchievementService",       "VRUserService",             "VRClientApplicationService",
        "VRProfileService",           "VRChatMessageService",      "VRChatRoomInstanceService",
        "VRChatRoomDefinitionService", "VRApplicationDescriptionService", "VRLeaderboardService",
        "VRHighScoreService",         "VRPushNotificationService", "VRSocialNotificationService",
        "VRUserSettingService",       "VRTickerService",           "VRCloudStorageService",
        "VRBootstrapService",         "VROfflineService",          "VRInviteService",
        "VRPresenceService"};
    return s_order;
}

VudaRovod::~VudaRovod()
{
    closeOfflineStore(mOfflineDatabaseHandle);
    mOfflineDatabaseHandle = nullptr;
    mBootstrapSuccessDelegates.clear();
    mBootstrapFailureDelegates.clear();
}

VudaRovod* VudaRovod::sharedInstance()
{
    return instanceSlot().get();
}

void VudaRovod::createSharedInstance()
{
    if (instanceSlot()) {
        platform::ui::AssertionHandler::fail(__FILE__, __LINE__,
                                             "Attempting to initialize VudaRovod a second time. This is not allowed.");
        return;
    }
    // The classes the start-up finds by name that this library makes itself.
    VRBootstrapService::staticClass();
    VRCloudStorageService::staticClass();
    // The services of the offline store and their resources, unless a class of the same name
    // stands in already (the first record of a name stays).
    registerClassUnlessNamed<VROfflineService>("VROfflineService");
    registerClassUnlessNamed<VROffline>("VROffline");
    registerClassUnlessNamed<VRAchievementService>("VRAchievementService");
    registerClassUnlessNamed<VRHighScoreService>("VRHighScoreService");
    registerClassUnlessNamed<VRLeaderboardService>("VRLeaderboardService");
    registerClassUnlessNamed<VRUserService>("VRUserService");
    registerClassUnlessNamed<VRClientApplicationService>("VRClientApplicationService");
    registerClassUnlessNamed<VRHttpBasicCredential>("VRHttpBasicCredential");
    VRCommunityClasses::registerUnlessNamed();
    registerClassUnlessNamed<VRPresenceService>("VRPresenceService");
    instanceSlot() = platform::Ref<VudaRovod>::adopt(new VudaRovod);
    attachInstanceUserState();
}

void VudaRovod::destroySharedInstance()
{
    platform::Ref<VudaRovod>& slot = instanceSlot();
    if (!slot) {
        platform::ui::AssertionHandler::fail(
            __FILE__, __LINE__, "Attempting to shutdown VudaRovod when it has not been initialized. This is not allowed.");
        return;
    }
    platform::Ref<VudaRovod> instance = std::move(slot);
    slot = nullptr;
    detachInstanceUserState();
    // What the instance lent to the rest of the client goes with it.
    setProvider(nullptr);
    setDelegatesContainer(nullptr);
    if (instance->_OS32bugDummyController) {
        if (auto* controller = dynamic_cast<platform::ui::ViewController*>(instance->_OS32bugDummyController.get())) {
            if (controller->isViewLoaded())
                controller->view()->removeFromSuperview();
        }
    }
    instance->mProvider = nullptr;
    if (instance->mPoller)
        instance->mPoller->stopPolling();
    instance->mPoller = nullptr;
    instance->mQueuedRootModal = nullptr;
    instance->mDelegatesContainer = nullptr;
    instance->mPresentationWindow = nullptr;
    instance->_OS32bugDummyController = nullptr;
    instance->mBootstrapSuccessDelegates.clear();
    instance->mBootstrapFailureDelegates.clear();
    instance = nullptr;
    if (VRSettings::Instance() != nullptr)
        VRSettings::Shutdown();
    if (VRReachability::Instance() != nullptr)
        VRReachability::Shutdown();
}

void VudaRovod::initializeWithProductKey(const std::string& productKey, const std::string& productSecret,
                                         const std::string& displayName, const platform::Dictionary* settings,
                                         VRDelegatesContainer* delegates)
{
    if (sharedInstance() != nullptr) {
        createSharedInstance();  // reports the second initialisation
        return;
    }
    createSharedInstance();
    VudaRovod& self = *sharedInstance();

    VRByName::classAction("VRImageCache", "initializeCache");
    VRByName::classAction("VRControllerLoader", "setAssetFileSuffix:", platform::String::make("Vr").get());
    VRByName::classAction("VRControllerLoader", "setClassNamePrefix:", platform::String::make("VR").get());

    sendToServices(serviceStartOrder(), "initializeService", true);

    self.mDelegatesContainer = delegates != nullptr ? platform::Ref<VRDelegatesContainer>(delegates)
                                                    : platform::makeRef<VRDelegatesContainer>();
    setDelegatesContainer(self.mDelegatesContainer.get());
    self.mVRRootController = nullptr;
    self.mDisplayName = displayName;
    self.mIsDashboardDismissing = false;
    self.mPushNotificationsEnabled =
        isTargetAndSystemVersionThreeOh() && settingBool(settings, VudaRovodSettingEnablePushNotifications);

    intiailizeUserStats();

    self.mInvertedNotifications = settingBool(settings, VudaRovodSettingInvertNotifications);
    self.mDisableUGC = settingBool(settings, VudaRovodSettingDisableUserGeneratedContent);
    self.mAllowErrorScreens = true;

    const bool disableCompression = settingBool(settings, VudaRovodSettingDisableCloudStorageCompression);
    const bool verboseCompression = settingBool(settings, VudaRovodSettingOutputCloudStorageCompressionRatio);
    if (disableCompression)
        VRCloudStorageService::sharedInstance().disableCompression();
    if (verboseCompression)
        VRCloudStorageService::sharedInstance().enableVeboseCompression();
    if (settingBool(settings, VudaRovodSettingCloudStorageLegacyHeaderlessCompression))
        VRCloudStorageService::sharedInstance().useLegacyHeaderlessCompression();
    VRCompressableData::setDisableCompression(disableCompression);
    VRCompressableData::setVerbose(verboseCompression);

    setDashboardOrientation(static_cast<int>(settingInteger(settings, VudaRovodSettingDashboardOrientation).value_or(1)));

    const std::optional<std::string> shortName = settingString(settings, VudaRovodSettingShortDisplayName);
    self.mShortDisplayName = shortName ? *shortName : displayName;
    self.mReservedMemory = nullptr;

    intiailizeUserOptions();
    intiailizeSettings();

    VRSettings::Initialize();
    std::string key = productKey;
    std::string secret = productSecret;
    if (VRSettings::Instance()->debugOverrideKey)
        key = *VRSettings::Instance()->debugOverrideKey;
    if (VRSettings::Instance()->debugOverrideSecret)
        secret = *VRSettings::Instance()->debugOverrideSecret;
    self.mProductKey = key;

    VRReachability::Initialize();

    self.mPresentationWindow = settings != nullptr ? platform::Ref<platform::Object>(settings->get(VudaRovodSettingPresentationWindow))
                                                   : nullptr;

    self.mProvider = VRProvider::providerWithProductKey(key, secret);
    setProvider(self.mProvider.get());
    self.mPoller = platform::makeRef<VRPoller>(self.mProvider.get(), kPollerSourceUrl);

    VRByName::onSharedInstance("VRHighScoreService", "registerPolledResources:", self.mPoller.get());
    VRByName::onSharedInstance("VRChatMessageService", "registerPolledResources:", self.mPoller.get());

    setUnviewedChallengesCount(0);
    setPendingFriendsCount(0);

    VRByName::classAction("VRAchievementService", "setAutomaticallyPromptToPostUnlocks:",
                          platform::Number::fromBool(settingBool(settings, VudaRovodSettingPromptToPostAchievementUnlock)).get());

    VRByName::classAction("VRControllerLoader", "setOverrideAssetFileSuffix:",
                          VRResourceFields::boxedText(settingString(settings, VudaRovodSettingOverrideSuffixString)).get());
    VRByName::classAction("VRControllerLoader", "setOverrideClassNamePrefix:",
                          VRResourceFields::boxedText(settingString(settings, VudaRovodSettingOverrideClassNamePrefixString)).get());

    // An empty controller whose zero-sized view sits in the toolkit's top window.
    platform::Ref<platform::ui::ViewController> dummy = platform::makeRef<platform::ui::ViewController>();
    if (platform::ui::Window* window = platform::ui::UiHost::shared().window()) {
        dummy->view()->setFrame(platform::ui::Rect(0, 0, 0, 0));
        window->addSubview(dummy->view());
    }
    self._OS32bugDummyController = dummy;

    if (doneWithGetTheMost())
        startLocationManagerIfAllowed();
    initializeAddOns(settings);

    // The first bootstrap's user: the settings' one, else the user kept from the last session.
    std::optional<std::string> userId = settingString(settings, VudaRovodSettingInitialUserId);
    if (!userId || userId->empty())
        userId = lastLoggedInUserId();

    doBootstrap(false, userId, VRDelegate(), VRDelegate());

    const VRSettings* current = VRSettings::Instance();
    VRLog("Using VudaRovod version %d (%s). %s", versionNumber(), releaseVersionString().c_str(),
          current != nullptr && current->serverUrl ? current->serverUrl->c_str() : "(null)");
}

void VudaRovod::shutdown()
{
    if (VudaRovod* self = sharedInstance()) {
        self->mProductKey.reset();
        if (self->mProvider)
            self->mProvider->destroyAllPendingRequests();
    }
    sessionClosed();
    // An approval screen still waiting to show goes with the session.
    releaseRetainedIntroController();
    shutdownAddOns();
    sendToServices(serviceShutdownOrder(), "shutdownService", false);
    VRByName::classAction("VRImageCache", "shutdownCache");
    destroySharedInstance();
}

void VudaRovod::applicationWillResignActive()
{
    VudaRovod* self = sharedInstance();
    if (self == nullptr)
        return;
    // Presence keeps its session but makes no new attempt until the application is back.
    if (VRPresenceService* presence = VRPresenceService::sharedInstance())
        presence->applicationWillResignActive();
    if (!self->mPoller)
        return;
    self->mPollingFrequencyBeforeResigningActive = self->mPoller->getPollingFrequency();
    self->mPoller->stopPolling();
}

void VudaRovod::applicationDidBecomeActive()
{
    VudaRovod* self = sharedInstance();
    if (self == nullptr)
        return;
    if (VRPresenceService* presence = VRPresenceService::sharedInstance())
        presence->applicationDidBecomeActive();
    if (!self->mPoller)
        return;
    self->mPoller->changePollingFrequency(self->mPollingFrequencyBeforeResigningActive);
}

bool VudaRovod::_isOnline() const
{
    return mSuccessfullyBootstrapped && VRReachability::IsGameServerReachable();
}

bool VudaRovod::isOnline()
{
    const VudaRovod* self = sharedInstance();
    return self != nullptr && self->_isOnline();
}

bool VudaRovod::invertNotifications()
{
    const VudaRovod* self = sharedInstance();
    return self != nullptr && self->mInvertedNotifications;
}

bool VudaRovod::allowUserGeneratedContent()
{
    const VudaRovod* self = sharedInstance();
    if (self == nullptr)
        return true;
    return !self->mDisableUGC && loggedInUserHasChatEnabled();
}

std::optional<std::string> VudaRovod::applicationDisplayName()
{
    const VudaRovod* self = sharedInstance();
    return self != nullptr ? self->mDisplayName : std::nullopt;
}

std::optional<std::string> VudaRovod::applicationShortDisplayName()
{
    const VudaRovod* self = sharedInstance();
    return self != nullptr ? self->mShortDisplayName : std::nullopt;
}

VRPoller* VudaRovod::poller()
{
    const VudaRovod* self = sharedInstance();
    return self != nullptr ? self->mPoller.get() : nullptr;
}

bool VudaRovod::isTargetAndSystemVersionThreeOh()
{
    return is3PointOhSystemVersion();
}

namespace {

// Opens the store's file by its resolved name (OwnDatabase: what stands at its name that is not a
// file of the client's, a link among them, is refused and left alone); null when it cannot be
// opened.
sqlite3* openStore(const std::string& file)
{
    sqlite3* handle = nullptr;
    std::string reason;
    if (platform::OwnDatabase::open(file, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, handle, &reason) != SQLITE_OK) {
        VRLog("the offline store is not kept: %s; the client goes on without it", reason.c_str());
        return nullptr;
    }
    // Another program may hold the file a moment: a statement waits for it before it fails.
    VRSqlBusyWait::install(handle);
    return handle;
}

} // namespace

// A file SQLite cannot read as a database, or another program's database, is kept aside under a
// new name (never deleted nor overwritten: it may hold the only copy of unsent unlocks, or
// another program's data) and a fresh store is made. A file that could not be judged (another
// program holds it, on the frame thread even a moment: HoldWait) is neither: nothing is written
// into it, and the client goes on without the store for the run.
void VudaRovod::setupOfflineDatabase()
{
    VudaRovod* self = sharedInstance();
    if (self == nullptr)
        return;
    teardownOfflineDatabase();
    // What the store keeps is the player's: never in a folder another user owns or may write, nor
    // in one the documents folder's name links to (that folder's files are somebody else's).
    const platform::DeviceInfo& info = platform::DeviceInfo::current();
    if (std::string reason; !info.hasPrivateFolders(false, &reason) ||
                            !platform::OwnFile::checkFolder(info.m_sDocumentsDirectory, &reason)) {
        VRLog("the offline store is not kept: %s; the client goes on without it", reason.c_str());
        return;
    }
    const std::string path = VRTransactionalSaveFile::getSavePathForFile(kOfflineDatabaseName);
    // Resolved once: the store, its journals and a copy kept aside are all reached by the folder's
    // real name, however the data folder was named (through links on the way).
    std::string file;
    if (std::string reason; !platform::OwnFile::resolve(path, file, &reason)) {
        VRLog("the offline store is not kept: %s; the client goes on without it", reason.c_str());
        return;
    }
    sqlite3* handle = openStore(file);
    for (int attempt = 0; handle != nullptr; ++attempt) {
        const platform::OwnDatabase::Judgement judgement =
            platform::OwnDatabase::judge(handle, VROfflineService::storeTables());
        if (judgement.m_nKind == platform::OwnDatabase::Judgement::OURS)
            break;
        closeOfflineStore(handle);
        handle = nullptr;
        if (judgement.m_nKind == platform::OwnDatabase::Judgement::NOT_JUDGED) {
            VRLog("the offline store %s cannot be judged now (%s%s); nothing is written into it and the client goes on "
                  "without it", path.c_str(), judgement.isHeld() ? "another program holds it: " : "",
                  sqlite3_errstr(judgement.m_nResult));
            break;
        }
        const std::string unusable = judgement.m_nKind == platform::OwnDatabase::Judgement::FOREIGN
                                         ? "is another program's database (it " + judgement.m_sWhy + ")"
                                         : "could not be read";
        if (std::string aside; attempt == 0 && platform::DamagedDatabase::setAside(file, &aside)) {
            VRLog("the offline store %s %s; it is kept as %s and a new one is made", path.c_str(), unusable.c_str(),
                  aside.c_str());
            handle = openStore(file);
        } else {
            VRLog("the offline store %s %s and cannot be kept aside; the client goes on without it", path.c_str(),
                  unusable.c_str());
        }
    }
    // A full sync at commit: a kill or a power cut loses no reported write. The journal mode is the
    // file's: SQLite's rollback journal, deleted at each commit, for a store made here, and what
    // another program chose for one it shares (changing a write-ahead log back waits for every
    // other connection to close, and undoes that program's choice). Nothing here takes a lock.
    if (handle != nullptr && sqlite3_exec(handle, "PRAGMA synchronous = FULL", nullptr, nullptr, nullptr) != SQLITE_OK)
        VRLog("the offline store %s keeps SQLite's own sync setting: %s", path.c_str(), sqlite3_errmsg(handle));
    self->mOfflineDatabaseHandle = handle;
}

void VudaRovod::teardownOfflineDatabase()
{
    VudaRovod* self = sharedInstance();
    if (self == nullptr || self->mOfflineDatabaseHandle == nullptr)
        return;
    closeOfflineStore(self->mOfflineDatabaseHandle);
    self->mOfflineDatabaseHandle = nullptr;
}

sqlite3* VudaRovod::getOfflineDatabaseHandle()
{
    const VudaRovod* self = sharedInstance();
    return self != nullptr ? self->mOfflineDatabaseHandle : nullptr;
}

void VudaRovod::intiailizeSettings()
{
    platform::UserDefaults::standard().registerDefaults(
        {{kSettingPollingFrequencyDefault, std::string("30")}, {kSettingPollingFrequencyInChat, std::string("3")}});
}

void VudaRovod::storePollingFrequencyDefault(unsigned seconds)
{
    platform::UserDefaults::standard().setString(kSettingPollingFrequencyDefault, std::to_string(seconds));
}

int64_t VudaRovod::getPollingFrequencyDefault()
{
    const platform::UserDefaults& defaults = platform::UserDefaults::standard();
    // Read before the defaults are registered (the poller may be used alone), or not read: the default.
    const std::optional<platform::UserDefaults::Value> value = defaults.object(kSettingPollingFrequencyDefault).valueOr(std::nullopt);
    return value ? platform::UserDefaults::integerOf(value) : 30;
}

void VudaRovod::storePollingFrequencyInChat(unsigned seconds)
{
    platform::UserDefaults::standard().setString(kSettingPollingFrequencyInChat, std::to_string(seconds));
}

int64_t VudaRovod::getPollingFrequencyInChat()
{
    const platform::UserDefaults& defaults = platform::UserDefaults::standard();
    const std::optional<platform::UserDefaults::Value> value = defaults.object(kSettingPollingFrequencyInChat).valueOr(std::nullopt);
    return value ? platform::UserDefaults::integerOf(value) : 3;
}

void VudaRovod::setPollingFrequency(double seconds)
{
    if (VRPoller* current = poller())
        current->changePollingFrequency(seconds);
}

void VudaRovod::setPollingToDefaultFrequency()
{
    if (VRPoller* current = poller())
        current->resetToDefaultPollingFrequency();
}

void VudaRovod::stopPolling()
{
    if (VRPoller* current = poller())
        current->stopPolling();
}

void VudaRovod::forceImmediatePoll()
{
    if (VRPoller* current = poller())
        current->pollNow();
}

void VudaRovod::clearPollingCacheForClassType(const platform::ClassInfo& cls)
{
    if (VRPoller* current = poller())
        current->clearCacheForResourceClass(cls);
}

std::optional<std::string> VudaRovod::getChallengeIdIfExist(const platform::Dictionary* notification)
{
    if (notification == nullptr)
        return std::nullopt;
    const std::string* type = notification->string("notification_type");
    if (type == nullptr || *type != "challenge")
        return std::nullopt;
    const std::string* id = notification->string("resource_id");
    return id != nullptr ? std::optional<std::string>(*id) : std::nullopt;
}

namespace {

// Asks the add-ons in registration order until one takes the notification.
bool allowAddOnsToRespond(const platform::Dictionary* notification, bool duringLaunch)
{
    return VudaRovod::allowAddOnsToRespondToPushNotification(notification, duringLaunch);
}

} // namespace

bool VudaRovod::respondToApplicationLaunchOptions(const platform::Dictionary* launchOptions)
{
    const auto* notification = launchOptions != nullptr
                                   ? dynamic_cast<const platform::Dictionary*>(
                                         launchOptions->get("UIApplicationLaunchOptionsRemoteNotificationKey"))
                                   : nullptr;
    if (notification == nullptr)
        return false;
    if (const std::optional<std::string> challenge = getChallengeIdIfExist(notification)) {
        VRByName::classAction("VRChallengeService", "getChallengeToUserAndShowDetailView:",
                              platform::String::make(*challenge).get());
        return true;
    }
    return allowAddOnsToRespond(notification, true);
}

bool VudaRovod::applicationDidReceiveRemoteNotification(const platform::Dictionary* notification)
{
    if (notification == nullptr)
        return false;
    if (const std::optional<std::string> challenge = getChallengeIdIfExist(notification)) {
        changeCount(kSettingUnviewedChallengesCount, [](uint32_t count) { return count + 1; });
        VRByName::classAction("VRChallengeService", "getChallengeToUserAndShowNotification:",
                              platform::String::make(*challenge).get());
        return true;
    }
    return allowAddOnsToRespond(notification, false);
}

void VudaRovod::applicationDidRegisterForRemoteNotificationsWithDeviceToken(const std::string& token)
{
    VRByName::classAction("VRPushNotificationService", "setDeviceToken:", platform::Data::make(token).get());
}

int VudaRovod::registeredRemoteNotificationTypes()
{
    return s_nRegisteredRemoteNotificationTypes;
}

void VudaRovod::registerForRemoteNotificationTypes(int types)
{
    s_nRegisteredRemoteNotificationTypes = types;
}

void VudaRovod::resetRemoteNotificationRegistration()
{
    s_nRegisteredRemoteNotificationTypes = 0;
}
