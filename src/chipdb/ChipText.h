// The text scanners the chip file check and the record reader share.
#pragma once

#include <string>

// The text without any character below 33 or above 127.
std::string TrimSpaces(const std::string& text);

// The next space-separated word of line; line loses everything before the
// space that ended the word (or becomes empty). A control character inside the
// word gives an empty result and leaves line as it was.
std::string ExtractNextWord(std::string& line);

// The next double-quoted name of line; line loses the name, its quotes and the
// blanks after it. Empty when line does not start with a non-empty quoted name.
std::string ExtractItemName(std::string& line);
