// The analysis document's id family: SpikeDocGUID, whose class number heads the ids of the
// document's messages, commands and class, the getters of its two messages and the indexes
// of its commands. Shared by the document, its event table and the module's message-class
// objects.
#pragma once

#include "framework/msg_id.h"

inline constexpr GUID SpikeDocGUID = MakeGuid("{780DCD04-4213-447A-B105-865C6F0A2418}");

// NV_ClearAnalysis: clears the analysis of the current channel or selection.
using ClearAnalysisMsgId = MsgIdClass<SpikeDocGUID, 0>;
// NV_Analyze: analyses the current channel or selection.
using AnalyzeMsgId = MsgIdClass<SpikeDocGUID, 1>;

// The indexes of the document's commands in its family. Help (9) has handlers but no
// registered command: a host may still send its id.
namespace SpikeDocCommand {

inline constexpr unsigned kAmplitudeView = 3;
inline constexpr unsigned kRateMeterView = 4;
inline constexpr unsigned kIntervalView = 5;
inline constexpr unsigned kPsthView = 6;
inline constexpr unsigned kExportNex = 7;
inline constexpr unsigned kHelp = 9;
inline constexpr unsigned kViewsMenu = 11;
inline constexpr unsigned kClearAnalysis = 12;
inline constexpr unsigned kAnalyze = 13;
inline constexpr unsigned kDiscriminatorView = 15;
inline constexpr unsigned kSettings = 16;
inline constexpr unsigned kSpikeMarkers = 17;
inline constexpr unsigned kReselect = 18;
inline constexpr unsigned kAnalyzeWhileSampling = 19;
inline constexpr unsigned kAutocorrelationView = 20;
inline constexpr unsigned kCrossCorrelationView = 21;

}  // namespace SpikeDocCommand

// SpikeDocCommandId<Index>: the getter of one command's id.
template <unsigned Index>
using SpikeDocCommandId = MsgIdClass<SpikeDocGUID, Index>;
