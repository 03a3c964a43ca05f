#pragma once

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/ascii_text.h"
#include "host/environment.h"
#include "host/file_system.h"
#include "host/host_status.h"
#include "host/key.h"
#include "host/screen_image.h"
#include "host/terminal.h"

namespace tavrin {

// Everything the program needs from the operating system. Paths given to the file calls are host
// paths; the program's own DOS-style names are mapped onto them above this seam.
class Host : public Environment, public FileSystem, public Terminal {
 public:
  ~Host() override = default;
};

}  // namespace tavrin
