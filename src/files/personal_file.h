#pragma once

#include <string>

namespace tavrin {

// The personal file of a data directory: "c:\tavrin\" gives "c:\tavrin\personal.dat". The daily
// page lists it and the add mode appends to it, so both name it here.
inline std::string personalFileName(const std::string& dataDir) { return dataDir + "personal.dat"; }

}  // namespace tavrin
