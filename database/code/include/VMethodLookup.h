// Finding what a method path or an attribute names among the open database's objects.
#pragma once

#include "nuxo/VString.h"

class VDBZqTableProxy;
class VZqDatabase;

// The first table of the host, in number order, whose name equals the name without regard to
// diacritics; none when that table is trashed, when none matches, or without host.
VDBZqTableProxy* FindTable(const VZqDatabase* inHost, const nuxo::VString& inName);
