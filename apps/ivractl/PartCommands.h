// The verbs that work on a connected device through its parts (PartCommands.cpp).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <json/value.h>

#include "CommandContext.h"
#include "DeviceSession.h"
#include "VerbTable.h"
#include "models/keys/Assignment.h"

namespace ivra::cli {

int RunDeviceSync(CommandContext& context);
int RunDeviceReadBack(CommandContext& context);
int RunLightCommand(CommandContext& context, const std::vector<std::string>& args);
int RunSettingsCommand(CommandContext& context, const std::vector<std::string>& args);
// key show | set POSITION HEX | default POSITION; `keyVerbs` is the key noun's table.
int RunDeviceKeyVerb(CommandContext& context, const std::vector<std::string>& args, const VerbTable& keyVerbs);
int RunMacroWrite(CommandContext& context);
int RunLightPreview(CommandContext& context, const std::vector<std::string>& args);
int RunLightStream(CommandContext& context, const std::vector<std::string>& args);
// light same-mode on|off (SameModeCommands.cpp).
int RunLightSameMode(CommandContext& context, const std::vector<std::string>& args);
// light paint | group show|save|upload N | audio show|set (LightKeyCommands.cpp).
int RunLightPaint(CommandContext& context, const std::vector<std::string>& args);
int RunLightGroup(CommandContext& context, const std::vector<std::string>& args);
int RunLightAudio(CommandContext& context, const std::vector<std::string>& args);
// dpi show | set STAGE OPTIONS | select STAGE (DpiCommands.cpp).
int RunDpiCommand(CommandContext& context, const std::vector<std::string>& args);
// recoil show|set|import|export|reset|write (RecoilCommands.cpp).
int RunRecoilCommand(CommandContext& context, const std::vector<std::string>& args);
// power show (PowerCommands.cpp).
int RunPowerCommand(CommandContext& context, const std::vector<std::string>& args);
// audio show | eq | mic | monitor | voice (AudioCommands.cpp).
int RunAudioCommand(CommandContext& context, const std::vector<std::string>& args);
// update check (UpdateCommands.cpp).
int RunUpdateCommand(CommandContext& context, const std::vector<std::string>& args);

// The light noun's verb table (its help).
const VerbTable& LightVerbs();
// Shared by the device verbs: a failure's reason on stderr (exit 1); the
// device picked and its part checked, or the connection made, their failure
// said; a flat object as "key: value" lines or one JSON line.
int Failed(CommandContext& context, const std::string& what);
// A whole number in `base`; nothing for any other text.
std::optional<long> ParseNumber(const std::string& text, int base = 10);
bool Prepare(CommandContext& context, DeviceSession& session);
bool Connect(CommandContext& context, DeviceSession& session);
void Print(CommandContext& context, const Json::Value& object);

// "20 00 04", "20:00:04", "200004" or "0x200004".
std::optional<Assignment> ParseAssignmentHex(std::string_view text);
// The same, but only three whole bytes: six digits, or three groups ("A" is
// a key name to `key set`, not 00 00 0A).
std::optional<Assignment> ParseThreeByteHex(std::string_view text);

}  // namespace ivra::cli
