// The stream form of language values: the buffer form kind for kind, in the stream's byte order,
// as the language stores variables in blobs (after a 4-byte tag that gives the byte order).
// Results are base-library error codes: 0, 'nuxo' 100 memory, 'nuxo' 3 a kind or pointer that
// cannot be written, 'nuxo' 1 a pointer that cannot be resolved without a context, 'nuxo' 203 data
// that cannot be decoded (a count or size larger than what is left, a damaged row or width), or the
// stream's own error. A value read with an error is erased.
#pragma once

#include <cstdint>

#include "calculs.h"
#include "nuxo/VStream.h"

class VDBLanguageContext;

// The tag of a variable stored in a blob, written as a 32-bit integer with swapping off: the bytes
// "RVLB". A reader opening with it (VStream::OpenReading(kValueBlobTag)) finds "BLVR" in a blob of
// the other byte order and turns swapping on.
constexpr uint32_t kValueBlobTag = 0x424C5652;

// The stream must be open for writing; the context is needed only for variable pointers.
nuxo::VError WriteChampVarToStream(nuxo::VStream* stream, const champvar* value, VDBLanguageContext* context);
// Reads into a record that holds nothing the caller still owns. Without a context a variable
// pointer reads as a null pointer.
nuxo::VError ReadChampVarFromStream(nuxo::VStream* stream, champvar* value, VDBLanguageContext* context);
