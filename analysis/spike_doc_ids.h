// The analysis document's id family: SpikeDocGUID, whose class number heads the ids of the
// document's messages, commands and class, and the getters of its two messages. Shared by
// the document, its event table and the module's message-class objects.
#pragma once

#include "framework/msg_id.h"

inline constexpr GUID SpikeDocGUID = MakeGuid("{780DCD04-4213-447A-B105-865C6F0A2418}");

// NV_ClearAnalysis: clears the analysis of the current channel or selection.
using ClearAnalysisMsgId = MsgIdClass<SpikeDocGUID, 0>;
// NV_Analyze: analyses the current channel or selection.
using AnalyzeMsgId = MsgIdClass<SpikeDocGUID, 1>;
