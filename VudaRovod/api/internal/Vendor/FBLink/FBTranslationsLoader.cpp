// The translations loader.
#include "FBLink/FBTranslationsLoader.h"

#include "FBLink/FBSession.h"
#include "FBLink/FBXMLHandler.h"

#include "device/DeviceInfo.h"
#include <cstring>

namespace {

// Collects the text of each <key> and <string> element of a property list in order.
struct PlistCollector {
    // Pairs of element name and text, in document order; parseLocaleTable later matches
    // neighbours.
    std::vector<std::pair<std::string, std::string>> leaves;
    std::string current;
    std::string text;

    // The parser calls plain functions, so the collector arrives as the untyped user pointer.
    // Returning 0 lets the parse go on.
    static int start(void* self, const char*, const char*, const char* qName, XMLVECTOR*)
    {
        auto& c = *static_cast<PlistCollector*>(self);
        c.current = qName;
        // Drops the white space between elements, which would otherwise be put before this
        // element's text.
        c.text.clear();
        return 0;
    }
    static int end(void* self, const char*, const char*, const char* qName)
    {
        auto& c = *static_cast<PlistCollector*>(self);
        // Only these two elements leave an entry; the text of the others, such as the enclosing
        // dict, is dropped.
        if (std::strcmp(qName, "key") == 0 || std::strcmp(qName, "string") == 0)
            c.leaves.emplace_back(qName, c.text);
        c.current.clear();
        c.text.clear();
        return 0;
    }
    static int chars(void* self, const char* chars, int length)
    {
        // Appends because one element's text may come in several pieces, and takes the length
        // because a piece need not end in a zero.
        static_cast<PlistCollector*>(self)->text.append(chars, static_cast<size_t>(length));
        return 0;
    }
};

// Null or an object that is not a dictionary gives null, so lookups can be chained through a reply
// of unexpected shape without checks at each step.
const platform::Object* field(const platform::Object* object, const char* name)
{
    const auto* dictionary = dynamic_cast<const platform::Dictionary*>(object);
    return dictionary != nullptr ? dictionary->get(name) : nullptr;
}

// A missing value and one that is not a string both give empty text.
std::string text(const platform::Object* object)
{
    const auto* string = dynamic_cast<const platform::String*>(object);
    return string != nullptr ? string->value() : std::string();
}

// The entries of a list element: an Array's items, or a Dictionary's values.
std::vector<const platform::Object*> entries(const platform::Object* object)
{
    // The pointers are borrowed from the container and hold only while it lives unchanged. Null or
    // any other type gives an empty list, so callers simply loop zero times.
    std::vector<const platform::Object*> items;
    if (const auto* array = dynamic_cast<const platform::Array*>(object)) {
        for (const auto& item : *array)
            items.push_back(item.get());
    } else if (const auto* dictionary = dynamic_cast<const platform::Dictionary*>(object)) {
        for (const auto& entry : *dictionary)
            items.push_back(entry.second.get());
    }
    return items;
}

} // namespace

FBTranslationsLoader& FBTranslationsLoader::shared()
{
    // Not deleted at exit, so the reference stays good for as long as the program runs. The first
    // caller waits here for the constructor's network request.
    static FBTranslationsLoader* s_pLoader = new FBTranslationsLoader;  // made once, under the static's lock
    return *s_pLoader;
}

FBTranslationsLoader::FBTranslationsLoader()
{
    platform::UrlRequest request;
    request.m_sUrl = FBEndpoints::current().webURL(kLocaleTablePath);
    request.m_nTimeoutMicros = FBRequest::kTimeoutMicros;
    // No lock is needed while the constructor runs, as no other thread can reach the loader before
    // shared returns it.
    const platform::UrlResult result = platform::UrlLoader::forCurrentThread().sendSynchronous(request);
    // Any other outcome leaves the table empty, and then supportsLocale answers false for each
    // locale until setLocaleTable fills it.
    if (result.m_response && result.m_response->m_nStatus == 200)
        m_localeTable = parseLocaleTable(result.m_sBody);
}

std::map<std::string, std::string> FBTranslationsLoader::parseLocaleTable(const std::string& plist)
{
    std::map<std::string, std::string> table;
    PlistCollector collector;
    int nCode = 0;
    std::string error;
    // A parse that fails part of the way gives an empty table, not the pairs read so far.
    if (!FBXMLHandler::runParser(plist, {&collector, &PlistCollector::start, &PlistCollector::end, &PlistCollector::chars},
                                 &nCode, &error))
        return table;
    // A key counts only when a string follows it directly. From key A, key B, string C, the first
    // key is passed over and B maps to C. Testing i + 1 also keeps an empty list from wrapping
    // below zero.
    for (size_t i = 0; i + 1 < collector.leaves.size(); ++i) {
        if (collector.leaves[i].first == "key" && collector.leaves[i + 1].first == "string") {
            table[collector.leaves[i].second] = collector.leaves[i + 1].second;
            // Steps over the string just used as a value.
            ++i;
        }
    }
    return table;
}

void FBTranslationsLoader::setLocaleTable(std::map<std::string, std::string> table)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_localeTable = std::move(table);
}

void FBTranslationsLoader::forgetTranslations()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // isLoaded is false again after this, but a request already under way is not stopped and its
    // reply will fill the translations.
    m_translations.reset();
}

bool FBTranslationsLoader::supportsLocale(const std::optional<std::string>& locale) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The optional is tested before it is read, and count looks up without adding an entry.
    return locale && !locale->empty() && m_localeTable.count(*locale) != 0;
}

bool FBTranslationsLoader::isLoaded() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_translations.has_value();
}

std::optional<FBException> FBTranslationsLoader::loadTranslations(FBSession* session, FBTranslationsLoaderDelegate* delegate)
{
    return loadTranslationsForLocale(platform::DeviceInfo::current().m_sLocale, session, delegate);
}

std::optional<FBException> FBTranslationsLoader::loadTranslationsForLocale(const std::optional<std::string>& locale,
                                                                          FBSession* session,
                                                                          FBTranslationsLoaderDelegate* delegate)
{
    // supportsLocale takes the mutex itself, so it must be called before the lock below: the mutex
    // is not recursive. A refused locale returns before the delegate or the request is touched, so
    // an earlier load goes on.
    if (!supportsLocale(locale))
        return FBException{"NoLocaleException", "Locale was empty string, nil, not recognized, or could not be detected."};
    std::string networkLocale;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        networkLocale = m_localeTable[*locale];
    }
    m_pDelegate = delegate;
    // An earlier load still under way loses its delegate, so its late reply cannot overwrite the
    // result of this one.
    if (m_request)
        m_request->setDelegate(nullptr);
    m_request = FBRequest::requestWithSession(session, this);
    platform::Ref<platform::Dictionary> params = platform::Dictionary::make();
    params->setString("locale", networkLocale);
    // An empty return value means only that the request was handed over; success or failure is
    // told later through the delegate.
    m_request->call("facebook.intl.getTranslations", params.get());
    return std::nullopt;
}

std::map<std::string, std::string> FBTranslationsLoader::translationsFromReply(const platform::Object* result)
{
    std::map<std::string, std::string> table;
    const platform::Object* strings = field(result, "strings");
    // The list may sit under "strings" or be the reply itself; both shapes are accepted.
    for (const platform::Object* entry : entries(strings != nullptr ? strings : result)) {
        const std::string native = text(field(entry, "native_string"));
        // A native string "Open" with the description "Menu item" is stored under "Open Menu
        // item". stringWithString builds its key in the same way, so the two must change together.
        for (const platform::Object* translation : entries(field(entry, "translations")))
            table[native + " " + text(field(translation, "description"))] = text(field(translation, "translation"));
    }
    return table;
}

void FBTranslationsLoader::requestDidLoad(FBRequest&, platform::Object* result)
{
    {
        // The lock covers only the assignment. The delegate is called after it is released, so it
        // can call stringWithString at once without blocking on the mutex.
        std::lock_guard<std::mutex> lock(m_mutex);
        // Replaces the earlier table whole. A reply without usable entries gives an empty table,
        // which still counts as loaded.
        m_translations = translationsFromReply(result);
    }
    // Cleared before the delegate is told, so that a new load begun in the callback keeps its
    // request.
    m_request = nullptr;
    if (m_pDelegate != nullptr)
        m_pDelegate->translationsDidLoad();
}

// Translations from an earlier successful load stay in use after a failure.
void FBTranslationsLoader::requestDidFailWithError(FBRequest&, const FBError& error)
{
    m_request = nullptr;
    if (m_pDelegate != nullptr)
        m_pDelegate->translationsDidFailWithError(error);
}

FBTranslationsLoader::Lookup FBTranslationsLoader::stringWithString(const std::optional<std::string>& native,
                                                                    const std::optional<std::string>& comment) const
{
    if (!native || !comment)
        return {"", FBException{"NilArgumentException", "Key or comment was null."}};
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_translations) {
        return {"", FBException{"TranslationsNotLoadedException",
                                "Translations have not been loaded yet. See      loadTranslations:, "
                                "loadTranslationsForLocale:, and your      FBTranslationsLoaderDelegate implementation."}};
    }
    const auto found = m_translations->find(*native + " " + *comment);
    // An unknown string is not an error: the native text comes back with no exception. The text is
    // copied into the result while the lock is held.
    return {found != m_translations->end() ? found->second : *native, std::nullopt};
}
