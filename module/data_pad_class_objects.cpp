// The module's 80 data-pad function classes, built when the registration export is first
// called (the module's texts and handle are there by then) and pushed at the head of the
// class-object list, so that the host gets function 79 first and function 0 last.
#include "module/data_pad_function_class.h"
#include "module/module_entry.h"

void BuildDataPadClassObjects() { Neuvane::DataPadClasses(ModuleInstance()); }
