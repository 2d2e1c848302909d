// The language's core commands that live above the language: their functions, and their entry
// into the dictionary's table.
#pragma once

#include "runtimezqLink.h"

// Puts the functions into the dictionary's table; called before the dictionary's Init.
void InstallLanguageCommands();

// String (10): a value as text.
void do_chaine(runtimezqLink* link);
