// The data-pad function class objects: DataPadFuncClassBase, what every data-pad function
// class answers from its construction record (DataPadFunctionDescriptor), and
// SpikeDataPadClass, one of the module's 80 functions, which names and describes itself from
// the module's texts once an analysis document is found for the host, opens the options
// dialog and makes the items of the host's cells. DataPadClasses() builds the module's 80 on
// its first call; the class objects live until the module unloads, linked into the
// class-object list.
//
//   const Neuvane::DataPadClassSet& set = Neuvane::DataPadClasses(module);
//   set.classes[12]->CreateFunction2(host, 0, 0, 0, &item);
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/qmk_string.h"
#include "framework/com_object_root.h"
#include "module/class_object_list.h"
#include "sdk/data_pad.h"

namespace Neuvane {

// DataPadFunctionDescriptor: the construction record of one class object; texts from the
// module's string table (id 0: empty), brand words applied.
struct DataPadFunctionDescriptor {
  DataPadFunctionDescriptor(const GUID* messageClass, int32_t index, int32_t ignored,
                            int32_t number, HMODULE module, unsigned nameId,
                            unsigned descriptionId, unsigned shortNameId,
                            unsigned shortestNameId, uint32_t flagsLow, uint32_t flagsHigh);

  const GUID* messageClass;
  int32_t index;  // feeds the type id
  QMK::String className;
  QMK::String name;
  int32_t number;
  QMK::String shortName;
  QMK::String shortestName;
  QMK::String description;
  int64_t flags;
  uint32_t typeIdCache = 0;  // filled once its high 16 bits are set
};

// DataPadGroupInfo: the data-pad group all of the module's functions belong to.
struct DataPadGroupInfo {
  QMK::String name;
  int32_t number;
};
// The module's group, "Neuvane" with number 3000.
const DataPadGroupInfo& NeuvaneDataPadGroup();

// MsgIdRef: a message id by its family and index.
struct MsgIdRef {
  const GUID* guid;
  int32_t index;
};
// The message by which the host is told that data-pad values changed: {data-pad class, 0}.
inline constexpr MsgIdRef kDataPadUpdateMessage{&kDataPadMessageClass, 0};

class DataPadFuncClassBase : public IDataPadFunctionClass2,
                             public ZEBClassObject,
                             public QMK::CComObjectRoot {
 public:
  // Links itself at the head of the class-object list; the count starts at 0.
  DataPadFuncClassBase(const MsgIdRef& updateMessage, const DataPadFunctionDescriptor& descriptor);
  ~DataPadFuncClassBase() override = default;

  IZEBClassObject* GetClassObject() override { return static_cast<IDataPadFunctionClass2*>(this); }

  HRESULT QueryInterface(REFIID iid, void** out) override;
  // The count goes up and down; a class object in static storage is never deleted.
  ULONG AddRef() override { return InternalAddRef(); }
  ULONG Release() override { return InternalReleaseStatic(); }

  // IZEBClassObject
  // GetTypeId(): (class number of the message class << 16) | (2 × index), asked once.
  HRESULT GetTypeId(uint32_t* out) override;
  HRESULT GetCategory(const GUID** out) override;
  // GetName(): the descriptor's className; a null out does nothing.
  HRESULT GetName(BSTR* out) override;
  HRESULT IsCategory(const GUID* category) override;
  // IDataPadFunctionClass
  HRESULT GetGroupName(IUnknown* host, IQMKString** out) override;
  HRESULT GetGroupNumber(IUnknown* host, int32_t* out) override;
  HRESULT GetFunctionName(IUnknown* host, IQMKString** out) override;
  HRESULT GetNumber(IUnknown* host, int32_t* out) override;
  HRESULT GetDescription(IUnknown* host, IQMKString** out) override;
  HRESULT GetFlags(IUnknown* host, int64_t* out) override;
  HRESULT GetReserved(uint32_t reserved1, uint32_t reserved2, int64_t* out) override;
  // ShowOptions(): none here: out 0, E_NOTIMPL.
  HRESULT ShowOptions(uint32_t reserved1, IUnknown* host, uint32_t reserved2, uint32_t reserved3,
                      uint32_t reserved4, int32_t* out) override;
  // CreateFunction2(): CreateFunction; the last argument is not used.
  HRESULT CreateFunction2(IUnknown* host, int32_t channel, uint32_t reserved1, uint32_t reserved2,
                          IDataPadFunction** out) override;

  // TypeId(): GetTypeId's value; 0 while the message-id service cannot give the class number.
  uint32_t TypeId();
  // UpdateMessageId(): the update message's id, asked once; 0 while it cannot be had.
  uint32_t UpdateMessageId();
  const DataPadFunctionDescriptor& Descriptor() const { return descriptor_; }

 private:
  MsgIdRef updateMessage_;
  QMK::String groupName_;
  int32_t groupNumber_;
  uint32_t updateIdCache_ = 0;
  DataPadFunctionDescriptor descriptor_;
};

class SpikeDataPadClass final : public DataPadFuncClassBase {
 public:
  SpikeDataPadClass(const MsgIdRef& updateMessage, const DataPadFunctionDescriptor& descriptor,
                    int32_t functionNumber);

  // GetFunctionName(), GetDescription(): the function's own text once an analysis document
  // is found for host; *out left as it was otherwise. S_OK either way.
  HRESULT GetFunctionName(IUnknown* host, IQMKString** out) override;
  HRESULT GetDescription(IUnknown* host, IQMKString** out) override;
  // ShowOptions(): the options dialog over the host's analysis document (when found); out
  // left as it was; S_OK whatever the user did.
  HRESULT ShowOptions(uint32_t reserved1, IUnknown* host, uint32_t reserved2, uint32_t reserved3,
                      uint32_t reserved4, int32_t* out) override;
  // CreateFunction(): *out a new SpikeDataPadItem of host's cell with one reference; E_FAIL
  // (*out null) without a host object.
  HRESULT CreateFunction(IUnknown* host, int32_t channel, uint32_t reserved,
                         IDataPadFunction** out) override;

  int32_t FunctionNumber() const { return functionNumber_; }

 private:
  int32_t functionNumber_;
};

// DataPadClassSet: the module's 80 descriptors and class objects, function n at index n.
struct DataPadClassSet {
  std::vector<DataPadFunctionDescriptor> descriptors;
  std::vector<std::unique_ptr<SpikeDataPadClass>> classes;
};

// DataPadClasses(): on the first call, the 80 descriptors (texts of module) and then the 80
// class objects, each pushed at the head of the class-object list; later calls give the same
// set, whatever module they name. Kept until the module unloads.
const DataPadClassSet& DataPadClasses(HMODULE module);

}  // namespace Neuvane
