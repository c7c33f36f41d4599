// The form benchmarks' controls: the nine kinds in a fixed round, so a design of n
// controls holds every kind about n / 9 times.
#pragma once

#include "designer/model/ControlItems.h"

namespace hxbench {

inline CDiagramEntity* NewControlOfKind(int i) {
  switch (i % 9) {
    case 0: return new CDiagramButton();
    case 1: return new CDiagramStatic();
    case 2: return new CDiagramEdit();
    case 3: return new CDiagramCheckbox();
    case 4: return new CDiagramRadiobutton();
    case 5: return new CDiagramCombobox();
    case 6: return new CDiagramListbox();
    case 7: return new CDiagramGroupbox();
    default: return new CDiagramDatePicker();
  }
}

}  // namespace hxbench
