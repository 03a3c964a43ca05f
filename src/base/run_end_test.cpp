#include "base/run_end.h"

#include <gtest/gtest.h>

namespace tavrin {
namespace {

TEST(EndRunTest, EndRunUnwindsWithRunEnded) { EXPECT_THROW(endRun(), RunEnded); }

}  // namespace
}  // namespace tavrin
