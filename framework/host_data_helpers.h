// Helpers that reach host-wide objects for the rest of the module: the host's application
// object and the visibility setting popups obey, and the version report a pre-release build
// gives the host when the module is loaded.
#pragma once

#include <cstdint>
#include <string_view>

#include "foundation/numeric_text.h"
#include "foundation/qmk_string.h"
#include "platform/win32/resources.h"
#include "sdk/host_application.h"

// HostApplication(): the host's application object, fetched once (with one retry after
// loading the framework) and kept for the process without a reference; null when the host
// has none.
IHostApplication* HostApplication();

// IsApplicationVisible(): the host's "qmk\application\visible" setting, read anew on every
// call; true without an application or settings object, or when the key is not set.
bool IsApplicationVisible();

// HostUserInterfaceLanguage(): the host's user-interface language into *language; false (and
// *language unchanged) without an application object.
bool HostUserInterfaceLanguage(LANGID* language);

// InstallHostUiQueries(): lets the controls ask the host for its language and visibility
// (the two functions above); the module does this when it loads.
void InstallHostUiQueries();

// ReadVisibleSetting(): the setting as the settings object answers it (true without one).
bool ReadVisibleSetting(IApplicationSettings* settings);

// ModuleVersionInfo: what the module's version resource holds.
struct ModuleVersionInfo {
  uint32_t fileVersionMs = 0;  // major << 16 | minor
  uint32_t fileVersionLs = 0;  // build << 16 | revision
  QMK::String fileVersion;     // empty when the resource has none
  QMK::String description;     // empty when the resource has none
};

// SetModuleVersionInfo(): the module's version resource, given once at load, before
// ReportModuleVersionToHost. Without it the module has no version to report.
void SetModuleVersionInfo(const ModuleVersionInfo& version);

// IsReportedVersionText(): whether a version text marks a build the host is told about
// (alpha, beta, final); development builds and texts without a stage are not.
bool IsReportedVersionText(std::u16string_view text);

// kMaxVersionReportUnits: the longest version report, terminator excluded.
inline constexpr unsigned kMaxVersionReportUnits = 255;

// ReportModuleVersion(): tells the application "description version" when no module has
// reported yet, the build number is below 1024 and the version text asks for a report.
// Answers whether the text was handed over.
bool ReportModuleVersion(IHostApplication* application, const ModuleVersionInfo* version);

// ReportModuleVersionToHost(): ReportModuleVersion with the host's application object and
// the module's version; called once when the module is loaded.
void ReportModuleVersionToHost();

struct IZEBObjectFactory;
struct ChannelRef;

// CalculationObjectTypeId(): the framework calculation object's type id, asked once; 0
// while the message-id service cannot give it.
uint32_t CalculationObjectTypeId();

// CalculationNameArgument(): a calculation's name as an argument of an expression the host
// reads: as it stands when it is a plain name, else quoted with inner quotes doubled, so that
// a name such as "A, B)" cannot end the argument list or name another calculation.
QMK::String CalculationNameArgument(const QMK::String& name);

// CreateChannelCalculation(): puts a new calculation of calcTypeId, named name with units,
// on a channel of recordingObject. The new calculation is made before the channel's
// present one is removed, so a failure keeps the channel as it was. True on success.
bool CreateChannelCalculation(IUnknown* recordingObject, uint32_t calcTypeId,
                              QMK::String name, QMK::String units, ChannelRef channel);
// The same with the factory and calculation-object type id given (what tests call).
bool CreateChannelCalculationWith(IZEBObjectFactory* factory, uint32_t calculationObjectTypeId,
                                  IUnknown* recordingObject, uint32_t calcTypeId,
                                  const QMK::String& name, const QMK::String& units,
                                  ChannelRef channel);

struct IRecordingObject;

// GetChannelUnits(): the units and SI prefix of a channel (0-based) of recordingObject: asked
// of the channel as the host shows it, then as recorded. out is (empty, no prefix) and the
// answer false when neither form has a units object.
bool GetChannelUnits(IRecordingObject* recordingObject, uint32_t channel, QMK::UnitsAndPrefix& out);

struct IHostDocument;
struct HostViewPosition;

// BroadcastToHostViews(): hands record to every view of container that can show a position,
// then to those of its child containers, depth first (a container's own views before its
// children's). Nothing for a null container; a container already being walked (one that
// lists itself or an outer one) and containers nested deeper than kMaxHostViewDepth are
// passed over.
inline constexpr int kMaxHostViewDepth = 32;
void BroadcastToHostViews(IHostDocument* container, const HostViewPosition& record);
