// The alerts and confirmations the opening of a database shows, over the system's user alerts:
// headless, the alert is a log line and a confirmation is refused (nobody can answer it).
#pragma once

#include <cstdint>

#include "nuxo/VString.h"

// The localized item of a message list, or "<list>/<item>" when it has no text.
nuxo::VString MessageListText(int32_t inList, int32_t inItem);
// A stop alert; returns when dismissed.
void attention(const nuxo::VString& inText);
void attention(int32_t inList, int32_t inItem);
// An OK/Cancel confirmation; true for OK.
bool daccord(const nuxo::VString& inText);
bool daccord(int32_t inList, int32_t inItem);
