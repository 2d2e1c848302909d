// Iterators over the properties of a JSON object: first the names its delegate lists, then its own
// properties. A plain object is walked live and must not gain or lose properties while an iterator
// stands on it; a shared object (or one whose delegate declares it sharable) is walked through a
// snapshot of its names taken at construction, each value read under its locks when reached.
// The object is not owned: the caller keeps it alive for the iterator's life.
#pragma once

#include <vector>

#include "nuxo/VJSONObject.h"
#include "nuxo/VStorageLocker.h"

namespace nuxo {

// May change the value under it. Holds a use of a shared object's locker for its whole life
// (waiting at construction while another task uses it), so the walk is live in both cases.
class VJSONPropertyIterator : public VObject {
public:
    explicit VJSONPropertyIterator(VJSONObject* inObject);
    ~VJSONPropertyIterator() override;
    VJSONPropertyIterator(const VJSONPropertyIterator&) = delete;
    VJSONPropertyIterator& operator=(const VJSONPropertyIterator&) = delete;

    bool IsAtEnd() const { return fNamePosition >= fNames.size() && fPropertyPosition == fObject->_GetProperties().end(); }
    const VString& GetName() const;
    VJSONValue GetValue() const;
    void Next();
    // Stores through SetProperty; on an own property an undefined value is ignored (the property
    // under the iterator is never removed through it), on a delegate's name it removes.
    void SetValue(const VJSONValue& inValue) const;

private:
    VJSONObject* fObject;
    VJSONUser fUser;
    std::vector<VString> fNames;
    size_t fNamePosition = 0;
    VJSONPropertyMap::const_iterator fPropertyPosition;
};

// Reads. Takes the object's locks only while it copies the names of a shared object.
class VJSONPropertyConstIterator : public VObject {
public:
    explicit VJSONPropertyConstIterator(const VJSONObject* inObject);
    ~VJSONPropertyConstIterator() override;
    VJSONPropertyConstIterator(const VJSONPropertyConstIterator&) = delete;
    VJSONPropertyConstIterator& operator=(const VJSONPropertyConstIterator&) = delete;

    bool IsAtEnd() const {
        return fNamePosition >= fNames.size() && (!fLive || fPropertyPosition == fObject->_GetProperties().end());
    }
    const VString& GetName() const;
    VJSONValue GetValue() const;
    void Next();

private:
    const VJSONObject* fObject;
    std::vector<VString> fNames;
    size_t fNamePosition = 0;
    VJSONPropertyMap::const_iterator fPropertyPosition;
    // False for a snapshot: the own names are among fNames and the map is never walked.
    bool fLive = true;
};

// Reads the own properties in the order in which they were first set. inWithDelegateNames decides
// whether the delegate is asked for names at all.
class VJSONPropertyConstOrderedIterator : public VObject {
public:
    VJSONPropertyConstOrderedIterator(const VJSONObject* inObject, bool inWithDelegateNames);
    ~VJSONPropertyConstOrderedIterator() override;
    VJSONPropertyConstOrderedIterator(const VJSONPropertyConstOrderedIterator&) = delete;
    VJSONPropertyConstOrderedIterator& operator=(const VJSONPropertyConstOrderedIterator&) = delete;

    bool IsAtEnd() const { return fNamePosition >= fNames.size() && fEntryPosition >= fEntries.size(); }
    const VString& GetName() const;
    VJSONValue GetValue() const;
    void Next();

private:
    const VJSONObject* fObject;
    std::vector<VString> fNames;
    size_t fNamePosition = 0;
    // Entry i is the own property whose order index is i.
    std::vector<const VJSONPropertyMap::value_type*> fEntries;
    size_t fEntryPosition = 0;
};

}  // namespace nuxo
