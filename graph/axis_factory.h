// The module's way to the host's axis component: the axis factory, fetched once from the
// framework and kept for the process.
//
//   if (IAxisFactory* factory = MGraph1::AxisFactory()) factory->CreateAxis(0, -1, 0x43, &axis);
#pragma once

#include <cstdint>

#include "sdk/axis.h"

namespace MGraph1 {

// AxisFactoryTypeId(): (class number of kAxisFactoryClassFamily) << 16 | 9, computed once;
// 0 while the framework's message-id service cannot give it.
uint32_t AxisFactoryTypeId();

// AxisFactory(): the host's axis factory, or null while the framework cannot supply one (the
// next call asks again). No reference is handed over or kept: the framework's registry holds
// the factory until the host drops its registrations, which it does only before it unloads
// the module.
IAxisFactory* AxisFactory();

}  // namespace MGraph1
