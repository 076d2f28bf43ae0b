// The analysis document's spike comment: the detector event at a selected spike, shown as a
// comment in the host's recording view.
#include "analysis/spike_comment.h"
#include "analysis/spike_doc.h"

namespace Neuvane {

namespace {
constexpr uint32_t kShowCommentFlags = 0x60000000;
}  // namespace

void SpikeDoc::ShowSpikeComment(const TickPosition& position, int32_t, int32_t channel) {
  EventCommentSource source(RecordingData(), position.record,
                            ChannelRef{static_cast<uint32_t>(channel), kChannelKindDocument},
                            position.tick);
  IKymoCommentEx* made = nullptr;
  if (source.MakeComment(&made) != S_OK || !made) return;
  ComPtr<IKymoCommentEx> comment = ComPtr<IKymoCommentEx>::Adopt(made);
  ShowComment2Msg* message = nullptr;
  try {
    message = new ShowComment2Msg(comment.Get(), kShowCommentFlags);
  } catch (const std::bad_alloc&) {
    return;
  }
  ComPtr<IMessage> held(static_cast<IMessage*>(message));
  Send(Origin(), held.Get());
}

}  // namespace Neuvane
