// vudarovod-blob: the stored blob form and the S3 transfers from the command line.
//   pack IN OUT       writes the stored form of IN (a container, or the raw bytes when packing
//                     saves nothing and they do not begin with the magic); prints nothing
//   unpack IN OUT     writes the bytes the stored blob IN holds; a damaged container prints the
//                     reason on standard error, exits 1 and writes nothing
//   s3-upload --action URL --key K --access-key-id A --acl ACL --policy P --signature S IN
//   s3-download URL OUT
//                     the cloud storage service's S3 transfers with compression on: "status N", or
//                     "failed status N" and exit status 1, with the reason on standard error
// OUT is replaced whole once everything is written, or left as it was (exit status 1 and the
// reason on standard error). A bad command line, or an IN that cannot be read, exits with 64: IN
// must be a regular file, of at most 262144 bytes for unpack (the largest blob the client stores)
// and of at most what such a blob can hold for pack and s3-upload.
#include "Services/CloudStorage/VRCloudStorageService.h"
#include "Services/CloudStorage/VRCompressableData.h"
#include "Services/CloudStorage/VRS3Response.h"

#include "Common/VRCallbackable.h"
#include "HelpOption.h"
#include "ValueOptions.h"

#include "files/WholeFile.h"
#include "objects/ClassDefinition.h"
#include "runloop/RunLoop.h"

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace {

const char* const kUsage =
    "usage: vudarovod-blob pack IN OUT\n"
    "       vudarovod-blob unpack IN OUT\n"
    "       vudarovod-blob s3-upload --action URL --key K --access-key-id A --acl ACL --policy P --signature S IN\n"
    "       vudarovod-blob s3-download URL OUT\n";

const tools::Usage usage{"vudarovod-blob", kUsage, 64};

// The bytes of a regular file of at most nMaxSize bytes, or none with the reason in `error` (a
// pipe, which would hold the tool until a writer came, or a device without end is refused).
std::optional<VRData> readFile(const std::string& path, size_t nMaxSize, std::string& error)
{
    std::string bytes;
    if (!platform::WholeFile::readRegular(path, bytes, &error, nMaxSize))
        return std::nullopt;
    return VRData(bytes.begin(), bytes.end());
}

// Raw bytes to store hold at most what a stored container can inflate to; a stored blob is at
// most what the client stores.
constexpr size_t kMaxRawSize = static_cast<size_t>(VRCompressableData::kMaxUncompressedSize);
constexpr size_t kMaxStoredSize = VRCompressableData::kMaxStoredBlobSize;

// Replaces the file whole; false (reported) when it could not be written.
bool writeFile(const std::string& path, const VRData& bytes)
{
    std::string error;
    if (platform::WholeFile::write(path, bytes.data(), bytes.size(), &error))
        return true;
    std::fprintf(stderr, "vudarovod-blob: %s\n", error.c_str());
    return false;
}

// The transfer's delegates: print the outcome, keep the downloaded bytes, stop the loop.
class Outcome final : public platform::Object, public VRCallbackable {
    PLATFORM_OBJECT_CLASS()
public:
    bool canReceiveCallbacksNow() const override { return true; }
    void succeeded(platform::Object* result, platform::Object*)
    {
        const auto* response = dynamic_cast<const VRS3Response*>(result);
        m_nStatus = response != nullptr ? response->statusCode() : 0;
        if (response != nullptr)
            m_data = response->data();
        m_bSucceeded = true;
        platform::RunLoop::main().stop();
    }
    void failed(platform::Object* result, platform::Object*)
    {
        const auto* response = dynamic_cast<const VRS3Response*>(result);
        m_nStatus = response != nullptr ? response->statusCode() : 0;
        if (response != nullptr)
            m_sFailure = response->failure();
        m_bSucceeded = false;
        platform::RunLoop::main().stop();
    }
    VRDelegate success() { return VRDelegate(this, platform::Selector::named("succeeded:withParam:")); }
    VRDelegate failure() { return VRDelegate(this, platform::Selector::named("failed:withParam:")); }

    std::optional<bool> m_bSucceeded;
    int m_nStatus = 0;
    std::string m_sFailure;  // why a transfer failed without ending
    std::optional<VRData> m_data;
};

const platform::ClassInfo& Outcome::staticClass()
{
    return platform::defineClassOnce<Outcome, platform::Object>("VRBlobToolOutcome", [](platform::ClassInfo& cls) {
        cls.action<&Outcome::succeeded>("succeeded:withParam:")
            .action<&Outcome::failed>("failed:withParam:");
    });
}

// Runs the main loop until the transfer reports (at most a minute: the transfer's own time-out
// ends it first).
int finish(Outcome& outcome, const std::optional<std::string>& outPath)
{
    for (int slice = 0; slice < 600 && !outcome.m_bSucceeded; ++slice)
        platform::RunLoop::main().runFor(100'000);
    if (outcome.m_bSucceeded == true && outPath && !outcome.m_data) {
        std::printf("failed status %d\n", outcome.m_nStatus);  // the blob did not unpack
        std::fprintf(stderr, "vudarovod-blob: the downloaded blob is damaged: %s\n", VRCompressableData::lastError().c_str());
        return 1;
    }
    if (outcome.m_bSucceeded != true) {
        std::printf("failed status %d\n", outcome.m_nStatus);
        if (!outcome.m_bSucceeded)
            std::fprintf(stderr, "vudarovod-blob: the transfer did not end within a minute\n");
        else if (!outcome.m_sFailure.empty())
            std::fprintf(stderr, "vudarovod-blob: the transfer failed: %s\n", outcome.m_sFailure.c_str());
        else
            std::fprintf(stderr, "vudarovod-blob: the server answered with status %d\n", outcome.m_nStatus);
        return 1;
    }
    if (outPath && !writeFile(*outPath, *outcome.m_data))
        return 1;
    std::printf("status %d\n", outcome.m_nStatus);
    return 0;
}

int pack(const std::vector<std::string>& files)
{
    std::string error;
    const std::optional<VRData> in = readFile(files[0], kMaxRawSize, error);
    if (!in)
        return usage(error);
    return writeFile(files[1], VRCompressableData::serializedDataFromData(*in)) ? 0 : 1;
}

int unpack(const std::vector<std::string>& files)
{
    std::string error;
    const std::optional<VRData> in = readFile(files[0], kMaxStoredSize, error);
    if (!in)
        return usage(error);
    const std::optional<VRData> raw = VRCompressableData::uncompressedDataFromSerializedData(*in);
    if (!raw) {
        std::fprintf(stderr, "vudarovod-blob: %s: damaged container: %s\n", files[0].c_str(),
                     VRCompressableData::lastError().c_str());
        return 1;
    }
    return writeFile(files[1], *raw) ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return usage("no command");
    const std::string command = argv[1];
    if (tools::asksForHelp(command))
        return tools::printHelp(kUsage);
    std::optional<std::string> action, key, accessKeyId, acl, policy, signature;
    std::vector<std::string> positional;
    for (int i = 2; i < argc; ++i) {
        std::string error;
        if (command == "s3-upload" && tools::readValueOption({{"--action", &action},
                                                               {"--key", &key},
                                                               {"--access-key-id", &accessKeyId},
                                                               {"--acl", &acl},
                                                               {"--policy", &policy},
                                                               {"--signature", &signature}},
                                                              i, argc, argv, error)) {
            if (!error.empty())
                return usage(error);
            continue;
        }
        if (tools::asksForHelp(argv[i]))
            return tools::printHelp(kUsage);
        if (std::string(argv[i]).rfind("--", 0) == 0)
            return usage(std::string("unknown option ") + argv[i]);
        positional.emplace_back(argv[i]);
    }

    if (command == "pack" || command == "unpack") {
        if (positional.size() != 2)
            return usage(command + " takes IN and OUT");
        return command == "pack" ? pack(positional) : unpack(positional);
    }
    if (command == "s3-upload") {
        if (positional.size() != 1)
            return usage("s3-upload takes one IN file");
        if (!action || !key || !accessKeyId || !acl || !policy || !signature)
            return usage("s3-upload needs --action, --key, --access-key-id, --acl, --policy and --signature");
        std::string error;
        const std::optional<VRData> blob = readFile(positional[0], kMaxRawSize, error);
        if (!blob)
            return usage(error);
        const platform::Ref<VRS3UploadParameters> parameters = platform::makeRef<VRS3UploadParameters>();
        parameters->m_sAction = action;
        parameters->m_sKey = key;
        parameters->m_sAWSAccessKeyId = accessKeyId;
        parameters->m_sAcl = acl;
        parameters->m_sPolicy = policy;
        parameters->m_sSignature = signature;
        const platform::Ref<Outcome> outcome = platform::makeRef<Outcome>();
        VRCloudStorageService::uploadS3Blob(*blob, parameters.get(), nullptr, outcome->success(), outcome->failure());
        if (action->empty()) {
            std::printf("failed status 0\n");  // nothing is sent without an action
            std::fprintf(stderr, "vudarovod-blob: nothing is sent without an --action URL\n");
            return 1;
        }
        const int status = finish(*outcome, std::nullopt);
        VRCloudStorageService::shutdownService();
        return status;
    }
    if (command == "s3-download") {
        if (positional.size() != 2)
            return usage("s3-download takes URL and OUT");
        const platform::Ref<Outcome> outcome = platform::makeRef<Outcome>();
        VRCloudStorageService::downloadS3Blob(positional[0], nullptr, outcome->success(), outcome->failure());
        const int status = finish(*outcome, positional[1]);
        VRCloudStorageService::shutdownService();
        return status;
    }
    return usage("unknown command " + command);
}
