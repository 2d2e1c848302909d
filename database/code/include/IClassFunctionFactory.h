// How the class store of a project gets the function objects of its classes: the language's
// commands make them (interpreted or compiled), above the database module, and install their
// factory here at start-up. Without a factory classes are made without constructor or functions.
#pragma once

#include <cstdint>

#include "nuxo/VString.h"

namespace nuxo {
class VJSONClass;
class VJSONObject;
}  // namespace nuxo
class VZqDatabase;

class IClassFunctionFactory {
public:
    virtual ~IClassFunctionFactory() = default;
    // A new function object (count 1) running the code of that identifier, or null.
    virtual nuxo::VJSONObject* CreateConstructorObject(VZqDatabase* inDatabase, nuxo::VJSONClass* inClass,
                                                       int32_t inCodeID) = 0;
    virtual nuxo::VJSONObject* CreateFunctionObject(VZqDatabase* inDatabase, nuxo::VJSONClass* inClass,
                                                    const nuxo::VString& inName, int32_t inCodeID) = 0;

    // The installed factory (not owned), or null.
    static IClassFunctionFactory* Get();
    static void Set(IClassFunctionFactory* inFactory);
};
