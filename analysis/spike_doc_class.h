// The analysis document's class object, ZEBDocumentClass<SpikeDoc>: the host asks it for one
// analysis document per recording document, and it hooks the module's commands up once.
#pragma once

#include "analysis/spike_doc.h"
#include "framework/document_class_base.h"

namespace Neuvane {

// The document type the analysis document serves.
inline constexpr GUID kSpikeDocCategory = MakeGuid("{D6F52E84-B34D-11D3-80C7-005004AD3C53}");

using SpikeDocClass = ZEBDocumentClass<SpikeDoc>;

// CreateSpikeDocClass(): a new class object ("Neuvane View Document", flags 1) with one
// reference. The message-id service is asked for SpikeDocGUID's class number first.
ComPtr<SpikeDocClass> CreateSpikeDocClass();

}  // namespace Neuvane
