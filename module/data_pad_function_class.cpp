/*
 * Presents the module's data-pad functions to the host as a fixed set of class objects, one for
 * each function number. The base class answers identity, group, number and flags from a descriptor
 * filled with placeholder texts, and works out its message ids when they are first needed.
 * SpikeDataPadClass replaces the texts with ones looked up by function number, provided a spike
 * document can be found from the host object passed in, and makes the items that do the work.
 * DataPadClasses builds descriptors and classes together on its first call and hands out the same
 * set afterwards.
 */
#include "module/data_pad_function_class.h"

#include <new>

#include "analysis/data_pad_statistics.h"
#include "foundation/resource_string.h"
#include "framework/framework_access.h"
#include "module/data_pad_item.h"
#include "module/data_pad_options_dialog.h"
#include "module/data_pad_texts.h"
#include "resources/module_strings.h"

namespace Neuvane {
namespace {

QMK::String Loaded(HMODULE module, unsigned id) {
  QMK::String text;
  LoadResourceString(&text, module, id, true);
  return text;
}

// The class number of a family, asked of the message-id service; 0 when it cannot be had.
uint32_t ClassNumberOf(const GUID* guid) {
  // A null family is answered with 0 without troubling the service.
  IMsgIdService* service = guid ? MsgIdService() : nullptr;
  uint32_t number = 0;
  if (!service || FAILED(service->GetClassNumber(guid, &number))) return 0;
  return number & 0xFFFF;
}

HRESULT AnswerText(const QMK::String& text, IQMKString** out) {
  if (!out) return E_POINTER;
  *out = text.AddRefRep();
  return S_OK;
}

}  // namespace

// The third number is accepted but unused. The two flag words form one 64-bit value: low 1 and
// high 0 give 1, low 0 and high 1 give 0x100000000. The high word is widened before the shift, as
// shifting a 32-bit value by 32 is undefined.
DataPadFunctionDescriptor::DataPadFunctionDescriptor(const GUID* messageClass, int32_t index,
                                                     int32_t /*ignored*/, int32_t number,
                                                     HMODULE module, unsigned nameId,
                                                     unsigned descriptionId, unsigned shortNameId,
                                                     unsigned shortestNameId, uint32_t flagsLow,
                                                     uint32_t flagsHigh)
    : messageClass(messageClass),
      index(index),
      name(Loaded(module, nameId)),
      number(number),
      shortName(Loaded(module, shortNameId)),
      shortestName(Loaded(module, shortestNameId)),
      description(Loaded(module, descriptionId)),
      flags(static_cast<int64_t>(uint64_t{flagsHigh} << 32 | flagsLow)) {
  // GetName answers className and the base GetFunctionName answers name; both start as the same
  // text.
  className = name;
}

const DataPadGroupInfo& NeuvaneDataPadGroup() {
  // Made on the first call, so it does not depend on the order in which statics of different
  // source files are constructed.
  static const DataPadGroupInfo group{QMK::String(u"Neuvane"), 3000};
  return group;
}

// ---- DataPadFuncClassBase ----

DataPadFuncClassBase::DataPadFuncClassBase(const MsgIdRef& updateMessage,
                                           const DataPadFunctionDescriptor& descriptor)
    : updateMessage_(updateMessage),
      groupName_(NeuvaneDataPadGroup().name),
      groupNumber_(NeuvaneDataPadGroup().number),
      descriptor_(descriptor) {}

HRESULT DataPadFuncClassBase::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (iid != IUnknown::kIid && iid != IZEBClassObject::kIid &&
      iid != IDataPadFunctionClass::kIid && iid != IDataPadFunctionClass2::kIid)
    return E_NOINTERFACE;
  *out = static_cast<IDataPadFunctionClass2*>(this);
  AddRef();
  return S_OK;
}

uint32_t DataPadFuncClassBase::TypeId() {
  // The upper half holds the class number, so 0 there means not yet resolved, even if the lower
  // half is 0 for a valid index. A failed question leaves the cache as it was and the next call
  // asks again.
  if ((descriptor_.typeIdCache >> 16) == 0) {
    const uint32_t number = ClassNumberOf(descriptor_.messageClass);
    if (number == 0) return 0;
    // The index is doubled, so these ids have even lower halves: class number 0x0123 with index 5
    // gives 0x0123000A, and the last index, 79, gives 0x0123009E.
    descriptor_.typeIdCache =
        number << 16 | (static_cast<uint32_t>(descriptor_.index) * 2u & 0xFFFFu);
  }
  return descriptor_.typeIdCache;
}

uint32_t DataPadFuncClassBase::UpdateMessageId() {
  if ((updateIdCache_ >> 16) == 0) {
    const uint32_t number = ClassNumberOf(updateMessage_.guid);
    if (number == 0) return 0;
    // Here the index goes in undoubled: class number 0x0123 with index 3 gives 0x01230003.
    updateIdCache_ = number << 16 | (static_cast<uint32_t>(updateMessage_.index) & 0xFFFFu);
  }
  return updateIdCache_;
}

HRESULT DataPadFuncClassBase::GetTypeId(uint32_t* out) {
  if (!out) return E_POINTER;
  *out = TypeId();
  // An unresolved id is reported as a failure with 0 in *out; the caller may ask again later.
  return *out ? S_OK : E_FAIL;
}

HRESULT DataPadFuncClassBase::GetCategory(const GUID** out) {
  if (!out) return E_POINTER;
  *out = &kDataPadFunctionCategory;
  return S_OK;
}

HRESULT DataPadFuncClassBase::GetName(BSTR* out) {
  if (!out) return S_OK;
  // On entry *out must be null or a BSTR the caller gives up, since it is freed even when the name
  // turns out empty.
  SysFreeString(*out);
  *out = nullptr;
  const QMK::String& name = descriptor_.className;
  if (name.IsEmpty()) return S_OK;
  *out = SysAllocStringLen(name.CStr(), name.Length());
  return *out ? S_OK : E_OUTOFMEMORY;
}

HRESULT DataPadFuncClassBase::IsCategory(const GUID* category) {
  if (category == &kDataPadFunctionCategory) return S_OK;
  // A null category is simply not this one and gives S_FALSE, not an error.
  return category && *category == kDataPadFunctionCategory ? S_OK : S_FALSE;
}

HRESULT DataPadFuncClassBase::GetGroupName(IUnknown*, IQMKString** out) {
  return AnswerText(groupName_, out);
}

HRESULT DataPadFuncClassBase::GetGroupNumber(IUnknown*, int32_t* out) {
  if (!out) return E_POINTER;
  *out = groupNumber_;
  return S_OK;
}

HRESULT DataPadFuncClassBase::GetFunctionName(IUnknown*, IQMKString** out) {
  return AnswerText(descriptor_.name, out);
}

HRESULT DataPadFuncClassBase::GetNumber(IUnknown*, int32_t* out) {
  if (!out) return E_POINTER;
  *out = descriptor_.number;
  return S_OK;
}

HRESULT DataPadFuncClassBase::GetDescription(IUnknown*, IQMKString** out) {
  return AnswerText(descriptor_.description, out);
}

HRESULT DataPadFuncClassBase::GetFlags(IUnknown*, int64_t* out) {
  if (!out) return E_POINTER;
  *out = descriptor_.flags;
  return S_OK;
}

HRESULT DataPadFuncClassBase::GetReserved(uint32_t, uint32_t, int64_t* out) {
  if (!out) return E_POINTER;
  *out = 0;
  return S_OK;
}

HRESULT DataPadFuncClassBase::ShowOptions(uint32_t, IUnknown*, uint32_t, uint32_t, uint32_t,
                                          int32_t* out) {
  // The default for classes without options: nothing is shown and the caller's value is set to 0.
  if (out) *out = 0;
  return E_NOTIMPL;
}

HRESULT DataPadFuncClassBase::CreateFunction2(IUnknown* host, int32_t channel, uint32_t reserved1,
                                              uint32_t, IDataPadFunction** out) {
  // Goes through the virtual CreateFunction, so a derived class implements creation once and both
  // entry points follow it; the fourth argument is dropped.
  return CreateFunction(host, channel, reserved1, out);
}

// ---- SpikeDataPadClass ----

SpikeDataPadClass::SpikeDataPadClass(const MsgIdRef& updateMessage,
                                     const DataPadFunctionDescriptor& descriptor,
                                     int32_t functionNumber)
    : DataPadFuncClassBase(updateMessage, descriptor), functionNumber_(functionNumber) {}

HRESULT SpikeDataPadClass::GetFunctionName(IUnknown* host, IQMKString** out) {
  if (!out) return E_POINTER;
  // Without a spike document the call still succeeds but leaves *out untouched, so the caller must
  // set it to null beforehand to tell a missing name from a given one.
  if (!FindSpikeDoc(host)) return S_OK;
  IQMKString* text = nullptr;
  // The text is passed on as DataPadName gave it, with no further reference added; any other
  // answer than S_OK leaves *out alone.
  if (DataPadName(functionNumber_, &text) == S_OK) *out = text;
  return S_OK;
}

HRESULT SpikeDataPadClass::GetDescription(IUnknown* host, IQMKString** out) {
  if (!out) return E_POINTER;
  // The same rule as for the name: success with *out unchanged means that there is no description.
  if (!FindSpikeDoc(host)) return S_OK;
  IQMKString* text = nullptr;
  if (DataPadDescription(functionNumber_, &text) == S_OK) *out = text;
  return S_OK;
}

HRESULT SpikeDataPadClass::ShowOptions(uint32_t, IUnknown* host, uint32_t, uint32_t, uint32_t,
                                       int32_t*) {
  // Exceptions must not cross the interface into the host, so they end here. The last parameter is
  // not written, unlike in the base class.
  try {
    RunDataPadOptionsDialog(FindSpikeDoc(host));
  } catch (...) {
    // The dialog changes nothing: a dialog that could not be shown is no failure of the call.
  }
  return S_OK;
}

HRESULT SpikeDataPadClass::CreateFunction(IUnknown* host, int32_t channel, uint32_t,
                                          IDataPadFunction** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  // *out is already null at this point, so this failure and the one for lack of memory both leave
  // the caller with null.
  if (!host) return E_FAIL;
  try {
    *out = new SpikeDataPadItem(this, host, channel, functionNumber_);
    return S_OK;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

// ---- the module's 80 ----

const DataPadClassSet& DataPadClasses(HMODULE module) {
  // Only the first call's module counts; later calls ignore theirs and get the finished set.
  // Callers arriving during the build wait for it, and a build that throws is tried again at the
  // next call.
  static const DataPadClassSet set = [module] {
    DataPadClassSet made;
    // Reserving the full count means that the vector does not reallocate while it is filled, so
    // the descriptors keep their addresses.
    made.descriptors.reserve(kDataPadFunctionCount);
    for (int32_t i = 0; i < kDataPadFunctionCount; ++i) {
      // The loop counter serves as both message index and function number: entry 5 has number 5
      // and a type id whose lower half is 10. The closing 0, 1, 0 are the shortest name's resource
      // id, the low flag word and the high one.
      made.descriptors.emplace_back(&kDataPadMessageClass, i, 0, i, module,
                                    StringId::kDataPadPlaceholderName,
                                    StringId::kDataPadPlaceholderDescription,
                                    StringId::kDataPadPlaceholderShortName, 0, 1, 0);
    }
    made.classes.reserve(kDataPadFunctionCount);
    for (int32_t i = 0; i < kDataPadFunctionCount; ++i) {
      // Descriptor, class and function number share one index, which must stay so: the number
      // passed here selects the texts and the item's function.
      made.classes.push_back(std::make_unique<SpikeDataPadClass>(
          kDataPadUpdateMessage, made.descriptors[static_cast<size_t>(i)], i));
    }
    return made;
  }();
  return set;
}

}  // namespace Neuvane
