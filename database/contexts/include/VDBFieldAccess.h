// The access through which method lines read and write the fields of the current records: the
// process contexts install it when the first one is made.
#pragma once

void InstallFieldAccess();
