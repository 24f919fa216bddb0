// The update service's address the user stored: UPDATEURL in the [General]
// section of the window's settings file (LANGUAGE beside it). Read the way
// every settings read is: a regular file of bounded size only, so a FIFO or
// a device in its place never blocks the start.
#pragma once

#include <filesystem>
#include <string>

namespace ivra::update {

// Empty when the file, the section or the key is missing; a quoted value
// loses its quotes.
std::string StoredUpdateUrl(const std::filesystem::path& settingsFile);

}  // namespace ivra::update
