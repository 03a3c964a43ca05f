#pragma once

namespace tavrin {

// A host call's result: 0 for success, otherwise an errno value.
using HostStatus = int;

}  // namespace tavrin
