// The update service's protocol: the request body and app key, the reply
// read into the record, version numbers on both sides.
#include <gtest/gtest.h>

#include <string>

#include "models/update/UpdateProtocol.h"

namespace ivra::update {
namespace {

struct ReplyCase {
    const char* what;
    uint32_t current;
    bool hex;
    std::string reply;
    int32_t status;
    const char* currentText;
    const char* latestText;
};

TEST(UpdateProtocolTest, RepliesAreReadAndComparedInTheItemsBase) {
    const std::string longName(kReplyLimitBytes, 'x');
    const ReplyCase cases[] = {
        {"hex newer", 0x0105, true, R"({"version":"0106","version_name":"1.06"})", kStatusUpdateAvailable, "V0105",
         "V0106"},
        {"hex equal", 0x0105, true, R"({"version":"105"})", kStatusNoUpdate, "V0105", "V105"},
        {"decimal reads 106 as less than 261", 261, false, R"({"version":"106","version_name":"v1.06"})",
         kStatusNoUpdate, "V261", "v1.06"},
        {"decimal reads 1.2.0 as 1", 0, false, R"({"version":"1.2.0"})", kStatusUpdateAvailable, "V0", ""},
        {"hex stops at the first non-digit", 0x10, true, R"({"version":"fg"})", kStatusNoUpdate, "V0010", "Vfg"},
        {"saturates instead of wrapping", 0xfffffffe, true, R"({"version":"1ffffffff"})", kStatusUpdateAvailable,
         "Vfffffffe", "V1ffffffff"},
        {"wrong-typed members read empty", 1, false, R"({"version":7,"version_name":[1],"path":{}})", kStatusNoUpdate,
         "V1", ""},
        {"not JSON", 1, false, "<html>busy</html>", kStatusNoUpdate, "V1", ""},
        {"not an object", 1, false, "[\"9\"]", kStatusNoUpdate, "V1", ""},
        {"read up to the zero byte", 1, false, std::string(R"({"version":"9"})") + '\0' + "junk",
         kStatusUpdateAvailable, "V1", ""},
        {"longer than the cap is cut and unusable", 1, false, R"({"version":"9","name":")" + longName + "\"}",
         kStatusNoUpdate, "V1", ""},
    };
    for (const ReplyCase& c : cases) {
        const UpdateReply reply = ReadReply(c.reply, c.current, c.hex);
        EXPECT_EQ(reply.status, c.status) << c.what;
        EXPECT_EQ(reply.currentVersionText, c.currentText) << c.what;
        EXPECT_EQ(reply.latestVersionText, c.latestText) << c.what;
    }
}

TEST(UpdateProtocolTest, ReplyMembersFillTheRecord) {
    const UpdateReply reply = ReadReply(
        R"({"path":"https://example.org/get","name":"QR3","version_name":"1.07","version":"107","device_id":12})",
        0x106, true);
    EXPECT_EQ(reply.downloadUrl, "https://example.org/get");
    EXPECT_EQ(reply.name, "QR3");
    EXPECT_EQ(reply.versionName, "1.07");
    EXPECT_EQ(reply.deviceId, 12);
    EXPECT_EQ(reply.status, kStatusUpdateAvailable);
}

TEST(UpdateProtocolTest, RequestBodyCountsItsZeroByteAndNamesUnknownVersionsNull) {
    UpdateItem item{.versionFormat = 1,
                    .appKeyNumber = 3,
                    .currentVersion = 0x0105,
                    .brand = "NORVO",
                    .modelCode = "TB80R3DX",
                    .productName = "QR3"};
    EXPECT_EQ(BuildAppKey(item), "NORVO_1_TB80R3DX_QR3_3");
    const std::string text = "app_key=NORVO_1_TB80R3DX_QR3_3&version=105";
    EXPECT_EQ(RequestBody(BuildAppKey(item), item.currentVersion, true), text + '\0');
    EXPECT_EQ(RequestBody("K", 261, false), std::string("app_key=K&version=261") + '\0');

    item.currentVersion = 0;
    EXPECT_EQ(BuildAppKey(item), "NULL");
    EXPECT_EQ(RequestBody(BuildAppKey(item), 0, true), std::string("app_key=NULL&version=0") + '\0');
}

TEST(UpdateProtocolTest, VersionNumbersFromTexts) {
    EXPECT_EQ(InstalledVersionNumber("2.10"), 210u);
    EXPECT_EQ(InstalledVersionNumber("1.0.5"), 105u);
    EXPECT_EQ(InstalledVersionNumber(""), 0u);
    EXPECT_EQ(InstalledVersionNumber("99999999999"), 0xffffffffu);
    EXPECT_EQ(ReadVersionNumber("1A", true), 0x1au);
    EXPECT_EQ(ReadVersionNumber("1A", false), 1u);
    // The build's version ("1.0" as the project states it) gives 10.
    EXPECT_EQ(InstalledProgramVersion(), 10u);
}

}  // namespace
}  // namespace ivra::update
