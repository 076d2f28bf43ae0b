/*
 * Finds the calculation behind a channel and reads its values in checked ranges. Of() gathers
 * everything a ComputedChannel needs: the values and the expression from the calculation's
 * framework, the format and units from its output source. Read() then takes raw values from the
 * stored values and scales them with the stored format.
 */
#include "host/computed_channel.h"

#include "platform/com/codepage.h"

namespace Kymora {

ComputedChannel ComputedChannel::Of(RecordingDocument& document, int channel) {
  // Messages count channels and records from 1, so channel 0 is reported as "channel 1".
  const std::string which = "channel " + std::to_string(channel + 1);
  const ComPtr<IUnknown> link = document.Object().Container().ComputingCalculation(channel);
  if (!link) throw CalcError(which + " is computed by no calculation");
  const ComPtr<ICalcFrameworkAccess> framework = FrameworkOf(link.Get());
  ComPtr<IChannelCalc> calculation;
  link->QueryInterface(IChannelCalc::kIid, calculation.OutVoid());
  if (!framework || !calculation) throw CalcError(which + ": its calculation is none of this host's");

  ComPtr<IUnknown> output;
  const int records = document.TheRecording().RecordCount();
  // Without a record the loop below would leave output null, and it is dereferenced afterwards.
  if (records == 0) throw CalcError(which + ": the recording holds no records");
  for (int record = 0; record < records; ++record) {
    ComPtr<IUnknown> given;
    EventTimingRecord timing{};
    int32_t flag = 0;
    HRESULT hr = E_FAIL;
    // Module code: nothing it throws may reach the host's caller.
    try {
      hr = calculation->GetOutput(record, 0, given.Out(), &timing, 0, &flag);
    } catch (...) {
      hr = E_UNEXPECTED;
    }
    if (FAILED(hr) || !given)
      throw CalcError(which + ": its calculation gives no output for record " +
                      std::to_string(record + 1));
    // Every record is asked, so that a missing output shows up here; the first record's output
    // supplies the format and units for the whole channel.
    if (!output) output = given;
  }
  ComPtr<ICalcOutputAccess> format;
  output->QueryInterface(ICalcOutputAccess::kIid, format.OutVoid());
  if (!format) throw CalcError(which + ": its output source is none of this host's");
  CalcFrameworkObject& object = framework->Framework();
  return ComputedChannel(channel, object.Values(), format->Format(),
                         platform::Utf16ToUtf8(format->Units()),
                         platform::Utf16ToUtf8(object.ExpressionText()));
}

void ComputedChannel::Read(int record, int32_t from, size_t count, double* raw, double* values) {
  if (record < 0 || record >= RecordCount())
    throw CalcError("no record " + std::to_string(record + 1));
  // The sum is made in 64 bits so that a large from plus count cannot wrap around in 32 bits. A
  // count of 0 at the very end of the record passes.
  if (from < 0 || static_cast<int64_t>(from) + static_cast<int64_t>(count) > Ticks(record))
    throw CalcError("ticks outside record " + std::to_string(record + 1));
  // The values are derived from the raw ones, so a buffer is needed even when the caller wants
  // none. It is a member reused between calls, so such calls on one object must not overlap.
  if (!raw) {
    scratch_.resize(count);
    raw = scratch_.data();
  }
  values_.ReadRaw(record, from, count, raw);
  if (values)
    for (size_t i = 0; i < count; ++i) values[i] = ValueOf(raw[i]);
}

}  // namespace Kymora
