// Reals written as the language shows them (literals in method text, the String command's plain
// form): whole values as integers, others with 13 significant digits.
#pragma once

#include "calculs.h"
#include "nuxo/VString.h"

class ILanguageDatabase;

// The real as text: with `english` the decimal separator is ".", else the first character of the
// current international settings' separator. The database does not change the result.
void strreel(const ILanguageDatabase* database, double value, nuxo::VString& outText, bool english);

// Reads a real from the text: leading decoration is skipped, thousands separators and other
// characters between the digits are ignored, a "-" after the digits ends the number. A decimal
// character of 0 means the current international settings' separator. 0 for a text without digits.
double EvalReal(const nuxo::VString& text, nuxo::UniChar decimal);
// Reads a date from three runs of digits in the current international date order; a two-digit
// year falls in 1930 to 2029. The empty date when fewer than three numbers are found or all are 0.
void EvalDate(const nuxo::VString& text, datum& outDate);
