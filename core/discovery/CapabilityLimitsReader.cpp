/*
 * Checks an option row's capabilities object member by member into a fresh CapabilityLimits and
 * copies it into the caller's value only once every member has passed, so a refused object leaves
 * `limits` as it was. A member left out of the object stays empty in the result.
 */
#include "discovery/CapabilityLimitsReader.h"

#include <set>

namespace ivra {
namespace {

constexpr int kHighestEffectIndex = 255;
constexpr int kHighestLevel = 255;

// True only for a value that reads as an int within [low, high]; a boolean or a string such as "4"
// is refused.
bool SmallInt(const Json::Value& value, int low, int high) {
    return value.isIntegral() && !value.isBool() && value.isInt() && value.asInt() >= low && value.asInt() <= high;
}

}  // namespace

bool ReadCapabilityLimits(const Json::Value& member, CapabilityLimits& limits, std::string& error) {
    if (!member.isObject()) {
        error = "not an object";
        return false;
    }
    CapabilityLimits read;
    for (const std::string& name : member.getMemberNames()) {
        const Json::Value& value = member[name];
        if (name == "effects") {
            // A list longer than kMaxLimitedEffects is refused before any element is looked at.
            if (!value.isArray() || value.size() > kMaxLimitedEffects) {
                error = "effects: not an array of at most " + std::to_string(kMaxLimitedEffects) + " effect indices";
                return false;
            }
            std::vector<int> effects;
            // `seen` catches a repeated index, so [1, 2, 1] is refused at its third element; the
            // vector keeps the order the row lists.
            std::set<int> seen;
            for (const Json::Value& effect : value) {
                if (!SmallInt(effect, 0, kHighestEffectIndex)) {
                    error = "effects: an effect index is not a number from 0 to 255";
                    return false;
                }
                if (!seen.insert(effect.asInt()).second) {
                    error = "effects: effect " + std::to_string(effect.asInt()) + " is listed twice";
                    return false;
                }
                effects.push_back(effect.asInt());
            }
            read.effects = std::move(effects);
        } else if (name == "perLedColours") {
            if (!value.isBool()) {
                error = "perLedColours: not true or false";
                return false;
            }
            read.perLedColours = value.asBool();
        } else if (name == "maxBrightness" || name == "maxSpeed") {
            if (!SmallInt(value, 0, kHighestLevel)) {
                error = name + ": not a number from 0 to 255";
                return false;
            }
            (name == "maxBrightness" ? read.maxBrightness : read.maxSpeed) = value.asInt();
        } else {
            // Any other member name refuses the whole object, so a misspelt member is reported
            // rather than ignored.
            error = "unknown member \"" + name + "\"";
            return false;
        }
    }
    limits = std::move(read);
    return true;
}

}  // namespace ivra
