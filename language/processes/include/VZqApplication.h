// What the language asks of the application: whether the program runs headless, and the log
// line for a dialog that headless running did not show. The application sets the headless answer
// at start-up, before the dictionary builds its jump tables (which read it once).
#pragma once

#include "nuxo/VString.h"

class VDBLanguageContext;

class VZqApplication {
public:
    static bool IsHeadLess();
    static void SetHeadLess(bool headless);

    // Headless: one entry in the program's log, the text in parentheses ("(Intercepted dialog)"
    // for an empty text), at level 6 (error) when `asError` and 5 (warning) otherwise. Not
    // headless: nothing.
    static void LogInterceptedDialog(VDBLanguageContext* context, const nuxo::VString& text, bool asError);
};
