#include "design/Deduction.h"

namespace tw::design {

DeductionResult deduce() { return {}; }

}  // namespace tw::design
