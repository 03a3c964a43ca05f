#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "console/console_screen.h"
#include "features/random_generator.h"
#include "files/data_file.h"
#include "files/error_trap.h"

namespace tavrin {

// The rotation state file, opened by its bare name so that it lies in the current directory.
inline constexpr char kRotationFileName[] = "tt.log";
// The choice text that asks for a random list.
inline constexpr char kRandomChoice[] = "RR";

// The longest choice text taken from the rotation state file; the rest of a longer first item is
// never read. Real values are a few characters ("16", "7.9", "RR").
inline constexpr std::size_t kLongestChoiceText = 255;

// The choice text stored in the rotation state file: its first item, at most kLongestChoiceText
// bytes of it. A file that does not exist is created holding 1 and read again, once. Every
// failure is taken here: none reaches the handler armed in `trap`, which stays armed. A file that
// is there but yields no item (an empty one), or a missing one that cannot be created or then
// read, gives "1": the run goes on as though the file held 1. A file that is there but cannot be
// opened or read (EACCES, EIO) is left as it is and gives nullopt: the run goes on as though it
// held 1 and must not replace it, so the rotation keeps its place for when the fault is gone.
// Never ends the run and never leaves the file open.
std::optional<std::string> readRotationState(DataFile& files, ErrorTrap& trap);

// The list for a choice text, 0 to 16 (0: no list): the integer part, rounded down, of the text's
// numeric value; a value below 0 or above 16 gives 1. Exactly "RR" (worth 0) gives
// int(r * 15) + 1, 1 to 15, from one draw r of `random`; nothing else draws.
int chooseFeatureIndex(const std::string& choiceText, RandomGenerator& random);

// The list that comes after `featureIndex` (0 to 16): one more, with 17 wrapping to 1.
int nextFeatureIndex(int featureIndex);

// Replaces the rotation state file with one number line holding `successor`. Returns false when
// the file cannot be created or written; the old file is then left whole and nothing is shown.
// A failure here never reaches the handler armed in `trap` by an earlier step (the daily page's
// would blame the personal file); that handler stays armed.
bool writeRotationState(DataFile& files, ErrorTrap& trap, int successor);

// The closing step of a normal run: colours 14 on 1 and a cleared screen; the list chosen from
// `featureSelector` when there is one, otherwise from the rotation state file; that list
// shown; its successor stored (unless the state file is there but could not be read); the shared
// pause; colours 7 on 0. Returns, as the last step of a run: a normal end needs no unwinding, and
// the first exception of a process costs the C++ runtime a set-up of its own.
void runFeatureRotation(ConsoleScreen& screen, DataFile& files, ErrorTrap& trap,
                        RandomGenerator& random, const std::optional<std::string>& featureSelector);

}  // namespace tavrin
