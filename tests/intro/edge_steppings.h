#pragma once
// The rasterizer's two edge steppings, for tests that hold each to the same pictures: the
// host itself runs only fixed point, the page's wasm32 only the error term.

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "intro/render/rasterizer.h"

namespace intro_test {

inline const auto edge_steppings = testing::Values(intro::EdgeStepping::fixed_point, intro::EdgeStepping::error_term);

inline std::string stepping_name(const testing::TestParamInfo<intro::EdgeStepping>& info) {
    return info.param == intro::EdgeStepping::fixed_point ? "FixedPoint" : "ErrorTerm";
}

inline void fill_triangle_stepped(intro::EdgeStepping stepping, const std::array<int16_t, 6>& v) {
    if (stepping == intro::EdgeStepping::fixed_point)
        intro::fill_triangle_stepped<intro::EdgeStepping::fixed_point>(v[0], v[1], v[2], v[3], v[4], v[5]);
    else
        intro::fill_triangle_stepped<intro::EdgeStepping::error_term>(v[0], v[1], v[2], v[3], v[4], v[5]);
}

}  // namespace intro_test
