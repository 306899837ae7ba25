// Runs the kqdump program and collects its exit code, its output and the JSON it printed.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace kq::testing {

struct KqdumpResult {
  int exitCode = -1;
  std::string standardOutput;
  std::string standardError;
  nlohmann::json json;  // null when the output is no JSON
};

KqdumpResult RunKqdump(const std::vector<std::string>& arguments);

}  // namespace kq::testing
