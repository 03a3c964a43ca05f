#pragma once

#include <string>
#include <string_view>

namespace tavrin {

// Writes "tavrin: " and `message` as one line on standard error; a failure there is ignored, as
// there is nowhere left to say it.
void reportOnStandardError(std::string_view message);

// The line that reports a failed write to standard output, from its errno value:
// "write error: No space left on device".
std::string writeErrorMessage(int error);

// Writes all of `text` to standard output. Gives the exit status: 0 when it was written or the
// reader went away (EPIPE), otherwise 1 after saying why on standard error.
int printToStandardOutput(std::string_view text);

}  // namespace tavrin
