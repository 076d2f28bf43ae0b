// The messages of a queen drag: each queen tells its own receivers when it moved and when the
// drag left it; the queen controller tells its receivers (through the drawer) when a press began
// and when a drag ended.
#pragma once

#include "graph/message_system.h"

namespace MGraph1 {

// MessageTrackMessage: a queen's id with its anchor and its position; each pair comes twice.
struct MessageTrackMessage : MessSys::Message {
  MessageTrackMessage(int queenId_, double anchorX_, double anchorY_, double positionX_,
                      double positionY_)
      : queenId(queenId_),
        anchorX(anchorX_),
        anchorY(anchorY_),
        anchorX2(anchorX_),
        anchorY2(anchorY_),
        positionX(positionX_),
        positionY(positionY_),
        positionX2(positionX_),
        positionY2(positionY_) {}
  int queenId;
  double anchorX;
  double anchorY;
  double anchorX2;
  double anchorY2;
  double positionX;
  double positionY;
  double positionX2;
  double positionY2;
};

// The queen moved during a drag.
struct MessageQueenChanged : MessageTrackMessage {
  using MessageTrackMessage::MessageTrackMessage;
};

// The drag ended and moved the queen: its anchor and position are equal.
struct MessageQueenTrackEnd : MessageTrackMessage {
  using MessageTrackMessage::MessageTrackMessage;
};

// A press inside the plot, sent before the controller looks for a queen under it.
struct MessageQueenControllerTrackBegin : MessSys::Message {
  int reserved = 0;
};

// A queen drag ended.
struct MessageQueenControllerTrackEnd : MessSys::Message {
  int reserved = 0;
};

}  // namespace MGraph1
