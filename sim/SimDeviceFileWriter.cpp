#include "SimDeviceFileWriter.h"

#include <json/json.h>

#include <cstdio>

#include "services/DeviceSnapshot.h"

namespace ivra::sim {
namespace {

// Two digits per byte, a space between bytes (the reader's hex form).
template <typename Bytes>
std::string HexText(const Bytes& bytes) {
    std::string text;
    text.reserve(bytes.size() * 3);
    for (size_t i = 0; i < bytes.size(); ++i) {
        char digits[4];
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

Json::Value AudioJson(const SnapshotAudio& audio) {
    Json::Value out(Json::objectValue);
    Json::Value values(Json::objectValue);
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
    if (audio.captureFeatures || audio.playbackFeatures) {
        Json::Value features(Json::objectValue);
        if (audio.captureFeatures) features["capture"] = FeaturesJson(*audio.captureFeatures);
        if (audio.playbackFeatures) features["playback"] = FeaturesJson(*audio.playbackFeatures);
        out["features"] = features;
    }
    return out;
}

}  // namespace

Json::Value SimDeviceFileJson(const DeviceSnapshot& snapshot, const SnapshotStamp& stamp) {
    Json::Value root(Json::objectValue);
    root["kind"] = snapshot.kindName;
    Json::Value taken(Json::objectValue);
    taken["program"] = stamp.program;
    taken["taken"] = stamp.taken;
    root["snapshot"] = taken;
    if (snapshot.infoBlock) root["infoBlock"] = HexText(*snapshot.infoBlock);
    if (snapshot.keyTable) root["keyTable"] = HexText(*snapshot.keyTable);
    if (snapshot.ledMap) root["ledMap"] = HexText(*snapshot.ledMap);
    if (!snapshot.data.empty()) {
        Json::Value data(Json::arrayValue);
        for (const SnapshotData& part : snapshot.data) {
            Json::Value item(Json::objectValue);
            item["offset"] = part.offset;
            item["hex"] = HexText(part.bytes);
            data.append(item);
        }
        root["data"] = data;
    }
    if (snapshot.power) root["power"] = HexText(*snapshot.power);
    root["versionNumber"] = snapshot.attributes.versionNumber;
    // Through a receiver the product id is the receiver's, which the
    // simulated receiver sets itself.
    if (!snapshot.throughReceiver) root["productId"] = snapshot.attributes.productId;
    if (snapshot.linked) root["receiverLinked"] = *snapshot.linked;
    if (snapshot.audio.read) root["audio"] = AudioJson(snapshot.audio);
    return root;
}

std::string SimDeviceFileText(const DeviceSnapshot& snapshot, const SnapshotStamp& stamp) {
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "  ";
    return Json::writeString(builder, SimDeviceFileJson(snapshot, stamp)) + "\n";
}

}  // namespace ivra::sim
