// OpResult as its fields in a failing test's message.
#pragma once

#include <ostream>

#include "ops/result.h"

namespace lptpic {

inline void PrintTo(const OpResult& r, std::ostream* os) {
    static constexpr const char* kOutcomes[] = {"Done", "Failed", "Stopped"};
    *os << "{" << kOutcomes[static_cast<int>(r.outcome)] << ", addr " << std::hex << r.addr << ", chip " << r.chip
        << ", expected " << r.expected << std::dec << ", count " << r.count << "}";
}

}  // namespace lptpic
