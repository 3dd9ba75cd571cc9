#include "LayoutAllowances.h"

const std::vector<layout_check::Allowance>& layoutAllowances() {
    static const std::vector<layout_check::Allowance> allowances = {};
    return allowances;
}
