// What the tool prints: reports on standard output with every write
// checked, JSON lines, and the closing summary in units a person reads.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace vormik::tool {

// Writes `text` to standard output and flushes it, so that reports and the
// messages on standard error keep their order. A failure is kept: see
// StandardOutputFailed.
void WriteOut(std::string_view text);

// Flushes standard output; when any write to it failed, prints
// "vormik: standard output: CAUSE" on standard error once and returns true.
bool StandardOutputFailed();

// A path in JSON: {"text": path} when it is UTF-8, else {"bytes": base64 of
// its bytes}, so that every line maps back to its file.
nlohmann::json JsonPath(std::string_view path);

// One JSON object on one line.
std::string JsonLine(const nlohmann::json& object);

// "1 file", "598 files".
std::string CountOf(std::uint64_t count, std::string_view one, std::string_view many);

// Whether --diff paints: `mode` is auto (when standard output is a terminal
// and NO_COLOR is unset or empty), always or never.
bool UseColour(std::string_view mode);

}  // namespace vormik::tool
