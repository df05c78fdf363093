// Parameter names and values the nested query writer produces, and their multipart form.
#include "Kernel/IO/VRBinaryKeyedWriter.h"
#include "Kernel/IO/VRHttpNestedQueryStringWriter.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

// A plain copy of one query parameter. The default for binary lets text expectations leave it out.
struct Param {
    std::string name;
    std::string value;
    bool binary = false;
    bool operator==(const Param&) const = default;
};

// Used by the test framework when a comparison fails; the prefix tells a binary parameter from
// text with the same content.
std::ostream& operator<<(std::ostream& out, const Param& p)
{
    return out << (p.binary ? "blob " : "") << p.name << '=' << p.value;
}

// Collects what fill wrote, in writing order. Scopes must be closed again by the time fill
// returns, or names of later parameters would carry leftovers.
std::vector<Param> paramsOf(const std::function<void(VRISerializer*)>& fill)
{
    VRPointer<VRHttpNestedQueryStringWriter> writer(new VRHttpNestedQueryStringWriter);
    fill(writer.get());
    EXPECT_TRUE(writer->getActiveScopes().empty());
    std::vector<Param> out;
    for (const auto& p : writer->getQueryParameters()) {
        if (p->isBinary()) {
            // The cast is unchecked, so it is valid only behind isBinary. The blob is flattened to
            // its type, a colon and its bytes, for example "blob:xy".
            const auto* blob = static_cast<const VRHttpBinaryParameter*>(p.get());
            const VRData& data = blob->getData()->getData();
            out.push_back({p->getName(), blob->getDataType() + ":" + std::string(data.begin(), data.end()), true});
        } else {
            out.push_back({p->getName(), p->getValueAsString(), false});
        }
    }
    return out;
}

// One table row: the calls to make and the exact parameters expected of them. The note is printed
// on failure, since the lambda cannot be.
struct QueryCase {
    const char* note;
    std::function<void(VRISerializer*)> fill;
    std::vector<Param> expected;
};

// The outermost name stays bare and each further one goes in brackets, as in "outer[inner][key]".
// A series adds "[]" in place of its elements' names, so "score" inside the series "scores" gives
// "scores[][value]".
TEST(VRHttpNestedQueryStringWriterTest, NamesAndValues)
{
    const QueryCase cases[] = {
        {"nothing written", [](VRISerializer*) {}, {}},
        {"a key at the top", [](VRISerializer* s) { s->io("leaderboard_id", "42"); }, {{"leaderboard_id", "42"}}},
        {"a key inside a scope",
            [](VRISerializer* s) {
                VRISerializer::Scope scope(s, "high_score");
                // Larger than any 32-bit integer, so a value cut on its way to text would show.
                long long score = 9000000000LL;
                s->io("score", score);
            },
            {{"high_score[score]", "9000000000"}}},
        {"two plain nested scopes",
            [](VRISerializer* s) {
                VRISerializer::Scope outer(s, "outer");
                VRISerializer::Scope inner(s, "inner");
                int v = -3;
                s->io("key", v);
            },
            {{"outer[inner][key]", "-3"}}},
        {"a series of strings, no count",
            [](VRISerializer* s) {
                // Unlike the binary writer, this one sends no "num_elements"; the repeated name
                // with "[]" carries the list. The element name "user_ids" is dropped.
                std::vector<std::string> ids = {"7", "8", "9"};
                s->serialize("challenge_user_ids", "user_ids", ids);
            },
            {{"challenge_user_ids[]", "7"}, {"challenge_user_ids[]", "8"}, {"challenge_user_ids[]", "9"}}},
        {"element scopes inside a series",
            [](VRISerializer* s) {
                // The third argument marks the scope as a series. Both elements end up with the
                // same parameter name, so only their order tells them apart.
                VRISerializer::Scope series(s, "scores", true);
                for (int i = 1; i <= 2; ++i) {
                    VRISerializer::Scope element(s, "score");
                    s->io("value", i);
                }
            },
            {{"scores[][value]", "1"}, {"scores[][value]", "2"}}},
        {"a scope named by a string that changes before the scope closes",
            [](VRISerializer* s) {
                std::string name = "post";
                VRISerializer::Scope scope(s, name.c_str());
                // The new text is as long as the old and takes over its buffer. A scope that kept
                // just the pointer would now produce "gone[body]", so the name has to be copied
                // when the scope opens.
                name.assign("gone");
                s->io("body", "hi");
            },
            {{"post[body]", "hi"}}},
        {"one name twice stays twice",
            [](VRISerializer* s) {
                // Parameters form a list and not a map: a repeated name neither replaces the
                // earlier value nor is merged with it.
                s->io("tag", "a");
                s->io("tag", "b");
            },
            {{"tag", "a"}, {"tag", "b"}}},
        {"numbers and truth values",
            [](VRISerializer* s) {
                bool yes = true, no = false;
                float f = 2.5f;
                double d = -0.125;
                // The same 32 bits are printed as signed: 4294967295 becomes -1, and 3000000000
                // becomes 3000000000 - 4294967296 = -1294967296. Floating-point values go out with
                // six decimals.
                unsigned int top = std::numeric_limits<unsigned int>::max();
                unsigned int high = 3'000'000'000u;
                s->io("yes", yes);
                s->io("no", no);
                s->io("f", f);
                s->io("d", d);
                s->io("top", top);
                s->io("high", high);
            },
            // Unsigned values go out as signed 32-bit numbers, the form the server reads.
            {{"yes", "1"}, {"no", "0"}, {"f", "2.500000"}, {"d", "-0.125000"}, {"top", "-1"}, {"high", "-1294967296"}}},
        {"strings are not escaped",
            [](VRISerializer* s) { s->io("text", "a b&c=d"); },
            {{"text", "a b&c=d"}}},
        {"data is named by its bare key",
            [](VRISerializer* s) {
                // The enclosing scopes must leave no trace: the name is "blob_key" and not
                // "a[b][blob_key]", unlike for text values.
                VRISerializer::Scope a(s, "a");
                VRISerializer::Scope b(s, "b");
                VRData data = {'x', 'y'};
                s->io("blob_key", data);
            },
            {{"blob_key", "blob:xy", true}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(paramsOf(c.fill), c.expected) << c.note;
}

// Escaping is off unless asked for, as the table above shows. When on, a space becomes %20 and not
// '+', and the dot is encoded too, although URLs would allow it as it is.
TEST(VRHttpNestedQueryStringWriterTest, EscapingWhenAsked)
{
    VRPointer<VRHttpNestedQueryStringWriter> writer(new VRHttpNestedQueryStringWriter);
    writer->setEscapeStringValues(true);
    writer->io("q", "a b.c");
    ASSERT_EQ(writer->getQueryParameters().size(), 1u);
    EXPECT_EQ(writer->getQueryParameters()[0]->getAsUrlParameter(), "q=a%20b%2Ec");
}

std::string multipart(const VRHttpQueryParameter& p)
{
    VRData body;
    p.appendToMultipartFormData(body);
    return std::string(body.begin(), body.end());
}

// A text part has just the disposition header, while a binary part adds a file name built from its
// key, a content type and a transfer encoding. An empty line separates headers from content in
// both, and each part ends with a line break.
TEST(VRHttpNestedQueryStringWriterTest, MultipartParts)
{
    VRPointer<VRHttpNestedQueryStringWriter> writer(new VRHttpNestedQueryStringWriter);
    writer->io("name", "Ida");
    // A zero byte and a byte above 0x7f: the content must be copied by length, since anything that
    // treats it as a C string would stop at once.
    VRData data = {0x00, 0xff};
    writer->io("file", data);
    const auto& params = writer->getQueryParameters();
    ASSERT_EQ(params.size(), 2u);
    EXPECT_EQ(multipart(*params[0]), "Content-Disposition: form-data; name=\"name\"\r\n\r\nIda\r\n");
    EXPECT_EQ(multipart(*params[1]),
        std::string("Content-Disposition: form-data; name=\"file\"; filename=\"file.blob\"\r\n"
                    "Content-Type: blob\r\nContent-Transfer-Encoding: binary\r\n\r\n") +
            std::string("\0\xff", 2) + "\r\n");
    // Binary data has no URL form, so it yields an empty string and can travel only in a multipart
    // body.
    EXPECT_EQ(params[1]->getAsUrlParameter(), "");
}

TEST(VRHttpNestedQueryStringWriterTest, InnerStreamBecomesOneBinaryParameter)
{
    VRPointer<VRHttpNestedQueryStringWriter> writer(new VRHttpNestedQueryStringWriter);
    VRISerializer::Scope scope(writer.get(), "payload");
    // The inner stream is a serializer of its own, a hashed-key binary writer into memory. What
    // goes into it does not appear among the outer writer's parameters until it is stored.
    VRPointer<VRISerializer> inner = writer->createSerializerForInnerStreamOfType(nullptr);
    ASSERT_TRUE(inner->IsKindOf(&VRBinarySdbmKeyedWriter::s_RTTI));
    int v = 1;
    inner->io("v", v);
    // The inner writer is still alive here, yet the expected size includes the root's end marker,
    // so storing has to finish the stream and not wait for the destructor.
    writer->storeInnerStreamOfType(inner.get(), nullptr);
    const auto& params = writer->getQueryParameters();
    ASSERT_EQ(params.size(), 1u);
    // No key is passed when storing, so the name comes from the open scope. The data type is the
    // class name of the inner writer.
    EXPECT_EQ(params[0]->getName(), "payload");
    const auto* blob = static_cast<const VRHttpBinaryParameter*>(params[0].get());
    EXPECT_EQ(blob->getDataType(), "VRBinarySdbmKeyedWriter");
    // root begin (5) + value (1 + 4 + 4 + 4) + root end (1)
    EXPECT_EQ(blob->getData()->getDataSize(), 19u);

    // Anything but a keyed binary writer over memory is not stored.
    writer->storeInnerStreamOfType(writer.get(), nullptr);
    EXPECT_EQ(writer->getQueryParameters().size(), 1u);
}

} // namespace
