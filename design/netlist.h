#pragma once
// SPICE netlists of a design that ngspice runs in batch mode and LTspice
// reads: nodes `in` and `out`, parts R1 R2 R3 C1 C2, the op-amp ideal or as a
// single-pole subcircuit, a unit AC source and an .ac sweep around f0.

#include "design/circuit.h"

#include <optional>
#include <string>

namespace design {

std::string netlist(const Parts &parts, const std::optional<OpAmp> &opamp);

} // namespace design
