// Database parameters: the run-time options of the session that the language reads and changes by
// selector number (handled here for a stand-alone database, or sent to the server by a client as
// request 71), and the scheduler values kept in the settings, one packed setting per mode.
#pragma once

#include <cstdint>
#include <vector>

#include "nuxo/VString.h"

namespace nuxo {
class VPreferences;
class VStream;
}  // namespace nuxo
class VDBLanguageContext;
class VZqDatabase;
class CPseudoResContainer;

// Client request 71.
constexpr int32_t kRequestGetSetDBParam = 71;

// Modes of the scheduler settings: 1 stand-alone, 2 server, 3 remote client; bit 15 set means the
// mode this program runs in.
constexpr int32_t kSchedulerModeStandAlone = 1;
constexpr int32_t kSchedulerModeServer = 2;
constexpr int32_t kSchedulerModeRemote = 3;

// Reads or writes the selector's parameter in the database's session; for a read, the value. The
// unknown flag (cleared first) is set for a selector this program does not know. Without a host
// application database: 0.
int32_t GetSetDBParam(int16_t inTable, int32_t inSelector, bool inSet, int32_t inValue, bool* outUnknown,
                      nuxo::VString* ioText, VZqDatabase* inDatabase, VDBLanguageContext* inContext);
// The selectors this program knows: none yet (each selector's handling comes with the parameter
// selectors); every one is unknown, and 0.
int32_t GetSetDBParam_local(int16_t inTable, int32_t inSelector, bool inSet, int32_t inValue, bool* outUnknown,
                            nuxo::VString* ioText, VZqDatabase* inDatabase, VDBLanguageContext* inContext);
// Request 71's payload: the set flag (one byte), the table number (2 bytes), the selector and the
// value (4 bytes each), each in the stream's byte order. 11 bytes.
void WriteGetSetDBParamRequest(nuxo::VStream& ioStream, int16_t inTable, int32_t inSelector, bool inSet,
                               int32_t inValue);
// Sends request 71 through the calling process's client connection; the server's answer, or 0 when
// it cannot be sent (no client connection exists in this program yet).
int32_t SendGetSetDBParamRequest(int16_t inTable, int32_t inSelector, bool inSet, int32_t inValue);

// The three scheduler values of the mode: the standard ones of mode 1, then, with settings and a
// known mode, those the mode's packed setting gives.
void LoadSchedulerValues(const VZqDatabase* inDatabase, int32_t inMode, int16_t& outBusyInterval,
                         int16_t& outBusyWait, int16_t& outIdleWait);
void LoadSchedulerValues(const nuxo::VPreferences* inSettings, int32_t inMode, bool inClient,
                         int16_t& outBusyInterval, int16_t& outBusyWait, int16_t& outIdleWait);
// Stores the values packed as the mode's setting; false for an unknown mode or without settings.
bool SaveSchedulerValues(nuxo::VPreferences* ioSettings, int32_t inMode, bool inClient, int16_t inBusyInterval,
                         int16_t inBusyWait, int16_t inIdleWait);
// An older structure's scheduler resources 'schd' 1 to 3 as the three modes' settings (-2 for a
// missing resource, one too short to hold its three values included).
void ConvertSchedulerValuesToV12(CPseudoResContainer* inContainer, nuxo::VPreferences* ioSettings);
// The packed setting of one 'schd' resource's bytes (big-endian 16-bit values): the slice count,
// then the percentages that become the high bytes of the third and of the second value.
int32_t ConvertSchedulerResource(const void* inBytes, size_t inSize);
