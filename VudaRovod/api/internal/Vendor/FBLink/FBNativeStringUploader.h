// Uploads the application's own strings (each with a description for translators) to the social
// network with "facebook.intl.uploadNativeStrings". The caller's thread waits while a worker
// thread with its own run loop makes the call. Nothing in the program starts it.
#pragma once

#include "FBLink/FBRequest.h"
#include "FBLink/FBTranslationsLoader.h"

#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>

class FBSession;

// Sends one upload from a worker thread and keeps its outcome: the number the reply holds (the
// strings the network took), or -1 and the error.
class FBUploadResultReceiver final : private FBRequestDelegate {
public:
    // The session is borrowed and only read (its key and secrets) while the call is built.
    explicit FBUploadResultReceiver(FBSession* session) : m_pSession(session) {}

    // Sends the call with the parameters and blocks until the reply or a failure; answers the result.
    int64_t sendAndWait(const platform::Dictionary& params);
    int64_t result() const { return m_nResult; }
    const std::optional<FBError>& error() const { return m_error; }

    // The reply's value as a number: a String of digits (or a one-entry Dictionary holding one), else -1.
    static int64_t resultFromReply(const platform::Object* reply);

private:
    void requestDidLoad(FBRequest& request, platform::Object* result) override;
    void requestDidFailWithError(FBRequest& request, const FBError& error) override;
    void finish();

    FBSession* m_pSession;  // borrowed
    std::mutex m_mutex;
    std::condition_variable m_answered;
    int m_nCondition = 0;   // 0 while waiting, 1 once answered
    int64_t m_nResult = -1;
    std::optional<FBError> m_error;
    platform::RunLoop* m_pWorkerLoop = nullptr;  // the worker's loop while it runs
};

class FBNativeStringUploader {
public:
    explicit FBNativeStringUploader(FBSession* session) : m_pSession(session) {}

    // Uploads the strings (native string -> description); answers the result, -1 on failure (the
    // error then in *error). No dictionary: "NilDictionaryException" in *exception and -1.
    int64_t uploadStringSet(const std::map<std::string, std::string>* strings, FBError* error,
                            FBException* exception = nullptr);

    // The JSON list the call carries: [{"text" : "...", "description" : "..."}, ...], each text
    // escaped as JSON strings are.
    static std::string nativeStringsText(const std::map<std::string, std::string>& strings);

private:
    FBSession* m_pSession;  // borrowed
};
