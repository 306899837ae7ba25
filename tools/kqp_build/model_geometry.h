// Turning a parsed model description into the fields of a KQP file: tube meshes with their skin
// weights, groups, bones and one key list per bone and motion.
#pragma once

#include <string>
#include <vector>

#include "model_source.h"
#include "support/kqp_writer.h"

namespace kq::tools {

// The KQP model of `source` (names converted to cp932); false with messages in `errors` when it
// does not fit the format (more than 65 535 vertices or faces).
bool BuildKqpModel(const ModelSource& source, const std::string& sourceName, testing::KqpModel& model,
                   std::vector<std::string>& errors);

}  // namespace kq::tools
