// Reading what the server sends back for the set and named-selection requests. Replies are outside
// input: every integer is read at its exact width only when that many bytes are left, and set and
// selection content goes through the engine's checked readers.
#pragma once

#include <cstdint>

#include "nuxo/VRefPtr.h"
#include "nuxo/VStream.h"

class CDBZqSelection;
class CDBZqSet;
class VDBLanguageContext;

class VReplyReader {
public:
    explicit VReplyReader(nuxo::VStream& ioStream) : fStream(ioStream) {}

    // False (the value untouched) when the reply ends before it or cannot be read.
    template <class T>
    bool Read(T& outValue) {
        if (fStream.GetLastError() != nuxo::VE_OK || fStream.GetBytesLeft() < int64_t(sizeof(T))) return false;
        T value{};
        if (fStream.Get(&value) != nuxo::VE_OK) return false;
        outValue = value;
        return true;
    }
    // A set or a selection of the process's table of that number; null for an unknown table or
    // unreadable content.
    nuxo::VRefPtr<CDBZqSet> ReadSet(VDBLanguageContext* inContext, int16_t inTable);
    nuxo::VRefPtr<CDBZqSelection> ReadSelection(VDBLanguageContext* inContext, int16_t inTable);

    nuxo::VStream& GetStream() { return fStream; }

private:
    nuxo::VStream& fStream;
};

// The reply of a "use" request: table number (16), position (32) and the selection, which the
// table's context installs as its current selection. 0, or -1 when it cannot be installed.
int16_t InstallReplySelection(VDBLanguageContext* inContext, nuxo::VStream& ioReply, bool inGoTo, int16_t* outTable,
                              int32_t* outPosition);
