// The module's message-class objects: NV_ClearAnalysis and NV_Analyze of the analysis
// document's family. Each links itself into messageClassList when the module loads; the
// registration entry point hands them to the framework's message factory.
#include "analysis/spike_doc_ids.h"
#include "framework/message_class.h"

namespace {

QMK::MsgIdMessageClassObject<ClearAnalysisMsgId> clearAnalysisClass(
    u"NV_ClearAnalysis", u"Neuvane", u"Clears analysis of channel or selection", 0, u"");
QMK::MsgIdMessageClassObject<AnalyzeMsgId> analyzeClass(u"NV_Analyze", u"Neuvane",
                                                        u"Analyze channel or selection", 0, u"");

}  // namespace
