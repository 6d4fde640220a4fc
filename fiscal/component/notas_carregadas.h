#pragma once
// The notes an NF-e component holds, as the printers linked to it read them when asked for no
// single note: how many, and the tree of each by position. The component reads its notes through
// one of these and holds none while it has none; the component's own notes collection is meant
// to answer here.

#include "fiscal/nfe/nfe.h"
#include "platform/linkable.h"

namespace fiscal {

class NotasCarregadas : public platform::Linkable {
 public:
  virtual int Count() const = 0;
  // index from 0 to Count() - 1.
  virtual const nfe::NFe& NFe(int index) const = 0;
};

}  // namespace fiscal
