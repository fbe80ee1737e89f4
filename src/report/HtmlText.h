// Text from a log or a database on a web page: it is outside input, so it
// goes out as text and never as markup.
#pragma once

#include <string>

// Valid UTF-8 (a byte that is not becomes U+FFFD), without control bytes,
// with & < > " ' as character references: safe in an element and in a
// quoted attribute.
std::string HtmlText(const std::string& text);
