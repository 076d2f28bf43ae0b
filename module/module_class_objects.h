// The module's own class objects as the registration entry point makes them: the data-pad
// function classes, built by its first call, and the document class, the seven view classes
// and the spike-event draw class, made anew at every call and handed to the framework, which
// keeps the only references. They are defined in libneuvane.so alone: a module built from the
// module's code for tests has none, and its registration goes without them.
#pragma once

#include "sdk/zeb_framework.h"

// BuildDataPadClassObjects(): the 80 data-pad function descriptors and class objects, on the
// first call only; each class object is pushed at the head of the class-object list, function
// 79 ending first.
void BuildDataPadClassObjects();

// RegisterDocumentClass(), RegisterViewClasses(), RegisterEventDrawClass(): new class objects
// (made with no reference) registered with factory: the analysis document's class; the views'
// classes, each made and registered before the next (Autocorrelation, Cross-correlation,
// Discriminator, Interspike Interval, Amplitude, Rate Meter, PSTH); the draw class by its
// IZEBClassObject part. S_OK when the factory took each; E_FAIL otherwise, after the rest
// were handed over. A refused object is deleted at once.
HRESULT RegisterDocumentClass(IZEBObjectFactory* factory);
HRESULT RegisterViewClasses(IZEBObjectFactory* factory);
HRESULT RegisterEventDrawClass(IZEBObjectFactory* factory);
