#pragma once
// What the stand-ins' COM local servers share: registration of the class
// under LocalServer32, and a process that serves its class object until the
// last object, window and background job is gone.
#include <windows.h>
#include <objbase.h>

namespace vd::stand_in {

// Writes (add) or removes HKCR\CLSID\<class>\LocalServer32 = this program.
HRESULT RegisterLocalServer(const char* classText, const char* displayName, bool add);

// Everything that keeps the process alive holds one lock: objects, windows,
// downloads. Safe from any thread; 2 s after the last unlock (unless a new
// lock came) the message loop ends, revokes the class object and serves what
// already arrived.
void LockServer();
void UnlockServer();

// Registers the class object and runs the message loop until the last lock
// is gone. A process that nobody connects to ends after 60 s. Returns the
// exit code.
int ServeClassObject(REFCLSID clsid, IUnknown* classObject);

// A stand-in's whole entry: "/RegServer" and "/UnregServer" answer the
// registration's result; anything else serves the class object (made by
// `makeClassObject` inside the program's apartment) as ServeClassObject does.
// With `typeLibrary`, the type library embedded in the program (resource 1)
// is registered and removed with the class: its automation interfaces then
// cross processes by the system's type-library marshalling.
int RunLocalServerProgram(const char* classText, REFCLSID clsid, const char* displayName,
                          IUnknown* (*makeClassObject)(), bool typeLibrary = false);

// "RegServer", "UnregServer" or nothing: the option of argv[i] after "-" or "/".
const char* OptionOf(const char* argument);

}  // namespace vd::stand_in
