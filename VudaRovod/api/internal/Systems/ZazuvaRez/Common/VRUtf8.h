// UTF-8 well-formedness check shared by the text handling of the client.
#pragma once

#include <string_view>

// True for well-formed UTF-8: shortest forms only, no surrogates, nothing above U+10FFFF.
bool VRIsValidUtf8(std::string_view text);
