// Calculate R over four arbitrary field texts; see calculation.h.

#include "calculation.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    static const fuzzing::Calculation calculation{
        calc::calculateR,
        0,
        calc::kEmptyMessageR,
        {"Frequency cannot be zero", "Gain cannot be zero", "Capacitance cannot be zero",
         "Gain cannot equal 2 \u00d7 Q\u00b2", std::string(calc::kOutOfRangeMessage)},
        {false, true, false}};
    fuzzing::checkCalculation(calculation, data, size);
    return 0;
}
