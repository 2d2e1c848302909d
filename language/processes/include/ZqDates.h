// Day numbers and comparisons of the language's dates. Days count from 1 January 1904 (day 0),
// both dates taken at midnight UTC; comparisons order by day + 100 x month + 10000 x year, so the
// empty date comes first and two empty dates are equal.
#pragma once

#include "calculs.h"

double ConvertDateToDays(const datum& date);
// The date moved by a number of days (whole days, toward zero; negative goes back). The empty
// date is no day and stays empty, as does a move past the years a date can hold.
datum AddDaysToDate(const datum& date, double days);
bool egald(const datum& a, const datum& b);
bool supd(const datum& a, const datum& b);
bool infd(const datum& a, const datum& b);
bool supstrictd(const datum& a, const datum& b);
bool infstrictd(const datum& a, const datum& b);
