// Runs the kqheadless program and collects its exit code, output and state report.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace kq::testing {

struct HeadlessResult {
  int exitCode = -1;
  std::string standardError;
  nlohmann::json report;  // null when no report was written
};

// Runs kqheadless with `arguments` (a report file is added when `withReport`).
HeadlessResult RunHeadless(const std::vector<std::string>& arguments, bool withReport = true);

}  // namespace kq::testing
