// Translations of the application's own strings kept by the social network: a table of platform
// locales to the network's locales read once from its web host, then the strings of one locale
// fetched with "facebook.intl.getTranslations". Nothing in the program starts it.
// Caller mistakes are answered as FBException values (name and reason), never thrown.
#pragma once

#include "FBLink/FBRequest.h"

#include <map>
#include <mutex>
#include <optional>
#include <string>

class FBSession;

struct FBException {
    std::string m_sName;
    std::string m_sReason;
};

class FBTranslationsLoaderDelegate {
public:
    virtual ~FBTranslationsLoaderDelegate() = default;
    virtual void translationsDidLoad() {}
    virtual void translationsDidFailWithError(const FBError&) {}
};

class FBTranslationsLoader final : private FBRequestDelegate {
public:
    static constexpr const char* kLocaleTablePath = "translations/AppleToFbLocales.plist";

    // The one loader, made under a lock on first use; making it reads the locale table from the
    // web host (synchronously; an unreadable table leaves it empty).
    static FBTranslationsLoader& shared();

    // A locale the table knows (not empty).
    bool supportsLocale(const std::optional<std::string>& locale) const;
    // Asks for the locale's translations on the session; the delegate (borrowed) hears the end.
    // A locale the table does not know: "NoLocaleException".
    std::optional<FBException> loadTranslationsForLocale(const std::optional<std::string>& locale, FBSession* session,
                                                         FBTranslationsLoaderDelegate* delegate);
    // The same for the program's locale.
    std::optional<FBException> loadTranslations(FBSession* session, FBTranslationsLoaderDelegate* delegate);
    // The translation of the string with that comment, or the string itself when none is known.
    // Missing arguments: "NilArgumentException"; asked before loading: "TranslationsNotLoadedException".
    struct Lookup {
        std::string m_sText;
        std::optional<FBException> m_exception;
    };
    Lookup stringWithString(const std::optional<std::string>& text, const std::optional<std::string>& comment) const;

    // The locale table as read from a property list: <dict> of <key> and <string> pairs.
    static std::map<std::string, std::string> parseLocaleTable(const std::string& plist);
    // The translations of a reply's value, keyed "NATIVE DESCRIPTION".
    static std::map<std::string, std::string> translationsFromReply(const platform::Object* result);
    bool isLoaded() const;
    // Replaces the locale table (tests).
    void setLocaleTable(std::map<std::string, std::string> table);
    // Back to the state before any load (tests: the loader lives as long as the program).
    void forgetTranslations();

private:
    FBTranslationsLoader();
    void requestDidLoad(FBRequest& request, platform::Object* result) override;
    void requestDidFailWithError(FBRequest& request, const FBError& error) override;

    mutable std::mutex m_mutex;
    std::map<std::string, std::string> m_localeTable;   // platform locale -> network locale
    std::optional<std::map<std::string, std::string>> m_translations;  // none before a load
    platform::Ref<FBRequest> m_request;
    FBTranslationsLoaderDelegate* m_pDelegate = nullptr;  // borrowed
};
