// The string uploader and its worker-thread call.
#include "FBLink/FBNativeStringUploader.h"

#include "runloop/RunLoop.h"

#include <cstdio>
#include <thread>

namespace {

std::string jsonString(const std::string& text)
{
    std::string quoted = "\"";
    for (unsigned char c : text) {
        switch (c) {
        case '"': quoted += "\\\""; break;
        case '\\': quoted += "\\\\"; break;
        case '\n': quoted += "\\n"; break;
        case '\r': quoted += "\\r"; break;
        case '\t': quoted += "\\t"; break;
        default:
            if (c < 0x20) {
                char escape[8];
                std::snprintf(escape, sizeof escape, "\\u%04x", c);
                quoted += escape;
            } else {
                quoted += static_cast<char>(c);
            }
        }
    }
    return quoted + "\"";
}

} // namespace

// The map iterates in key order, so equal maps give equal text. An empty map gives "[]".
std::string FBNativeStringUploader::nativeStringsText(const std::map<std::string, std::string>& strings)
{
    std::string text = "[";
    bool bFirst = true;
    for (const auto& [native, description] : strings) {
        if (!bFirst)
            text += ", ";
        bFirst = false;
        text += "{\"text\" : " + jsonString(native) + ", \"description\" : " + jsonString(description) + "}";
    }
    return text + "]";
}

int64_t FBNativeStringUploader::uploadStringSet(const std::map<std::string, std::string>* strings, FBError* error,
                                               FBException* exception)
{
    // Only a null pointer is refused here; an empty map is still sent, as an empty list.
    if (strings == nullptr) {
        if (exception != nullptr)
            *exception = {"NilDictionaryException", "dictionary was nil."};
        return -1;
    }
    platform::Ref<platform::Dictionary> params = platform::Dictionary::make();
    params->setString("native_strings", nativeStringsText(*strings));
    // The receiver can live on this stack because sendAndWait joins its worker before it returns.
    FBUploadResultReceiver receiver(m_pSession);
    const int64_t result = receiver.sendAndWait(*params);
    // *error is written only after a failure that left an error, so a caller judges by the result
    // first.
    if (error != nullptr && receiver.error())
        *error = *receiver.error();
    return result;
}

// A one-entry dictionary is unwrapped once, then the text is read digit by digit: "12" goes
// through 1 to 12. Empty text, a sign or a space gives -1.
int64_t FBUploadResultReceiver::resultFromReply(const platform::Object* reply)
{
    if (const auto* dictionary = dynamic_cast<const platform::Dictionary*>(reply)) {
        if (dictionary->size() != 1)
            return -1;
        reply = dictionary->begin()->second.get();
    }
    const auto* text = dynamic_cast<const platform::String*>(reply);
    if (text == nullptr || text->value().empty())
        return -1;
    int64_t value = 0;
    for (char c : text->value()) {
        // The bound is checked before multiplying: up to (INT64_MAX - 9) / 10, value * 10 + 9
        // still fits.
        if (c < '0' || c > '9' || value > (INT64_MAX - 9) / 10)
            return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

int64_t FBUploadResultReceiver::sendAndWait(const platform::Dictionary& params)
{
    // The outcome of an earlier call is cleared before the worker exists, so no lock is needed
    // yet.
    m_nCondition = 0;
    m_nResult = -1;
    m_error.reset();
    platform::Ref<FBRequest> request = FBRequest::requestWithSession(m_pSession, this);
    // The call is built and signed on the caller's thread; the worker then connects directly,
    // without the session's throttle.
    if (!request->prepareCall("facebook.intl.uploadNativeStrings", &params, std::nullopt)) {
        m_error = FBError{"FBLinkErrorDomain", -1, "no session", nullptr};
        return -1;
    }
    // Capturing the Ref by value gives the worker its own hold on the request.
    std::thread worker([this, request] {
        platform::RunLoop loop;  // this thread's own loop: the request's connection runs on it
        {
            // Publishes the loop under the mutex, so that finish() can stop it.
            std::lock_guard<std::mutex> lock(m_mutex);
            m_pWorkerLoop = &loop;
        }
        request->connect();
        bool bAnswered = false;
        while (!bAnswered) {
            // The flag is looked at after each slice of at most 0.1 s, so an answer that came
            // before the loop ran also ends the wait.
            loop.runFor(100'000);
            std::lock_guard<std::mutex> lock(m_mutex);
            bAnswered = m_nCondition == 1;
        }
        // Detaches the receiver, so nothing the request does later can call back into it.
        request->setDelegate(nullptr);
        // The loop is a local of this thread, so its pointer is withdrawn before the loop is
        // destroyed.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_pWorkerLoop = nullptr;
    });
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // The predicate covers both an answer that came before this wait began and a spurious
        // wake-up.
        m_answered.wait(lock, [this] { return m_nCondition == 1; });
    }
    // After the join the worker no longer touches this object, and its result and error can be
    // read without the lock.
    worker.join();
    return m_nResult;
}

void FBUploadResultReceiver::requestDidLoad(FBRequest&, platform::Object* result)
{
    // The result is stored before finish() raises the flag, so the waiting thread never wakes to a
    // stale value.
    m_nResult = resultFromReply(result);
    finish();
}

void FBUploadResultReceiver::requestDidFailWithError(FBRequest&, const FBError& error)
{
    std::fprintf(stderr, "in request didFail\n");
    m_nResult = -1;
    m_error = error;
    finish();
}

// Runs on the worker's thread inside a request callback. It wakes both sides: the worker's loop
// stops early and the caller's wait ends.
void FBUploadResultReceiver::finish()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_nCondition = 1;
    if (m_pWorkerLoop != nullptr)
        m_pWorkerLoop->stop();
    m_answered.notify_all();
}
