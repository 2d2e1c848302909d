// The first language process of each pass of the main loop.
#pragma once

class VZqTaskConcrete;
namespace nuxo {
class IRefCountable;
}

// Takes the start-up parameters held for this pass, opens what they name and runs the database,
// then tells the main loop it is done and waits until the shutdown lets it end. The parameter
// object is not used.
void premieretache(VZqTaskConcrete* inProcess, nuxo::IRefCountable* inParam);
