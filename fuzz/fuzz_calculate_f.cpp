// Calculate F over four arbitrary field texts; see calculation.h.

#include "calculation.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    static const fuzzing::Calculation calculation{
        calc::calculateF,
        3,
        calc::kEmptyMessageF,
        {"Capacitance cannot be zero", "R1 cannot be zero", "R2 cannot be zero",
         "R3 cannot be zero", std::string(calc::kOutOfRangeMessage)},
        {false, false, false}};
    fuzzing::checkCalculation(calculation, data, size);
    return 0;
}
