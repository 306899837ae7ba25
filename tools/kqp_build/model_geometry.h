// Turning a parsed model description into the fields of a KQP file (tube meshes with their skin
// weights and uvs, groups and texture entries, bones and one key list per bone and motion) and its
// images into KQI images.
#pragma once

#include <string>
#include <vector>

#include "model_source.h"
#include "support/kqi_writer.h"
#include "support/kqp_writer.h"

namespace kq::tools {

// The KQP model of `source` (names converted to cp932); false with messages in `errors` when it
// does not fit the format (more than 65 535 vertices, uvs or faces, more than 127 texture files).
bool BuildKqpModel(const ModelSource& source, const std::string& sourceName, testing::KqpModel& model,
                   std::vector<std::string>& errors);

// The pixels of a described image.
testing::KqiImage BuildImage(const SourceImage& image);

}  // namespace kq::tools
