// Playing a program on a screen: the player's loop of runs.
//
// The program is surveyed first by a free run (a few milliseconds), which
// gives the run's length and where its pictures are. Then it runs on a
// paced clock over the host's wall clock, showing on the screen and taking
// the person's commands. A seek backwards ends the run and starts the
// program again, running free up to the moment; with loop on, the end of a
// run starts the next. The screen outlives them all.
#pragma once

#include <string>

#include "machine/machine.h"
#include "machine/player.h"
#include "machine/program.h"
#include "machine/screen.h"

namespace platform {

// Runs `entry` start to end on a virtual clock, with a display that always
// opens and shows nothing, and its console discarded.
RunFacts SurveyProgram(const std::string& name, ProgramEntry entry);

// Plays `entry` on `screen` until a run ends without a loop, or is ended:
// returns that run's exit status. `base` supplies the program's name and
// console; its clock and display are set here. `player.facts` must be the
// program's (SurveyProgram); its other fields are where to start.
int PlayProgram(ProgramEntry entry, const MachineConfig& base, Clock& wall, Screen& screen, Player& player);

}  // namespace platform
