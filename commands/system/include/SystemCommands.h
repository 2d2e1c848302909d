// The system commands: their functions, and their entry into the dictionary's table.
#pragma once

#include "runtimezqLink.h"

// Puts the functions into the dictionary's table; called before the dictionary's Init.
void InstallSystemCommands();

// Log event (667): a message to one of the program's logs.
void do_logevent(runtimezqLink* link);
