// Cloud storage against the stand-in service (upload, download and index, keys, the size limit,
// the failure mapping, the compression switches) and the S3 transfers against a small Python
// server whose email package reads the form body.
#include "ApiTestSupport.h"
#include "HttpTestClient.h"

#include "BlobTestSupport.h"
#include "Services/CloudStorage/VRCloudStorageService.h"
#include "Services/CloudStorage/VRCompressableData.h"
#include "Services/CloudStorage/VRS3Response.h"

#include "url/CurlUrlLoader.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>

namespace {

// Runs the cloud storage service over real HTTP and checks each outcome from several sides: what
// the callers' delegates received, what the server kept and which requests were made. A test
// starts from a logged-in session, passes the journal's delegates to the service, runs the main
// loop until the expected calls have come, then reads the journal by index. The journal is not
// cleared within a test, so the counts given to runUntilCalls are running totals. Compression is
// switched by state that outlives a test, so the tear-down puts it back. The S3 tests share one
// script server, so they use paths of their own or compare counts taken before and after.
vrtest::ScriptServer& s3Server()
{
    static vrtest::ScriptServer s_server("tests/VudaRovod/support/plain_http_server.py");
    return s_server;
}

using blobtest::bytesOf;
using blobtest::randomBytes;

std::string hexOf(const VRData& bytes)
{
    // Two lower-case digits per byte, high half first, with no separator: byte 0x4f gives "4f".
    // The form listing of the Python server is compared with this text, so the format has to match
    // the script's.
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    for (uint8_t b : bytes) {
        out += kHex[b >> 4];
        out += kHex[b & 15];
    }
    return out;
}

class CloudStorageTest : public vrtest::PipelineTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first because logIn gives its token to the provider, which belongs
        // to the base fixture.
        PipelineTest::SetUp();
        logIn();
    }
    void TearDown() override
    {
        // The service is shut down before the base tears the session down, so that no transfer is
        // left to report into a session that is going away.
        VRCloudStorageService::shutdownService();
        // This switch is static and outlasts the service. The test that disables compression turns
        // it on through the start-up settings; left on, later tests that expect the container's
        // magic in the store would fail.
        VRCompressableData::setDisableCompression(false);
        VRCompressableData::setVerbose(false);
        PipelineTest::TearDown();
    }

    // The index counts successes and failures together, in order of arrival. An argument that is
    // null or of another type gives -1, which no test expects as a status, so the comparison fails
    // instead of crashing; an index past the last call throws from at().
    int statusOfCall(size_t index) const
    {
        const auto* status = dynamic_cast<const VRCloudStorageStatus_Object*>(m_pJournal->m_arguments.at(index).get());
        return status != nullptr ? status->getStatusCode() : -1;
    }
    // An argument of the wrong type reads as empty, so this tells success from failure only when
    // the expected blob is not empty, as is the case in the tests here.
    VRData dataOfCall(size_t index) const
    {
        const auto* data = dynamic_cast<const platform::Data*>(m_pJournal->m_arguments.at(index).get());
        return data != nullptr ? data->bytes() : VRData();
    }
    std::string stored(const std::string& key) { return vrtest::httpGet(m_server.url("/_fixture/cloud_store?key=" + key)); }

    platform::Ref<VRS3UploadParameters> s3Parameters(const std::string& action)
    {
        // The field values are fixed because two tests spell them out again, one in the exact form
        // body and one in the server's listing. A change here has to be made in both.
        platform::Ref<VRS3UploadParameters> parameters = platform::makeRef<VRS3UploadParameters>();
        parameters->m_sAction = action;
        parameters->m_sKey = "scores/board-7/user-42.blob";
        parameters->m_sAWSAccessKeyId = "AKIDEXAMPLE";
        parameters->m_sAcl = "public-read";
        parameters->m_sPolicy = "eyJleHBpcmF0aW9uIjoiMjAzOC0wMS0wMVQwMDowMDowMFoifQ==";
        parameters->m_sSignature = "c2lnbmF0dXJl";
        return parameters;
    }
};

TEST_F(CloudStorageTest, KeysStartWithALetterAndHoldOnlyLettersDigitsUnderscoresAndHyphens)
{
    // The accented keys are UTF-8, once with the accent at the end and once at the start: only
    // ASCII letters count in either position. The empty key fails because there is no first
    // letter.
    const struct {
        const char* key;
        bool valid;
    } cases[] = {
        {"a", true}, {"Z", true}, {"save1", true}, {"My_Save-2", true}, {"x-_-9", true},
        {"", false}, {"1save", false}, {"_save", false}, {"-save", false}, {"my save", false},
        {"save.blob", false}, {"save/1", false}, {"sav\xc3\xa9", false}, {"\xc3\xa9t\xc3\xa9", false}, {"a\tb", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VRCloudStorageService::keyIsValid(c.key), c.valid) << "'" << c.key << "'";

    // A bad key is refused with 406 before any request.
    VRCloudStorageService::downloadBlobWithKey("1bad", m_pJournal->success(), m_pJournal->failure());
    VRCloudStorageService::uploadBlob(bytesOf("x"), "bad key", m_pJournal->success(), m_pJournal->failure());
    // An absent blob gets the same 406 as a bad key, even though the key here is good.
    VRCloudStorageService::uploadBlob(std::nullopt, "good", m_pJournal->success(), m_pJournal->failure());
    // The size is checked before the key.
    VRCloudStorageService::uploadBlob(randomBytes(262'145, 9), "bad key", m_pJournal->success(), m_pJournal->failure());
    runBriefly();
    ASSERT_EQ(m_pJournal->m_calls, (std::vector<std::string>{"failure", "failure", "failure", "failure"}));
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(statusOfCall(i), 406);
    EXPECT_EQ(statusOfCall(3), 507);
    EXPECT_TRUE(m_server.requests().empty());
}

TEST_F(CloudStorageTest, TheSizeLimitAppliesToTheStoredFormBeforeAnyRequest)
{
    // The limit is 256 * 1024 = 262,144 bytes and is inclusive. Random bytes do not shrink under
    // zlib, so the stored size equals the blob's size and the test can hit the limit exactly.
    const VRData largest = randomBytes(262'144, 1);  // noise: stored raw, exactly at the limit
    VRCloudStorageService::uploadBlob(largest, "largest", m_pJournal->success(), m_pJournal->failure());
    runUntilCalls();
    ASSERT_EQ(m_pJournal->m_calls, (std::vector<std::string>{"success"}));
    EXPECT_EQ(stored("largest"), std::string(largest.begin(), largest.end()));

    // One byte over the limit, again noise, so packing cannot bring it back under.
    VRData over = randomBytes(262'145, 2);
    VRCloudStorageService::uploadBlob(over, "over", m_pJournal->success(), m_pJournal->failure());
    runBriefly();
    ASSERT_EQ(m_pJournal->m_calls.size(), 2u);
    EXPECT_EQ(m_pJournal->m_calls[1], "failure");
    EXPECT_EQ(statusOfCall(1), 507);
    // The one request is the first upload's; the refused blob added none.
    EXPECT_EQ(requestsTo("/cloud_stores").size(), 1u);

    // A blob far over the limit that compresses under it is accepted.
    VRCloudStorageService::uploadBlob(VRData(1'000'000, 'c'), "squeezed", m_pJournal->success(), m_pJournal->failure());
    // Three counts the two earlier calls as well. A million equal bytes are nearly four times the
    // limit but deflate to a few kilobytes at most, so the limit cannot be applied to the unpacked
    // size.
    runUntilCalls(3);
    EXPECT_EQ(m_pJournal->m_calls.back(), "success");
}

TEST_F(CloudStorageTest, UploadDownloadAndIndexRoundTripThroughTheContainer)
{
    // 200 pieces of 16 bytes with only seven different texts give 3,200 repetitive bytes, which is
    // sure to pack smaller. The other blob, "tiny", is four bytes, less than the container's
    // 12-byte header alone, so it is expected back from the store as it is.
    std::string text;
    for (int i = 0; i < 200; ++i)
        text += "tower " + std::to_string(i % 7) + " level 3;";
    const VRData blob = bytesOf(text);
    VRCloudStorageService::uploadBlob(blob, "campaign", m_pJournal->success(), m_pJournal->failure());
    VRCloudStorageService::uploadBlob(bytesOf("tiny"), "options", m_pJournal->success(), m_pJournal->failure());
    runUntilCalls(2);
    ASSERT_EQ(m_pJournal->m_calls, (std::vector<std::string>{"success", "success"}));
    const std::string kept = stored("campaign");
    EXPECT_EQ(kept.substr(0, 8), "VRZLHDR0");
    EXPECT_EQ(VRCompressableData::uncompressedDataFromSerializedData(bytesOf(kept)), blob);
    EXPECT_EQ(stored("options"), "tiny");
    for (const auto& request : requestsTo("/cloud_stores"))
        EXPECT_EQ(request.m_sVerdict, "ok");

    VRCloudStorageService::downloadBlobWithKey("campaign", m_pJournal->success(), m_pJournal->failure());
    runUntilCalls(3);
    ASSERT_EQ(m_pJournal->m_calls.size(), 3u);
    EXPECT_EQ(m_pJournal->m_calls[2], "success");
    EXPECT_EQ(dataOfCall(2), blob);

    VRCloudStorageService::getIndex(m_pJournal->success(), m_pJournal->failure());
    runUntilCalls(4);
    ASSERT_EQ(m_pJournal->m_calls.size(), 4u);
    auto* series = dynamic_cast<VRPaginatedSeries*>(m_pJournal->m_arguments[3].get());
    ASSERT_NE(series, nullptr);
    std::vector<std::string> entries;
    // A missing field shows as "?" in the comparison instead of being read from an empty optional.
    for (const auto& object : series->objects()) {
        const auto* entry = dynamic_cast<const VRCloudStorageBlob*>(object.get());
        ASSERT_NE(entry, nullptr);
        entries.push_back(entry->m_sUserId.value_or("?") + " " + entry->m_sKeyStr.value_or("?"));
    }
    EXPECT_EQ(entries, (std::vector<std::string>{"tk campaign", "tk options"}));
}

// Raw bytes that begin with the container's magic are stored in container form (even when that
// is larger), so they come back whole: bytes after the magic that do not inflate, a zero size
// field that would drop the header, and a blob that is itself a packed container.
TEST_F(CloudStorageTest, ABlobThatBeginsWithTheMagicIsStoredAsAContainerAndComesBackWhole)
{
    // After the magic come 40 random bytes. Read as a container, the first four would be the
    // declared size and the other 36 a zlib stream that does not inflate.
    VRData damaged = bytesOf("VRZLHDR0");
    const VRData noise = randomBytes(40, 3);
    damaged.insert(damaged.end(), noise.begin(), noise.end());
    // This blob is 33 bytes: magic, four zero bytes and 21 bytes of text. Stored as it stands, its
    // first 12 bytes would be taken for a header and only the 21 would come back.
    VRData zeroSize = bytesOf("VRZLHDR0");
    zeroSize.insert(zeroSize.end(), {0, 0, 0, 0});
    const VRData tail = bytesOf("twelve bytes and more");
    zeroSize.insert(zeroSize.end(), tail.begin(), tail.end());
    std::string text;
    for (int i = 0; i < 100; ++i)
        text += "wave " + std::to_string(i % 9) + ";";
    // Stored without a second wrapping, this blob would be inflated on download and the caller
    // would get the 700 bytes of text instead of the container that was uploaded.
    const VRData nested = VRCompressableData::serializedDataFromData(bytesOf(text));
    // Makes sure the input really is a packed container, since otherwise the case would test
    // nothing. The size check keeps the iterators within a short result.
    ASSERT_EQ(nested.size() > 8 ? std::string(nested.begin(), nested.begin() + 8) : std::string(), "VRZLHDR0");

    const std::vector<std::pair<std::string, VRData>> blobs = {{"damaged", damaged}, {"zeroSize", zeroSize}, {"nested", nested}};
    for (const auto& [key, blob] : blobs)
        VRCloudStorageService::uploadBlob(blob, key, m_pJournal->success(), m_pJournal->failure());
    runUntilCalls(blobs.size());
    for (size_t i = 0; i < blobs.size(); ++i) {
        SCOPED_TRACE(blobs[i].first);
        ASSERT_EQ(m_pJournal->m_calls.at(i), "success");
        const std::string kept = stored(blobs[i].first);
        EXPECT_EQ(kept.substr(0, 8), "VRZLHDR0");
        // The stored size field is the blob's own length.
        ASSERT_GE(kept.size(), 12u);
        // The size field is little-endian and starts at byte 8. The two low bytes are enough for
        // blobs this small: the 48-byte one reads 0x30 and 0x00, giving 48. The casts stop a char
        // of 0x80 or more from being sign-extended.
        EXPECT_EQ(static_cast<uint8_t>(kept[8]) | static_cast<uint8_t>(kept[9]) << 8, blobs[i].second.size());
    }
    // One download at a time: replies to downloads sent together may arrive in any order.
    for (size_t i = 0; i < blobs.size(); ++i) {
        SCOPED_TRACE(blobs[i].first);
        VRCloudStorageService::downloadBlobWithKey(blobs[i].first, m_pJournal->success(), m_pJournal->failure());
        // The uploads already account for three calls, so the first download waits for the fourth
        // and finds its result at index 3.
        runUntilCalls(blobs.size() + i + 1);
        ASSERT_EQ(m_pJournal->m_calls.at(blobs.size() + i), "success");
        EXPECT_EQ(hexOf(dataOfCall(blobs.size() + i)), hexOf(blobs[i].second));
    }
}

TEST_F(CloudStorageTest, FailuresMapTo504WithoutAResponseTo507ForUploadsAndElseTo404)
{
    // With the "drop" fault no response arrives, so the 200 in those rows is never seen and the
    // result is 504. The 507 appears in both directions on purpose: an upload passes it on, a
    // download turns it into 404.
    const struct {
        bool upload;
        int status;
        const char* fault;
        int expected;
    } cases[] = {
        {false, 200, "drop", 504},
        {false, 500, "", 404},
        {false, 404, "", 404},
        {false, 507, "", 404},
        {true, 200, "drop", 504},
        {true, 507, "", 507},
        {true, 500, "", 404},
        {true, 403, "", 404},
    };
    size_t calls = 0;
    for (const auto& c : cases) {
        // Clears the previous case's route. The consumer and token are then registered again,
        // because the session logged in during set-up goes on using them.
        m_server.reset();
        m_server.addConsumer("ck", "cs");
        m_server.addToken("tk", "ts");
        if (c.upload) {
            route("POST", "/cloud_stores", c.status, "refused", c.fault);
            VRCloudStorageService::uploadBlob(bytesOf("data"), "k", m_pJournal->success(), m_pJournal->failure());
        } else {
            route("GET", "/cloud_stores/k.blob", c.status, "refused", c.fault);
            VRCloudStorageService::downloadBlobWithKey("k", m_pJournal->success(), m_pJournal->failure());
        }
        runUntilCalls(++calls);
        ASSERT_EQ(m_pJournal->m_calls.size(), calls);
        EXPECT_EQ(m_pJournal->m_calls.back(), "failure") << (c.upload ? "upload " : "download ") << c.status << c.fault;
        EXPECT_EQ(statusOfCall(calls - 1), c.expected) << (c.upload ? "upload " : "download ") << c.status << c.fault;
    }
    // A missing blob is the server's 404.
    VRCloudStorageService::downloadBlobWithKey("nothingHere", m_pJournal->success(), m_pJournal->failure());
    runUntilCalls(++calls);
    EXPECT_EQ(statusOfCall(calls - 1), 404);

    // The shared status objects let a caller tell a lost connection from a refusal: 504 counts as
    // a network error, 404 does not. The 507 is an error and the 200 is none.
    VRCloudStorageService& service = VRCloudStorageService::sharedInstance();
    EXPECT_TRUE(service.getStatusObject_GatewayTimeout()->isNetworkError());
    EXPECT_FALSE(service.getStatusObject_NotFound()->isNetworkError());
    EXPECT_FALSE(service.getStatusObject_Ok()->isAnyError());
    EXPECT_TRUE(service.getStatusObject_InsufficientStorage()->isAnyError());
}

TEST_F(CloudStorageTest, WithCompressionDisabledAtStartUpUploadsSendRawBytesAndDownloadsReturnThem)
{
    // Uploaded while compression is still on, so that the store holds a container for the download
    // after the switch.
    const VRData run(10'000, 'd');
    VRCloudStorageService::uploadBlob(run, "packed", m_pJournal->success(), m_pJournal->failure());
    runUntilCalls(1);
    const std::string container = stored("packed");
    ASSERT_EQ(container.substr(0, 8), "VRZLHDR0");

    // The setting takes effect through applyStartupSettings, which has to turn off both the
    // service's own flag and the static one in VRCompressableData; the two checks below cover one
    // each.
    m_defaults.setString(VRCloudStorageService::kSettingDisableCompression, "YES");
    VRCloudStorageService::applyStartupSettings();
    EXPECT_FALSE(VRCloudStorageService::sharedInstance().isCompressionEnabled());
    EXPECT_TRUE(VRCompressableData::isCompressionDisabled());
    VRCloudStorageService::uploadBlob(run, "raw", m_pJournal->success(), m_pJournal->failure());
    runUntilCalls(2);
    VRCloudStorageService::downloadBlobWithKey("packed", m_pJournal->success(), m_pJournal->failure());
    runUntilCalls(3);
    ASSERT_EQ(m_pJournal->m_calls, (std::vector<std::string>{"success", "success", "success"}));
    EXPECT_EQ(stored("raw"), std::string(run.begin(), run.end()));
    // With compression off nothing is unpacked either, so a blob stored packed earlier reaches the
    // caller as its container, header included.
    EXPECT_EQ(dataOfCall(2), bytesOf(container));
}

TEST_F(CloudStorageTest, TheS3FormBodyIsExactlyTheFiveFieldsAndTheFilePart)
{
    const platform::Ref<VRS3UploadParameters> parameters = s3Parameters("http://unused/");
    // Field order, line ends and the quotes around the content type are all compared byte for
    // byte. Each part opens with two hyphens and the boundary; the last boundary also ends in two
    // hyphens, with no line break after it.
    const std::string expected =
        "--8b1b0390bf21a96d7f9b6d9ef5d3438ae3556eff\r\n"
        "Content-Disposition: form-data; name=\"key\"\r\n\r\nscores/board-7/user-42.blob\r\n"
        "--8b1b0390bf21a96d7f9b6d9ef5d3438ae3556eff\r\n"
        "Content-Disposition: form-data; name=\"AWSAccessKeyId\"\r\n\r\nAKIDEXAMPLE\r\n"
        "--8b1b0390bf21a96d7f9b6d9ef5d3438ae3556eff\r\n"
        "Content-Disposition: form-data; name=\"acl\"\r\n\r\npublic-read\r\n"
        "--8b1b0390bf21a96d7f9b6d9ef5d3438ae3556eff\r\n"
        "Content-Disposition: form-data; name=\"policy\"\r\n\r\neyJleHBpcmF0aW9uIjoiMjAzOC0wMS0wMVQwMDowMDowMFoifQ==\r\n"
        "--8b1b0390bf21a96d7f9b6d9ef5d3438ae3556eff\r\n"
        "Content-Disposition: form-data; name=\"signature\"\r\n\r\nc2lnbmF0dXJl\r\n"
        "--8b1b0390bf21a96d7f9b6d9ef5d3438ae3556eff\r\n"
        "Content-Disposition: form-data; name=\"file\"; filename=\"test.blob\"\r\n"
        "Content-Type: \"application/octet-stream\"\r\n\r\n"
        "\x01\x02\r\n\x03"
        "\r\n--8b1b0390bf21a96d7f9b6d9ef5d3438ae3556eff--";
    // The blob holds a line break and control bytes, to show that the file part is copied
    // unchanged and that a line break inside it is not mistaken for the end of the part.
    const VRData body = parameters->createS3HttpBodyForBlob(bytesOf("\x01\x02\r\n\x03"));
    EXPECT_EQ(std::string(body.begin(), body.end()), expected);
    EXPECT_EQ(VRS3UploadParameters::getHeaderSpacer(), bytesOf("\r\n"));
}

TEST_F(CloudStorageTest, AnS3UploadSendsAFormPythonReadsBackToTheOriginalBytes)
{
    ASSERT_TRUE(s3Server().isRunning());
    std::string text;
    for (int i = 0; i < 300; ++i)
        text += "score " + std::to_string(i * 37 % 1000) + "\n";
    // Text followed by noise gives the form both line feeds and arbitrary byte values to carry.
    VRData blob = bytesOf(text);
    const VRData noise = randomBytes(200, 5);
    blob.insert(blob.end(), noise.begin(), noise.end());
    const platform::Ref<platform::String> user = platform::String::make("board 7");
    // The parameters are a temporary that lives only until this call returns, so the service has
    // to read them, or take its own reference, during the call.
    VRCloudStorageService::uploadS3Blob(blob, s3Parameters(s3Server().url("/blobs/s3upload")).get(), user.get(),
                                        m_pJournal->success(), m_pJournal->failure());
    runUntilCalls();
    ASSERT_EQ(m_pJournal->m_calls, (std::vector<std::string>{"success"}));
    const auto* response = dynamic_cast<VRS3Response*>(m_pJournal->m_arguments[0].get());
    ASSERT_NE(response, nullptr);
    EXPECT_EQ(response->statusCode(), 201);
    // Compares pointers: the response hands back the caller's own object, not an equal copy.
    EXPECT_EQ(response->userParam(), user.get());
    EXPECT_EQ(response->data(), bytesOf("stored"));

    EXPECT_EQ(vrtest::httpGet(s3Server().url("/form/s3upload")),
              "field key scores/board-7/user-42.blob\n"
              "field AWSAccessKeyId AKIDEXAMPLE\n"
              "field acl public-read\n"
              "field policy eyJleHBpcmF0aW9uIjoiMjAzOC0wMS0wMVQwMDowMDowMFoifQ==\n"
              "field signature c2lnbmF0dXJl\n"
              "file file test.blob \"application/octet-stream\" " + hexOf(blob) + "\n");
}

TEST_F(CloudStorageTest, AnS3UploadWithoutAnActionOrABlobDoesNothingAtAll)
{
    ASSERT_TRUE(s3Server().isRunning());
    // The server counts hits for as long as it runs, so the test compares with the count taken
    // here and does not expect zero.
    const int before = std::atoi(vrtest::httpGet(s3Server().url("/hits/blobs/never")).c_str());
    // Four ways of having nothing to send follow: an empty action, an absent action, no parameters
    // at all and no blob.
    const platform::Ref<VRS3UploadParameters> empty = s3Parameters("");
    const platform::Ref<VRS3UploadParameters> none = s3Parameters(s3Server().url("/blobs/never"));
    none->m_sAction.reset();
    VRCloudStorageService::uploadS3Blob(bytesOf("abc"), empty.get(), nullptr, m_pJournal->success(), m_pJournal->failure());
    VRCloudStorageService::uploadS3Blob(bytesOf("abc"), none.get(), nullptr, m_pJournal->success(), m_pJournal->failure());
    VRCloudStorageService::uploadS3Blob(bytesOf("abc"), nullptr, nullptr, m_pJournal->success(), m_pJournal->failure());
    VRCloudStorageService::uploadS3Blob(std::nullopt, s3Parameters(s3Server().url("/blobs/never")).get(), nullptr,
                                        m_pJournal->success(), m_pJournal->failure());
    // Longer than the usual short run, because a stray request would have to reach another process
    // before its hit is counted.
    runBriefly(300'000);
    // Neither delegate is called in these cases, not even the failure one, so a caller must not
    // wait for an answer after passing incomplete arguments.
    EXPECT_TRUE(m_pJournal->m_calls.empty());
    EXPECT_EQ(std::atoi(vrtest::httpGet(s3Server().url("/hits/blobs/never")).c_str()), before);
    EXPECT_TRUE(VRCloudStorageService::sharedInstance().getS3HttpService()->getRequests().empty());
}

TEST_F(CloudStorageTest, AnS3DownloadUnpacksAPythonContainerAndReportsAMissingOneWith404)
{
    ASSERT_TRUE(s3Server().isRunning());
    const std::string original(30'000, 'p');
    // The script packs the posted bytes itself and serves the result under /blobs, so the client's
    // reader is tested on a container that its own writer did not make.
    vrtest::httpPost(s3Server().url("/pycontainer/s3download"), original);
    const platform::Ref<platform::String> user = platform::String::make("challenge 3");
    VRCloudStorageService::downloadS3Blob(s3Server().url("/blobs/s3download"), user.get(), m_pJournal->success(),
                                          m_pJournal->failure());
    VRCloudStorageService::downloadS3Blob(s3Server().url("/blobs/missing"), user.get(), m_pJournal->success(),
                                          m_pJournal->failure());
    runUntilCalls(2);
    ASSERT_EQ(m_pJournal->m_calls.size(), 2u);
    // Both downloads are under way together and may finish in either order, so each response is
    // judged by its outcome and not by its index. They share one user object, which makes that
    // check valid for both.
    for (size_t i = 0; i < 2; ++i) {
        const auto* response = dynamic_cast<VRS3Response*>(m_pJournal->m_arguments[i].get());
        ASSERT_NE(response, nullptr);
        EXPECT_EQ(response->userParam(), user.get());
        if (m_pJournal->m_calls[i] == "success") {
            EXPECT_EQ(response->statusCode(), 200);
            EXPECT_EQ(response->data(), bytesOf(original));
        } else {
            EXPECT_EQ(response->statusCode(), 404);
            // A failed download carries no data at all, which differs from an empty blob.
            EXPECT_FALSE(response->data().has_value());
        }
    }
    // Requires one success and one failure. Without this, two 404 responses would pass every check
    // in the loop.
    EXPECT_NE(m_pJournal->m_calls[0], m_pJournal->m_calls[1]);
}

// Mended: a download under way held the service through the service's own delegate, so at the
// shutdown the service, the request and its connection lived on (the blob tool given up at its
// deadline ended with them leaked), and the download still reported after the shutdown. The
// shutdown ends every transfer the service started; counted by the loader, which runs none.
TEST_F(CloudStorageTest, AShutdownEndsTheS3TransfersUnderWay)
{
    ASSERT_TRUE(s3Server().isRunning());
    // Only the curl loader has a count of running transfers. Casting the address gives null for
    // another loader, which the next line reports, where casting the reference would throw.
    auto* loader = dynamic_cast<platform::CurlUrlLoader*>(&platform::UrlLoader::forCurrentThread());
    ASSERT_NE(loader, nullptr);
    // Taken first so that transfers already running on this thread's loader do not disturb the
    // comparison.
    const size_t before = loader->runningCount();
    VRCloudStorageService::downloadS3Blob(s3Server().url("/slow"), nullptr, m_pJournal->success(), m_pJournal->failure());
    VRCloudStorageService::uploadS3Blob(bytesOf("abc"), s3Parameters(s3Server().url("/slow")).get(), nullptr,
                                        m_pJournal->success(), m_pJournal->failure());
    // Checked before the main loop runs: both transfers have to start inside their calls, and
    // neither has had a chance to finish.
    ASSERT_EQ(loader->runningCount(), before + 2);
    // The tear-down shuts the service down once more, so a second shutdown has to be harmless. The
    // count is read straight after this one, with no loop run between, so the transfers must end
    // within the call.
    VRCloudStorageService::shutdownService();
    EXPECT_EQ(loader->runningCount(), before);
    runBriefly();
    // An ended transfer reports neither success nor failure; the short run before this would let a
    // late call show.
    EXPECT_TRUE(m_pJournal->m_calls.empty());
}

} // namespace
