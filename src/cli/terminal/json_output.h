#pragma once
// The JSON that scripts read: one document on stdout (Console::Document), valid UTF-8 whatever
// the bytes of the names and notes it carries. Writing it never throws for its text.
#include <string>

#include <nlohmann/json.hpp>

#include "cli/terminal/console.h"

namespace ombrix::cli {

// `value` as indented JSON text, every string and key passed through ValidUtf8 first.
std::string JsonText(const nlohmann::json& value);

// `value` on one line (JSON Lines), its text made valid the same way.
std::string JsonLine(const nlohmann::json& value);

// Writes `value` as the command's JSON document.
void WriteJsonDocument(Console& console, const nlohmann::json& value);

}  // namespace ombrix::cli
