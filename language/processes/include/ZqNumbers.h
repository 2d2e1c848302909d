// Reals written as the language shows them (literals in method text, the String command's plain
// form): whole values as integers, others with 13 significant digits.
#pragma once

#include "nuxo/VString.h"

class ILanguageDatabase;

// The real as text: with `english` the decimal separator is ".", else the first character of the
// current international settings' separator. The database does not change the result.
void strreel(const ILanguageDatabase* database, double value, nuxo::VString& outText, bool english);
