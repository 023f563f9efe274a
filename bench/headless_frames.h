// A session run on the headless device, every frame kept with the step it
// belongs to: the frames the terminal device is given for the same keys.
#pragma once

#include <string>
#include <vector>

#include "sessions.h"
#include "terminal_cost.h"

namespace zor::bench {

struct StepFrames {
    Millis start = 0;  // virtual time the step's keys were given
    std::vector<Frame> frames;
    std::vector<Millis> times;
    std::string lastRow25;  // the help line when the step ended, for checking a script
};

// Runs the program from start-up on a copy of the data in `dataDir`;
// throws when the script and the program part ways.
std::vector<StepFrames> RunHeadless(const Session& session, const std::string& dataDir);

}  // namespace zor::bench
