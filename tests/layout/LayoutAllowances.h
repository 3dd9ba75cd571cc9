#pragma once

// The views that may do what a rule of the layout check forbids, each with the reason. An
// allowance names one view (by its place in a cell or screen class), never a whole screen.
#include <vector>

#include "LayoutCheck.h"

const std::vector<layout_check::Allowance>& layoutAllowances();
