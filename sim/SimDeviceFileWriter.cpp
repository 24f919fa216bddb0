/*
 * Turns a SimDeviceFileContents into the JSON device file that the reader takes. Byte areas become
 * spaced hex strings, and data parts become an array of offset/hex objects. Each empty optional or
 * empty string is left out, so loading the file keeps the simulator's own contents there.
 * SimDeviceFileText formats the same value as two-space indented text.
 */
#include "SimDeviceFileWriter.h"

#include <json/json.h>

#include <cstdio>

namespace ivra::sim {
namespace {

// Two digits per byte, a space between bytes (the reader's hex form).
std::string HexText(const std::vector<uint8_t>& bytes) {
    // Example: bytes 0x0a and 0xff give "0a ff". Three characters are reserved per byte, two
    // digits and a separator.
    std::string text;
    text.reserve(bytes.size() * 3);
    for (size_t i = 0; i < bytes.size(); ++i) {
        char digits[4];
        // "%02x" of a value up to 255 writes two digits and a terminator, which fits the four-byte
        // buffer.
        std::snprintf(digits, sizeof digits, "%02x", static_cast<unsigned>(bytes[i]));
        if (i != 0) text += ' ';
        text += digits;
    }
    return text;
}

Json::Value FeaturesJson(const std::array<uint32_t, 3>& features) {
    Json::Value out(Json::arrayValue);
    for (const uint32_t number : features) out.append(Json::UInt(number));
    return out;
}

Json::Value AudioJson(const SimDeviceFileContents::Audio& audio) {
    Json::Value out(Json::objectValue);
    Json::Value values(Json::objectValue);
    // values is always written as an object, even when empty. failing, unavailable and features
    // are written only when they hold something.
    for (const auto& [name, value] : audio.values) values[name] = value;
    out["values"] = values;
    if (!audio.failing.empty()) {
        Json::Value failing(Json::arrayValue);
        for (const std::string& name : audio.failing) failing.append(name);
        out["failing"] = failing;
    }
    if (!audio.unavailable.empty()) {
        Json::Value unavailable(Json::objectValue);
        for (const auto& [name, reason] : audio.unavailable) unavailable[name] = reason;
        out["unavailable"] = unavailable;
    }
    // features is written when either side is set, and it holds only the sides present.
    if (audio.captureFeatures || audio.playbackFeatures) {
        Json::Value features(Json::objectValue);
        if (audio.captureFeatures) features["capture"] = FeaturesJson(*audio.captureFeatures);
        if (audio.playbackFeatures) features["playback"] = FeaturesJson(*audio.playbackFeatures);
        out["features"] = features;
    }
    return out;
}

}  // namespace

Json::Value SimDeviceFileJson(const SimDeviceFileContents& contents) {
    Json::Value root(Json::objectValue);
    if (!contents.kind.empty()) root["kind"] = contents.kind;
    // snapshot is written when program or taken is non-empty, and it holds only the non-empty
    // ones.
    if (!contents.program.empty() || !contents.taken.empty()) {
        Json::Value stamp(Json::objectValue);
        if (!contents.program.empty()) stamp["program"] = contents.program;
        if (!contents.taken.empty()) stamp["taken"] = contents.taken;
        root["snapshot"] = stamp;
    }
    if (contents.infoBlock) root["infoBlock"] = HexText(*contents.infoBlock);
    if (contents.keyTable) root["keyTable"] = HexText(*contents.keyTable);
    if (contents.ledMap) root["ledMap"] = HexText(*contents.ledMap);
    if (!contents.data.empty()) {
        Json::Value data(Json::arrayValue);
        // Each pair becomes one part with its offset, in the array form that the reader's data key
        // accepts.
        for (const auto& [offset, bytes] : contents.data) {
            Json::Value item(Json::objectValue);
            item["offset"] = offset;
            item["hex"] = HexText(bytes);
            data.append(item);
        }
        root["data"] = data;
    }
    if (contents.power) root["power"] = HexText(*contents.power);
    if (contents.versionNumber) root["versionNumber"] = *contents.versionNumber;
    if (contents.productId) root["productId"] = *contents.productId;
    if (contents.receiverLinked) root["receiverLinked"] = *contents.receiverLinked;
    if (contents.audio) root["audio"] = AudioJson(*contents.audio);
    return root;
}

std::string SimDeviceFileText(const SimDeviceFileContents& contents) {
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "  ";
    // writeString adds no final newline, so one is appended to end the text.
    return Json::writeString(builder, SimDeviceFileJson(contents)) + "\n";
}

}  // namespace ivra::sim
