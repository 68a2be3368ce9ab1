#pragma once
// The console's page, script and style sheet, built into the program from console/ in this folder.
#include <string_view>

extern const std::string_view CONSOLE_HTML;
extern const std::string_view CONSOLE_JS;
extern const std::string_view CONSOLE_CSS;
