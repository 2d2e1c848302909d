// The language's way to the tables of the open database: the table proxy of a number. The
// structure layer registers the proxies of the tables it opens; until it does, no table exists
// and every look-up answers null.
#pragma once

#include <cstdint>

class VDBZqTableProxy;

// The proxy of that table, or null when there is no such table.
VDBZqTableProxy* GetCritHandle(int16_t table);
// Makes the proxy the table's (null forgets the table).
void SetTableProxy(int16_t table, VDBZqTableProxy* proxy);
