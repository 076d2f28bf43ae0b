// PersistStreamSettings<D>: the analysis document's IPersistStreamInit, through which the host
// stores the document's settings in the recording document. It lives inside its document,
// which owns it: AddRef and Release count nothing and never delete. The stream itself is
// the document's (D::SaveSettingsStream, D::LoadSettingsStream, settings_stream.h).
#pragma once

#include <cstdint>

#include "framework/com_object_root.h"
#include "platform/com/persist.h"

template <class D>
class PersistStreamSettings final : public IPersistStreamInit {
 public:
  explicit PersistStreamSettings(D* document) : owner(document) {}
  PersistStreamSettings(const PersistStreamSettings&) = delete;
  PersistStreamSettings& operator=(const PersistStreamSettings&) = delete;

  // Only IUnknown and IPersistStreamInit: a host that asks for IPersist is refused.
  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (iid != IUnknown::kIid && iid != IPersistStreamInit::kIid) return E_NOINTERFACE;
    *out = static_cast<IPersistStreamInit*>(this);
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }

  HRESULT GetClassID(CLSID* out) override {
    if (!out) return E_POINTER;
    *out = D::kClassGuid;
    return S_OK;
  }
  HRESULT IsDirty() override { return owner->modified ? S_OK : S_FALSE; }
  // Load(): the settings are the host's from now on, whatever the stream holds. An error
  // answer (a stream cut short, a damaged string) keeps what was read before it.
  HRESULT Load(IStream* stream) override {
    loaded = true;
    try {
      return owner->LoadSettingsStream(stream);
    } catch (...) {
      return QMK::HResultFromException();
    }
  }
  // Save(): an error answer when any byte failed to reach the stream; the document then
  // stays modified, so the host cannot take the settings for saved.
  HRESULT Save(IStream* stream, BOOL clearDirty) override {
    try {
      return owner->SaveSettingsStream(stream, clearDirty != FALSE);
    } catch (...) {
      return QMK::HResultFromException();
    }
  }
  HRESULT GetSizeMax(ULARGE_INTEGER*) override { return E_NOTIMPL; }
  // InitNew(): new default settings and an empty spike store, once the settings are the
  // host's (handed over or loaded); S_FALSE and nothing changed before that.
  HRESULT InitNew() override {
    if (!owner->registeredWithHost && !loaded) return S_FALSE;
    try {
      owner->InitNewSettings();
      return S_OK;
    } catch (...) {
      return QMK::HResultFromException();
    }
  }

  // The base's count: starts at 1 and is not used.
  int32_t refCount = 1;
  D* owner;
  // The host loaded settings into the document.
  bool loaded = false;
};
