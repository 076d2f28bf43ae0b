// SpikeData: the analysis document's spike store, attached to the host recording as child
// data. It keeps the spikes of the channel analysed last as parallel columns the views plot,
// the stimulus and reference events of that analysis, the units and manual assignments of all
// channels and each channel's detector calculation; it sorts the detector's spikes, turns
// blocks and spikes into analysis events, replays them into a view and exports them as NEX.
#pragma once

#include <climits>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "analysis/detection/spike_event.h"
#include "analysis/detection/spike_sorter.h"
#include "analysis/manual_assignment.h"
#include "analysis/spike_store_owner.h"
#include "analysis/spike_unit.h"
#include "foundation/bin_stream.h"
#include "foundation/qmk_string.h"
#include "platform/com/com_object.h"
#include "sdk/child_data.h"
#include "sdk/recording_services.h"

namespace Neuvane {

class SpikeViewBase;

// The host message class whose notification 52 announces a unit's calculation.
inline constexpr GUID kHostCalcMessageClass = MakeGuid("{3A7D80F0-59D6-11D3-80AE-005004AD3C53}");
inline constexpr uint32_t kUnitCalcNotificationIndex = 52;

// One stored spike: a row of the five columns.
struct StoredSpike {
  float height;
  float width;  // ms
  uint32_t colour;
  TickPosition position;
  int32_t unit;
};

class SpikeData : public platform::ComObject<SpikeData, IKymoDataChildData>,
                  public SpikeSorter {
 public:
  // Make(): a cleared store of the document, which it does not hold a reference to: the
  // document owns the store and outlives its own use of it. Copies have no owner.
  static ComPtr<SpikeData> Make(SpikeStoreOwner* owner);

  // IKymoDataChildData
  HRESULT GetTypeId(uint32_t* out) override;
  // Clone(): a copy that shares the units, has no owner and is not in a block.
  HRESULT Clone(void*, void*, void*, void*, IKymoDataChildData** out) override;
  HRESULT HostOperation5() override { return 0; }
  HRESULT HostOperation6() override { return 0; }
  HRESULT HostOperation7() override { return 0; }

  // Blocks and spikes of an analysis; each becomes an analysis event for the views.
  // BeginBlock(): opens the host's event reader of the source from start tick of the record;
  // false (and nothing sent) when the host gives none.
  bool BeginBlock(ChannelRef source, int32_t record, int32_t startTick);
  void EndBlock(int32_t endTick);
  // ReleaseBlockReader(): lets go of the reader of a block left open (a cancelled analysis).
  // The reader may be the detector, which holds this store: the document calls this before it
  // lets go of the store, so that the two do not keep each other alive.
  void ReleaseBlockReader() {
    blockReader_.Reset();
    inBlock_ = false;
  }
  // ClearSpikes(): empties the columns and event lists and clears every open view; units,
  // manual assignments and the detector calculations stay.
  void ClearSpikes();
  void AddSpike(int32_t record, const SpikeEvent& event);
  // The document's block processing records the stimulus and reference events it passes on.
  void AddStimulusPosition(TickPosition position) { stimulusPositions_.push_back(position); }
  void AddReferencePosition(TickPosition position) { referencePositions_.push_back(position); }

  // FindSpike(): the index of the first stored spike not before position (its own index for
  // a stored position, the next spike's for one between two), -1 when all lie before it.
  int32_t FindSpike(TickPosition position) const;
  // FeedView(): replays the stored analysis into one view with a progress display; false
  // when there is no progress display or the user cancelled.
  bool FeedView(SpikeViewBase& view);
  // GetUnitsForChannel(): names and ids of the channel's units (all units with all), in
  // list order; names is emptied first, ids only appended to. Returns how many.
  int32_t GetUnitsForChannel(int32_t channel, std::vector<QMK::String>& names,
                             std::vector<int32_t>& ids, bool all) const;

  // SpikeSorter: what the detector asks for every spike.
  bool ApplyManualAssignment(int32_t channel, int32_t record, SpikeEvent& event,
                             int32_t halfWindow) override;
  int32_t ClassifySpike(std::span<const float> window, double height, double width,
                        int32_t channel, int32_t signalMode, uint32_t& colour) override;

  // Manual assignments.
  void SetManualAssignment(int32_t channel, TickPosition position, int32_t unit,
                           int32_t spikeIndex) {
    manualAssignments_.Set(channel, position, unit, spikeIndex);
  }
  bool RemoveManualAssignments(int32_t channel) {
    return manualAssignments_.RemoveChannel(channel);
  }
  bool LoadManualAssignments(QMK::BinIStream& in) { return manualAssignments_.Load(in); }
  void SaveManualAssignments(QMK::BinOStream& out) const { manualAssignments_.Save(out); }
  const std::vector<ManualAssignment>& ManualAssignmentList() const {
    return manualAssignments_.List();
  }

  // Units. Ids are unit ids, channels channel indexes.
  // AddTemplateUnit(): a template unit from the spike at position (or re-created from
  // pending); -1 when the host gives no usable tick interval for its record, or the store
  // has no document.
  int32_t AddTemplateUnit(int32_t channel, TickPosition position,
                          const SpikeUnit* pending = nullptr);
  // AddContourUnit(): a contour unit (or re-created from pending); -1 when no id is left.
  int32_t AddContourUnit(int32_t channel, const std::vector<double>& x,
                         const std::vector<double>& y, const SpikeUnit* pending = nullptr);
  // NextFreeUnitNumber(): the first n from first on that no unit's name "Unit n" uses.
  int32_t NextFreeUnitNumber(int32_t first) const;
  bool GetUnitInfo(int32_t id, QMK::String* name, uint32_t* colour, double* tolerance,
                   int32_t* type) const;
  void UpdateUnit(int32_t id, const QMK::String& name, uint32_t colour, double tolerance);
  // RemoveUnit(): takes one unit out with its calculation and its manual assignments; false
  // when there is no unit with the id.
  bool RemoveUnit(int32_t id);
  // RemoveUnitsOfChannel(): the same for every unit of the channel; the channel's detector
  // calculation entry goes when it had any.
  void RemoveUnitsOfChannel(int32_t channel);
  // RefreshTemplates(): reads the templates of the channel's template units again with the
  // channel's current window settings, aligned on their reference spikes.
  void RefreshTemplates(int32_t channel);
  // LoadUnits(): replaces the pending units with the stream's unit list. Stops at the first
  // failed or damaged record, keeping those read whole before it; false then.
  bool LoadUnits(QMK::BinIStream& in);
  // SaveUnits(): the unit list as LoadUnits reads it: the pending units, then the units.
  void SaveUnits(QMK::BinOStream& out) const;
  // RecreatePendingUnits(): makes real units of the pending ones (plain ones are dropped);
  // returns how many were pending.
  int32_t RecreatePendingUnits();
  bool GetUnitSelectorCalc(int32_t id, ChannelRef& calc, QMK::String& name) const;
  bool GetDetectorCalcForUnit(int32_t id, ChannelRef& calc, QMK::String& name) const;
  // NotifyUnitCalcsOfChannel(): announces each unit calculation of the channel to the host.
  void NotifyUnitCalcsOfChannel(int32_t channel);

  // ExportNex(): writes the current channel's units and block starts as a NeuroExplorer
  // file. Throws XQMK with a message for the user when it cannot; the file at that path is
  // then what it was before.
  void ExportNex(const QMK::String& fileName) const;

  // Column access for the document and the views.
  std::span<const float> Heights() const { return heights_; }
  std::span<const float> Widths() const { return widths_; }
  std::span<const uint32_t> Colours() const { return colours_; }
  std::span<const TickPosition> Positions() const { return positions_; }
  std::span<const int32_t> UnitIds() const { return unitIds_; }
  size_t SpikeCount() const { return positions_.size(); }
  StoredSpike SpikeAt(size_t i) const {
    return {heights_[i], widths_[i], colours_[i], positions_[i], unitIds_[i]};
  }
  std::span<const TickPosition> StimulusPositions() const { return stimulusPositions_; }
  std::span<const TickPosition> ReferencePositions() const { return referencePositions_; }
  float HeightMax() const { return heightMax_; }
  float HeightMin() const { return heightMin_; }
  float WidthMin() const { return widthMin_; }
  float WidthMax() const { return widthMax_; }
  int32_t CurrentRecord() const { return currentRecord_; }
  double SecondsPerTick() const { return secondsPerTick_; }
  bool InBlock() const { return inBlock_; }
  int32_t BlockReaderValue() const { return blockReaderValue_; }
  SpikeStoreOwner* Owner() const { return owner_; }
  // ClearOwner(): the document lets go of the store, which the recording may keep: from now
  // on it calls back into no document.
  void ClearOwner() { owner_ = nullptr; }

  const std::vector<std::shared_ptr<SpikeUnit>>& Units() const { return units_; }
  const std::vector<SpikeUnit>& PendingUnits() const { return pendingUnits_; }
  // FindUnit(): the unit with the id, or null.
  SpikeUnit* FindUnit(int32_t id) const;
  // The detector calculation of each channel, kept by the document.
  std::map<int32_t, ChannelRef>& DetectorCalcs() { return detectorCalcs_; }
  const std::map<int32_t, ChannelRef>& DetectorCalcs() const { return detectorCalcs_; }

 private:
  friend class platform::ComObject<SpikeData, IKymoDataChildData>;
  explicit SpikeData(SpikeStoreOwner* owner);
  SpikeData(const SpikeData& other);

  IRecordingData* RecordingData() const { return owner_ ? owner_->RecordingData() : nullptr; }
  // TickInterval(): a record's seconds per tick; S_OK when the host gave it.
  HRESULT TickInterval(int32_t record, double& secondsPerTick) const;
  void Broadcast(const AnalysisEvent& event) const;
  // NextUnitId(): the id after the last unit's; none when no id is left after it.
  std::optional<int32_t> NextUnitId() const;
  QMK::String CalculationName(ChannelRef calc) const;
  void EraseUnitAt(size_t index);

  SpikeStoreOwner* owner_;
  ComPtr<IUnknown> blockReader_;
  bool inBlock_ = false;
  int32_t blockReaderValue_ = 0;
  int32_t currentRecord_ = INT32_MAX;
  double secondsPerTick_ = 0.0;
  std::vector<float> heights_;
  std::vector<float> widths_;  // ms
  std::vector<uint32_t> colours_;
  float heightMax_ = 0.0f;
  float heightMin_ = 0.0f;
  float widthMin_ = 0.0f;
  float widthMax_ = 0.0f;
  std::vector<TickPosition> positions_;
  std::vector<int32_t> unitIds_;
  std::vector<TickPosition> referencePositions_;
  std::vector<TickPosition> stimulusPositions_;
  std::vector<std::shared_ptr<SpikeUnit>> units_;
  std::vector<SpikeUnit> pendingUnits_;
  ManualAssignments manualAssignments_;
  std::map<int32_t, ChannelRef> detectorCalcs_;
};

}  // namespace Neuvane
