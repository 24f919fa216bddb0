/*
 * Splits a module argument into keys and values: an unquoted value runs to the next space, tab or
 * newline, a quoted one to its closing quote, with a backslash taking the next character as it is
 * (undoing Quoted's escapes); a later duplicate key overwrites an earlier one.
 */
#include "PulseModuleArgument.h"

namespace ivra {

std::map<std::string, std::string> ParseModuleArgument(const std::string& argument) {
    std::map<std::string, std::string> values;
    size_t at = 0;
    const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n'; };
    while (at < argument.size()) {
        while (at < argument.size() && isSpace(argument[at])) ++at;
        const size_t equals = argument.find('=', at);
        // No '=' left, or only trailing whitespace, ends the parse.
        if (at >= argument.size() || equals == std::string::npos) break;
        const std::string key = argument.substr(at, equals - at);
        at = equals + 1;
        std::string value;
        if (at < argument.size() && (argument[at] == '\'' || argument[at] == '"')) {
            const char quote = argument[at++];
            while (at < argument.size() && argument[at] != quote) {
                if (argument[at] == '\\' && at + 1 < argument.size()) ++at;
                value += argument[at++];
            }
            // An unclosed quote steps past the end here, which ends the loop.
            ++at;  // the closing quote
        } else {
            while (at < argument.size() && !isSpace(argument[at])) value += argument[at++];
        }
        values[key] = value;
    }
    return values;
}

}  // namespace ivra
