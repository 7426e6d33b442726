#pragma once
// The op-amp options of the commands that design or take given parts:
// --opamp NAME (a built-in model) or --gbw HZ, and --a0 GAIN.

#include "cli/command.h"
#include "design/circuit.h"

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

  private:
    std::string m_opamp, m_gbw, m_a0;
    CLI::Option *m_opampOption = nullptr, *m_gbwOption = nullptr, *m_a0Option = nullptr;
};

} // namespace cli
