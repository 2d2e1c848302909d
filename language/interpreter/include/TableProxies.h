// The language's way to the tables of the open database. The structure layer sits above the
// language, so it installs the function that finds a table's proxy; until it does, no table
// exists and every look-up answers null.
#pragma once

#include <cstdint>

class VDBZqTableProxy;

using TableProxyFinder = VDBZqTableProxy* (*)(int16_t table);

// Installs the finder (null: no table exists) and returns the one it replaces.
TableProxyFinder SetTableProxyFinder(TableProxyFinder finder);
// The proxy of that table, or null when there is no such table.
VDBZqTableProxy* FindTableProxy(int16_t table);
