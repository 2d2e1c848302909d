// A set of records of one table: one bit per record id, within a size (the number of ids it
// covers). Sets are values: they do not follow later changes of the table.
#pragma once

#include <cstdint>
#include <vector>

#include "dbzq/DBZqTypes.h"
#include "nuxo/IRefCountable.h"

class CDBZqSet : public nuxo::IRefCountable {
public:
    virtual CDBZqTable* GetTable() const = 0;

    virtual int32_t CountRecords() const = 0;
    virtual bool IsOn(DBZqRecordID inID) const = 0;
    // The first member at or after inFrom (0: the first member), or -1.
    virtual DBZqRecordID FindNextRecord(DBZqRecordID inFrom) const = 0;
    // Turning a bit on beyond the size grows the set; turning it off there changes nothing.
    virtual nuxo::VError SetRecord(DBZqRecordID inID, bool inOn) = 0;
    // Every bit within the size.
    virtual void SetAll(bool inOn) = 0;

    // In place, with a set of the same table (1001 otherwise): this AND other, this OR other,
    // this AND NOT other.
    virtual nuxo::VError And(const CDBZqSet& inOther) = 0;
    virtual nuxo::VError Or(const CDBZqSet& inOther) = 0;
    virtual nuxo::VError Minus(const CDBZqSet& inOther) = 0;

    virtual int32_t GetSize() const = 0;
    // Bits beyond a smaller size are dropped; a larger size adds bits off.
    virtual nuxo::VError Resize(int32_t inSize) = 0;
    // Flips every bit within the size.
    virtual void Invert() = 0;
    // Frees trailing storage; the content stays.
    virtual void TidyUp() = 0;
    virtual nuxo::VError CopyFrom(const CDBZqSet& inOther) = 0;
    virtual CDBZqSet* Clone() const = 0;
    // The members in ascending order, as a new selection.
    virtual CDBZqSelection* NewSelection() const = 0;
    // Replaces the content. Negative ids give 1001 and change nothing.
    virtual nuxo::VError FillWithIDs(const std::vector<DBZqRecordID>& inIDs) = 0;
    // Bit i of byte i / 8 (least significant first) stands for id i.
    virtual nuxo::VError FillWithBits(const uint8_t* inBits, int32_t inSize) = 0;

    // The stream form the engine reads back with CDBZqBase::ReadSetFromStream.
    virtual nuxo::VError WriteToStream(nuxo::VStream& ioStream) const = 0;
    // Before a set of locked records is published: nothing to do here.
    virtual void PrepareAsLockedSet() = 0;
};
