#include "graph/graph_base.h"

namespace MGraph1 {

GraphBase::~GraphBase() = default;

}  // namespace MGraph1
