// Reals written as the language shows them (literals in method text, the String command's plain
// form): whole values as integers, others with 13 significant digits.
#pragma once

#include <atomic>
#include <cstdint>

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
// The default century of two-digit years: century x 65536 + pivot year (0 to 99). With century 0
// (not set) two-digit years fall in 1930 to 2029; otherwise in the 100 years from century x 100 +
// pivot. The command that sets the century writes it; closing the database resets it to 0.
extern std::atomic<int32_t> DefaultCenturyAndPivotYear;

// "YYYY-MM-DDTHH:MM:SS" as written (no zone), or a longer RFC 3339 text (fractions, zones) as its
// local date and time of day. False for anything else.
bool EvalTimeDateT(const nuxo::VString& text, datum& outDate, int32_t& outSeconds);
// Reads a date: the ISO date-time form first, else three runs of digits in the current
// international date order, a year of 0 to 99 placed in the default century's window. The empty
// date when fewer than three numbers are found, all are 0, the month or the day is 0, or a number
// is beyond what a date holds. The day is not checked against the month.
void EvalDate(const nuxo::VString& text, datum& outDate);
// Reads a time of day as seconds: the ISO date-time form first, else up to three runs of digits
// (hours, minutes, seconds), with the afternoon word (or a "p") adding 12 to hours 1 to 11 and an
// "a" or "A" making hour 12 midnight. Hours are not limited. False when the minutes or the seconds
// are above 59 or the sum passes 32 bits (the seconds are then 0 when it passes 32 bits).
bool EvalTime(const nuxo::VString& text, int32_t& outSeconds);
