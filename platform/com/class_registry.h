// The process's class-object registry (CoRegisterClassObject, CoGetClassObject) and the
// OLE initialisation count per thread.
#pragma once

#include "platform/com/unknown.h"

constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;
constexpr DWORD CLSCTX_LOCAL_SERVER = 0x4;
constexpr DWORD CLSCTX_ALL = 0x17;
constexpr DWORD REGCLS_SINGLEUSE = 0;
constexpr DWORD REGCLS_MULTIPLEUSE = 1;

// Registers a class object (one reference kept) and gives back a cookie for revoking it.
// E_INVALIDARG for a null object or cookie, or a context of 0 (it could never be found).
HRESULT CoRegisterClassObject(REFCLSID clsid, IUnknown* object, DWORD context, DWORD flags,
                              DWORD* cookie);
HRESULT CoRevokeClassObject(DWORD cookie);
// The newest registration under clsid whose context shares a bit with the asked context,
// queried for iid; REGDB_E_CLASSNOTREG when there is none.
HRESULT CoGetClassObject(REFCLSID clsid, DWORD context, void* reserved, REFIID iid, void** out);
HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid, void** out);

// S_OK the first time on a thread, S_FALSE after; balanced by OleUninitialize.
HRESULT OleInitialize(void* reserved);
void OleUninitialize();
HRESULT CoInitialize(void* reserved);
void CoUninitialize();

namespace platform {
// Number of OleInitialize calls on this thread not yet balanced; for tests.
int OleInitializeDepth();
}  // namespace platform
