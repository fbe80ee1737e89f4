// Text from files, names and the board may hold escape sequences that would
// drive a terminal or a spreadsheet: what is shown or logged has none.
#pragma once

#include <string>

// C0 controls, DEL and the C1 controls in their UTF-8 form (C2 80 to C2 9F)
// become "?"; with keepBreaks, CR and LF each become "\n" and tabs stay.
std::string PrintableText(const std::string& text, bool keepBreaks);
