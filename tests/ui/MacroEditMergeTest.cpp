// The editor's edit applied to the events as another program left them.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "panels/macro/MacroEditMerge.h"

namespace ivra::panels {
namespace {

// One letter per event, told apart by its button.
std::vector<MacroEvent> Events(const std::string& letters) {
    // Each letter's character code becomes the event's button and every other field keeps its
    // default, so "ab" gives two key events that differ only by button, 'a' then 'b'.
    std::vector<MacroEvent> events;
    for (char letter : letters) {
        MacroEvent event;
        event.type = macro_event_type::kKey;
        event.button = static_cast<uint8_t>(letter);
        events.push_back(event);
    }
    return events;
}

// Reads each button back as a character, so comparing the returned strings compares the order of
// the events.
std::string Letters(const std::vector<MacroEvent>& events) {
    std::string letters;
    for (const MacroEvent& event : events) letters += static_cast<char>(event.button);
    return letters;
}

TEST(MacroEditMergeTest, AnEditReplacesItsRunWhereItStillIsOrRefuses) {
    // Each case gives the events the editor loaded, the editor's edit of them, and the events
    // another program left in the file meanwhile.
    struct Case {
        const char* what;
        const char* base;
        const char* edited;
        const char* current;
        std::optional<std::string> merged;  // none: the edits overlap
    };
    const Case cases[] = {
        {"nothing changed meanwhile", "ab", "axb", "ab", "axb"},
        {"an insert before events added at the end", "ab", "axb", "abcd", "axbcd"},
        {"rows added at the end go after the others' events", "ab", "abx", "abcd", "abcdx"},
        {"an insert at the top", "ab", "xab", "abcd", "xabcd"},
        {"a delete", "abc", "ac", "abcd", "acd"},
        {"a move to the top", "abc", "cab", "abcd", "cabd"},
        {"found by its end when the start changed", "abc", "abx", "zbc", "zbx"},
        {"a delay change keeps the other's insert before it", "abc", "abX", "azbc", "azbX"},
        {"clearing keeps what the editor never showed", "ab", "", "abcd", "cd"},
        {"a save without a change", "ab", "ab", "abcd", "abcd"},
        {"the same event changed by both", "abc", "aXc", "aYc", std::nullopt},
        {"the edited event deleted by the other", "abc", "aXc", "ac", std::nullopt},
        {"an insert at the top of events the other replaced", "ab", "xab", "q", "xq"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<MacroEvent> current = Events(c.current);
        // Only current is passed to be changed; base and edited are temporaries, and whether the
        // result holds a value tells whether a merge happened.
        const std::optional<MacroEditMerge> merge = MergeMacroEdit(Events(c.base), Events(c.edited), current);
        // ASSERT rather than EXPECT, so a wrong accept or refuse stops this case before the
        // letters are compared.
        ASSERT_EQ(merge.has_value(), c.merged.has_value());
        // A refused merge must leave current untouched, which value_or expresses: "abc" edited to
        // "aXc" against "aYc" gives no merge, so current must still read "aYc".
        EXPECT_EQ(Letters(current), c.merged.value_or(c.current));
    }
}

}  // namespace
}  // namespace ivra::panels
