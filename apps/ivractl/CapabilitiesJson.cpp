/*
 * Turns a DeviceCapabilities value into a JSON object whose keys repeat the capability field
 * names. CapabilitiesJson is the only entry point outside this file. It copies the scalar fields
 * directly and builds arrays for named keys, settings, report rates and audio properties. It
 * builds nested objects for dpi, recoil and power, and hands the lighting block to LightsJson,
 * which calls EffectJson once per effect. The two enum helpers turn enum values into lowercase
 * words. No state is kept between calls.
 */
#include "CapabilitiesJson.h"

namespace ivra::cli {
namespace {

// A value outside the four listed cases drops out of the switch and is written as "none", the same
// word as kNone, so "shape" is never empty.
const char* ShapeName(LightZoneShape shape) {
    switch (shape) {
        case LightZoneShape::kNone: return "none";
        case LightZoneShape::kSingle: return "single";
        case LightZoneShape::kLinear: return "linear";
        case LightZoneShape::kMatrix: return "matrix";
    }
    return "none";
}

// An unlisted value falls back to "sideways", so directionWords always holds one of the four
// words.
const char* DirectionWordsName(DirectionWords words) {
    switch (words) {
        case DirectionWords::kSideways: return "sideways";
        case DirectionWords::kTurning: return "turning";
        case DirectionWords::kOutwards: return "outwards";
        case DirectionWords::kDownwards: return "downwards";
    }
    return "sideways";
}

Json::Value EffectJson(const EffectCapability& effect) {
    Json::Value out(Json::objectValue);
    out["index"] = effect.index;
    out["multicolour"] = effect.multicolour;
    out["fixedColour"] = effect.fixedColour;
    out["brightness"] = effect.brightness;
    out["speed"] = effect.speed;
    out["direction"] = effect.direction;
    // directionWords is present only when direction is true, so scripts must treat the key as
    // optional.
    if (effect.direction) out["directionWords"] = DirectionWordsName(effect.directionWords);
    out["ownColours"] = effect.ownColours;
    out["perLedColours"] = effect.perLedColours;
    out["music"] = effect.music;
    out["sameMode"] = effect.sameMode;
    return out;
}

Json::Value LightsJson(const LightCapabilities& lights) {
    Json::Value out(Json::objectValue);
    out["shape"] = ShapeName(lights.shape);
    out["ledCount"] = lights.ledCount;
    // An empty positions list leaves the key out entirely. Effects below is always written, as []
    // when there are none.
    if (!lights.positions.empty()) {
        Json::Value positions(Json::arrayValue);
        for (int position : lights.positions) positions.append(position);
        out["positions"] = positions;
    }
    Json::Value effects(Json::arrayValue);
    // Effects keep their stored order, and each one is serialised by EffectJson.
    for (const EffectCapability& effect : lights.effects) effects.append(EffectJson(effect));
    out["effects"] = effects;
    out["maxBrightness"] = lights.maxBrightness;
    out["maxSpeed"] = lights.maxSpeed;
    out["customGroups"] = lights.customGroups;
    return out;
}

}  // namespace

// Every top-level key is written even when its list is empty, so a consumer can index them without
// checking. Inside lights, only positions and directionWords are conditional.
Json::Value CapabilitiesJson(const DeviceCapabilities& capabilities) {
    Json::Value out(Json::objectValue);
    out["profiles"] = capabilities.profiles;
    out["keyCount"] = capabilities.keyCount;
    out["keyActions"] = capabilities.keyActions;
    out["macros"] = capabilities.macros;
    out["systemSettingsOwnPage"] = capabilities.systemSettingsOwnPage;
    out["receiver"] = capabilities.receiver;
    // Each named key becomes a {name, languageKey} object, in vector order.
    Json::Value namedKeys(Json::arrayValue);
    for (const NamedKey& key : capabilities.namedKeys) {
        Json::Value entry(Json::objectValue);
        entry["name"] = key.name;
        entry["languageKey"] = key.languageKey;
        namedKeys.append(entry);
    }
    out["namedKeys"] = namedKeys;
    out["lights"] = LightsJson(capabilities.lights);

    Json::Value settings(Json::arrayValue);
    for (const SettingCapability& setting : capabilities.settings) {
        Json::Value entry(Json::objectValue);
        entry["name"] = setting.name;
        entry["min"] = setting.min;
        entry["max"] = setting.max;
        entry["writesDevice"] = setting.writesDevice;
        settings.append(entry);
    }
    out["settings"] = settings;

    // The dpi, recoil and power scalars are grouped into sub-objects rather than written flat at
    // the top level.
    Json::Value dpi(Json::objectValue);
    dpi["stages"] = capabilities.dpi.stages;
    dpi["minDpi"] = capabilities.dpi.minDpi;
    dpi["maxDpi"] = capabilities.dpi.maxDpi;
    dpi["step"] = capabilities.dpi.step;
    dpi["maxLevel"] = capabilities.dpi.maxLevel;
    out["dpi"] = dpi;

    Json::Value recoil(Json::objectValue);
    recoil["guns"] = capabilities.recoil.guns;
    recoil["bullets"] = capabilities.recoil.bullets;
    recoil["maxDistance"] = capabilities.recoil.maxDistance;
    recoil["maxDelay"] = capabilities.recoil.maxDelay;
    out["recoil"] = recoil;

    Json::Value rates(Json::arrayValue);
    // For example, reportRates {125, 1000} is written as [125,1000].
    for (int rate : capabilities.reportRates) rates.append(rate);
    out["reportRates"] = rates;

    Json::Value power(Json::objectValue);
    power["battery"] = capabilities.power.battery;
    power["charger"] = capabilities.power.charger;
    power["phoneType"] = capabilities.power.phoneType;
    out["power"] = power;

    Json::Value audio(Json::arrayValue);
    for (const AudioPropertyCapability& property : capabilities.audio) {
        Json::Value entry(Json::objectValue);
        entry["name"] = property.name;
        entry["min"] = property.min;
        entry["max"] = property.max;
        entry["available"] = property.available;
        audio.append(entry);
    }
    out["audio"] = audio;
    return out;
}

}  // namespace ivra::cli
