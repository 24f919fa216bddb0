// The lighting panel's layout rules, effect by effect, made from what each
// keyboard effect takes: the groups enabled, what is shown or hidden, the
// direction texts and whether the same-mode button is offered.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drivers/keyboard/KeyboardCapabilities.h"
#include "services/KindRegistry.h"
#include "SimHidBackend.h"
#include "panels/light/LightLayoutRules.h"

namespace ivra::panels {
namespace {

// One row: 'e' effect, 'm' multicolour, 'c' colour, 'p' palette,
// 'b' brightness, 's' speed, 'd' direction ('-' where the rule leaves the
// direction as it is); upper case = enabled, '.' = disabled.
struct Row {
    std::vector<int> effects;
    const char* enabled;  // "EMCPBSD" with '.' for off
    SameModeButton sameMode;
};

constexpr SameModeButton kHide = SameModeButton::kHidden;
constexpr SameModeButton kOffer = SameModeButton::kOffered;

// The rule of a keyboard effect (null capability: the keyboard has no such
// effect).
LightLayoutRule KeyboardRule(int effect) {
    static const DeviceCapabilities kKeyboard = KeyboardCapabilities();
    return LightLayoutRuleFor(kKeyboard.lights.Effect(effect));
}

std::string Pattern(const LightLayoutRule& rule) {
    std::string out;
    out += rule.effect ? 'E' : '.';
    out += rule.multicolour ? 'M' : '.';
    out += rule.colour ? 'C' : '.';
    out += rule.palette ? 'P' : '.';
    out += rule.brightness ? 'B' : '.';
    out += rule.speed ? 'S' : '.';
    out += rule.direction ? (*rule.direction ? 'D' : '.') : '-';
    return out;
}

TEST(LightLayoutRules, EachEffectEnablesItsGroups) {
    const std::vector<Row> rows = {
        {{1, 2}, "EMCPB..", kOffer},
        {{3}, "EMCPBS.", kOffer},
        {{4, 5, 6, 10, 13, 14, 15, 16, 17}, "EMCPBS.", kHide},
        {{7}, "EMCPB..", kHide},
        {{8, 11, 18}, "EMCPBSD", kHide},
        {{9}, "E...B.D", kHide},
        {{12}, "E...BSD", kHide},
        {{19}, "E...BS.", kOffer},
        {{20}, "E......", kOffer},
        {{21}, "E.CPB..", kHide},
        {{29}, "EMCPB.D", kHide},
        {{30}, "E...B..", kHide},
        {{-1, 0, 22, 28, 31, 200}, "E......", kHide},
    };
    for (const Row& row : rows) {
        for (int effect : row.effects) {
            SCOPED_TRACE("effect " + std::to_string(effect));
            const LightLayoutRule rule = KeyboardRule(effect);
            EXPECT_EQ(Pattern(rule), row.enabled);
            EXPECT_EQ(rule.sameMode, row.sameMode);
        }
    }
}

// The other kinds' effects, from their drivers' capabilities: the mouse's
// table, and the one the mouse pad and the headset share.
TEST(LightLayoutRules, OtherKindsEffectsEnableTheirGroups) {
    sim::SimHidBackend backend;
    const auto ruleOf = [&backend](const char* kind, int effect) {
        const DevicePtr device = FindKindByName(kind)->makeDriver(DriverContext(backend));
        return LightLayoutRuleFor(device->Capabilities().lights.Effect(effect));
    };
    const struct {
        const char* kind;
        std::vector<int> effects;
        const char* enabled;
        SameModeButton sameMode;
    } rows[] = {
        {"mouse", {0, 5}, "EMCPBSD", kHide}, {"mouse", {1}, "E...BS.", kOffer},
        {"mouse", {2}, "EMCPBSD", kOffer},   {"mouse", {3}, "E.CPB..", kOffer},
        {"mouse", {4}, "EMCPBS.", kOffer},   {"mouse", {6, 7}, "E...BS.", kHide},
        {"mouse", {8}, "E......", kOffer},   {"mouse", {9, 30}, "E......", kHide},
        {"MousePad", {0}, "EMCPBSD", kHide}, {"HD", {1}, "E...BS.", kOffer},
        {"HD", {2, 4}, "EMCPBS.", kOffer},   {"MousePad", {3}, "E.CPB..", kOffer},
        {"HD", {8}, "E......", kOffer},      {"MousePad", {5, 6, 7, 9}, "E......", kHide},
    };
    for (const auto& row : rows) {
        for (int effect : row.effects) {
            SCOPED_TRACE(std::string(row.kind) + " effect " + std::to_string(effect));
            const LightLayoutRule rule = ruleOf(row.kind, effect);
            EXPECT_EQ(Pattern(rule), row.enabled);
            EXPECT_EQ(rule.sameMode, row.sameMode);
        }
    }
}

// The keyboard's shown/hidden groups, the colour card, the colour page and
// the direction texts.
TEST(LightLayoutRules, KeyboardEffectsShowTheirOwnGroupsAndDirectionTexts) {
    struct Case {
        int effect;
        bool speedShown, colourCard, customShown, musicModeShown;
        int colourPage;
        DirectionTexts texts;
    };
    const DirectionTexts sideways{"light_set_right_to_left_text", "light_set_left_to_right_text"};
    const Case cases[] = {
        {1, true, true, false, false, 0, sideways},
        {8, true, true, false, false, 0, {"light_set_clockwise_text", "light_set_anticlockwise_text"}},
        {9, true, false, false, false, 0, {"light_set_inside_to_outside_text", "light_set_outside_to_inside_text"}},
        {12, true, false, false, false, 0, {"light_set_up_to_down_text", "light_set_down_to_up_text"}},
        {19, true, false, false, false, 0, sideways},
        {21, false, true, true, false, 0, sideways},
        {29, false, true, false, true, 1, sideways},
        {30, true, false, false, false, 0, sideways},
        {40, true, true, false, false, 0, sideways},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("effect " + std::to_string(c.effect));
        const LightLayoutRule rule = KeyboardRule(c.effect);
        EXPECT_EQ(rule.speedShown, c.speedShown);
        EXPECT_EQ(rule.colourCard, c.colourCard);
        EXPECT_EQ(rule.customShown, c.customShown);
        EXPECT_EQ(rule.musicModeShown, c.musicModeShown);
        EXPECT_EQ(rule.colourPresetShown, false);
        EXPECT_EQ(rule.colourPage, c.colourPage);
        ASSERT_TRUE(rule.directionTexts.has_value());
        EXPECT_EQ(*rule.directionTexts, c.texts);
    }
}

}  // namespace
}  // namespace ivra::panels
