#pragma once
// The op-amp options of the commands that design or take given parts:
// --opamp NAME (a built-in model) or --gbw HZ, and --a0 GAIN; its noise
// --en, --in, --fc and output --swing.

#include "cli/command.h"
#include "design/circuit.h"
#include "design/noise.h"

#include <string>

namespace cli {

// The op-amp alone (--opamp NAME | --gbw HZ [--a0 GAIN]), for the commands
// that take given parts.
class OpAmpOptions {
  public:
    void add(CLI::App &app);
    // Nothing for an ideal op-amp.
    std::variant<std::optional<design::OpAmp>, Problem> read(char separator,
                                                             std::string *name = nullptr) const;

    struct Noise {
        design::OpAmpNoise noise;
        double swing = 0; // volts peak; 0: unknown
    };
    // A built-in op-amp's figures, each replaced by its option where given;
    // without --opamp, only what the options give (an ideal op-amp may be
    // noisy).
    std::variant<Noise, Problem> readNoise(char separator) const;
    // The first of --en, --in, --fc and --swing given, or "".
    std::string_view noiseGiven() const;
    // Their help lines, the texts starting at `column`.
    static std::string noiseHelp(std::size_t column);

  private:
    std::string m_opamp, m_gbw, m_a0, m_en, m_in, m_fc, m_swing;
    CLI::Option *m_opampOption = nullptr, *m_gbwOption = nullptr, *m_a0Option = nullptr;
    CLI::Option *m_enOption = nullptr, *m_inOption = nullptr, *m_fcOption = nullptr,
                *m_swingOption = nullptr;
};

} // namespace cli
