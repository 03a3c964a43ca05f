#include "features/feature_rotation.h"

#include <cmath>
#include <optional>

#include "base/number_text.h"
#include "console/palette.h"
#include "features/feature_catalogue.h"

namespace tavrin {
namespace {

constexpr int kLowestIndex = 0;
constexpr int kHighestIndex = kFeatureCount;
// What an index out of range becomes, and what a missing or unusable state file stands for.
constexpr int kReplacementIndex = 1;
constexpr float kRandomRange = 15.0f;
constexpr int kWrapIndex = kFeatureCount + 1;

// The page's colours while the list shows, and what the terminal is left with after the run.
constexpr int kListForeground = palette::kYellow;
constexpr int kListBackground = palette::kBlue;
constexpr int kEndForeground = palette::kLightGrey;
constexpr int kEndBackground = palette::kBlack;

// Writes the state file afresh as one number line holding `index`. False when it cannot be
// written; nothing open is left behind either way. A failure is taken here, out of the trap's
// way: the handler armed before may be the daily page's, which would blame the personal file.
bool writeStateLine(DataFile& files, ErrorTrap& trap, int index) {
  try {
    trap.runWithoutTrap([&] {
      files.openDataFile(kRotationFileName, FileMode::kWriting);
      files.writeNumberLine(static_cast<float>(index));
      files.closeDataFile();
    });
    return true;
  } catch (const StepFailure&) {
    files.closeAllFilesQuietly();
    return false;
  }
}

// Whether a failure says the state file is not there, rather than that it cannot be read.
bool isMissing(FailureKind kind) {
  return kind == FailureKind::kFileNotFound || kind == FailureKind::kPathNotFound;
}

}  // namespace

std::optional<std::string> readRotationState(DataFile& files, ErrorTrap& trap) {
  for (bool created = false;; created = true) {
    try {
      return trap.runWithoutTrap([&] {
        files.openDataFile(kRotationFileName, FileMode::kReading);
        std::string choiceText = files.readTextItem(kLongestChoiceText);
        files.closeDataFile();
        return choiceText;
      });
    } catch (const StepFailure& failure) {
      // A missing state file is what the first run in a directory meets, and no fault: the
      // recovery below makes it. So every failure of this step is taken here, and none reaches
      // the handler armed before (the daily page's, which would blame the personal file).
      files.closeAllFilesQuietly();
      // Only a file that is not there is made, and only once: one that is there holds the
      // rotation's place even when a fault keeps it from being read now, so it is left for a
      // later run. An empty file has no place to keep.
      if (created || !isMissing(failure.kind())) {
        const bool placeKept = !created && failure.kind() != FailureKind::kInputPastEndOfFile;
        if (placeKept) return std::nullopt;
        return std::to_string(kReplacementIndex);
      }
    }
    // A missing state file is made as the recovery leaves it, holding 1. One that cannot be made
    // only costs the rotation its place: go on as though it held 1 rather than stopping the run
    // with a failure report.
    if (!writeStateLine(files, trap, kReplacementIndex)) return std::to_string(kReplacementIndex);
  }
}

int chooseFeatureIndex(const std::string& choiceText, RandomGenerator& random) {
  const float wholePart = std::floor(numericValue(choiceText));
  // Written so that a value that is not a number at all also takes the replacement.
  int featureIndex = (wholePart >= static_cast<float>(kLowestIndex) &&
                      wholePart <= static_cast<float>(kHighestIndex))
                         ? static_cast<int>(wholePart)
                         : kReplacementIndex;
  if (featureIndex == 0 && choiceText == kRandomChoice) {
    featureIndex = static_cast<int>(random.draw() * kRandomRange) + 1;
  }
  return featureIndex;
}

int nextFeatureIndex(int featureIndex) {
  const int successor = featureIndex + 1;
  return successor == kWrapIndex ? kReplacementIndex : successor;
}

bool writeRotationState(DataFile& files, ErrorTrap& trap, int successor) {
  // A failure comes back here, and the run still ends normally.
  return writeStateLine(files, trap, successor);
}

void runFeatureRotation(ConsoleScreen& screen, DataFile& files, ErrorTrap& trap,
                        RandomGenerator& random,
                        const std::optional<std::string>& featureSelector) {
  screen.setColors(kListForeground, kListBackground);
  screen.clearScreen();
  const std::optional<std::string> choiceText =
      featureSelector ? featureSelector : readRotationState(files, trap);
  const int featureIndex =
      chooseFeatureIndex(choiceText.value_or(std::to_string(kReplacementIndex)), random);
  showFeature(screen, featureIndex);
  // Stored before the pause, so a run broken off at the prompt has kept its place. A state file
  // that cannot be written leaves the old one whole; the list has been shown all the same.
  if (choiceText) writeRotationState(files, trap, nextFeatureIndex(featureIndex));
  screen.pressAnyKey();
  screen.setColors(kEndForeground, kEndBackground);
}

}  // namespace tavrin
