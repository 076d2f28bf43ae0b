// The module's 80 data-pad function classes, built when the registration export is first
// called (the module's texts and handle are there by then).
#include "module/data_pad_function_class.h"
#include "module/module_class_objects.h"
#include "module/module_entry.h"

void BuildDataPadClassObjects() { Neuvane::DataPadClasses(ModuleInstance()); }
