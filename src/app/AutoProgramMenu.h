// While automatic programming runs, the Options menu stays open for its
// "Auto Program" item alone: that item is how the user switches the mode off.
#pragma once

struct TMainControls;

// Every item of the Options menu but "Auto Program" usable, or greyed.
void SetOptionsBesideAutoProgram(TMainControls& controls, bool enabled);
