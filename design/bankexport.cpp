// The bank as files: the parts list and the bands as CSV, and one SPICE
// netlist with every band. Numbers always with "." and in SI base units, so
// that spreadsheets and simulators read them under any locale.

#include "design/bank.h"
#include "design/values.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <numbers>
#include <string>

namespace design {
namespace {

// Shortest text that reads back to the same double.
std::string number(double value) {
    std::array<char, 32> buffer;
    const auto end = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value).ptr;
    return std::string(buffer.data(), end);
}

std::string partText(const BomLine &line) {
    return line.kind == 'R' ? resistorText(line.value, '.') : capacitorText(line.value, '.');
}

} // namespace

std::string partsCsv(const PartsList &parts) {
    std::string csv = "kind,value,series,count,part\n";
    for (const BomLine &line : parts.lines) {
        csv += line.kind;
        csv += ',' + number(line.value) + ',' + std::string(line.series) + ',' +
               std::to_string(line.count) + ',' + partText(line) + '\n';
    }
    return csv;
}

std::string bandsCsv(const BankDesign &bank) {
    std::string csv = "band,f0_target_hz,c_farad,r1_ohm,r2_ohm,r3_ohm,f0_hz,gain,q,error\n";
    for (const BankBand &band : bank.bands) {
        const Parts &p = band.design.parts;
        const Figures &real = band.design.withOpAmp ? *band.design.withOpAmp : band.design.ideal;
        for (const std::string &field :
             {std::string(band.band.label), number(band.target.f0), number(p.c1), number(p.r1),
              number(p.r2), number(p.r3), number(real.f0), number(real.gain), number(real.q)})
            csv += field + ',';
        csv += number(band.design.error) + '\n';
    }
    return csv;
}

// Band 1k0 becomes R1_1k0 ... C2_1k0 between in, a_1k0, b_1k0 and out_1k0, so
// every band's nodes and parts are its own and only `in` is shared. The ideal
// op-amp is a voltage-controlled source of very large gain; a real one is the
// single-pole model as a subcircuit: a transconductance of 1 S into A0 ohms
// in parallel with 1 / (2 pi GBW) farads, buffered.
std::string bankNetlist(const BankDesign &bank) {
    std::string text = "* Filter bank: " + std::to_string(bank.bands.size()) + " bands, Q " +
                       number(bank.q) + ", gain " + number(bank.gain) + "\n";
    text += "V1 in 0 DC 0 AC 1\n";
    if (bank.opamp)
        text += ".subckt opamp1p inp inn out\n"
                "G1 0 n1 inp inn 1\n"
                "R1 n1 0 " +
                number(bank.opamp->a0) +
                "\n"
                "C1 n1 0 " +
                number(1 / (2 * std::numbers::pi * bank.opamp->gbw)) +
                "\n"
                "E1 out 0 n1 0 1\n"
                ".ends opamp1p\n";
    for (const BankBand &band : bank.bands) {
        const std::string name(band.band.label);
        const std::string a = "a_" + name, b = "b_" + name, out = "out_" + name;
        const Parts &p = band.design.parts;
        text += "* band " + name + ": target " + number(band.target.f0) + " Hz\n";
        text += "R1_" + name + " in " + a + ' ' + number(p.r1) + '\n';
        text += "R2_" + name + ' ' + a + " 0 " + number(p.r2) + '\n';
        text += "R3_" + name + ' ' + b + ' ' + out + ' ' + number(p.r3) + '\n';
        text += "C1_" + name + ' ' + a + ' ' + out + ' ' + number(p.c1) + '\n';
        text += "C2_" + name + ' ' + a + ' ' + b + ' ' + number(p.c2) + '\n';
        if (bank.opamp)
            text += "X_" + name + " 0 " + b + ' ' + out + " opamp1p\n";
        else
            text += "E_" + name + ' ' + out + " 0 0 " + b + " 1e12\n";
    }
    // From an octave below the lowest centre to an octave above the highest.
    const double from = bank.bands.empty() ? 10 : bank.bands.front().target.f0 / 2;
    const double to = bank.bands.empty() ? 100e3 : bank.bands.back().target.f0 * 2;
    text += ".ac dec 200 " + number(from) + ' ' + number(to) + '\n';
    text += ".end\n";
    return text;
}

} // namespace design
