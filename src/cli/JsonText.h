// The --json output. File names need not be UTF-8: a byte that is not is
// written as U+FFFD, so the result always goes out and always parses.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

inline std::string JsonText(const nlohmann::json& j) {
  return j.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
}
